#pragma once
// Links another card to the contact: the card presents a people picker in
// which the contact's own linked records cannot be chosen. The person picked
// is shown on a card of its own, pushed on the picker with a Link button;
// Link leaves that person as chosenContact and reports actionDidFinish. A
// value picked instead finishes with nothing chosen, and the picker's Cancel
// reports actionWasCanceled. The picker is dismissed in every case.

#include "KPUIContact/KRContactPeoplePickerAction.h"
#include "KRPersonViewController.h"

class KRContactAddLinkedCardAction
    : public KRContactPeoplePickerAction,
      public KRPeoplePickerNavigationControllerDelegate::
          Opt_peoplePickerNavigationController_shouldAllowSelectingPersonWithRecordID,
      public KRPersonViewControllerDelegate,
      public KRPersonViewControllerDelegate::
          Opt_personViewController_shouldPerformDefaultActionForPerson_property_identifier {
public:
    static base::Ref<KRContactAddLinkedCardAction> initWithContact(base::RefPtr<KPContact> contact) {
        return base::adoptRef(new KRContactAddLinkedCardAction(std::move(contact)));
    }
    ~KRContactAddLinkedCardAction() override;

    // The person shown for confirmation, and the one confirmed with Link.
    KPContact* selectedContact() const { return m_selectedContact.get(); }
    KPContact* chosenContact() const { return m_chosenContact.get(); }

    void performActionWithSender(base::Object* sender) override;
    // The Link button of the confirmation card.
    void link(base::Object* sender);

    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson(KRPeoplePickerNavigationController* picker,
                                                                             KRRecordRef person) override;
    // NO for the records of the contact's linked contacts.
    bool peoplePickerNavigationController_shouldAllowSelectingPersonWithRecordID(
        KRPeoplePickerNavigationController* picker, KRRecordID recordID) override;
    // Values on the confirmation card do nothing.
    bool personViewController_shouldPerformDefaultActionForPerson_property_identifier(KRPersonViewController*,
                                                                                      KRRecordRef, KRPropertyID,
                                                                                      KRMultiValueIdentifier) override {
        return false;
    }

private:
    explicit KRContactAddLinkedCardAction(base::RefPtr<KPContact> contact);
    void clearResults() override;

    base::RefPtr<KRPersonViewController> m_confirmationCard;
    base::RefPtr<KPContact> m_selectedContact, m_chosenContact;
};
