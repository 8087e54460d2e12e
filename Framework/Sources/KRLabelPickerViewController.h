#pragma once
// The legacy card's label picker: a legacy picker whose view is the item
// label picker. The card sets the label selection action; the choice (or the
// unchanged label when the custom-label editor was cancelled) is reported
// through it, and while the call lasts didCreateNewLabel tells whether the
// label was just typed.

#include "KRItemLabelPicker.h"
#include "KRPickerViewController.h"
#include "KRPropertyGroup.h"

#include "ContactsDatabase/KRTypes.h"

#include <optional>
#include <string>
#include <vector>

class KRLabelPickerViewController;

// The messages the label picker sends on its delegate besides the base's.
class KRLabelPickerViewControllerDelegate : public base::Protocol {
public:
    // The selection action the card sets: the label chosen (nothing for
    // Cancel); YES dismisses.
    struct Opt_labelPickerViewController_shouldDismissAfterSelectingLabel {
        virtual ~Opt_labelPickerViewController_shouldDismissAfterSelectingLabel() = default;
        virtual bool labelPickerViewController_shouldDismissAfterSelectingLabel(
            KRLabelPickerViewController* picker, const std::optional<std::string>& label) = 0;
    };
    // A custom label was deleted from the database.
    struct Opt_labelPickerViewController_didDeleteLabel {
        virtual ~Opt_labelPickerViewController_didDeleteLabel() = default;
        virtual void labelPickerViewController_didDeleteLabel(KRLabelPickerViewController* picker,
                                                              const std::string& label) = 0;
    };
};

class KRLabelPickerViewController
    : public KRPickerViewController,
      public KRItemLabelPickerDelegate,
      public KRItemLabelPickerDelegate::Opt_itemLabelPicker_endedWithSelectionConfirmed_animate,
      public KRItemLabelPickerDelegate::Opt_itemLabelPickerDidChangeSelection,
      public KRItemLabelPickerDelegate::Opt_itemLabelPicker_deletedCustomLabel,
      public KRItemLabelPickerDelegate::Opt_itemLabelPickerDeletedLastCustomLabel,
      public KRItemLabelPickerDelegate::Opt_itemLabelPickerShouldDismissKeyboard {
public:
    // The handle may be nothing (the label view then opens its own).
    static base::Ref<KRLabelPickerViewController> initWithKinroll_propertyGroup_itemIndex_additionalLabels(
        base::RefPtr<KRKinroll> kinroll, base::RefPtr<KRPropertyGroup> propertyGroup, int64_t itemIndex,
        std::vector<std::string> additionalLabels);
    ~KRLabelPickerViewController() override;

    // The selection action that sends labelPickerViewController_shouldDismissAfterSelectingLabel;
    // a delegate that does not implement it answers NO.
    static SelectionAction shouldDismissAfterSelectingLabelAction();

    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) override;
    const std::optional<std::string>& selectedLabel() const { return m_selectedLabel; }
    void setSelectedLabel(std::optional<std::string> label) { m_selectedLabel = std::move(label); }
    bool didCreateNewLabel() const { return m_didCreateNewLabel; }
    void setDidCreateNewLabel(bool created) { m_didCreateNewLabel = created; }

    // The main screen's application frame size.
    static tk::Size fullScreenContentSize();
    // The label view, made on first use.
    KRItemLabelPicker* labelPicker();

    // The label view's table.
    tk::TableView* tableView() override;
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void setEditing_animated(bool editing, bool animated) override;
    void getRotationContentSettings(tk::RotationContentSettings* settings) const override;

    // As the label view's delegate.
    void itemLabelPicker_endedWithSelectionConfirmed_animate(KRItemLabelPicker* picker, bool confirmed,
                                                             bool animate) override;
    void itemLabelPickerDidChangeSelection(KRItemLabelPicker* picker) override;
    void itemLabelPicker_deletedCustomLabel(KRItemLabelPicker* picker, const std::string& label) override;
    void itemLabelPickerDeletedLastCustomLabel(KRItemLabelPicker* picker) override;
    bool itemLabelPickerShouldDismissKeyboard(KRItemLabelPicker* picker) override;

protected:
    KRLabelPickerViewController(base::RefPtr<KRKinroll> kinroll, base::RefPtr<KRPropertyGroup> propertyGroup,
                                int64_t itemIndex, std::vector<std::string> additionalLabels);

private:
    void reportSelectedLabel();

    base::RefPtr<KRKinroll> m_kinroll;
    base::RefPtr<KRPropertyGroup> m_propertyGroup;
    int64_t m_itemIndex;
    std::vector<std::string> m_additionalLabels;
    std::optional<std::string> m_selectedLabel;
    base::RefPtr<KRItemLabelPicker> m_labelPicker;
    bool m_didCreateNewLabel = false;
};
