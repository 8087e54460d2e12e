// The card controller's actions: the groups they are filed in at every reload
// of the current mode (the actions themselves are KRCardActionSet's); the
// block row, made once, which follows the platform block list; what the card
// does when an action reports back; which action a row's transport button
// runs; and the actions a host or a wrapper files in the card's own groups.

#include "KPUIContact/KRContactViewController.h"

#include "KPUIContact/KRCardGlimcallGroupItem.h"
#include "KPUIContact/KRContactCell.h"
#include "KPUIContact/KRCardLinkedCardsGroupItem.h"
#include "KPUIContact/KRCardLinkedCardsPlaceholderGroupItem.h"
#include "KPUIContact/KRContactAddFavoriteAction.h"
#include "KPUIContact/KRContactAddLinkedCardAction.h"
#include "KPUIContact/KRContactAddToExistingContactAction.h"
#include "KPUIContact/KRContactCreateNewContactAction.h"
#include "KPUIContact/KRContactDeleteContactAction.h"
#include "KPUIContact/KRContactToggleBlockCallerAction.h"
#include "KRFrameworkBundles.h"
#include "KPUIContact/KRPropertyGlimcallAction.h"
#include "KPUIContact/KRPropertyLinkedCardsAction.h"
#include "KPUIContact/KRPropertySendMessageAction.h"
#include "KRTransportButton.h"

#include "Services/BlockList.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"

#include <string>
#include <utility>

// ---- Set-up ----------------------------------------------------------------------------

void KRContactViewController::setupActions() {
    // Files the actions for the current mode only. Both editing groups are made new on each pass,
    // so a repeated reload does not file the same actions twice.
    if (isEditing()) {
        // Display-mode groups keep what they had.
        m_cardEditingActionsGroup = KRCardGroup::groupForContact(m_contact.ptr());
        m_cardEditingDeleteContactGroup = KRCardGroup::groupForContact(m_contact.ptr());
        m_actions.setupEditingActions(*m_cardEditingActionsGroup, *m_cardEditingDeleteContactGroup);
        return;
    }
    // A card actions group that already holds actions is exchanged for a new one, again to avoid
    // double rows; one that is still empty is kept.
    if (!m_cardActionsGroup->actions().empty()) m_cardActionsGroup = KRCardGroup::groupForContact(m_contact.ptr());
    m_cardPrimaryPropertyActionsGroup = KRCardGroup::groupForContact(m_contact.ptr());
    // The old display actions go before the new ones are made, so the steps below start from an
    // empty set.
    m_actions.clearDisplayActions();
    m_actions.setupCardActions(*m_cardActionsGroup);
    // Passes false because the rows are being rebuilt anyway, so reloading a single section here
    // would be wasted work.
    _setupContactBlockingActionsWithUpdate(false);
    // Files into the same group as setupCardActions, so its rows come after those.
    m_actions.setupAddToKinrollActions(*m_cardActionsGroup);
    m_actions.setupPrimaryPropertyActions(*m_cardPrimaryPropertyActionsGroup);
}

// Makes the block row match the block list. With update true it also redraws the row's section in
// a loaded view. When blocking is not allowed it leaves at once, so neither the action nor the
// observer is made.
void KRContactViewController::_setupContactBlockingActionsWithUpdate(bool update) {
    if (!m_allowsContactBlocking) return;
    const std::string block = KRLocalizedFrameworkString("BLOCK_THIS_CALLER"),
                      unblock = KRLocalizedFrameworkString("UNBLOCK_THIS_CALLER");
    // The observer is added only when the call reports that it has just made the action. Later
    // reloads find the action in place and do not subscribe again, which would run the callback
    // several times for one change.
    if (m_actions.makeBlockActionIfNeeded())
        m_blockListObserver = base::NotificationCenter::defaultCenter().addObserver(
            std::string(svc::kBlockListDidChangeNotification), nullptr,
            [this](const base::Notification& notification) { blockListDidChange(notification); });
    KRContactToggleBlockCallerAction& action = *m_actions.blockAction();
    const bool blocked = action.isBlocked();
    // The same action serves both directions under two titles. If the contact is now blocked, the
    // block title is removed and the action is filed under the unblock title; otherwise the
    // reverse. The opposite title has to go, or the row would be offered both ways.
    m_cardBlockContactGroup->removeActionWithTitle(blocked ? block : unblock);
    m_cardBlockContactGroup->addAction_withTitle(action, blocked ? unblock : block);

    if (!update || !isViewLoaded()) return;
    const int64_t section = indexOfGroup(m_cardBlockContactGroup.ptr());
    // A negative index means the group is not among the groups on show, so there is no section to
    // redraw.
    if (section < 0) return;
    KRContactView* table = contactView();
    // Reloading a section can move the scroll position, so the offset is saved first and put back
    // after the update has ended.
    const tk::Point offset = table->contentOffset();
    table->beginUpdates();
    table->reloadSections_withRowAnimation({section}, tk::TableViewRowAnimationFade);
    table->endUpdates();
    table->setContentOffset(offset);
}

// Refiles the action but leaves the table alone. A row on screen gets its new title at the next
// reload, or at once when this card's own toggle finishes and passes true.
void KRContactViewController::blockListDidChange(const base::Notification&) {
    _setupContactBlockingActionsWithUpdate(false);
}

// ---- Results ---------------------------------------------------------------------------

// An action is told apart by its kind rather than by the property holding it:
// a reload while a sheet or an editor was up has made the card a new set, and
// the one that reports still carries the user's answer.
void KRContactViewController::actionDidFinish(KRContactAction* action) {
    // The controller and the action are both held to the end: a delegate may let go of the card,
    // and a reload below may drop the action while its results are still in use.
    if (!action) return;
    base::Ref<KRContactViewController> keep(*this);
    base::Ref<KRContactAction> keepAction(*action);
    if (isViewLoaded())
        if (auto selected = contactView()->indexPathForSelectedRow())
            contactView()->deselectRowAtIndexPath_animated(*selected, true);

    if (dynamic_cast<KRContactDeleteContactAction*>(action)) {
        auto delegate = m_contactDelegate.lock();
        using Opt = KRContactViewControllerDelegate::Opt_contactViewController_didDeleteContact;
        // The delegate hears of the deletion before the card is popped, while the controller is
        // still in its navigation stack. A delegate without this optional method is skipped, but
        // the pop still happens.
        if (auto* d = delegate.optional<Opt>()) d->contactViewController_didDeleteContact(this, m_contact.ptr());
        if (tk::NavigationController* navigation = navigationController()) navigation->popViewControllerAnimated(true);
    } else if (auto* favorite = dynamic_cast<KRContactAddFavoriteAction*>(action)) {
        // The row goes away only when nothing is left to add; while the action can still be
        // performed, it stays for another round.
        if (!favorite->canPerformAction())
            m_cardActionsGroup->removeActionWithTitle(KRLocalizedFrameworkString("PHONE_ACTION_ADD_TO_FAVORITES"));
        reloadData();
    } else if (auto* create = dynamic_cast<KRContactCreateNewContactAction*>(action)) {
        base::RefPtr<KPContact> created = create->createdContact();
        // The created contact may be null. createNewContact then leaves the card unchanged but
        // still tells the delegate.
        createNewContact(created.get());
    } else if (auto* existing = dynamic_cast<KRContactAddToExistingContactAction*>(action)) {
        base::RefPtr<KPContact> chosen = existing->chosenContact();
        addToExistingContact(chosen.get());
    } else if (auto* link = dynamic_cast<KRContactAddLinkedCardAction*>(action)) {
        base::RefPtr<KPContact> chosen = link->chosenContact();
        addLinkedContact(chosen.get());
    } else if (dynamic_cast<KRContactToggleBlockCallerAction*>(action)) {
        // Passes true so the title changes on screen straight away, without a reload of the whole
        // card.
        _setupContactBlockingActionsWithUpdate(true);
    }
}

// Cancelling only takes the highlight off the row: nothing is reloaded and the contact delegate is
// not told.
void KRContactViewController::actionWasCanceled(KRContactAction*) {
    if (!isViewLoaded()) return;
    if (auto selected = contactView()->indexPathForSelectedRow())
        contactView()->deselectRowAtIndexPath_animated(*selected, true);
}

void KRContactViewController::action_presentViewController_sender(KRContactAction* action, tk::ViewController* controller,
                                                                  base::Object* sender) {
    // Recorded before the controller goes up, so the entry is already there if the presentation
    // leads to an answer at once.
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
    // The pushed screen takes over the card's prompt, so the text above the title does not vanish
    // during the transition. Without a controller or a navigation stack nothing is pushed.
    controller->navigationItem()->setPrompt(navigationItem()->prompt());
    navigation->pushViewController_animated(controller, true);
}

void KRContactViewController::createNewContact(KPContact* contact) {
    base::Ref<KRContactViewController> keep(*this);
    base::RefPtr<KPContact> created = contact;
    if (created) {
        // The primary property belonged to the previous contact. It is cleared before the update
        // because the update reloads the card, which must not highlight a value of the old one.
        m_primaryProperty = std::nullopt;
        updateWithNewContact(created.get());
    }
    auto delegate = m_contactDelegate.lock();
    using Opt = KRContactViewControllerDelegate::Opt_contactViewController_didCompleteWithContact;
    // Called with null as well, so the delegate learns that the flow ended without a contact.
    if (auto* d = delegate.optional<Opt>()) d->contactViewController_didCompleteWithContact(this, created.get());
}

void KRContactViewController::addToExistingContact(KPContact* contact) {
    base::Ref<KRContactViewController> keep(*this);
    // A null contact falls back to the card's own, so the delegate receives a contact either way.
    // Unlike createNewContact, this does not switch the card to the result.
    base::RefPtr<KPContact> completed = contact ? contact : m_contact.ptr();
    auto delegate = m_contactDelegate.lock();
    using Opt = KRContactViewControllerDelegate::Opt_contactViewController_didCompleteWithContact;
    if (auto* d = delegate.optional<Opt>()) d->contactViewController_didCompleteWithContact(this, completed.get());
}

// Moves the card to another contact. The order matters: the callback is taken off while m_contact
// is still the old contact and put back once the new one is in place, and everything that holds
// the contact is switched before reloadData builds rows from it.
void KRContactViewController::updateWithNewContact(KPContact* contact) {
    if (!contact) return;
    // The change callback follows the contact to its handle.
    _unregisterExternalChangeCallback();
    // The card works on its own copy, separate from the object the caller passed.
    m_contact = contact->copy();
    _registerExternalChangeCallback();
    _refreshMutableContacts();
    m_actions.setContact(*m_contact);
    if (m_cardLinkedCardsGroup) m_cardLinkedCardsGroup->setContact(m_contact.ptr());
    reloadData();
    // The header is not one of the table's rows, so the reload does not reach it and it is updated
    // by itself, if the view exists.
    if (isViewLoaded()) contactHeaderView()->updateWithNewContact(m_contact.ptr());
}

// ---- Transport buttons -----------------------------------------------------------------

void KRContactViewController::propertyCell_performActionForItem_withTransportType(KRContactCell* cell,
                                                                                  KRCardGroupItem* item,
                                                                                  int64_t transportType) {
    // The action started below can present or push screens and call out to delegates, so the card
    // holds itself until the method returns.
    base::Ref<KRContactViewController> keep(*this);
    // The casts sort out the kind of row. A pointer stays null when the row is of another kind,
    // and the branches below rely on that.
    auto* property = dynamic_cast<KRPropertyGroupItem*>(item);
    auto* glimcallRow = dynamic_cast<KRCardGlimcallGroupItem*>(item);
    // A button whose action the card has not made does nothing.
    auto callWithType = [&](int64_t type) {
        base::RefPtr<KRPropertyGlimcallAction> action = m_actions.glimcallAction();
        if (!action) return;
        // The type is set just before the action runs because one action object serves both video
        // and audio calls.
        action->setType(type);
        if (glimcallRow) action->performActionForItem_sender(glimcallRow, cell);
        else if (property) action->performActionForItem_sender(property, cell);
    };
    // The button type is tested before the row kind, and the first match ends the search. A
    // message button on a row that cannot take messages therefore does nothing and does not fall
    // through to the default action.
    if (transportType == KRTransportTypeMessage) {
        base::RefPtr<KRPropertySendMessageAction> action = m_actions.sendMessageAction();
        if (action && property && _canSendMessagesToProperty(property->property()))
            action->performActionForItem_sender(property, cell);
    } else if (transportType == KRTransportTypeVideoCall) {
        callWithType(KRTransportTypeVideoCall);
    } else if (transportType == KRTransportTypePhone && glimcallRow) {
        callWithType(KRPropertyGlimcallAction::kAudioCallType);
    } else if (auto* linked = dynamic_cast<KRCardLinkedCardsGroupItem*>(item)) {
        if (base::RefPtr<KRPropertyLinkedCardsAction> action = m_actions.linkedCardsAction()) {
            action->performActionForItem_sender(linked, cell);
            // Requested only if the action exists and has been started.
            setNeedsReloadLazy();
        }
    } else if (dynamic_cast<KRCardLinkedCardsPlaceholderGroupItem*>(item)) {
        if (base::RefPtr<KRContactAddLinkedCardAction> action = m_actions.addLinkedCardAction())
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
    // A null group changes nothing and asks for no reload. Otherwise the new row appears with the
    // reload requested here, not immediately.
    if (!group) return;
    group->addActionWithTitle_target_selector_destructive(title, std::move(target), std::move(selector), destructive);
    setNeedsReload();
}

void KRContactViewController::removeActionWithTarget_selector_inGroup(const base::Object* target,
                                                                      const tk::Selector& selector, KRCardGroup* group) {
    if (!group) return;
    // The reload is requested even when no action in the group matched the target and selector.
    group->removeActionWithTarget_selector(target, selector);
    setNeedsReload();
}
