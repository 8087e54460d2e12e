#pragma once
// The current card's ringtone and text-tone picker: a navigation controller
// whose root shows the tone list (KRTonePickerView), with Done and Cancel.
// It reports through KRPickerControllerDelegate with itself as the picker:
// Done reports the selected tone identifier, Cancel reports the cancel; then
// the picker dismisses itself, animated, unless the delegate already did (or
// it is not presented), so that it is dismissed once.
//
//   Ref<KRTonePickerController> picker = KRTonePickerController::initWithAlertType_selectedAlert(2, current);
//   picker->setDelegate(cell);
//   presenter->presentViewController_animated_completion(picker.ptr(), true, nullptr);
//
// Main thread only.

#include "KPUIContact/KRPickerController.h"
#include "KRTonePickerView.h"

class KRTonePickerController final : public KRPickerController {
public:
    // Alert type 1 (calls: ringtone) or 2 (text messages: text tone); any
    // other is a programming error.
    static base::Ref<KRTonePickerController> initWithAlertType_selectedAlert(int64_t alertType,
                                                                             const std::string& selectedAlert);

    KRTonePickerView* tonePicker() const { return m_tonePicker.get(); }
    void setTonePicker(base::RefPtr<KRTonePickerView> picker);

    // Report, then dismiss once.
    void doneButton(base::Object* sender);
    void cancelButton(base::Object* sender);

    void viewWillAppear(bool animated) override;
    // The tone preview stops.
    void viewWillDisappear(bool animated) override;

private:
    explicit KRTonePickerController(svc::AlertType type, const std::string& selectedAlert);

    base::Ref<tk::TableViewController> m_root;
    base::RefPtr<KRTonePickerView> m_tonePicker;
};
