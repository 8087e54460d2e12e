#pragma once
// A related-name row: in editing the detail-disclosure accessory opens the
// people picker, and the person chosen names the row that was tapped.

#include "KRPeoplePickerNavigationControllerDelegate.h"
#include "KPUIContact/KRPropertySimpleCell.h"

class KRPeoplePickerNavigationController;

class KRPropertyRelatedNameCell
    : public KRPropertySimpleCell,
      public KRPeoplePickerNavigationControllerDelegate,
      public KRPeoplePickerNavigationControllerDelegate::
          Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson,
      public KRPeoplePickerNavigationControllerDelegate::
          Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier {
public:
    static base::Ref<KRPropertyRelatedNameCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                              std::string reuseIdentifier) {
        return base::adoptRef(new KRPropertyRelatedNameCell(style, std::move(reuseIdentifier)));
    }
    ~KRPropertyRelatedNameCell() override;

    void setEditing_animated(bool editing, bool animated) override;
    void prepareForReuse() override;
    // Presents a new people picker with the cell as its delegate.
    void performAccessoryAction() override;

    // The chosen person's display name goes into the row; no card is shown.
    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson(KRPeoplePickerNavigationController* picker,
                                                                             KRRecordRef person) override;
    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier(
        KRPeoplePickerNavigationController* picker, KRRecordRef person, KRPropertyID property,
        KRMultiValueIdentifier identifier) override;
    void peoplePickerNavigationControllerDidCancel(KRPeoplePickerNavigationController* picker) override;

    KRPeoplePickerNavigationController* peoplePicker() const { return m_peoplePicker.get(); }

protected:
    KRPropertyRelatedNameCell(tk::TableViewCellStyle style, std::string reuseIdentifier);

private:
    // Lets the picker go, dismissing it while it is still presented.
    void finishPeoplePicker(KRPeoplePickerNavigationController* picker);

    // The picker and the row it was opened for.
    base::RefPtr<KRPeoplePickerNavigationController> m_peoplePicker;
    base::RefPtr<KRPropertyGroupItem> m_peoplePickerItem;
};
