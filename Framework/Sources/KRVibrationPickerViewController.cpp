/*
 * Puts the vibration list into a plain view with navigation items and hands the chosen identifier
 * back on Done. The list is made in the constructor and keeps the selection, which is read only in
 * done. Editing and style changes are applied here first and then passed to the list.
 */
#include "KRVibrationPickerViewController.h"

#include "KRAutorotation.h"
#include "KRFrameworkBundles.h"
#include "KRTonePickerView.h"

#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/Screen.h"

#include <algorithm>

namespace {
constexpr float kPopoverHeightPadding = 24.0f;
constexpr float kRotationContentValue = 32.0f;
}  // namespace

KRVibrationPickerViewController::KRVibrationPickerViewController(svc::AlertType type)
    : KRPickerViewController(tk::TableViewStylePlain),
      m_vibrationPickerViewController(KRVibrationListController::initWithAlertType(type)),
      m_saveButton(tk::BarButtonItem::initWithBarButtonSystemItem_target_action(
          tk::BarButtonSystemItemDone, this, TK_SELECTOR(KRVibrationPickerViewController, done))) {
    m_vibrationPickerViewController->showEditButtonOnRightOfNavigationBar();
    // The edit item is this controller's own, not the list's, so editing starts here and
    // setEditing_animated carries it on.
    navigationItem()->setRightBarButtonItem(editButtonItem());
    // The link is completed at the end of loadView, once the list's view is in place.
    addChildViewController(m_vibrationPickerViewController.ptr());
    setHidesBottomBarWhenPushed(true);
    setTitle(KRLocalizedFrameworkString("EDIT_VIBRATION"));
    navigationItem()->setLeftBarButtonItem(m_saveButton.ptr());
}

base::Ref<KRVibrationPickerViewController> KRVibrationPickerViewController::initWithAlertType(int64_t alertType) {
    const svc::AlertType type = KRTonePickerView::alertTypeOfNumber(alertType);
    return base::adoptRef(new KRVibrationPickerViewController(type));
}

KRVibrationPickerViewController::~KRVibrationPickerViewController() {
    // Others may hold the list and outlive this controller, so the parent link is cut here.
    m_vibrationPickerViewController->removeFromParentViewController();
}

void KRVibrationPickerViewController::loadView() {
    // Only the size is taken: an application frame of 320 by 460 at y 20 gives bounds of 320 by
    // 460 at zero.
    tk::Rect bounds = tk::Rect{{0, 0}, tk::Screen::mainScreen().applicationFrame().size};
    if (tk::NavigationController* navigation = navigationController(); navigation && navigation->isViewLoaded())
        bounds = navigation->view()->bounds();
    base::Ref<tk::View> view = tk::View::initWithFrame(bounds);
    view->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
    tk::View* list = m_vibrationPickerViewController->view();
    list->setFrame(view->bounds());
    list->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
    view->addSubview(list);
    setView(view);
    m_vibrationPickerViewController->didMoveToParentViewController(this);
}

// The view is not a table: the table controller's reload is left out.
void KRVibrationPickerViewController::viewWillAppear(bool animated) { tk::ViewController::viewWillAppear(animated); }

void KRVibrationPickerViewController::setEditing_animated(bool editing, bool animated) {
    tk::ViewController::setEditing_animated(editing, animated);
    m_vibrationPickerViewController->setEditing_animated(editing, animated);
    // The member keeps the Done item alive while it is off the bar, so the same one returns.
    navigationItem()->setLeftBarButtonItem_animated(editing ? nullptr : m_saveButton.ptr(), animated);
}

void KRVibrationPickerViewController::setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) {
    // Copied here and moved only in the next line; the other way round the base would get null.
    KRPickerViewController::setStyleProvider(provider);
    m_vibrationPickerViewController->setStyleProvider(std::move(provider));
}

void KRVibrationPickerViewController::done(base::Object*) {
    attemptDismissAfterSelectingItem(base::Value(m_vibrationPickerViewController->selectedVibrationIdentifier()));
}

float KRVibrationPickerViewController::kr_heightToFitForViewInPopoverView() {
    tk::View* list = m_vibrationPickerViewController->view();
    // Brought into the list's coordinates, so that both heights compared below are in the same
    // space.
    const tk::Rect screen = list->convertRect_fromView(tk::Screen::mainScreen().applicationFrame(), nullptr);
    // The padding is added after the limit: with a screen height of 460, content of 300 gives 324
    // and content of 900 gives 484.
    return std::min(m_vibrationPickerViewController->contentHeight(), screen.size.height) + kPopoverHeightPadding;
}

void KRVibrationPickerViewController::getRotationContentSettings(tk::RotationContentSettings* settings) const {
    KRKinrollGetDefaultRotationContentSettings(settings);
    // Set after the defaults, which could otherwise overwrite it.
    if (settings) settings->rotationDuration = kRotationContentValue;
}
