// The card controller's actions: which actions the card makes for its
// contact, in which group and under which title, at every reload of the
// current mode; what the card does when one reports back; which action a
// row's transport button runs; and the actions a host or a wrapper files in
// the card's own groups.
//
// The actions of a mode are made again at each reload of that mode, from the
// rows shown then, and their groups are filled anew, so that nothing whose
// condition no longer holds stays offered. The block row is the exception: it
// is made once and follows the platform block list.

#include "KPUIContact/KRContactViewController.h"

#include "KRCapabilitiesManager.h"
#include "KPUIContact/KRCardGlimcallGroupItem.h"
#include "KPUIContact/KRContactCell.h"
#include "KPUIContact/KRCardLinkedCardsGroupItem.h"
#include "KPUIContact/KRCardLinkedCardsPlaceholderGroupItem.h"
#include "KPUIContact/KRContactAddFavoriteAction.h"
#include "KPUIContact/KRContactAddLinkedCardAction.h"
#include "KPUIContact/KRContactAddNewFieldAction.h"
#include "KPUIContact/KRContactAddToExistingContactAction.h"
#include "KPUIContact/KRContactCreateNewContactAction.h"
#include "KPUIContact/KRContactDeleteContactAction.h"
#include "KPUIContact/KRContactGroupPickerViewController.h"
#include "KPUIContact/KRContactShareContactAction.h"
#include "KPUIContact/KRContactToggleBlockCallerAction.h"
#include "KRFrameworkBundles.h"
#include "KPUIContact/KRPropertyGlimcallAction.h"
#include "KPUIContact/KRPropertyLinkedCardsAction.h"
#include "KPUIContact/KRPropertySendMessageAction.h"
#include "KRTransportButton.h"

#include "ContactsDatabase/KRKinroll.h"
#include "Services/BlockList.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"

#include <algorithm>
#include <string>
#include <vector>
#include <utility>

namespace {

const std::string kPhones(KPContactPhoneNumbersProperty), kEmails(KPContactEmailAddressesProperty);

size_t valueCount(const std::optional<KPLabeledValues>& values) { return values ? values->size() : 0; }

// The action, reporting to the card.
template <typename Action> base::Ref<Action> delegatedTo(base::Ref<Action> action, KRContactActionDelegate* card) {
    action->setDelegate(card);
    return action;
}

}  // namespace

// ---- Set-up ----------------------------------------------------------------------------

void KRContactViewController::setupActions() {
    if (isEditing()) {
        // Display-mode groups keep what they had.
        _setupEditingCardActions();
        return;
    }
    if (!m_cardActionsGroup->actions().empty()) m_cardActionsGroup = KRCardGroup::groupForContact(m_contact.ptr());
    m_cardPrimaryPropertyActionsGroup = KRCardGroup::groupForContact(m_contact.ptr());
    m_sendMessageAction = nullptr;
    m_shareContactAction = nullptr;
    m_addFavoriteAction = nullptr;
    m_glimcallAction = nullptr;
    m_glimcallAudioAction = nullptr;
    m_createNewContactAction = nullptr;
    m_addToExistingContactAction = nullptr;
    _setupCardActions();
    _setupContactBlockingActionsWithUpdate(false);
    _setupAddToKinrollActions();
    _setupPrimaryPropertyActions();
}

KRPropertyGroupItems KRContactViewController::_allDisplayPropertyItemsFromGroups(
    const std::vector<std::string>& properties) const {
    KRPropertyGroupItems items;
    for (const std::string& property : properties) {
        auto found = m_propertyGroups.find(property);
        if (found == m_propertyGroups.end()) continue;
        for (const base::Ref<KRCardGroupItem>& row : found->second->displayItems().value_or(KRCardGroupItems()))
            if (auto* item = dynamic_cast<KRPropertyGroupItem*>(row.ptr())) items.emplace_back(*item);
    }
    return items;
}

base::Ref<KRPropertySendMessageAction> KRContactViewController::_sendMessageActionAllowingEmailIDs(
    bool allowEmails) const {
    std::vector<std::string> properties{kPhones};
    if (allowEmails) properties.push_back(kEmails);
    return KRPropertySendMessageAction::initWithContact_propertyItems(m_contact.ptr(),
                                                                      _allDisplayPropertyItemsFromGroups(properties));
}

void KRContactViewController::_setupCardActions() {
    if (!m_allowsActions) return;
    KRCapabilitiesManager& capabilities = KRCapabilitiesManager::defaultCapabilitiesManager();
    const size_t phones = valueCount(m_contact->phoneNumbers()), emails = valueCount(m_contact->emailAddresses());
    const bool msgwave = capabilities.isMsgwaveConfigured();
    const bool toAddresses = capabilities.isMMSConfigured() || msgwave;

    if (capabilities.isMessagesAppAvailable() &&
        (((capabilities.hasCellularTelephonyCapability() || msgwave) && phones > 0) || (toAddresses && emails > 0)))
        m_sendMessageAction = delegatedTo(_sendMessageActionAllowingEmailIDs(toAddresses), this).ptr();

    if (m_allowsSharing) {
        base::Ref share = delegatedTo(KRContactShareContactAction::initWithContact(m_contact.ptr()), this);
        if (share->canPerformAction()) m_shareContactAction = share.ptr();
    }

    const bool phoneApp = capabilities.isPhoneAppAvailable(), glimcallApp = capabilities.isGlimcallAppAvailable();
    if (m_allowsAddToFavorites && !m_contact->isUnknown() &&
        ((phoneApp && phones > 0) || (glimcallApp && phones + emails > 0))) {
        base::Ref favorite = delegatedTo(KRContactAddFavoriteAction::initWithContact_propertyItems(
                                             m_contact.ptr(), _allDisplayPropertyItemsFromGroups({kPhones, kEmails})),
                                         this);
        const bool glimcalls = glimcallApp && capabilities.isConferencingAvailable();
        favorite->setAllowPhoneFavorites(phoneApp && capabilities.hasCellularTelephonyCapability());
        favorite->setAllowGlimcallFavorites(glimcalls);
        favorite->setAllowGlimcallAudioFavorites(glimcalls);
        m_addFavoriteAction = favorite.ptr();
    }

    if (!m_allowsCardActions) return;
    if (m_allowsSendMessage && m_sendMessageAction && !m_primaryProperty)
        m_cardActionsGroup->addAction_withTitle(*m_sendMessageAction, KRLocalizedFrameworkString("PHONE_ACTION_TEXT"));
    if (m_shareContactAction)
        m_cardActionsGroup->addAction_withTitle(*m_shareContactAction,
                                                KRLocalizedFrameworkString("SHARE_CONTACT_ACTION_BUTTON_TITLE"));
    if (m_addFavoriteAction && m_addFavoriteAction->canPerformAction())
        m_cardActionsGroup->addAction_withTitle(*m_addFavoriteAction,
                                                KRLocalizedFrameworkString("PHONE_ACTION_ADD_TO_FAVORITES"));
}

void KRContactViewController::_setupPrimaryPropertyActions() {
    if (!m_allowsActions) return;
    KRCapabilitiesManager& capabilities = KRCapabilitiesManager::defaultCapabilitiesManager();
    KRCardGroup& group = *m_cardPrimaryPropertyActionsGroup;
    const size_t phones = valueCount(m_contact->phoneNumbers()), emails = valueCount(m_contact->emailAddresses());

    auto addFirstValueAction = [&](const std::string& property, const char* title) {
        KRPropertyGroupItems items = _allDisplayPropertyItemsFromGroups({property});
        if (items.empty()) return;
        group.addAction_withTitle(
            delegatedTo(KRPropertyAction::initWithContact_propertyItem(m_contact.ptr(), items.front()), this),
            KRLocalizedFrameworkString(title));
    };
    if (m_primaryProperty == kPhones && phones > 0 && capabilities.hasCellularTelephonyCapability() &&
        capabilities.isPhoneAppAvailable())
        addFirstValueAction(kPhones, "PHONE_ACTION_CALL");
    if (m_primaryProperty == kEmails && emails > 0 && capabilities.isMailAppAvailable())
        addFirstValueAction(kEmails, "EMAIL_ACTION_EMAIL");

    const bool glimcalls =
        capabilities.isConferencingAvailable() && capabilities.isGlimcallAppAvailable() && phones + emails > 0;
    if (glimcalls) {
        KRPropertyGroupItems items = _allDisplayPropertyItemsFromGroups({kPhones, kEmails});
        if (!m_glimcallAction)
            m_glimcallAction =
                delegatedTo(KRPropertyGlimcallAction::initWithContact_propertyItems(m_contact.ptr(), items), this).ptr();
        if (capabilities.isGlimcallAudioAvailable()) {
            base::Ref audio =
                delegatedTo(KRPropertyGlimcallAction::initWithContact_propertyItems(m_contact.ptr(), items), this);
            audio->setType(KRPropertyGlimcallAction::kAudioCallType);
            m_glimcallAudioAction = audio.ptr();
        }
    }
    if (m_glimcallAction)
        group.addAction_withTitle(*m_glimcallAction, KRLocalizedFrameworkString("PHONE_ACTION_VIDEO_CONFERENCE"));
    if (m_glimcallAudioAction)
        group.addAction_withTitle(*m_glimcallAudioAction, KRLocalizedFrameworkString("PHONE_ACTION_VOICE_CONFERENCE"));
    if (m_sendMessageAction)
        group.addAction_withTitle(*m_sendMessageAction, KRLocalizedFrameworkString("PHONE_ACTION_TEXT"));
}

void KRContactViewController::_setupAddToKinrollActions() {
    if (!m_contact->isUnknown() || !m_allowsAddingToKinroll) return;
    if (KRKinrollGetAuthorizationStatus() != kKRAuthorizationStatusAuthorized) return;
    base::Ref create = delegatedTo(KRContactCreateNewContactAction::initWithContact(m_contact.ptr()), this);
    create->setPresentingViewController(this);
    m_createNewContactAction = create.ptr();
    m_cardActionsGroup->addAction_withTitle(create, KRLocalizedFrameworkString("UNKNOWN_CARD_CREATE_NEW_CONTACT"));
    m_addToExistingContactAction =
        delegatedTo(KRContactAddToExistingContactAction::initWithContact(m_contact.ptr()), this).ptr();
    m_cardActionsGroup->addAction_withTitle(*m_addToExistingContactAction,
                                            KRLocalizedFrameworkString("UNKNOWN_CARD_ADD_TO_EXISTING_CONTACT"));
}

void KRContactViewController::_setupEditingCardActions() {
    m_cardEditingActionsGroup = KRCardGroup::groupForContact(m_contact.ptr());
    m_cardEditingDeleteContactGroup = KRCardGroup::groupForContact(m_contact.ptr());
    m_addNewFieldAction = nullptr;
    m_deleteContactAction = nullptr;
    if (m_contact->isReadonly()) return;
    if (KRContactGroupPickerViewController::propertiesLeftToPickWithPickedGroups(alreadyPickedGroups())) {
        base::Ref addField = delegatedTo(KRContactAddNewFieldAction::initWithContact(m_contact.ptr()), this);
        addField->setGroupPickerDelegate(this);
        m_addNewFieldAction = addField.ptr();
        m_cardEditingActionsGroup->addAction_withTitle(addField, KRLocalizedFrameworkString("ADD_MORE_PROPERTIES"));
    }
    if (!m_contact->isUnknown() && m_allowsDeletion) {
        base::Ref remove = delegatedTo(KRContactDeleteContactAction::initWithContact(m_contact.ptr()), this);
        remove->setDestructive(true);
        m_deleteContactAction = remove.ptr();
        m_cardEditingDeleteContactGroup->addAction_withTitle(remove,
                                                             KRLocalizedFrameworkString("CARD_ACTION_DELETE_CARD"));
    }
}

void KRContactViewController::_setupContactBlockingActionsWithUpdate(bool update) {
    if (!m_allowsContactBlocking) return;
    const std::string block = KRLocalizedFrameworkString("BLOCK_THIS_CALLER"),
                      unblock = KRLocalizedFrameworkString("UNBLOCK_THIS_CALLER");
    if (!m_blockAction) {
        m_blockAction = delegatedTo(KRContactToggleBlockCallerAction::initWithContact(m_contact.ptr()), this).ptr();
        m_blockListObserver = base::NotificationCenter::defaultCenter().addObserver(
            std::string(svc::kBlockListDidChangeNotification), nullptr,
            [this](const base::Notification& notification) { blockListDidChange(notification); });
    }
    const bool blocked = m_blockAction->isBlocked();
    m_cardBlockContactGroup->removeActionWithTitle(blocked ? block : unblock);
    m_cardBlockContactGroup->addAction_withTitle(*m_blockAction, blocked ? unblock : block);

    if (!update || !isViewLoaded()) return;
    const int64_t section = indexOfGroup(m_cardBlockContactGroup.ptr());
    if (section < 0) return;
    KRContactView* table = contactView();
    const tk::Point offset = table->contentOffset();
    table->beginUpdates();
    table->reloadSections_withRowAnimation({section}, tk::TableViewRowAnimationFade);
    table->endUpdates();
    table->setContentOffset(offset);
}

void KRContactViewController::blockListDidChange(const base::Notification&) {
    _setupContactBlockingActionsWithUpdate(false);
}

void KRContactViewController::_makeLinkedCardsActionsIfNeeded() {
    if (!m_linkedCardsAction)
        m_linkedCardsAction =
            delegatedTo(KRPropertyLinkedCardsAction::initWithContact_propertyItems(m_contact.ptr(), {}), this).ptr();
    if (!m_addLinkedCardAction)
        m_addLinkedCardAction = delegatedTo(KRContactAddLinkedCardAction::initWithContact(m_contact.ptr()), this).ptr();
}

// ---- Results ---------------------------------------------------------------------------

// An action is told apart by its kind rather than by the property holding it:
// a reload while a sheet or an editor was up has made the card a new set, and
// the one that reports still carries the user's answer.
void KRContactViewController::actionDidFinish(KRContactAction* action) {
    if (!action) return;
    base::Ref<KRContactViewController> keep(*this);
    base::Ref<KRContactAction> keepAction(*action);
    if (isViewLoaded())
        if (auto selected = contactView()->indexPathForSelectedRow())
            contactView()->deselectRowAtIndexPath_animated(*selected, true);

    if (dynamic_cast<KRContactDeleteContactAction*>(action)) {
        auto delegate = m_contactDelegate.lock();
        using Opt = KRContactViewControllerDelegate::Opt_contactViewController_didDeleteContact;
        if (auto* d = delegate.optional<Opt>()) d->contactViewController_didDeleteContact(this, m_contact.ptr());
        if (tk::NavigationController* navigation = navigationController()) navigation->popViewControllerAnimated(true);
    } else if (auto* favorite = dynamic_cast<KRContactAddFavoriteAction*>(action)) {
        if (!favorite->canPerformAction())
            m_cardActionsGroup->removeActionWithTitle(KRLocalizedFrameworkString("PHONE_ACTION_ADD_TO_FAVORITES"));
        reloadData();
    } else if (auto* create = dynamic_cast<KRContactCreateNewContactAction*>(action)) {
        base::RefPtr<KPContact> created = create->createdContact();
        createNewContact(created.get());
    } else if (auto* existing = dynamic_cast<KRContactAddToExistingContactAction*>(action)) {
        base::RefPtr<KPContact> chosen = existing->chosenContact();
        addToExistingContact(chosen.get());
    } else if (auto* link = dynamic_cast<KRContactAddLinkedCardAction*>(action)) {
        base::RefPtr<KPContact> chosen = link->chosenContact();
        addLinkedContact(chosen.get());
    } else if (dynamic_cast<KRContactToggleBlockCallerAction*>(action)) {
        _setupContactBlockingActionsWithUpdate(true);
    }
}

void KRContactViewController::actionWasCanceled(KRContactAction*) {
    if (!isViewLoaded()) return;
    if (auto selected = contactView()->indexPathForSelectedRow())
        contactView()->deselectRowAtIndexPath_animated(*selected, true);
}

void KRContactViewController::action_presentViewController_sender(KRContactAction* action, tk::ViewController* controller,
                                                                  base::Object* sender) {
    if (action) m_waitingActions.addPresentingAction(*action);
    presentingDelegate()->sender_presentViewController(sender, controller);
}

void KRContactViewController::action_presentActionSheet_sender(KRContactAction*, tk::ActionSheet* sheet,
                                                               base::Object* sender) {
    presentingDelegate()->sender_presentActionSheet(sender, sheet);
}

void KRContactViewController::action_pushViewController_sender(KRContactAction*, tk::ViewController* controller,
                                                               base::Object*) {
    tk::NavigationController* navigation = navigationController();
    if (!controller || !navigation) return;
    controller->navigationItem()->setPrompt(navigationItem()->prompt());
    navigation->pushViewController_animated(controller, true);
}

void KRContactViewController::createNewContact(KPContact* contact) {
    base::Ref<KRContactViewController> keep(*this);
    base::RefPtr<KPContact> created = contact;
    if (created) {
        m_primaryProperty = std::nullopt;
        updateWithNewContact(created.get());
    }
    auto delegate = m_contactDelegate.lock();
    using Opt = KRContactViewControllerDelegate::Opt_contactViewController_didCompleteWithContact;
    if (auto* d = delegate.optional<Opt>()) d->contactViewController_didCompleteWithContact(this, created.get());
}

void KRContactViewController::addToExistingContact(KPContact* contact) {
    base::Ref<KRContactViewController> keep(*this);
    base::RefPtr<KPContact> completed = contact ? contact : m_contact.ptr();
    auto delegate = m_contactDelegate.lock();
    using Opt = KRContactViewControllerDelegate::Opt_contactViewController_didCompleteWithContact;
    if (auto* d = delegate.optional<Opt>()) d->contactViewController_didCompleteWithContact(this, completed.get());
}

void KRContactViewController::updateWithNewContact(KPContact* contact) {
    if (!contact) return;
    // The change callback follows the contact to its handle.
    _unregisterExternalChangeCallback();
    m_contact = contact->copy();
    _registerExternalChangeCallback();
    _refreshMutableContacts();
    if (m_linkedCardsAction) m_linkedCardsAction->setContact(m_contact.ptr());
    if (m_addLinkedCardAction) m_addLinkedCardAction->setContact(m_contact.ptr());
    if (m_cardLinkedCardsGroup) m_cardLinkedCardsGroup->setContact(m_contact.ptr());
    reloadData();
    if (isViewLoaded()) contactHeaderView()->updateWithNewContact(m_contact.ptr());
}

// ---- Transport buttons -----------------------------------------------------------------

bool KRContactViewController::_canSendMessagesToProperty(const std::string& property) const {
    if (!m_sendMessageAction) return false;
    const KRPropertyGroupItems& items = m_sendMessageAction->propertyItems();
    return std::any_of(items.begin(), items.end(),
                       [&](const base::Ref<KRPropertyGroupItem>& item) { return item->property() == property; });
}

void KRContactViewController::propertyCell_performActionForItem_withTransportType(KRContactCell* cell,
                                                                                  KRCardGroupItem* item,
                                                                                  int64_t transportType) {
    base::Ref<KRContactViewController> keep(*this);
    auto* property = dynamic_cast<KRPropertyGroupItem*>(item);
    auto* glimcallRow = dynamic_cast<KRCardGlimcallGroupItem*>(item);
    // A button whose action the card has not made does nothing.
    auto callWithType = [&](int64_t type) {
        base::RefPtr<KRPropertyGlimcallAction> action = m_glimcallAction;
        if (!action) return;
        action->setType(type);
        if (glimcallRow) action->performActionForItem_sender(glimcallRow, cell);
        else if (property) action->performActionForItem_sender(property, cell);
    };
    if (transportType == KRTransportTypeMessage) {
        base::RefPtr<KRPropertySendMessageAction> action = m_sendMessageAction;
        if (action && property && _canSendMessagesToProperty(property->property()))
            action->performActionForItem_sender(property, cell);
    } else if (transportType == KRTransportTypeVideoCall) {
        callWithType(KRTransportTypeVideoCall);
    } else if (transportType == KRTransportTypePhone && glimcallRow) {
        callWithType(KRPropertyGlimcallAction::kAudioCallType);
    } else if (auto* linked = dynamic_cast<KRCardLinkedCardsGroupItem*>(item)) {
        if (base::RefPtr<KRPropertyLinkedCardsAction> action = m_linkedCardsAction) {
            action->performActionForItem_sender(linked, cell);
            setNeedsReloadLazy();
        }
    } else if (dynamic_cast<KRCardLinkedCardsPlaceholderGroupItem*>(item)) {
        if (base::RefPtr<KRContactAddLinkedCardAction> action = m_addLinkedCardAction)
            action->performActionWithSender(cell);
    } else if (property) {
        KRPropertyAction::performDefaultActionForItem_sender(property, cell);
    }
}

// ---- Actions of hosts and wrappers ----------------------------------------------------------

void KRContactViewController::addActionWithTitle_target_selector_inGroup_destructive(const std::string& title,
                                                                                     base::RefPtr<base::Object> target,
                                                                                     tk::Selector selector,
                                                                                     KRCardGroup* group,
                                                                                     bool destructive) {
    if (!group) return;
    group->addActionWithTitle_target_selector_destructive(title, std::move(target), std::move(selector), destructive);
    setNeedsReload();
}

void KRContactViewController::removeActionWithTarget_selector_inGroup(const base::Object* target,
                                                                      const tk::Selector& selector, KRCardGroup* group) {
    if (!group) return;
    group->removeActionWithTarget_selector(target, selector);
    setNeedsReload();
}
