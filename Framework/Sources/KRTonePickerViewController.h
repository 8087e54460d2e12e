#pragma once
// The legacy card's ringtone and text-tone picker: its view is the tone list
// (KRTonePickerView). Save reports the selected tone identifier through the
// selection action; Cancel reports the null value (base::Value::null()),
// which the opener takes as "no change" and which differs from the nothing
// that every other legacy picker's Cancel reports.
//
// Main thread only.

#include "KRPickerViewController.h"
#include "KRTonePickerView.h"

class KRTonePickerViewController final : public KRPickerViewController {
public:
    // YES: the ringtone picker; NO: the text-tone picker.
    static base::Ref<KRTonePickerViewController> initAsRingtoneViewController(bool ringtone);
    static base::Ref<KRTonePickerViewController> init() { return initAsRingtoneViewController(true); }

    bool isTextToneViewController() const { return m_isTextTone; }
    // The list, so that the opener can set the current identifier.
    KRTonePickerView* tonePicker();

    // Reports the selected tone identifier.
    void save(base::Object* sender);
    // Reports the null value.
    void cancel(base::Object* sender);

    // Also handed to the list when it answers the tone picker's style questions.
    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) override;
    // The list's content height, at most the application frame's height, plus 24.
    float kr_heightToFitForViewInPopoverView() override;
    void loadView() override;
    // The tone preview stops.
    void viewWillDisappear(bool animated) override;
    void getRotationContentSettings(tk::RotationContentSettings* settings) const override;

private:
    explicit KRTonePickerViewController(bool ringtone);

    bool m_isTextTone;
};
