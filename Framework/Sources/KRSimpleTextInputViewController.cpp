/*
 * Shows a single text field and hands its text, or nothing on Cancel, to a weakly held delegate.
 * Each edit in the cell flows through setStringValue, which stores the text and refreshes the Save
 * button, so Save reports the stored string without asking the cell. The screen never closes
 * itself; that is left to the delegate. It also sizes itself for a popover and drives the keyboard
 * by hand when automatic appearance is off.
 */
#include "KRSimpleTextInputViewController.h"

#include "KRAutorotation.h"
#include "KRFrameworkBundles.h"
#include "KRStyleProvider.h"

#include "Toolkit/Keyboard.h"
#include "Toolkit/NavigationController.h"

namespace {
// Room under the editing row in a popover.
constexpr float kPopoverRowPadding = 10;
}  // namespace

base::Ref<KRSimpleTextInputViewController> KRSimpleTextInputViewController::init() {
    auto controller = base::adoptRef(new KRSimpleTextInputViewController);
    controller->setHidesBottomBarWhenPushed(true);
    tk::NavigationItem* item = controller->navigationItem();
    item->setLeftBarButtonItem(tk::BarButtonItem::initWithBarButtonSystemItem_target_action(
        tk::BarButtonSystemItemCancel, controller.ptr(), TK_SELECTOR(KRSimpleTextInputViewController, cancel)));
    item->setRightBarButtonItem(tk::BarButtonItem::initWithBarButtonSystemItem_target_action(
        tk::BarButtonSystemItemSave, controller.ptr(), TK_SELECTOR(KRSimpleTextInputViewController, save)));
    // Must follow the setting of the right item, which it looks up. The text is still empty here,
    // so Save starts disabled.
    controller->updateSaveButton();
    return controller;
}

void KRSimpleTextInputViewController::setTitleLocalizationKey(const std::string& key) {
    setTitle(KRLocalizedFrameworkString(key));
}

// Stores the text without touching a cell already on screen, which takes its value only when the
// table asks for it.
void KRSimpleTextInputViewController::setStringValue(std::string value) {
    m_stringValue = std::move(value);
    updateSaveButton();
}

// Never null, unlike styleProvider(): without a provider of its own the screen uses the default
// one.
base::Ref<KRStyleProviderProtocol> KRSimpleTextInputViewController::provider() const {
    if (m_styleProvider) return base::Ref<KRStyleProviderProtocol>(*m_styleProvider);
    return KRStyleProvider::defaultStyleProvider();
}

void KRSimpleTextInputViewController::updateSaveButton() {
    if (tk::BarButtonItem* save = navigationItem()->rightBarButtonItem()) save->setEnabled(!m_stringValue.empty());
}

void KRSimpleTextInputViewController::report(const std::optional<std::string>& value) {
    // The delegate may pop or dismiss this screen during the call and release it, so it keeps
    // itself alive until the call is over.
    base::Ref<KRSimpleTextInputViewController> keep(*this);
    if (auto delegate = m_delegate.lock(); delegate.get())
        delegate->simpleTextInputViewController_didCompleteWithValue(this, value);
}

void KRSimpleTextInputViewController::cancel(base::Object*) { report(std::nullopt); }

void KRSimpleTextInputViewController::save(base::Object*) { report(m_stringValue); }

float KRSimpleTextInputViewController::kr_heightToFitForViewInPopoverView() {
    if (tk::NavigationController* navigation = navigationController()) {
        const auto& stack = navigation->viewControllers();
        // Starts at 1 because the root has no controller below it. In a stack of picker and this
        // screen, the picker's height is returned, so the popover keeps its height on a push. As
        // the root, the screen falls through to the row height: a row of 44 gives 54.
        for (size_t i = 1; i < stack.size(); ++i)
            if (stack[i].ptr() == this) return stack[i - 1]->contentSizeForViewInPopover().height;
    }
    return provider()->personViewRowHeightWhenEditing(isEditing()) + kPopoverRowPadding;
}

void KRSimpleTextInputViewController::viewDidLoad() {
    tk::TableViewController::viewDidLoad();
    float width = contentSizeForViewInPopover().width;
    // A width of zero leaves the view's frame alone. The width is kept in the content size either
    // way; only the height is computed.
    if (width > 0) {
        tk::Rect frame = view()->frame();
        frame.size.width = width;
        view()->setFrame(frame);
    }
    setContentSizeForViewInPopover(tk::Size{width, kr_heightToFitForViewInPopoverView()});
    // Tests the screen's own provider, not the default one, so having none also means a clear
    // background.
    if (!m_styleProvider || !m_styleProvider->labelPickerUsesOpaqueBackground()) {
        tableView()->setBackgroundView(nullptr);
        tableView()->setBackgroundColor(tk::Color::clearColor());
    }
}

void KRSimpleTextInputViewController::viewWillAppear(bool animated) {
    tk::TableViewController::viewWillAppear(animated);
    tk::Keyboard& keyboard = tk::Keyboard::shared();
    if (!keyboard.automaticAppearanceEnabled()) keyboard.orderInWithDuration(tk::Keyboard::kAnimationDuration);
}

void KRSimpleTextInputViewController::viewWillDisappear(bool animated) {
    tk::TableViewController::viewWillDisappear(animated);
    tk::Keyboard& keyboard = tk::Keyboard::shared();
    if (keyboard.automaticAppearanceEnabled()) return;
    {
        auto delegate = m_delegate.lock();
        using Opt = KRSimpleTextInputViewControllerDelegate::Opt_simpleTextInputViewControllerShouldDismissKeyboard;
        // Only a delegate that implements this method and answers false keeps the keyboard up.
        // Otherwise it goes, at once if the disappearance is not animated.
        if (auto* d = delegate.optional<Opt>())
            if (!d->simpleTextInputViewControllerShouldDismissKeyboard(this)) return;
    }
    keyboard.orderOutWithDuration(animated ? tk::Keyboard::kAnimationDuration : 0);
}

bool KRSimpleTextInputViewController::shouldAutorotate() const {
    return tk::TableViewController::shouldAutorotate() && KRKinrollShouldAllowAutorotation();
}

bool KRSimpleTextInputViewController::shouldAutorotateToInterfaceOrientation(tk::InterfaceOrientation orientation) const {
    return shouldAutorotate() && provider()->shouldAutorotateToInterfaceOrientation(orientation);
}

unsigned KRSimpleTextInputViewController::supportedInterfaceOrientations() const {
    return KRInterfaceOrientationsOfStyleProvider(*provider());
}

// Table ---------------------------------------------------------------------------------------

int64_t KRSimpleTextInputViewController::tableView_numberOfRowsInSection(tk::TableView*, int64_t) { return 1; }

base::RefPtr<tk::TableViewCell> KRSimpleTextInputViewController::tableView_cellForRowAtIndexPath(tk::TableView* table,
                                                                                                 tk::IndexPath) {
    base::RefPtr<tk::TableViewCell> reused =
        table->dequeueReusableCellWithIdentifier(kKRPropertyEditingTableViewCellReuseIdentifier);
    base::RefPtr<KRPropertyEditingTableViewCell> cell = dynamic_cast<KRPropertyEditingTableViewCell*>(reused.get());
    // The cast gives null both when nothing was waiting and when the cell is of another type.
    // Placeholder and text are set on either path, so a reused cell shows no old content.
    if (!cell)
        cell = KRPropertyEditingTableViewCell::initWithReuseIdentifier_property_delegate(
            kKRPropertyEditingTableViewCellReuseIdentifier, kKRPropertyEditingNoProperty, this);
    cell->setPlaceholder(m_placeholder);
    cell->setValue(m_stringValue);
    return cell;
}

void KRSimpleTextInputViewController::tableView_willDisplayCell_forRowAtIndexPath(tk::TableView*, tk::TableViewCell* cell,
                                                                                  tk::IndexPath) {
    // The keyboard is up when the screen shows.
    cell->becomeFirstResponder();
}

float KRSimpleTextInputViewController::tableView_heightForRowAtIndexPath(tk::TableView*, tk::IndexPath) {
    return provider()->personViewRowHeightWhenEditing(true);
}

std::optional<tk::IndexPath> KRSimpleTextInputViewController::tableView_willSelectRowAtIndexPath(tk::TableView*,
                                                                                                 tk::IndexPath) {
    // Refuses selection, as the row exists only for typing.
    return std::nullopt;
}

void KRSimpleTextInputViewController::propertyEditingTableViewCell_valueDidChange(KRPropertyEditingTableViewCell*,
                                                                                  const std::string& value) {
    // Going through the setter keeps Save in step with each edit: deleting the last character
    // disables it.
    setStringValue(value);
}
