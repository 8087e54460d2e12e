#pragma once
// Applies what the legacy card's pickers report to the card: a label, a
// country, a service, a tone or vibration, or a field from the add-field
// picker goes to the property group of the row the picker was opened from
// (the picker's context, a row view the picker holds until it goes) and to
// the data source's insertion value and custom labels.
//
// The null value a picker reports means cancel and changes nothing; no item
// from the tone or vibration picker means no sound. A tone chosen while the
// card is displayed goes to every linked person and is saved at once, the
// card's controller told to swallow that change (and told again when the
// save failed); while editing it waits for the card's save.
//
// It also owns the photo menu of the editing card's photo: a new menu each
// time the photo is tapped, with this object as its delegate, until the
// menu's flow tears it down.
//
// One belongs to each card's data source. Main thread only.

#include "KRImagePickerController.h"
#include "KRLabelPickerViewController.h"
#include "KRPickerViewController.h"
#include "KRStyleProviderProtocol.h"

#include "Base/Object.h"

class KRMultiCellContentView;
class KRPropertyGroup;
class KRPersonTableViewDataSource;
class KRPersonViewControllerHelper;

class KRPersonPickersDelegate
    : public base::Object,
      public KRPickerViewControllerDelegate,
      public KRLabelPickerViewControllerDelegate,
      public KRLabelPickerViewControllerDelegate::Opt_labelPickerViewController_shouldDismissAfterSelectingLabel,
      public KRLabelPickerViewControllerDelegate::Opt_labelPickerViewController_didDeleteLabel,
      public KRImagePickerControllerDelegate {
public:
    static base::Ref<KRPersonPickersDelegate> init() { return base::adoptRef(new KRPersonPickersDelegate); }
    ~KRPersonPickersDelegate() override;

    KRStyleProviderProtocol* styleProvider() const override { return m_styleProvider.get(); }
    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) { m_styleProvider = std::move(provider); }
    // Not retained.
    KRPersonTableViewDataSource* dataSource() const;
    void setDataSource(KRPersonTableViewDataSource* dataSource);
    // Not retained; the photo menu's questions go to it.
    KRPersonViewControllerHelper* helper() const;
    void setHelper(KRPersonViewControllerHelper* helper);

    // Label picker: the label chosen (nothing leaves the item as it was); YES.
    bool labelPickerViewController_shouldDismissAfterSelectingLabel(KRLabelPickerViewController* picker,
                                                                    const std::optional<std::string>& label) override;
    void labelPickerViewController_didDeleteLabel(KRLabelPickerViewController* picker, const std::string& label) override;
    // Other pickers: the item by the picker's class; YES.
    bool pickerViewController_shouldDismissAfterSelectingItem(KRPickerViewController* picker,
                                                              const base::Value& item) override;
    // YES unless the card keeps a field first responder.
    bool pickerViewControllerShouldDismissKeyboard(KRPickerViewController* picker) override;

    // ---- The photo menu's delegate
    // The card's people when it shows linked people, else the helper's displayed person.
    std::vector<base::Ref<KRUIPerson>> selectedPeople() override;
    KRPersonImageView* personImageView() override;
    // Both come with no object from the menu: nothing to bring forward or back.
    void imagePickerWillBeShown(base::Object*) override {}
    void imagePickerWillBeRemoved(base::Object*) override {}
    void removeImagePickerControllerFromUI() override;
    void finishTearingDownImagePickerController() override;
    void imagePicker_pickedPhoto(KRImagePickerController*, tk::Image*) override {}
    // A new menu over the card's image data; its sheet is shown, or with a
    // single possible action the photo library opens at once.
    void showImageMenuForHelper(KRPersonViewControllerHelper* helper) override;
    void imagePicker_presentActionSheet(KRImagePickerController* picker, tk::ActionSheet* sheet) override;
    void imagePicker_didDismissActionSheet(KRImagePickerController* picker, tk::ActionSheet* sheet) override;
    tk::View* imagePickerControllerViewForApplyImageAnimation(KRImagePickerController* picker) override;
    tk::ViewController* imagePickerControllerViewControllerToPresentModal(KRImagePickerController* picker) override;
    bool popoverSizeUpdatesDisabled() const override;
    void setPopoverSizeUpdatesDisabled(bool disabled) override;
    KRImagePickerController* imagePicker() const override { return m_imagePicker.get(); }

private:
    KRPersonPickersDelegate() = default;

    KRMultiCellContentView* _contentViewForPicker(KRPickerViewController* picker);
    KRPropertyGroup* _propertyGroupForPicker(KRPickerViewController* picker);
    // The item index of the row; not found without a row info.
    static int64_t indexOfRow(KRMultiCellContentView* row);
    // The new value of the item goes to the data source when it is the insertion.
    void followInsertionValue(KRPropertyGroup* group, int64_t index);

    void _dismissRingtonePicker_afterSelectingItem(KRPickerViewController* picker, const base::Value& item);
    void _dismissCountryPicker_afterSelectingItem(KRPickerViewController* picker, const base::Value& item);
    void _dismissProfilesPicker_afterSelectingItem(KRPickerViewController* picker, const base::Value& item);
    void _dismissPropertyPicker_afterSelectingItem(KRPickerViewController* picker, const base::Value& item);
    // Writes the tone to every linked person and saves; NO when the save failed.
    bool saveAlert_atIndex_ofGroup(const base::Value& item, int64_t index, KRPropertyGroup* group);

    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
    base::WeakPtr<KRPersonTableViewDataSource> m_dataSource;
    base::WeakPtr<KRPersonViewControllerHelper> m_helper;
    base::RefPtr<KRImagePickerController> m_imagePicker;
};
