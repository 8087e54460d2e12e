#pragma once
// The current card's call and text vibration picker: a navigation controller
// whose root is the vibration list (KRVibrationListController), with Done and
// Cancel. It reports through KRPickerControllerDelegate with itself (not the
// list) as the picker: Done reports the selected vibration identifier, Cancel
// reports the cancel; then the picker dismisses itself, animated, unless the
// delegate already did (or it is not presented), so that it is dismissed once.
//
// Main thread only.

#include "KPUIContact/KRPickerController.h"
#include "KRVibrationListController.h"

class KRVibrationPickerController final : public KRPickerController {
public:
    // Alert type 1 (calls) or 2 (text messages); any other is a programming error.
    static base::Ref<KRVibrationPickerController> initWithAlertType_selectedAlert(int64_t alertType,
                                                                                  const std::string& selectedAlert);

    KRVibrationListController* vibrationPicker() const { return m_vibrationPicker.ptr(); }

    // Report, then dismiss once.
    void doneButton(base::Object* sender);
    void cancelButton(base::Object* sender);

    void viewWillAppear(bool animated) override;

private:
    explicit KRVibrationPickerController(svc::AlertType type, const std::string& selectedAlert);

    base::Ref<KRVibrationListController> m_vibrationPicker;
};
