/*
 * Lets the user choose a ringtone or a text tone and hands the result to the picker base class.
 * The kind is fixed at construction; loadView turns it into a configured tone list and installs
 * that list as the controller's view, which the other methods reach through tonePicker(). Save and
 * cancel both finish through attemptDismissAfterSelectingItem, differing only in the value they
 * pass.
 */
#include "KRTonePickerViewController.h"

#include "KRAutorotation.h"
#include "KRFrameworkBundles.h"

#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/Screen.h"

#include <algorithm>

namespace {
constexpr float kPopoverHeightPadding = 24.0f;
constexpr float kRotationContentValue = 32.0f;
}  // namespace

KRTonePickerViewController::KRTonePickerViewController(bool ringtone)
    : KRPickerViewController(tk::TableViewStylePlain), m_isTextTone(!ringtone) {
    setHidesBottomBarWhenPushed(true);
    setTitle(KRLocalizedFrameworkString(ringtone ? "EDIT_RINGTONE" : "EDIT_TEXTTONE"));
    navigationItem()->setRightBarButtonItem(tk::BarButtonItem::initWithBarButtonSystemItem_target_action(
        tk::BarButtonSystemItemSave, this, TK_SELECTOR(KRTonePickerViewController, save)));
    navigationItem()->setLeftBarButtonItem(tk::BarButtonItem::initWithBarButtonSystemItem_target_action(
        tk::BarButtonSystemItemCancel, this, TK_SELECTOR(KRTonePickerViewController, cancel)));
}

base::Ref<KRTonePickerViewController> KRTonePickerViewController::initAsRingtoneViewController(bool ringtone) {
    return base::adoptRef(new KRTonePickerViewController(ringtone));
}

// The cast relies on loadView having installed a KRTonePickerView; giving the controller a view of
// another class would break every caller.
KRTonePickerView* KRTonePickerViewController::tonePicker() { return static_cast<KRTonePickerView*>(view()); }

void KRTonePickerViewController::loadView() {
    const svc::AlertType type = m_isTextTone ? svc::AlertType::Texts : svc::AlertType::Calls;
    base::Ref<KRTonePickerView> list =
        KRTonePickerView::initWithFrame_alertType(tk::Screen::mainScreen().applicationFrame(), type);
    // Only the text tone list turns on the none row, and places it first; a ringtone list keeps
    // the component's own setting.
    if (m_isTextTone) {
        list->setShowsNone(true);
        list->setShowsNoneAtTop(true);
    }
    list->setContext(static_cast<int>(type));
    list->setShowsDefault(true);
    list->setHidesVibrations(true);
    list->setCellClassName("KRChameleonCell");
    // Picks up a provider set before the view existed; one set later is forwarded by
    // setStyleProvider.
    list->setStyleProvider(base::RefPtr<base::Object>(styleProvider()));
    list->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
    setView(list);
}

void KRTonePickerViewController::setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) {
    KRPickerViewController::setStyleProvider(provider);
    // The loaded check keeps a style change from reaching for a list that does not exist yet. The
    // provider is moved only here, after the base class has been given it.
    if (isViewLoaded()) tonePicker()->setStyleProvider(std::move(provider));
}

void KRTonePickerViewController::save(base::Object*) {
    attemptDismissAfterSelectingItem(base::Value(tonePicker()->selectedToneIdentifier()));
}

// The null value tells a cancel apart from a save, which passes a string even when no tone is
// selected.
void KRTonePickerViewController::cancel(base::Object*) { attemptDismissAfterSelectingItem(base::Value::null()); }

float KRTonePickerViewController::kr_heightToFitForViewInPopoverView() {
    KRTonePickerView* list = tonePicker();
    const tk::Rect screen = list->convertRect_fromView(tk::Screen::mainScreen().applicationFrame(), nullptr);
    // The padding is added after the cap: with a screen height of 460, a content height of 300
    // gives 324 and one of 900 gives 484.
    return std::min(list->contentHeight(), screen.size.height) + kPopoverHeightPadding;
}

void KRTonePickerViewController::viewWillDisappear(bool animated) {
    // Leaving by any route passes through here, so the preview is stopped once for save, cancel
    // and other dismissals alike.
    tonePicker()->stopPreview();
    KRPickerViewController::viewWillDisappear(animated);
}

void KRTonePickerViewController::getRotationContentSettings(tk::RotationContentSettings* settings) const {
    KRKinrollGetDefaultRotationContentSettings(settings);
    if (settings) settings->rotationDuration = kRotationContentValue;
}
