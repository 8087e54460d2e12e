// What the legacy card shows on top of itself: its one dialog at a time,
// modal controllers, the value pickers and the date picker, and (on the
// tablet) the popovers they go in.

#include "KRPersonViewControllerHelper.h"

#include "Categories/View+KRUIViewIndexPathDrillDown.h"
#include "KRDatePickerViewController.h"
#include "KRFrameworkBundles.h"
#include "KRPickerViewController.h"
#include "KRPopoverManager.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonTableViewLinkingDelegate.h"
#include "KRStyleProviderProtocol.h"

#include "Toolkit/Application.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/NavigationBar.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/TabBarController.h"
#include "Toolkit/Window.h"

using base::Ref;
using base::RefPtr;

namespace {

int64_t cancelButtonIndexOf(tk::View* dialog) {
    if (auto* sheet = dynamic_cast<tk::ActionSheet*>(dialog)) return sheet->cancelButtonIndex();
    if (auto* alert = dynamic_cast<tk::AlertView*>(dialog)) return alert->cancelButtonIndex();
    return tk::kButtonIndexNotFound;
}

void dismissDialogWithCancelButton(tk::View* dialog) {
    const int64_t cancel = cancelButtonIndexOf(dialog);
    if (auto* sheet = dynamic_cast<tk::ActionSheet*>(dialog))
        sheet->dismissWithClickedButtonIndex_animated(cancel, false);
    else if (auto* alert = dynamic_cast<tk::AlertView*>(dialog))
        alert->dismissWithClickedButtonIndex_animated(cancel, false);
}

// Arrows of a picker popover: left or right only while the automatic keyboard
// is up in landscape, else any.
unsigned pickerPopoverArrowDirections() {
    const int orientation = int(tk::Application::shared().statusBarOrientation());
    const bool landscape = orientation == 3 || orientation == 4;
    tk::Keyboard& keyboard = tk::Keyboard::shared();
    if (landscape && keyboard.automaticAppearanceEnabled() && keyboard.isVisible())
        return tk::PopoverArrowDirectionLeft | tk::PopoverArrowDirectionRight;
    return tk::PopoverArrowDirectionAny;
}

}  // namespace

// ---- Dialogs ------------------------------------------------------------------------------

void KRPersonViewControllerHelper::setActiveDialog(RefPtr<tk::View> dialog) {
    KR_ASSERT(!dialog || cancelButtonIndexOf(dialog.get()) != tk::kButtonIndexNotFound,
              "expected cancel button -- else can't clean up");
    RefPtr<tk::View> old = std::move(m_activeDialog);
    m_activeDialog = std::move(dialog);
    // A dialog that was up stays up when another takes its place.
    if (old && !m_activeDialog) dismissDialogWithCancelButton(old.get());
}

void KRPersonViewControllerHelper::client_didDismissActionSheet(base::Object*, tk::ActionSheet* sheet) {
    if (sheet && m_activeDialog.get() == sheet) m_activeDialog = nullptr;
}

void KRPersonViewControllerHelper::personTableViewDataSource_presentActionSheet_fromView(KRPersonTableViewDataSource*,
                                                                                         tk::ActionSheet* sheet,
                                                                                         tk::View* view) {
    if (!sheet) return;
    Ref keep(*this);
    setActiveDialog(RefPtr<tk::View>(sheet));
    if (view && m_styleProvider && m_styleProvider->presentModalViewInPopover())
        KRPopoverManager::actionSheet_showFromView_animated_autorotate(sheet, view, true, true);
    else if (tk::View* host = viewForActionSheet()) sheet->showInView(host);
}

void KRPersonViewControllerHelper::personTableViewDataSource_didDismissActionSheet(KRPersonTableViewDataSource*,
                                                                                   tk::ActionSheet* sheet) {
    client_didDismissActionSheet(nullptr, sheet);
}

tk::View* KRPersonViewControllerHelper::viewForActionSheet() const {
    tk::ViewController* controller = viewController();
    if (!controller) return nullptr;
    tk::ViewController* tabs = controller->tabBarController();
    if (tabs && !tabs->presentedViewController()) return tabs->view();
    return controller->view();
}

// ---- Modal presentation and pushes --------------------------------------------------------

tk::ViewController* KRPersonViewControllerHelper::viewControllerToPresentModal() const {
    tk::ViewController* controller = viewController();
    if (!controller) return nullptr;
    if (tk::ViewController* navigation = controller->navigationController()) return navigation;
    if (tk::ViewController* parent = controller->parentViewController()) return parent;
    return controller;
}

void KRPersonViewControllerHelper::presentModalViewController(tk::ViewController* presented) {
    tk::ViewController* presenter = viewControllerToPresentModal();
    if (!presenter || !presented) return;
    Ref keep(*this);
    if (tk::Window* window = tk::Window::keyWindow())
        if (tk::Responder* responder = window->firstResponder()) responder->resignFirstResponder();
    tk::Keyboard& keyboard = tk::Keyboard::shared();
    if (!keyboard.automaticAppearanceEnabled() && keyboard.isVisible()) keyboard.orderOutWithDuration(0);
    presenter->presentViewController_animated_completion(presented, true, nullptr);
}

void KRPersonViewControllerHelper::pushViewController_animated(tk::ViewController* pushed, bool animated) {
    tk::ViewController* controller = viewController();
    tk::NavigationController* navigation = controller ? controller->navigationController() : nullptr;
    if (!navigation || !pushed) return;
    navigation->pushViewController_animated(pushed, animated);
    m_didPush = true;
}

// ---- Popover membership and size ----------------------------------------------------------

bool KRPersonViewControllerHelper::hasPopoverController() const {
    tk::ViewController* controller = viewController();
    if (!controller) return false;
    tk::ViewController* navigation = controller->navigationController();
    for (const Ref<tk::PopoverController>& popover : tk::PopoverController::visiblePopovers()) {
        tk::ViewController* content = popover->contentViewController();
        if (content == controller || (navigation && content == navigation)) return true;
    }
    KRPersonViewControllerDelegate* delegate = personViewDelegate();
    using Opt = KRPersonViewControllerDelegate::Opt_isPersonViewControllerInCustomPopover;
    if (auto* d = base::implements<Opt>(delegate))
        return d->isPersonViewControllerInCustomPopover(dynamic_cast<KRPersonViewController*>(controller));
    return false;
}

float KRPersonViewControllerHelper::kr_heightToFitForViewInPopoverView() {
    if (tk::ViewController* controller = viewController()) controller->view();
    if (!m_controllerTableView) return 480.0f;
    return float(m_controllerTableView->contentSize().height);
}

void KRPersonViewControllerHelper::kr_updatePopoverSize() {
    if (m_disablePopoverUpdates || !hasPopoverController()) return;
    tk::ViewController* controller = viewController();
    if (!controller) return;
    Ref keep(*this);
    const float width = float(controller->contentSizeForViewInPopover().width);
    tk::View* view = controller->view();
    tk::Rect frame = view->frame();
    frame.size.width = width;
    view->setFrame(frame);
    float height;
    if (auto* o = owner<KRPersonViewControllerHelperOwner::Opt_kr_heightToFitForViewInPopoverView>())
        height = o->kr_heightToFitForViewInPopoverView();
    else height = kr_heightToFitForViewInPopoverView();
    tk::Size size{width, height};
    KRPersonEditDelegate* delegate = editDelegate();
    using Opt = KRPersonEditDelegate::Opt_adjustedPopoverContentSizeForPersonView_suggestedSize;
    if (auto* d = base::implements<Opt>(delegate))
        size = d->adjustedPopoverContentSizeForPersonView_suggestedSize(dynamic_cast<KRPersonViewController*>(controller),
                                                                        size);
    if (size.width == 0 && size.height == 0) return;
    controller->setContentSizeForViewInPopover(size);
}

// ---- Popovers -----------------------------------------------------------------------------

void KRPersonViewControllerHelper::presentInPopover(tk::ViewController* content, tk::View* anchor,
                                                    std::optional<tk::IndexPath> row, unsigned directions,
                                                    std::optional<tk::Size> size, bool reanchors) {
    if (m_presentationPopover) m_presentationPopover->setDelegate(nullptr);
    m_presentationPopover = tk::PopoverController::initWithContentViewController(content);
    m_presentationPopover->setDelegate(this);
    m_popoverCellIndexPath = row;
    m_popoverViewInCellPath.clear();
    if (row && m_controllerTableView)
        if (tk::TableViewCell* cell = m_controllerTableView->cellForRowAtIndexPath(*row))
            if (anchor) m_popoverViewInCellPath = KRUIViewIndexPathDrillDown::krIndexPathOfSubview(*cell, *anchor);
    if (size) m_presentationPopover->setPopoverContentSize_animated(*size, false);
    KRPopoverManager::popoverController_presentPopoverFromView_permittedArrowDirections_animated_representDelegate(
        m_presentationPopover.get(), anchor, directions, true, reanchors ? this : nullptr);
}

void KRPersonViewControllerHelper::dismissPresentationPopover() {
    RefPtr<tk::PopoverController> popover = std::move(m_presentationPopover);
    m_presentationPopover = nullptr;
    if (!popover) return;
    popover->setDelegate(nullptr);
    KRPopoverManager::popoverController_dismissPopoverAnimated(popover.get(), false);
}

bool KRPersonViewControllerHelper::popoverControllerShouldDismissPopover(tk::PopoverController*) {
    if (KRPersonTableViewDataSource* source = dataSource()) source->unselectAllCellParts();
    return true;
}

void KRPersonViewControllerHelper::popoverControllerDidDismissPopover(tk::PopoverController* popover) {
    Ref keep(*this);
    setDatePickerViewController(nullptr);
    if (popover) popover->setDelegate(nullptr);
    if (popover && popover == m_presentationPopover.get()) m_presentationPopover = nullptr;
    if (KRPersonTableViewDataSource* source = dataSource()) source->endPinning();
}

RefPtr<tk::View> KRPersonViewControllerHelper::viewToRepresentPopover(tk::PopoverController*) {
    if (!m_popoverCellIndexPath || !m_controllerTableView) return nullptr;
    tk::TableViewCell* cell = m_controllerTableView->cellForRowAtIndexPath(*m_popoverCellIndexPath);
    if (!cell) return nullptr;
    if (m_popoverViewInCellPath.empty()) return RefPtr<tk::View>(cell);
    return RefPtr<tk::View>(KRUIViewIndexPathDrillDown::krSubviewAtIndexPath(*cell, m_popoverViewInCellPath));
}

// ---- Value pickers ------------------------------------------------------------------------

void KRPersonViewControllerHelper::personTableViewDataSource_presentPickerViewController_fromView_forIndexPath(
    KRPersonTableViewDataSource*, KRPickerViewController* picker, tk::View* view, tk::IndexPath indexPath) {
    if (!picker) return;
    Ref keep(*this);
    // The card keeps its place while the picker is up.
    if (KRPersonTableViewDataSource* source = dataSource()) source->beginPinning();
    Ref<tk::NavigationController> navigation = tk::NavigationController::initWithRootViewController(picker);
    picker->setDismissDelegate(this);
    if (m_styleProvider && m_styleProvider->presentModalViewInPopover()) {
        // Outside the popover dismisses it: the picker's own Cancel goes.
        tk::NavigationItem* item = picker->navigationItem();
        if (tk::BarButtonItem* left = item->leftBarButtonItem())
            if (left->title() == picker->cancelBarButtonItem()->title()) item->setLeftBarButtonItem(nullptr);
        presentInPopover(navigation.ptr(), view, indexPath, pickerPopoverArrowDirections());
        return;
    }
    if (tk::ViewController* controller = viewController()) {
        tk::View* pickerView = picker->view();
        tk::Rect frame = pickerView->frame();
        frame.size = controller->contentSizeForViewInPopover();
        pickerView->setFrame(frame);
    }
    navigation->setModalPresentationStyle(tk::ModalPresentationCurrentContext);
    if (m_styleProvider && m_styleProvider->shouldUsePeoplePickerBarStyle())
        navigation->navigationBar()->setBarStyle(tk::BarStyle(m_styleProvider->peoplePickerBarStyle()));
    presentModalViewController(navigation.ptr());
}

void KRPersonViewControllerHelper::dismissPickerViewController(KRPickerViewController* picker) {
    tk::ViewController* controller = viewController();
    if (!picker || !controller) return;
    Ref keep(*this);
    Ref<KRPickerViewController> keepPicker(*picker);
    // However the picker goes, the card lets go of the place it kept for it.
    RefPtr<KRPersonTableViewDataSource> source = dataSource();
    tk::NavigationController* pickerNavigation = picker->navigationController();
    if (m_presentationPopover &&
        (m_presentationPopover->contentViewController() == picker ||
         (pickerNavigation && m_presentationPopover->contentViewController() == pickerNavigation))) {
        RefPtr<tk::PopoverController> popover = std::move(m_presentationPopover);
        m_presentationPopover = nullptr;
        popover->setDelegate(nullptr);
        KRPopoverManager::popoverController_dismissPopoverAnimated(popover.get(), true);
        if (source) source->endPinning();
        return;
    }
    tk::NavigationController* navigation = controller->navigationController();
    if (navigation && navigation->topViewController() == picker) {
        navigation->popViewControllerAnimated(true);
    } else {
        m_disablePopoverUpdates = true;
        tk::ViewController* presenter = viewControllerToPresentModal();
        if (presenter && pickerNavigation && presenter->presentedViewController() == pickerNavigation)
            presenter->dismissViewControllerAnimated_completion(true, nullptr);
        else if (tk::ViewController* presenting = picker->presentingViewController())
            presenting->dismissViewControllerAnimated_completion(true, nullptr);
        m_disablePopoverUpdates = false;
    }
    if (source) source->endPinning();
}

// ---- Date picker --------------------------------------------------------------------------

namespace {

constexpr const char* kDatePickerPresentAnimation = "com.orvane.kinroll.personviewcontroller.datepicker.present";
constexpr const char* kDatePickerDismissAnimation = "com.orvane.kinroll.personviewcontroller.datepicker.dismiss";
// The picker slides (and the table's insets follow) in the keyboard's time.
constexpr double kDatePickerSlideDuration = 0.3;

// The picker's frame, in the window, as a keyboard notice gives it.
base::Dictionary inputViewInfo(const tk::View& picker) {
    const tk::View* host = picker.superview();
    const tk::Rect frame = host ? host->convertRect_toView(picker.frame(), nullptr) : picker.frame();
    return base::Dictionary{{tk::KeyboardFrameEndUserInfoKey, tk::valueWithRect(frame)},
                            {tk::KeyboardAnimationDurationUserInfoKey, kDatePickerSlideDuration}};
}

}  // namespace

void KRPersonViewControllerHelper::personTableViewDataSourceWillPresentDatePickerViewController(
    KRPersonTableViewDataSource*) {
    // In portrait the field edited before keeps its keyboard behind the popover. A second date
    // field while the popover is up is not such a field: given its focus back when the popover
    // closes, it would open the popover again.
    const int orientation = int(tk::Application::shared().statusBarOrientation());
    if ((orientation == 1 || orientation == 2) && m_styleProvider && m_styleProvider->presentDatePickerInPopover() &&
        !m_datePickerController)
        if (KRPersonTableViewDataSource* source = dataSource()) source->beginPinning();
    m_willPresentDatePicker = true;
}

void KRPersonViewControllerHelper::
    personTableViewDataSource_presentDatePickerViewController_fromView_passthroughViews_forIndexPath(
        KRPersonTableViewDataSource*, KRDatePickerViewController* picker, tk::View* view,
        const std::vector<Ref<tk::View>>&, tk::IndexPath indexPath) {
    Ref keep(*this);
    if (picker && m_styleProvider && m_styleProvider->presentDatePickerInPopover()) {
        // A second field while the popover is up keeps it: the picker already has its navigation.
        if (picker != m_datePickerController.get() || !m_presentationPopover) {
            setDatePickerViewController(picker);
            Ref<tk::NavigationController> navigation = tk::NavigationController::initWithRootViewController(picker);
            presentInPopover(navigation.ptr(), view, indexPath, tk::PopoverArrowDirectionAny);
        }
    } else if (picker && hasPopoverController()) {
        _presentDatePickerViewControllerAsInputView_andScrollToIndexPath(picker, indexPath);
    }
    m_willPresentDatePicker = false;
}

void KRPersonViewControllerHelper::personTableViewDataSource_dismissDatePickerViewController(
    KRPersonTableViewDataSource*, KRDatePickerViewController*) {
    if (m_willPresentDatePicker || (m_styleProvider && m_styleProvider->presentDatePickerInPopover())) return;
    _dismissDatePickerInputViewAnimated(shouldAnimateDatePickerInputView());
}

bool KRPersonViewControllerHelper::shouldAnimateDatePickerInputView() const {
    tk::ViewController* presenter = viewControllerToPresentModal();
    tk::ViewController* controller = viewController();
    return presenter && !presenter->presentedViewController() && controller && controller->isViewLoaded() &&
           controller->view()->window();
}

void KRPersonViewControllerHelper::setDatePickerViewController(RefPtr<KRDatePickerViewController> picker) {
    if (picker == m_datePickerController) return;
    RefPtr<KRDatePickerViewController> old = std::move(m_datePickerController);
    m_datePickerController = std::move(picker);
    if (old && old->isViewLoaded()) old->view()->removeFromSuperview();
}

void KRPersonViewControllerHelper::_presentDatePickerViewControllerAsInputView_andScrollToIndexPath(
    KRDatePickerViewController* picker, tk::IndexPath indexPath) {
    tk::TableView* table = m_controllerTableView.get();
    const bool animate = shouldAnimateDatePickerInputView();
    if (!m_datePickerInputViewAnimating && picker && table && table->superview()) {
        Ref keep(*this);
        const bool slideIn = animate && !m_datePickerController;
        setDatePickerViewController(picker);
        m_datePickerInputViewAnimating = true;
        tk::View* host = table->superview();
        tk::View* pickerView = picker->view();
        pickerView->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleTopMargin);
        host->addSubview(pickerView);
        const float bottom = float(host->bounds().size.height);
        const tk::Size size = pickerView->frame().size;
        if (slideIn) {
            pickerView->setFrame(tk::Rect(0, bottom, size.width, size.height));
            tk::View::beginAnimations_context(kDatePickerPresentAnimation, nullptr);
            tk::View::setAnimationDuration(kDatePickerSlideDuration);
        }
        pickerView->setFrame(tk::Rect(0, bottom - size.height, size.width, size.height));
        if (hasPopoverController())
            if (KRPersonTableViewDataSource* source = dataSource()) {
                const base::Dictionary info = inputViewInfo(*pickerView);
                source->adjustTableViewForInputViewInfo_animated(&info, slideIn);
            }
        if (slideIn) tk::View::commitAnimations();
    }
    if (table && indexPath.section != kKRPersonTableNotFound)
        table->scrollToRowAtIndexPath_atScrollPosition_animated(indexPath, tk::TableViewScrollPositionMiddle, animate);
}

void KRPersonViewControllerHelper::_dismissDatePickerInputViewAnimated(bool animated) {
    if (!m_datePickerController) return;
    Ref keep(*this);
    tk::View* pickerView = m_datePickerController->isViewLoaded() ? m_datePickerController->view() : nullptr;
    tk::View* host = pickerView ? pickerView->superview() : nullptr;
    if (pickerView && host) {
        const float bottom = float(host->bounds().size.height);
        const tk::Size size = pickerView->frame().size;
        if (animated) {
            pickerView->setFrame(tk::Rect(0, bottom - size.height, size.width, size.height));
            tk::View::beginAnimations_context(kDatePickerDismissAnimation, nullptr);
            tk::View::setAnimationDuration(kDatePickerSlideDuration);
            tk::View::setAnimationDelegate(this);
        }
        pickerView->setFrame(tk::Rect(0, bottom, size.width, size.height));
        if (hasPopoverController())
            if (KRPersonTableViewDataSource* source = dataSource()) {
                const base::Dictionary info = inputViewInfo(*pickerView);
                source->adjustTableViewForInputViewInfo_animated(&info, animated);
            }
    } else {
        animated = false;
    }
    if (animated) tk::View::commitAnimations();
    else _datePickerInputViewDismissAnimationDidStop_finished_context(kDatePickerDismissAnimation, true, nullptr);
}

void KRPersonViewControllerHelper::animationDidStop_finished_context(const std::string& animationID, bool finished,
                                                                     const void* context) {
    if (animationID == kDatePickerDismissAnimation)
        _datePickerInputViewDismissAnimationDidStop_finished_context(animationID, finished, context);
}

void KRPersonViewControllerHelper::_datePickerInputViewDismissAnimationDidStop_finished_context(const std::string&, bool,
                                                                                                const void*) {
    Ref keep(*this);
    setDatePickerViewController(nullptr);
    m_datePickerInputViewAnimating = false;
}

// ---- The Link button ----------------------------------------------------------------------

void KRPersonViewControllerHelper::updateLinkBarButtonItem() {
    KRPersonTableViewLinkingDelegate* linking = linkingDelegate();
    if (!linking || !linking->appearsInLinkingPeoplePicker()) return;
    KRPersonTableViewDataSource* source = dataSource();
    KR_ASSERT(!source || !source->allowsEditing(), "Should not allow both card editing and the link bar button item, "
                                                   "since they both need that spot on the nav bar.");
    KR_ASSERT(!showsPeoplePickerCancelButton(), "Should not allow both a cancel bar button item and the link bar "
                                                "button item, since they both need that spot on the nav bar.");
    tk::ViewController* controller = viewController();
    if (!controller || controller->navigationItem()->rightBarButtonItem()) return;
    using Tap = KRPersonViewControllerHelperOwner::Opt_peoplePickerLinkButtonTapped;
    tk::Selector action("peoplePickerLinkButtonTapped", [](base::Object& target, base::Object*) {
        if (auto* owner = dynamic_cast<Tap*>(&target)) owner->peoplePickerLinkButtonTapped();
    });
    Ref<tk::BarButtonItem> link =
        tk::BarButtonItem::initWithTitle_style_target_action(KRLocalizedFrameworkString("LINK_BAR_BUTTON_ITEM_TITLE"),
                                                             tk::BarButtonItemStyleDone, controller, std::move(action));
    controller->navigationItem()->setRightBarButtonItem_animated(link.ptr(), true);
}
