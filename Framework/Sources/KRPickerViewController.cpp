/*
 * Drives a table picker from loading to dismissal. When the view loads, the popover width is
 * applied, the table reloads and the popover height is fitted to the result. A choice or bar
 * button press goes through attemptDismissAfterSelectingItem, where the delegate answers first and
 * the dismiss delegate acts only on a yes. Rotation questions go to the style provider in use,
 * with the shared default standing in when none is set.
 */
#include "KRPickerViewController.h"

#include "KRAutorotation.h"
#include "KRStyleProvider.h"

#include "Toolkit/Screen.h"

#include <algorithm>

KRPickerViewController::~KRPickerViewController() = default;

base::Ref<tk::BarButtonItem> KRPickerViewController::cancelBarButtonItem() {
    return tk::BarButtonItem::initWithBarButtonSystemItem_target_action(
        tk::BarButtonSystemItemCancel, this, TK_SELECTOR(KRPickerViewController, cancelButtonClicked));
}

// Done reports the same empty Value as Cancel, so the delegate cannot tell the two apart by the
// item.
base::Ref<tk::BarButtonItem> KRPickerViewController::doneBarButtonItem() {
    return tk::BarButtonItem::initWithBarButtonSystemItem_target_action(
        tk::BarButtonSystemItemDone, this, TK_SELECTOR(KRPickerViewController, cancelButtonClicked));
}

void KRPickerViewController::cancelButtonClicked(base::Object*) { attemptDismissAfterSelectingItem(base::Value()); }

KRPickerViewController::SelectionAction KRPickerViewController::selectionAction() const {
    if (m_selectionAction) return m_selectionAction;
    return [](KRPickerViewControllerDelegate& delegate, KRPickerViewController* picker, const base::Value& item) {
        return delegate.pickerViewController_shouldDismissAfterSelectingItem(picker, item);
    };
}

void KRPickerViewController::attemptDismissAfterSelectingItem(const base::Value& item) {
    // The delegate or the dismiss delegate may drop the last outside reference to the picker,
    // which is still used after the first call returns.
    base::Ref<KRPickerViewController> keep(*this);
    bool dismiss = false;
    if (auto delegate = m_delegate.lock()) dismiss = selectionAction()(*delegate.get(), this, item);
    if (!dismiss) return;
    auto dismisser = m_dismissDelegate.lock();
    using Opt = KRPickerViewControllerDismissDelegate::Opt_dismissPickerViewController;
    if (auto* d = dismisser.optional<Opt>()) d->dismissPickerViewController(this);
}

void KRPickerViewController::setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) {
    m_styleProvider = std::move(provider);
}

base::Ref<KRStyleProviderProtocol> KRPickerViewController::provider() const {
    if (m_styleProvider) return base::Ref<KRStyleProviderProtocol>(*m_styleProvider);
    return KRStyleProvider::defaultStyleProvider();
}

float KRPickerViewController::kr_heightToFitForViewInPopoverView() {
    tk::TableView* table = tableView();
    const tk::Rect screen = table->convertRect_fromView(tk::Screen::mainScreen().applicationFrame(), nullptr);
    // With 300 points of content and a frame 460 high the result is 300; with 900 points it is
    // 460, and the table scrolls.
    return std::min(table->contentSize().height, screen.size.height);
}

void KRPickerViewController::viewDidLoad() {
    tk::TableViewController::viewDidLoad();
    const float width = contentSizeForViewInPopover().width;
    if (width > 0) {
        tk::Rect frame = view()->frame();
        frame.size.width = width;
        view()->setFrame(frame);
    }
    // A picker whose view is not a table (the vibration picker) has nothing to reload.
    if (auto* table = dynamic_cast<tk::TableView*>(view())) table->reloadData();
    // Must follow the reload, since the height is read from the table's content size. The width is
    // written back as it was read, even when it is 0.
    setContentSizeForViewInPopover(tk::Size{width, kr_heightToFitForViewInPopoverView()});
}

bool KRPickerViewController::shouldAutorotate() const {
    return tk::TableViewController::shouldAutorotate() && KRKinrollShouldAllowAutorotation();
}

bool KRPickerViewController::shouldAutorotateToInterfaceOrientation(tk::InterfaceOrientation orientation) const {
    return shouldAutorotate() && provider()->shouldAutorotateToInterfaceOrientation(orientation);
}

unsigned KRPickerViewController::supportedInterfaceOrientations() const {
    return KRInterfaceOrientationsOfStyleProvider(*provider());
}
