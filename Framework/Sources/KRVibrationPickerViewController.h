#pragma once
// The legacy card's call and text vibration picker: the vibration list
// (KRVibrationListController) as a child filling a plain view, its Edit item
// on the right and a Done item on the left that reports the selected
// vibration identifier through the selection action. There is no Cancel.
// While the list is being edited the Done item is taken away.
//
// Main thread only.

#include "KRPickerViewController.h"
#include "KRVibrationListController.h"

class KRVibrationPickerViewController final : public KRPickerViewController {
public:
    // Alert type 1 (calls) or 2 (text messages); any other is a programming error.
    static base::Ref<KRVibrationPickerViewController> initWithAlertType(int64_t alertType);
    ~KRVibrationPickerViewController() override;

    // The list, so that the opener can set the current identifier.
    KRVibrationListController* vibrationPickerViewController() const { return m_vibrationPickerViewController.ptr(); }
    tk::BarButtonItem* saveButton() const { return m_saveButton.ptr(); }

    // Reports the selected vibration identifier.
    void done(base::Object* sender);

    // The list follows; the Done item goes while editing and comes back after.
    void setEditing_animated(bool editing, bool animated) override;
    // Also handed to the list when it answers the vibration picker's style questions.
    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) override;
    // The list's content height, at most the application frame's height, plus 24.
    float kr_heightToFitForViewInPopoverView() override;
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void getRotationContentSettings(tk::RotationContentSettings* settings) const override;

private:
    explicit KRVibrationPickerViewController(svc::AlertType type);

    base::Ref<KRVibrationListController> m_vibrationPickerViewController;
    base::Ref<tk::BarButtonItem> m_saveButton;
};
