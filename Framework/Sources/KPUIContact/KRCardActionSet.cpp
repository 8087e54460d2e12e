// The card's actions, made from the card's options and the rows it shows now.

#include "KPUIContact/KRCardActionSet.h"

#include "KRCapabilitiesManager.h"
#include "KPUIContact/KRContactAddFavoriteAction.h"
#include "KPUIContact/KRContactAddLinkedCardAction.h"
#include "KPUIContact/KRContactAddNewFieldAction.h"
#include "KPUIContact/KRContactAddToExistingContactAction.h"
#include "KPUIContact/KRContactCreateNewContactAction.h"
#include "KPUIContact/KRContactDeleteContactAction.h"
#include "KPUIContact/KRContactGroupPickerViewController.h"
#include "KPUIContact/KRContactShareContactAction.h"
#include "KPUIContact/KRContactToggleBlockCallerAction.h"
#include "KPUIContact/KRContactViewController.h"
#include "KRFrameworkBundles.h"
#include "KPUIContact/KRPropertyGlimcallAction.h"
#include "KPUIContact/KRPropertyLinkedCardsAction.h"
#include "KPUIContact/KRPropertySendMessageAction.h"

#include "ContactsDatabase/KRKinroll.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Held as std::string because the code below compares them with the optional primary property and
// puts them in lists of property names.
const std::string kPhones(KPContactPhoneNumbersProperty), kEmails(KPContactEmailAddressesProperty);

// An absent list counts as zero, so callers can compare and add counts without first asking
// whether the contact has the property.
size_t valueCount(const std::optional<KPLabeledValues>& values) { return values ? values->size() : 0; }

// The action, reporting to the card.
template <typename Action> base::Ref<Action> delegatedTo(base::Ref<Action> action, KRContactActionDelegate* card) {
    // Returning the same action lets callers make it, set its delegate and store it in one
    // expression.
    action->setDelegate(card);
    return action;
}

// The property items of the display rows of the card's property groups, group after group.
KRPropertyGroupItems allDisplayPropertyItemsFromGroups(const KRContactViewController& card,
                                                       const std::vector<std::string>& properties) {
    // Items follow the order of `properties` and, within a group, the order of its rows. They come
    // from merged rows, so there can be fewer of them than valueCount finds on the contact.
    KRPropertyGroupItems items;
    for (const std::string& property : properties) {
        auto found = card.propertyGroups().find(property);
        // A property without a group on the card adds nothing, so the result can be empty even
        // when the contact holds values for it.
        if (found == card.propertyGroups().end()) continue;
        // displayItems also returns the group's action rows; the cast below passes over them and
        // keeps the property rows.
        for (const base::Ref<KRCardGroupItem>& row : found->second->displayItems().value_or(KRCardGroupItems()))
            if (auto* item = dynamic_cast<KRPropertyGroupItem*>(row.ptr())) items.emplace_back(*item);
    }
    return items;
}

}  // namespace

KRCardActionSet::KRCardActionSet(KRContactViewController& card) : m_card(card) {}

// Defined here, where the action classes are complete: the header only forward-declares them, and
// releasing a RefPtr needs the full type.
KRCardActionSet::~KRCardActionSet() = default;

// ---- Display mode --------------------------------------------------------------------------

void KRCardActionSet::clearDisplayActions() {
    // Call this before the display setup methods of a reload. They leave members untouched when an
    // option or capability is missing, so an action from the last reload would otherwise stay.
    // Rows already filed in a group are not removed here.
    m_sendMessageAction = nullptr;
    m_shareContactAction = nullptr;
    m_addFavoriteAction = nullptr;
    m_glimcallAction = nullptr;
    m_glimcallAudioAction = nullptr;
    m_createNewContactAction = nullptr;
    m_addToExistingContactAction = nullptr;
}

base::Ref<KRPropertySendMessageAction> KRCardActionSet::sendMessageActionAllowingEmailIDs(bool allowEmails) const {
    std::vector<std::string> properties{kPhones};
    // Added after the phones, so phone items lead the action's list.
    if (allowEmails) properties.push_back(kEmails);
    return KRPropertySendMessageAction::initWithContact_propertyItems(
        m_card.contact(), allDisplayPropertyItemsFromGroups(m_card, properties));
}

// Run this before setupPrimaryPropertyActions, which files the send-message action made here. The
// contact is used without a null check, so the card must have one. Without allowsActions nothing
// is made; without allowsCardActions the actions are made but not filed.
void KRCardActionSet::setupCardActions(KRCardGroup& cardActions) {
    if (!m_card.allowsActions()) return;
    KPContact* contact = m_card.contact();
    KRCapabilitiesManager& capabilities = KRCapabilitiesManager::defaultCapabilitiesManager();
    const size_t phones = valueCount(contact->phoneNumbers()), emails = valueCount(contact->emailAddresses());
    const bool msgwave = capabilities.isMsgwaveConfigured();
    // Either service is enough to reach an e-mail address. The same flag decides below whether
    // e-mail items go into the action.
    const bool toAddresses = capabilities.isMMSConfigured() || msgwave;

    // Phones need cellular or msgwave, e-mails need MMS or msgwave. With MMS alone, a contact with
    // one phone and no e-mail gets no action; add one e-mail and the action is made, covering both
    // values.
    if (capabilities.isMessagesAppAvailable() &&
        (((capabilities.hasCellularTelephonyCapability() || msgwave) && phones > 0) || (toAddresses && emails > 0)))
        m_sendMessageAction = delegatedTo(sendMessageActionAllowingEmailIDs(toAddresses), &m_card).ptr();

    if (m_card.allowsSharing()) {
        base::Ref share = delegatedTo(KRContactShareContactAction::initWithContact(contact), &m_card);
        // A share action that cannot be performed is dropped here, so neither the accessor nor the
        // group offers it.
        if (share->canPerformAction()) m_shareContactAction = share.ptr();
    }

    const bool phoneApp = capabilities.isPhoneAppAvailable(), glimcallApp = capabilities.isGlimcallAppAvailable();
    // E-mails count only towards the glimcall app. With no phone app, no phones and one e-mail,
    // the action is still made if the glimcall app is there, and phone favourites are then
    // switched off below.
    if (m_card.allowsAddToFavorites() && !contact->isUnknown() &&
        ((phoneApp && phones > 0) || (glimcallApp && phones + emails > 0))) {
        base::Ref favorite = delegatedTo(KRContactAddFavoriteAction::initWithContact_propertyItems(
                                             contact, allDisplayPropertyItemsFromGroups(m_card, {kPhones, kEmails})),
                                         &m_card);
        const bool glimcalls = glimcallApp && capabilities.isConferencingAvailable();
        // These flags are set before canPerformAction is asked further down, so its answer can
        // take them into account.
        favorite->setAllowPhoneFavorites(phoneApp && capabilities.hasCellularTelephonyCapability());
        favorite->setAllowGlimcallFavorites(glimcalls);
        favorite->setAllowGlimcallAudioFavorites(glimcalls);
        m_addFavoriteAction = favorite.ptr();
    }

    // The actions are already stored at this point, so the accessors and
    // setupPrimaryPropertyActions can use them even when the card shows no card actions.
    if (!m_card.allowsCardActions()) return;
    // With a primary property the action is left out of this group; setupPrimaryPropertyActions
    // files it in the group it is given. The order of these calls is the order of the rows.
    if (m_card.allowsSendMessage() && m_sendMessageAction && !m_card.primaryProperty())
        cardActions.addAction_withTitle(*m_sendMessageAction, KRLocalizedFrameworkString("PHONE_ACTION_TEXT"));
    if (m_shareContactAction)
        cardActions.addAction_withTitle(*m_shareContactAction,
                                        KRLocalizedFrameworkString("SHARE_CONTACT_ACTION_BUTTON_TITLE"));
    // Unlike the share action, a favourite action that cannot be performed stays reachable through
    // its accessor and is just not filed.
    if (m_addFavoriteAction && m_addFavoriteAction->canPerformAction())
        cardActions.addAction_withTitle(*m_addFavoriteAction,
                                        KRLocalizedFrameworkString("PHONE_ACTION_ADD_TO_FAVORITES"));
}

// Relies on setupCardActions having run in the same reload for the send-message action. An empty
// primary property matches neither phones nor e-mails, so the call and e-mail actions are then
// skipped.
void KRCardActionSet::setupPrimaryPropertyActions(KRCardGroup& group) {
    if (!m_card.allowsActions()) return;
    KPContact* contact = m_card.contact();
    const std::optional<std::string>& primaryProperty = m_card.primaryProperty();
    KRCapabilitiesManager& capabilities = KRCapabilitiesManager::defaultCapabilitiesManager();
    const size_t phones = valueCount(contact->phoneNumbers()), emails = valueCount(contact->emailAddresses());

    // Acts on the first value as displayed: with two phone rows, the call action gets the upper
    // one. The action is not kept in a member, so it has no accessor.
    auto addFirstValueAction = [&](const std::string& property, const char* title) {
        KRPropertyGroupItems items = allDisplayPropertyItemsFromGroups(m_card, {property});
        // The contact can have values while the card shows no rows for them, and front() on an
        // empty list is undefined.
        if (items.empty()) return;
        group.addAction_withTitle(
            delegatedTo(KRPropertyAction::initWithContact_propertyItem(contact, items.front()), &m_card),
            KRLocalizedFrameworkString(title));
    };
    if (primaryProperty == kPhones && phones > 0 && capabilities.hasCellularTelephonyCapability() &&
        capabilities.isPhoneAppAvailable())
        addFirstValueAction(kPhones, "PHONE_ACTION_CALL");
    if (primaryProperty == kEmails && emails > 0 && capabilities.isMailAppAvailable())
        addFirstValueAction(kEmails, "EMAIL_ACTION_EMAIL");

    const bool glimcalls =
        capabilities.isConferencingAvailable() && capabilities.isGlimcallAppAvailable() && phones + emails > 0;
    if (glimcalls) {
        KRPropertyGroupItems items = allDisplayPropertyItemsFromGroups(m_card, {kPhones, kEmails});
        // A video action already present keeps the items it was made with; clearDisplayActions is
        // what makes room for one with the current rows.
        if (!m_glimcallAction)
            m_glimcallAction =
                delegatedTo(KRPropertyGlimcallAction::initWithContact_propertyItems(contact, items), &m_card).ptr();
        if (capabilities.isGlimcallAudioAvailable()) {
            base::Ref audio =
                delegatedTo(KRPropertyGlimcallAction::initWithContact_propertyItems(contact, items), &m_card);
            // The audio call is the same class with the same items; only this type sets it apart
            // from the video call.
            audio->setType(KRPropertyGlimcallAction::kAudioCallType);
            m_glimcallAudioAction = audio.ptr();
        }
    }
    if (m_glimcallAction)
        group.addAction_withTitle(*m_glimcallAction, KRLocalizedFrameworkString("PHONE_ACTION_VIDEO_CONFERENCE"));
    if (m_glimcallAudioAction)
        group.addAction_withTitle(*m_glimcallAudioAction, KRLocalizedFrameworkString("PHONE_ACTION_VOICE_CONFERENCE"));
    // Filed whether or not the calls are available, as its conditions were checked when it was
    // made.
    if (m_sendMessageAction)
        group.addAction_withTitle(*m_sendMessageAction, KRLocalizedFrameworkString("PHONE_ACTION_TEXT"));
}

void KRCardActionSet::setupAddToKinrollActions(KRCardGroup& cardActions) {
    KPContact* contact = m_card.contact();
    if (!contact->isUnknown() || !m_card.allowsAddingToKinroll()) return;
    // Any status but authorized leaves both actions out; access is not requested here.
    if (KRKinrollGetAuthorizationStatus() != kKRAuthorizationStatusAuthorized) return;
    base::Ref create = delegatedTo(KRContactCreateNewContactAction::initWithContact(contact), &m_card);
    create->setPresentingViewController(&m_card);
    m_createNewContactAction = create.ptr();
    cardActions.addAction_withTitle(create, KRLocalizedFrameworkString("UNKNOWN_CARD_CREATE_NEW_CONTACT"));
    m_addToExistingContactAction =
        delegatedTo(KRContactAddToExistingContactAction::initWithContact(contact), &m_card).ptr();
    cardActions.addAction_withTitle(*m_addToExistingContactAction,
                                    KRLocalizedFrameworkString("UNKNOWN_CARD_ADD_TO_EXISTING_CONTACT"));
}

// ---- Editing mode --------------------------------------------------------------------------

void KRCardActionSet::setupEditingActions(KRCardGroup& editingActions, KRCardGroup& deleteContact) {
    // Cleared before the read-only check, so a contact that cannot be edited ends with neither
    // action instead of those of an earlier reload.
    m_addNewFieldAction = nullptr;
    m_deleteContactAction = nullptr;
    KPContact* contact = m_card.contact();
    if (contact->isReadonly()) return;
    // Once the groups already picked leave nothing to pick, the add-field row is not offered.
    if (KRContactGroupPickerViewController::propertiesLeftToPickWithPickedGroups(m_card.alreadyPickedGroups())) {
        base::Ref addField = delegatedTo(KRContactAddNewFieldAction::initWithContact(contact), &m_card);
        addField->setGroupPickerDelegate(&m_card);
        m_addNewFieldAction = addField.ptr();
        editingActions.addAction_withTitle(addField, KRLocalizedFrameworkString("ADD_MORE_PROPERTIES"));
    }
    if (!contact->isUnknown() && m_card.allowsDeletion()) {
        base::Ref remove = delegatedTo(KRContactDeleteContactAction::initWithContact(contact), &m_card);
        // Must come before filing: addAction_withTitle copies the destructive flag into its
        // wrapper, so a later change would not reach the row.
        remove->setDestructive(true);
        m_deleteContactAction = remove.ptr();
        deleteContact.addAction_withTitle(remove, KRLocalizedFrameworkString("CARD_ACTION_DELETE_CARD"));
    }
}

// ---- Made once -----------------------------------------------------------------------------

bool KRCardActionSet::makeBlockActionIfNeeded() {
    // The result tells the caller whether this call made the action, so one-time work can hang on
    // it.
    if (m_blockAction) return false;
    m_blockAction = delegatedTo(KRContactToggleBlockCallerAction::initWithContact(m_card.contact()), &m_card).ptr();
    return true;
}

void KRCardActionSet::makeLinkedCardsActionsIfNeeded() {
    // The two actions are checked separately, so a second call replaces neither. This one starts
    // with no property items.
    if (!m_linkedCardsAction)
        m_linkedCardsAction =
            delegatedTo(KRPropertyLinkedCardsAction::initWithContact_propertyItems(m_card.contact(), {}), &m_card).ptr();
    if (!m_addLinkedCardAction)
        m_addLinkedCardAction =
            delegatedTo(KRContactAddLinkedCardAction::initWithContact(m_card.contact()), &m_card).ptr();
}

void KRCardActionSet::setContact(KPContact& contact) {
    // An action not made yet needs no update, as makeLinkedCardsActionsIfNeeded reads the card's
    // contact when it makes it.
    if (m_linkedCardsAction) m_linkedCardsAction->setContact(&contact);
    if (m_addLinkedCardAction) m_addLinkedCardAction->setContact(&contact);
}

bool KRCardActionSet::canSendMessagesToProperty(const std::string& property) const {
    // Without the action the answer is no for any property. Otherwise it depends on the items
    // given when the action was made: if e-mails were not allowed then, the e-mail property gets
    // false even though the contact has addresses.
    if (!m_sendMessageAction) return false;
    const KRPropertyGroupItems& items = m_sendMessageAction->propertyItems();
    return std::any_of(items.begin(), items.end(),
                       [&](const base::Ref<KRPropertyGroupItem>& item) { return item->property() == property; });
}
