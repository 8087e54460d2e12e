#pragma once
// Makes a new contact from an unknown one: the card presents the new-contact
// editor, filled with the unknown contact's values and dressed like the card
// table of the tapped row. When the editor completes, createdContact is the
// saved contact, or nothing after Cancel, and actionDidFinish is sent in both
// cases; then the editor is dismissed.
//
//   auto create = KRContactCreateNewContactAction::initWithContact(unknown);
//   create->setPresentingViewController(card);
//   create->setDelegate(card);
//   create->performActionWithSender(cell);

#include "KPUIContact/KRContactAction.h"
#include "KRNewPersonViewControllerDelegate.h"
#include "Toolkit/ViewController.h"


class KRContactCreateNewContactAction : public KRContactAction, public KRNewPersonViewControllerDelegate {
public:
    static base::Ref<KRContactCreateNewContactAction> initWithContact(base::RefPtr<KPContact> contact) {
        return base::adoptRef(new KRContactCreateNewContactAction(std::move(contact)));
    }

    // The contact the editor saved, kept; cleared at each run.
    KPContact* createdContact() const { return m_createdContact.get(); }
    // The controller that shows the card, not kept: the editor's background follows it.
    tk::ViewController* presentingViewController() const { return m_presentingViewController.get().get(); }
    void setPresentingViewController(tk::ViewController* controller) { m_presentingViewController = controller; }

    void performActionWithSender(base::Object* sender) override;

    void newPersonViewController_didCompleteWithNewPerson(KRNewPersonViewController* controller,
                                                          KRRecordRef person) override;

private:
    explicit KRContactCreateNewContactAction(base::RefPtr<KPContact> contact) : KRContactAction(std::move(contact)) {}

    base::RefPtr<KPContact> m_createdContact;
    base::WeakPtr<tk::ViewController> m_presentingViewController;
};
