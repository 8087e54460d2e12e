#pragma once
// Opens the card of one linked contact from the card's list of linked cards.
// The pushed card offers to make that contact the one whose photo, or name,
// the unified card shows, when it is not already and its own differs; those
// actions reach this action through a weak forwarder, so that the card kept
// here does not keep the action in turn.

#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KRCardLinkedCardsGroupItem.h"
#include "KPUIContact/KRContactViewController.h"
#include "KPUIContact/KRPropertyAction.h"

class KRPropertyLinkedCardsAction : public KRPropertyAction {
public:
    static base::Ref<KRPropertyLinkedCardsAction> initWithContact_propertyItems(base::RefPtr<KPContact> contact,
                                                                                KRPropertyGroupItems items);

    using KRPropertyAction::performActionForItem_sender;
    // Pushes, through the delegate, the card of the row's linked contact.
    void performActionForItem_sender(KRCardLinkedCardsGroupItem* item, base::Object* sender);

    // The last card pushed and an editable copy of its contact, kept.
    KRContactViewController* contactController() const { return m_contactController.get(); }
    KPMutableContact* linkedContact() const { return m_linkedContact.get(); }

    // Actions of the pushed card: each removes itself once done.
    void setPreferredPhoto(base::Object* sender);
    void setPreferredName(base::Object* sender);

protected:
    using KRPropertyAction::KRPropertyAction;

private:
    void makePreferred(bool photo);

    base::RefPtr<KRContactViewController> m_contactController;
    // The pushed card's target for its set-preferred actions; it reaches this
    // action weakly, since the card (kept here) keeps its actions' targets.
    base::RefPtr<base::Object> m_cardTarget;
    base::RefPtr<KPContact> m_shownContact;
    base::RefPtr<KPMutableContact> m_linkedContact;
};
