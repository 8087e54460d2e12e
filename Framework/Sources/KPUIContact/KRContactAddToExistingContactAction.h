#pragma once
// Adds an unknown contact to an existing one: the card presents a people
// picker; the person picked opens the new-contact editor on that person with
// the unknown contact merged in, pushed on the picker. Done there leaves the
// merged person as chosenContact and reports actionDidFinish; Cancel there
// reports nothing. A value picked instead finishes with nothing chosen, and
// the picker's Cancel reports actionWasCanceled. The picker is dismissed in
// every case.

#include "KPUIContact/KRContactPeoplePickerAction.h"
#include "KRNewPersonViewControllerDelegate.h"

class KPMutableContact;
class KRNewPersonViewController;

class KRContactAddToExistingContactAction : public KRContactPeoplePickerAction, public KRNewPersonViewControllerDelegate {
public:
    static base::Ref<KRContactAddToExistingContactAction> initWithContact(base::RefPtr<KPContact> contact) {
        return base::adoptRef(new KRContactAddToExistingContactAction(std::move(contact)));
    }
    ~KRContactAddToExistingContactAction() override;

    // The person the editor saved with the contact merged in.
    KPMutableContact* chosenContact() const { return m_chosenContact.get(); }

    void performActionWithSender(base::Object* sender) override;

    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson(KRPeoplePickerNavigationController* picker,
                                                                             KRRecordRef person) override;
    void newPersonViewController_didCompleteWithNewPerson(KRNewPersonViewController* controller,
                                                          KRRecordRef person) override;

private:
    explicit KRContactAddToExistingContactAction(base::RefPtr<KPContact> contact);
    void clearResults() override;

    base::RefPtr<KRNewPersonViewController> m_mergeEditor;
    base::RefPtr<KPMutableContact> m_chosenContact;
};
