/*
 * Wraps a tone list in a navigation controller with Done and Cancel and reports the choice through
 * the base picker. The constructor sets the list up for the alert type, makes it the root's view
 * and then pushes the root with its two buttons. Done reads the selection back from the list, and
 * leaving the screen stops its preview.
 */
#include "KPUIContact/KRTonePickerController.h"

#include "KRFrameworkBundles.h"
#include "KRGlimcallStyleProvider.h"
#include "KRHostSwitches.h"

#include "Toolkit/NavigationBar.h"

KRTonePickerController::KRTonePickerController(svc::AlertType type, const std::string& selectedAlert)
    : m_root(tk::TableViewController::initWithStyle(tk::TableViewStylePlain)) {
    // A text-tone list of text tones: a ringtone list would offer ringtones
    // for the text tone.
    base::Ref<KRTonePickerView> list = KRTonePickerView::initWithFrame_alertType(tk::Rect{}, type);
    list->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
    list->setSelectedToneIdentifier(selectedAlert);
    if (type == svc::AlertType::Calls) {
        m_root->setTitle(KRLocalizedFrameworkString("EDIT_RINGTONE"));
    } else {
        m_root->setTitle(KRLocalizedFrameworkString("EDIT_TEXTTONE"));
        // The "none" choice is offered for text tones, not for calls, and stands at the top.
        list->setShowsNone(true);
        list->setShowsNoneAtTop(true);
    }
    list->setContext(static_cast<int>(type));
    list->setShowsDefault(true);
    list->setHidesVibrations(true);
    // Under Glimcall the list gets its own style provider and loses its backgrounds, and the bar
    // turns black to go with it.
    if (KRUIIsGlimcall()) {
        list->setStyleProvider(KRGlimcallTonePickerStyleProvider::create());
        KRTonePickerView::clearBackgrounds(*list);
        navigationBar()->setBarStyle(tk::BarStyleBlack);
    }
    setTonePicker(list);
    pushRoot_doneAction_cancelAction(m_root.ptr(), TK_SELECTOR(KRTonePickerController, doneButton),
                                     TK_SELECTOR(KRTonePickerController, cancelButton));
}

base::Ref<KRTonePickerController> KRTonePickerController::initWithAlertType_selectedAlert(
    int64_t alertType, const std::string& selectedAlert) {
    // Turns the plain number into the enum before construction, so the constructor deals with
    // typed values alone.
    const svc::AlertType type = KRTonePickerView::alertTypeOfNumber(alertType);
    return base::adoptRef(new KRTonePickerController(type, selectedAlert));
}

void KRTonePickerController::setTonePicker(base::RefPtr<KRTonePickerView> picker) {
    m_tonePicker = std::move(picker);
    // The list is also the root's whole view, so replacing the picker replaces what is on screen.
    // A null picker is allowed for: Done and viewWillDisappear both check for it.
    m_root->setView(m_tonePicker);
}

void KRTonePickerController::doneButton(base::Object* sender) {
    // Nothing selected (or no tone library) reports no item.
    const std::string selected = m_tonePicker ? m_tonePicker->selectedToneIdentifier() : std::string();
    pickItemAndDismiss(selected.empty() ? std::nullopt : std::optional<std::string>(selected), sender);
}

void KRTonePickerController::cancelButton(base::Object* sender) { cancelAndDismiss(sender); }

// The base's table and bar items are not used: the list and the items are this picker's own.
void KRTonePickerController::viewWillAppear(bool animated) { tk::NavigationController::viewWillAppear(animated); }

void KRTonePickerController::viewWillDisappear(bool animated) {
    // Stops the sound before the base handles the disappearance, however the screen is left.
    if (m_tonePicker) m_tonePicker->stopPreview();
    KRPickerController::viewWillDisappear(animated);
}
