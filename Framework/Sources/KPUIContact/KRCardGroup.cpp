/*
 * Keeps a section's actions as titled wrappers and turns them into rows on demand. Filing goes
 * through addAction_withTitle, which first drops a wrapper of the same title, so a title appears
 * at most once. actionItems builds the rows from the wrappers and caches them, so whatever changes
 * the actions, the split setting or the spacer must reset that cache.
 */
#include "KPUIContact/KRCardGroup.h"

#include "Base/Format.h"
#include "KPUIContact/KRSpacerGroupItem.h"

#include <algorithm>

base::Ref<KRCardGroup> KRCardGroup::groupForContact(base::RefPtr<KPContact> contact) {
    return base::adoptRef(new KRCardGroup(std::move(contact)));
}

void KRCardGroup::addAction_withTitle(const base::Ref<KRContactAction>& action, const std::string& title) {
    // Filing under a title already in use moves the action to the end instead of keeping its old
    // place.
    removeActionWithTitle(title);
    // The wrapper's target is the action itself, and the destructive flag is read now, not when
    // the row is shown.
    m_actions.push_back(KRContactAction::contactActionWithTitle_target_selector_destructive(
        title, action.ptr(), KRContactAction::performActionSelector(), action->isDestructive()));
    // Needed although removeActionWithTitle resets too, since that one returns early when it finds
    // no such title.
    m_actionItems.reset();
}

base::Ref<KRContactAction> KRCardGroup::addActionWithTitle_target_selector_destructive(const std::string& title,
                                                                                       base::RefPtr<base::Object> target,
                                                                                       tk::Selector selector,
                                                                                       bool destructive) {
    base::Ref<KRContactAction> action = KRContactAction::contactActionWithTitle_target_selector_destructive(
        title, std::move(target), selector, destructive);
    // This wraps a second time: the list holds a wrapper around `action`, while the caller gets
    // the inner one with its own target and selector.
    addAction_withTitle(action, title);
    return action;
}

void KRCardGroup::removeActionWithTitle(const std::string& title) {
    auto found = std::find_if(m_actions.begin(), m_actions.end(),
                              [&](const base::Ref<KRContactAction>& a) { return a->title() == title; });
    if (found == m_actions.end()) return;
    m_actions.erase(found);
    m_actionItems.reset();
}

void KRCardGroup::removeActionWithTarget_selector(const base::Object* target, const tk::Selector& selector) {
    auto found = std::find_if(m_actions.begin(), m_actions.end(), [&](const base::Ref<KRContactAction>& wrapper) {
        // The target and selector the caller knows sit one level down, in the wrapped action; the
        // outer wrapper's target is that action. A target of another class is passed over.
        const auto* wrapped = dynamic_cast<const KRContactAction*>(wrapper->target());
        return wrapped && wrapped->target() == target && wrapped->selector() == selector;
    });
    if (found == m_actions.end()) return;
    m_actions.erase(found);
    m_actionItems.reset();
}

// The reference points into the cache, so it must not be held across a call that changes the
// actions or the layout settings.
const KRCardGroupItems& KRCardGroup::actionItems() const {
    if (m_actionItems) return *m_actionItems;
    KRCardGroupItems rows;
    if (m_addSpacer) rows.push_back(KRSpacerGroupItem::init());
    const size_t step = m_useSplitActions ? 2 : 1;
    for (size_t i = 0; i < m_actions.size(); i += step) {
        // Three split actions give two rows: the first takes 0 and 1, and the second takes just 2,
        // because min(4, 3) stops the range at the end.
        KRContactActions pair(m_actions.begin() + i, m_actions.begin() + std::min(i + step, m_actions.size()));
        rows.push_back(KRCardActionGroupItem::actionGroupItemWithActions(pair));
    }
    m_actionItems = std::move(rows);
    return *m_actionItems;
}

void KRCardGroup::setUseSplitActions(bool split) {
    m_useSplitActions = split;
    m_actionItems.reset();
}

void KRCardGroup::setAddSpacerFromPreviousGroup(bool spacer) {
    m_addSpacer = spacer;
    m_actionItems.reset();
}

std::string KRCardGroup::description() const {
    return base::format("<%@ %p> %d actions", className(), base::FormatArg::pointer(this), int(m_actions.size()));
}
