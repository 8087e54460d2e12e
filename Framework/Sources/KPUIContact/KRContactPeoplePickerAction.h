#pragma once
// What the actions that let the user choose a person have in common: the card
// presents a people picker on the contact's database with the action as its
// delegate; the action keeps the picker (and what it pushes on it) and keeps
// itself while the picker is up. A value picked on a card finishes with
// nothing chosen, the picker's Cancel reports actionWasCanceled, and either
// dismisses the picker. Subclasses decide what a person picked leads to.

#include "KPUIContact/KRContactAction.h"
#include "KRPeoplePickerNavigationControllerDelegate.h"

#include <optional>

class KRPeoplePickerNavigationController;

class KRContactPeoplePickerAction
    : public KRContactAction,
      public KRPeoplePickerNavigationControllerDelegate,
      public KRPeoplePickerNavigationControllerDelegate::
          Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson,
      public KRPeoplePickerNavigationControllerDelegate::
          Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier {
public:
    ~KRContactPeoplePickerAction() override;

    // Kept until the action goes.
    KRPeoplePickerNavigationController* peoplePicker() const { return m_peoplePicker.get(); }

    void peoplePickerNavigationControllerDidCancel(KRPeoplePickerNavigationController* picker) override;
    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier(
        KRPeoplePickerNavigationController* picker, KRRecordRef person, KRPropertyID property,
        KRMultiValueIdentifier identifier) override;

protected:
    explicit KRContactPeoplePickerAction(base::RefPtr<KPContact> contact);

    // Clears the results, then has the delegate present the picker.
    void presentPicker_sender(base::Ref<KRPeoplePickerNavigationController> picker, base::Object* sender);
    // Forgets what the last run left behind (each run replaces it).
    virtual void clearResults() = 0;
    // Ends the run: reports actionDidFinish (true), actionWasCanceled (false)
    // or nothing, dismisses the picker and lets the action go.
    void endPickerReporting(std::optional<bool> finished);

private:
    base::RefPtr<KRPeoplePickerNavigationController> m_peoplePicker;
};
