/*
 * Pushes a linked contact's card and, where it makes sense, adds actions that make its photo or
 * name the preferred one. performActionForItem_sender sets up the state that makePreferred later
 * works on: the shown contact, the card and the target. A tap on an added action goes through
 * CardTarget to makePreferred, which stores the choice and takes the action off the card.
 */
#include "KPUIContact/KRPropertyLinkedCardsAction.h"

#include "KPUIContact/KRCardGroup.h"
#include "KPUIContact/KRContactView.h"
#include "KRFrameworkBundles.h"

#include "ContactsDatabase/KRKinroll.h"

namespace {
class CardTarget final : public base::Object {
public:
    static base::Ref<CardTarget> create(KRPropertyLinkedCardsAction* action) {
        return base::adoptRef(new CardTarget(action));
    }
    void setPreferredPhoto(base::Object* sender) {
        // Does nothing once the action is gone, even if the card outlives it.
        if (auto action = m_action.get()) action->setPreferredPhoto(sender);
    }
    void setPreferredName(base::Object* sender) {
        if (auto action = m_action.get()) action->setPreferredName(sender);
    }

private:
    explicit CardTarget(KRPropertyLinkedCardsAction* action) : m_action(action) {}
    base::WeakPtr<KRPropertyLinkedCardsAction> m_action;
};

tk::Selector setPreferredPhotoSelector() { return TK_SELECTOR(CardTarget, setPreferredPhoto); }
tk::Selector setPreferredNameSelector() { return TK_SELECTOR(CardTarget, setPreferredName); }
}  // namespace

base::Ref<KRPropertyLinkedCardsAction> KRPropertyLinkedCardsAction::initWithContact_propertyItems(
    base::RefPtr<KPContact> contact, KRPropertyGroupItems items) {
    return base::adoptRef(new KRPropertyLinkedCardsAction(std::move(contact), std::move(items)));
}

void KRPropertyLinkedCardsAction::performActionForItem_sender(KRCardLinkedCardsGroupItem* item, base::Object* sender) {
    if (!item || !item->contact()) return;
    // Keeps this action alive through the delegate call at the end, which may drop its last
    // reference.
    base::Ref keep(*this);
    base::Ref<KPContact> linked(*item->contact());
    base::Ref<KRContactViewController> card = KRContactViewController::initWithContact(linked);
    card->setTitle(linked->primarySourceName());
    card->setAllowsEditing(!linked->isReadonly());
    // These three are replaced together on each push, so the set-preferred actions work on the
    // latest card and its contact.
    m_contactController = card.ptr();
    m_shownContact = linked.ptr();
    m_cardTarget = CardTarget::create(this).ptr();

    KPContact* unified = contact();
    if (!linked->isPreferredForPhoto()) {
        std::optional<base::Data> thumbnail = linked->photoThumbnail();
        // Offered only when the contact has a photo and the unified card shows a different one;
        // with no unified contact, having a photo is enough. The name below follows the same rule.
        if (thumbnail && (!unified || unified->photoThumbnail() != thumbnail))
            card->addActionWithTitle_target_selector_inGroup(
                KRLocalizedFrameworkString("SET_PREFERRED_PHOTO_ACTION_BUTTON_TITLE"), m_cardTarget,
                setPreferredPhotoSelector(), card->cardTopGroup());
    }
    if (!linked->isPreferredForName()) {
        std::optional<std::string> name = linked->fullName();
        if (name && (!unified || unified->fullName() != name))
            card->addActionWithTitle_target_selector_inGroup(
                KRLocalizedFrameworkString("SET_PREFERRED_NAME_ACTION_BUTTON_TITLE"), m_cardTarget,
                setPreferredNameSelector(), card->cardTopGroup());
    }
    m_linkedContact = linked->mutableCopy().ptr();
    // When the sender sits in a contact view, the pushed card takes over its appearance.
    if (const KRContactView* table = contactViewHoldingSender(sender))
        card->contactView()->setAttributesFromContactView(*table);
    if (auto delegate = lockDelegate()) delegate->action_pushViewController_sender(this, card.ptr(), sender);
}

void KRPropertyLinkedCardsAction::setPreferredPhoto(base::Object*) { makePreferred(true); }

void KRPropertyLinkedCardsAction::setPreferredName(base::Object*) { makePreferred(false); }

// Shared by both actions; the flag picks the preference to set and the selector to remove.
void KRPropertyLinkedCardsAction::makePreferred(bool photo) {
    base::Ref keep(*this);
    if (m_shownContact) {
        if (photo) m_shownContact->setPreferredForPhoto(true);
        else m_shownContact->setPreferredForName(true);
        // The choice is stored at once, not left pending on the handle for
        // some later save to carry (or a revert to drop).
        if (KRKinrollRef handle = m_shownContact->kinroll()) KRKinrollSave(handle);
    }
    // The preference is already stored by now; what follows only updates the pushed card.
    if (!m_contactController) return;
    KRCardGroup* top = m_contactController->cardTopGroup();
    // The action is found by its target and selector, so both must be the ones used when it was
    // added. This is why the target is kept in a member.
    m_contactController->removeActionWithTarget_selector_inGroup(
        m_cardTarget.get(), photo ? setPreferredPhotoSelector() : setPreferredNameSelector(), top);
    m_contactController->reloadCardGroup(top);
}
