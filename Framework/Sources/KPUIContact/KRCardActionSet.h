#pragma once
// The actions a card offers for its contact and knows to be present: which
// are made, in which of the card's groups and under which title, at every
// reload of the current mode. The card controller owns one for its life and
// is the delegate of every action; the groups stay the card's, which hands
// the set the groups to fill.
//
// The actions of a mode are made again at each reload of that mode, from the
// rows shown then, so that nothing whose condition no longer holds stays
// offered. The block action is made once and the linked-card actions when
// their group first shows. Main thread only.

#include "Base/Ref.h"

#include <string>

class KPContact;
class KRCardGroup;
class KRContactAddFavoriteAction;
class KRContactAddLinkedCardAction;
class KRContactAddNewFieldAction;
class KRContactAddToExistingContactAction;
class KRContactCreateNewContactAction;
class KRContactDeleteContactAction;
class KRContactShareContactAction;
class KRContactToggleBlockCallerAction;
class KRContactViewController;
class KRPropertyGlimcallAction;
class KRPropertyLinkedCardsAction;
class KRPropertySendMessageAction;

class KRCardActionSet {
public:
    explicit KRCardActionSet(KRContactViewController& card);
    KRCardActionSet(const KRCardActionSet&) = delete;
    KRCardActionSet& operator=(const KRCardActionSet&) = delete;
    ~KRCardActionSet();

    // None while they do not apply.
    KRPropertySendMessageAction* sendMessageAction() const { return m_sendMessageAction.get(); }
    KRContactShareContactAction* shareContactAction() const { return m_shareContactAction.get(); }
    KRContactAddFavoriteAction* addFavoriteAction() const { return m_addFavoriteAction.get(); }
    KRPropertyGlimcallAction* glimcallAction() const { return m_glimcallAction.get(); }
    KRPropertyGlimcallAction* glimcallAudioAction() const { return m_glimcallAudioAction.get(); }
    KRContactCreateNewContactAction* createNewContactAction() const { return m_createNewContactAction.get(); }
    KRContactAddToExistingContactAction* addToExistingContactAction() const { return m_addToExistingContactAction.get(); }
    KRContactAddNewFieldAction* addNewFieldAction() const { return m_addNewFieldAction.get(); }
    KRContactDeleteContactAction* deleteContactAction() const { return m_deleteContactAction.get(); }
    KRContactToggleBlockCallerAction* blockAction() const { return m_blockAction.get(); }
    KRPropertyLinkedCardsAction* linkedCardsAction() const { return m_linkedCardsAction.get(); }
    KRContactAddLinkedCardAction* addLinkedCardAction() const { return m_addLinkedCardAction.get(); }

    // ---- Display mode
    // Lets go of the actions the last display reload made.
    void clearDisplayActions();
    // Send message, sharing and favourites; filed in the card-actions group
    // when the card allows card actions.
    void setupCardActions(KRCardGroup& cardActions);
    // Create a contact and add to an existing one, for an unknown contact.
    void setupAddToKinrollActions(KRCardGroup& cardActions);
    // The primary property's first-value action, the video and audio calls and send message.
    void setupPrimaryPropertyActions(KRCardGroup& primaryPropertyActions);

    // ---- Editing mode (the card's editing groups are new ones)
    void setupEditingActions(KRCardGroup& editingActions, KRCardGroup& deleteContact);

    // ---- Made once
    // YES when the block action was made now.
    bool makeBlockActionIfNeeded();
    void makeLinkedCardsActionsIfNeeded();
    // The card shows another contact: the linked-card actions follow it.
    void setContact(KPContact& contact);

    // Whether the send-message action exists and covers the property's values.
    bool canSendMessagesToProperty(const std::string& property) const;

private:
    base::Ref<KRPropertySendMessageAction> sendMessageActionAllowingEmailIDs(bool allowEmails) const;

    KRContactViewController& m_card;
    base::RefPtr<KRPropertySendMessageAction> m_sendMessageAction;
    base::RefPtr<KRContactShareContactAction> m_shareContactAction;
    base::RefPtr<KRContactAddFavoriteAction> m_addFavoriteAction;
    base::RefPtr<KRPropertyGlimcallAction> m_glimcallAction, m_glimcallAudioAction;
    base::RefPtr<KRContactCreateNewContactAction> m_createNewContactAction;
    base::RefPtr<KRContactAddToExistingContactAction> m_addToExistingContactAction;
    base::RefPtr<KRContactAddNewFieldAction> m_addNewFieldAction;
    base::RefPtr<KRContactDeleteContactAction> m_deleteContactAction;
    base::RefPtr<KRContactToggleBlockCallerAction> m_blockAction;
    base::RefPtr<KRPropertyLinkedCardsAction> m_linkedCardsAction;
    base::RefPtr<KRContactAddLinkedCardAction> m_addLinkedCardAction;
};
