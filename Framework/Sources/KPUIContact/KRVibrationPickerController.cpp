/*
 * Puts a vibration list at the root of a navigation controller and turns its Done and Cancel items
 * into calls on the base class. The list alone holds the selection: it is given the starting
 * identifier at construction and asked for the current one when Done is tapped.
 */
#include "KPUIContact/KRVibrationPickerController.h"

#include "KRGlimcallStyleProvider.h"
#include "KRHostSwitches.h"
#include "KRTonePickerView.h"

#include "Toolkit/NavigationBar.h"

KRVibrationPickerController::KRVibrationPickerController(svc::AlertType type, const std::string& selectedAlert)
    : m_vibrationPicker(KRVibrationListController::initWithAlertType(type)) {
    m_vibrationPicker->setSelectedVibrationIdentifier(selectedAlert);
    // The list has its selection and style provider before its view is first asked for here, and
    // the bar is styled before the root is pushed.
    if (KRUIIsGlimcall()) {
        m_vibrationPicker->setStyleProvider(KRGlimcallVibrationPickerStyleProvider::create());
        KRTonePickerView::clearBackgrounds(*m_vibrationPicker->view());
        navigationBar()->setBarStyle(tk::BarStyleBlack);
    }
    pushRoot_doneAction_cancelAction(m_vibrationPicker.ptr(), TK_SELECTOR(KRVibrationPickerController, doneButton),
                                     TK_SELECTOR(KRVibrationPickerController, cancelButton));
}

base::Ref<KRVibrationPickerController> KRVibrationPickerController::initWithAlertType_selectedAlert(
    int64_t alertType, const std::string& selectedAlert) {
    const svc::AlertType type = KRTonePickerView::alertTypeOfNumber(alertType);
    return base::adoptRef(new KRVibrationPickerController(type, selectedAlert));
}

void KRVibrationPickerController::doneButton(base::Object* sender) {
    // Nothing selected (or no tone library) reports no item.
    const std::string selected = m_vibrationPicker->selectedVibrationIdentifier();
    // The base takes an optional, so an empty identifier is turned into nullopt, while any other
    // string passes through unchanged.
    pickItemAndDismiss(selected.empty() ? std::nullopt : std::optional<std::string>(selected), sender);
}

void KRVibrationPickerController::cancelButton(base::Object* sender) { cancelAndDismiss(sender); }

// The base's table and bar items are not used: the list and the items are this picker's own.
void KRVibrationPickerController::viewWillAppear(bool animated) { tk::NavigationController::viewWillAppear(animated); }
