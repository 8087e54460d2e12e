/*
 * Turns a host's request to add, remove or replace an action into an edit of one group of the card
 * that cardForActions() supplies. The location methods do the work: they resolve the group first,
 * return without touching anything when there is none, then edit the group and reload it. The
 * legacy methods only translate their grouping to a location and forward.
 */
#include "KPUIContact/KRCardActionExtension.h"

// Null stands for both no card and an unknown location, so callers need a single check. A non-null
// group also means cardForActions() gave a card, which is why they use its result unchecked; an
// override must return that same card again within the call.
KRCardGroup* KRCardActionExtension::groupAtLocation(int64_t location) {
    KRContactViewController* card = cardForActions();
    if (!card) return nullptr;
    switch (location) {
    case 0: return card->cardTopGroup();
    case 1: return card->cardBottomGroup();
    case 2: return card->cardFooterGroup();
    default: return nullptr;
    }
}

// Grouping 0x7FFFFFFE, for example, gives 1, which groupAtLocation() resolves to the bottom group.
// The -1 matches no case there, so the request ends without a change.
int64_t KRCardActionExtension::locationOfGrouping(int64_t grouping) {
    switch (grouping) {
    case 0: return 0;
    case 0x7FFFFFFE: return 1;
    case 0x7FFFFFFF: return 2;
    default: return -1;
    }
}

void KRCardActionExtension::addActionWithTitle_target_selector_location_destructive(const std::string& title,
                                                                                    base::RefPtr<base::Object> target,
                                                                                    tk::Selector selector,
                                                                                    int64_t location, bool destructive) {
    KRCardGroup* group = groupAtLocation(location);
    if (!group) return;
    KRContactViewController* card = cardForActions();
    card->addActionWithTitle_target_selector_inGroup_destructive(title, std::move(target), std::move(selector), group,
                                                                 destructive);
    card->reloadCardGroup(group);
}

void KRCardActionExtension::removeActionWithSelector_target_location(const tk::Selector& selector,
                                                                     const base::Object* target, int64_t location) {
    KRCardGroup* group = groupAtLocation(location);
    if (!group) return;
    KRContactViewController* card = cardForActions();
    card->removeActionWithTarget_selector_inGroup(target, selector, group);
    card->reloadCardGroup(group);
}

void KRCardActionExtension::replaceActionWithTarget_selector_withTitle_target_selector_location_destructive(
    const base::Object* oldTarget, const tk::Selector& oldSelector, const std::string& title,
    base::RefPtr<base::Object> target, tk::Selector selector, int64_t location, bool destructive) {
    KRCardGroup* group = groupAtLocation(location);
    if (!group) return;
    KRContactViewController* card = cardForActions();
    // Removal comes first because the new action may share the old one's target and selector, and
    // a later removal could then match it too. The new action is added whether or not an old one
    // was found.
    card->removeActionWithTarget_selector_inGroup(oldTarget, oldSelector, group);
    card->addActionWithTitle_target_selector_inGroup_destructive(title, std::move(target), std::move(selector), group,
                                                                 destructive);
    card->reloadCardGroup(group);
}

void KRCardActionExtension::addActionWithTitle_target_selector_forProperty_withActionGrouping_ordering(
    const std::string& title, base::RefPtr<base::Object> target, tk::Selector selector, KRPropertyID, int64_t grouping,
    int64_t) {
    addActionWithTitle_target_selector_location_destructive(title, std::move(target), std::move(selector),
                                                            locationOfGrouping(grouping), false);
}

void KRCardActionExtension::removeActionWithSelector_target_forProperty_withActionGrouping_ordering(
    const tk::Selector& selector, const base::Object* target, KRPropertyID, int64_t grouping, int64_t) {
    removeActionWithSelector_target_location(selector, target, locationOfGrouping(grouping));
}

base::Ref<tk::Button> KRCardActionExtension::newActionButton() {
    return tk::Button::buttonWithType(tk::ButtonTypeSystem);
}
