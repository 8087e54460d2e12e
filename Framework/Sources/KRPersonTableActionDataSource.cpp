/*
 * Files a card's actions into lists and looks them up again by property, grouping and position.
 * Lookups go through listForProperty_grouping, which picks the top, bottom, inline or per-property
 * store from the grouping number. m_groupings repeats the keys of m_perProperty as sorted vectors,
 * so adding and removing must change both together. Removal ends in
 * removeFromList_property_grouping_atIndex, which also drops the action from m_hidden. List
 * queries in the public interface hand out copies, so a caller's list stays as it was when the
 * store changes later.
 */
#include "KRPersonTableActionDataSource.h"

#include "Base/Assert.h"

#include <algorithm>

namespace {

bool isTopOrBottom(int32_t grouping) {
    return grouping == kKRPersonTableActionGroupingTop || grouping == kKRPersonTableActionGroupingBottom;
}

// The sort is stable, so actions with equal ordering keep the sequence in which they were added.
void sortByOrdering(KRPersonTableActionDataSource::ActionList& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a->compareOrderingToAction(*b) < 0; });
}

}  // namespace

// Actions are reference counted and can outlive the store through a caller's reference, so each
// one is detached from its delegate here. m_hidden needs no pass of its own, because its entries
// are recorded only while one of these lists holds them.
KRPersonTableActionDataSource::~KRPersonTableActionDataSource() {
    auto release = [](ActionList& list) {
        for (const auto& action : list) action->setDelegate(nullptr);
    };
    if (m_top) release(*m_top);
    if (m_bottom) release(*m_bottom);
    for (auto& [property, groupings] : m_perProperty)
        for (auto& [grouping, list] : groupings) release(list);
    for (auto& [property, list] : m_inline) release(list);
}

// The result points into the store and is valid until that list is erased, which happens when an
// inline or per-property list loses its last action. Null means no such list exists; a top or
// bottom list can also be present but empty.
const KRPersonTableActionDataSource::ActionList* KRPersonTableActionDataSource::listForProperty_grouping(
    KRPropertyID property, int32_t grouping) const {
    if (grouping == kKRPersonTableActionGroupingTop) return m_top ? &*m_top : nullptr;
    if (grouping == kKRPersonTableActionGroupingBottom) return m_bottom ? &*m_bottom : nullptr;
    if (grouping == kKRPersonTableActionGroupingInline) {
        auto found = m_inline.find(property);
        return found == m_inline.end() ? nullptr : &found->second;
    }
    // Uses find instead of operator[], so that asking about an unknown property or grouping leaves
    // no empty entry behind. Grouping 5 of property 3, for instance, is read from
    // m_perProperty[3][5].
    auto groupings = m_perProperty.find(property);
    if (groupings == m_perProperty.end()) return nullptr;
    auto found = groupings->second.find(grouping);
    return found == groupings->second.end() ? nullptr : &found->second;
}

KRPersonTableActionDataSource::ActionList* KRPersonTableActionDataSource::listForProperty_grouping(KRPropertyID property,
                                                                                                   int32_t grouping) {
    // std::as_const selects the const overload; without it this function would call itself for
    // ever. Casting the const away is sound because this overload runs on a non-const store.
    return const_cast<ActionList*>(std::as_const(*this).listForProperty_grouping(property, grouping));
}

// Targets are compared by identity and selectors by name. A null target matches actions whose
// target() gives null. The out-arguments are written only on a match, so callers must not read
// them after a false result.
bool KRPersonTableActionDataSource::hasActionWithTarget_selector_matchProperty_property_inArray_outActions_outIndex(
    const base::Object* target, const KRPersonTableAction::Selector& selector, bool matchProperty, KRPropertyID property,
    const ActionList& array, ActionList* outActions, int64_t* outIndex) {
    for (size_t i = 0; i < array.size(); ++i) {
        const KRPersonTableAction& action = *array[i];
        if (action.target().get() != target || !(action.selector() == selector)) continue;
        // The property matters in the top and bottom lists, where actions of different properties
        // sit side by side.
        if (matchProperty && action.property() != property) continue;
        if (outActions) *outActions = array;
        if (outIndex) *outIndex = int64_t(i);
        return true;
    }
    return false;
}

bool KRPersonTableActionDataSource::hasActionWithTarget_selector_property_actionGrouping_ordering_outActions_outIndex(
    const base::Object* target, const KRPersonTableAction::Selector& selector, KRPropertyID property, int32_t grouping,
    int32_t, ActionList* outActions, int64_t* outIndex) const {
    const ActionList* list = listForProperty_grouping(property, grouping);
    return list && hasActionWithTarget_selector_matchProperty_property_inArray_outActions_outIndex(
                       target, selector, true, property, *list, outActions, outIndex);
}

base::RefPtr<KRPersonTableAction> KRPersonTableActionDataSource::
    addActionWithTitle_shortTitle_detailText_style_target_selector_property_actionGrouping_ordering(
        std::string title, std::optional<std::string> shortTitle, std::optional<std::string> detailText, KRInt style,
        base::Object* target, const KRPersonTableAction::Selector& selector, KRPropertyID property, int32_t grouping,
        int32_t ordering) {
    // The duplicate check comes before anything is created, so a refused call leaves no empty list
    // or grouping number behind.
    if (hasActionWithTarget_selector_property_actionGrouping_ordering_outActions_outIndex(
            target, selector, property, grouping, ordering, nullptr, nullptr))
        return nullptr;
    base::Ref<KRPersonTableAction> action =
        KRPersonTableAction::initWithTitle_shortTitle_detailText_style_target_selector_property(
            std::move(title), std::move(shortTitle), std::move(detailText), style, target, selector, property);
    // Both values must be set before the action is filed: holds and removeAction use the action's
    // own grouping to find its list again, and the list is sorted by ordering below.
    action->setGrouping(grouping);
    action->setOrdering(ordering);

    ActionList* list = nullptr;
    if (grouping == kKRPersonTableActionGroupingBottom) {
        if (!m_bottom) m_bottom.emplace();
        list = &*m_bottom;
    } else if (grouping == kKRPersonTableActionGroupingTop) {
        if (!m_top) m_top.emplace();
        list = &*m_top;
    } else if (grouping == kKRPersonTableActionGroupingInline) {
        list = &m_inline[property];
    } else {
        auto& groupings = m_perProperty[property];
        // The test has to come before groupings[grouping] creates the entry, so that each number
        // is recorded once. With 2 and 7 present, adding grouping 5 leaves 2, 5, 7, while a second
        // action in grouping 5 leaves the numbers alone.
        if (groupings.find(grouping) == groupings.end()) {
            std::vector<int32_t>& numbers = m_groupings[property];
            numbers.push_back(grouping);
            std::sort(numbers.begin(), numbers.end());
        }
        list = &groupings[grouping];
    }
    // Appending and then sorting stably puts the new action behind those of equal ordering: adding
    // 10 to a list of 10, 20 gives old 10, new 10, 20.
    list->push_back(action);
    sortByOrdering(*list);
    return action;
}

void KRPersonTableActionDataSource::removeActionWithTarget_selector_forProperty_withActionGrouping_ordering(
    const base::Object* target, const KRPersonTableAction::Selector& selector, KRPropertyID property, int32_t grouping,
    int32_t) {
    ActionList* list = listForProperty_grouping(property, grouping);
    int64_t index = 0;
    if (!list || !hasActionWithTarget_selector_matchProperty_property_inArray_outActions_outIndex(
                     target, selector, true, property, *list, nullptr, &index))
        return;
    // The list was found with this same property and grouping, which the helper relies on when it
    // cleans up the maps.
    removeFromList_property_grouping_atIndex(*list, property, grouping, size_t(index));
}

// Takes out one entry and then whatever it leaves empty. The list must be the one filed under this
// property and grouping, and index must be inside it. Once a map entry is erased the list
// reference dangles, so nothing after that point may touch it.
void KRPersonTableActionDataSource::removeFromList_property_grouping_atIndex(ActionList& list, KRPropertyID property,
                                                                             int32_t grouping, size_t index) {
    // This reference keeps the action alive after the list lets go of it, so the pointer
    // comparison with the hidden entries at the end still refers to a live object.
    base::Ref<KRPersonTableAction> removed = list[index];
    list.erase(list.begin() + std::ptrdiff_t(index));
    if (list.empty() && !isTopOrBottom(grouping)) {
        if (grouping == kKRPersonTableActionGroupingInline) {
            m_inline.erase(property);
        } else {
            // Each optional is tested before it is dereferenced, since reading an empty one is
            // undefined behaviour.
            KR_ASSERT((!m_top || &list != &*m_top) && (!m_bottom || &list != &*m_bottom), "expected different array");
            auto groupings = m_perProperty.find(property);
            groupings->second.erase(grouping);
            // Dropping the empty inner map, and the empty number vector below, keeps both maps to
            // properties that still have a list. groupingsForProperty then answers nothing for
            // such a property instead of an empty vector.
            if (groupings->second.empty()) m_perProperty.erase(groupings);
            auto numbers = m_groupings.find(property);
            if (numbers != m_groupings.end()) {
                std::erase(numbers->second, grouping);
                if (numbers->second.empty()) m_groupings.erase(numbers);
            }
        }
    }
    // Without this, m_hidden would keep the removed action alive and isActionHidden would still
    // report it.
    if (m_hidden) std::erase_if(*m_hidden, [&](const auto& hidden) { return hidden.ptr() == removed.ptr(); });
}

// The action itself when the store holds it: once targets have gone, two
// actions of one list may no longer differ by target.
void KRPersonTableActionDataSource::removeAction(KRPersonTableAction* action) {
    if (!action) return;
    // The list may hold the last reference to the action, and its property and grouping are still
    // read while it is being removed.
    base::Ref<KRPersonTableAction> keep(*action);
    if (ActionList* list = listForProperty_grouping(action->property(), action->grouping())) {
        auto found = std::find_if(list->begin(), list->end(), [&](const auto& held) { return held.ptr() == action; });
        if (found != list->end()) {
            removeFromList_property_grouping_atIndex(*list, action->property(), action->grouping(),
                                                     size_t(found - list->begin()));
            return;
        }
    }
    base::RefPtr<base::Object> target = action->target();
    removeActionWithTarget_selector_forProperty_withActionGrouping_ordering(
        target.get(), action->selector(), action->property(), action->grouping(), action->ordering());
}

// No value means the list does not exist, while an empty list can come back for a top or bottom
// grouping whose actions have all been removed.
std::optional<KRPersonTableActionDataSource::ActionList> KRPersonTableActionDataSource::
    actionsForProperty_withActionGrouping(KRPropertyID property, int32_t grouping) const {
    const ActionList* list = listForProperty_grouping(property, grouping);
    if (!list) return std::nullopt;
    return *list;
}

int64_t KRPersonTableActionDataSource::actionCountForProperty_withActionGrouping(KRPropertyID property,
                                                                                 int32_t grouping) const {
    const ActionList* list = listForProperty_grouping(property, grouping);
    return list ? int64_t(list->size()) : 0;
}

base::RefPtr<KRPersonTableAction> KRPersonTableActionDataSource::actionForProperty_withActionGrouping_atIndex(
    KRPropertyID property, int32_t grouping, int64_t index) const {
    const ActionList* list = listForProperty_grouping(property, grouping);
    // The negative case is tested first because converting -1 to size_t would give a huge
    // position.
    if (!list || index < 0 || index >= int64_t(list->size())) return nullptr;
    return (*list)[size_t(index)].get();
}

std::optional<std::vector<int32_t>> KRPersonTableActionDataSource::groupingsForProperty(KRPropertyID property) const {
    auto found = m_groupings.find(property);
    if (found == m_groupings.end()) return std::nullopt;
    return found->second;
}

int64_t KRPersonTableActionDataSource::groupingCountForProperty(KRPropertyID property) const {
    auto found = m_groupings.find(property);
    return found == m_groupings.end() ? 0 : int64_t(found->second.size());
}

// Index counts the sorted grouping numbers, not the actions: with groupings 2 and 5, index 1
// answers the list of grouping 5. Inline, top and bottom lists have no number here and cannot be
// reached this way.
std::optional<KRPersonTableActionDataSource::ActionList> KRPersonTableActionDataSource::
    actionsForProperty_withActionGroupingAtIndex(KRPropertyID property, int64_t index) const {
    auto found = m_groupings.find(property);
    if (found == m_groupings.end() || index < 0 || index >= int64_t(found->second.size())) return std::nullopt;
    return actionsForProperty_withActionGrouping(property, found->second[size_t(index)]);
}

std::vector<KRPersonTableActionDataSource::ActionList> KRPersonTableActionDataSource::newActionsForProperty(
    KRPropertyID property) const {
    std::vector<ActionList> lists;
    if (auto numbers = groupingsForProperty(property))
        for (int32_t grouping : *numbers)
            if (const ActionList* list = listForProperty_grouping(property, grouping)) lists.push_back(*list);
    return lists;
}

// A list that has not been made yet is answered by one shared empty list, so callers need no null
// check. The property passed on is a placeholder, as the lookup ignores it for these two
// groupings.
const KRPersonTableActionDataSource::ActionList& KRPersonTableActionDataSource::topOrBottomList(int32_t grouping) const {
    KR_ASSERT(isTopOrBottom(grouping), "expected only top or bottom grouping");
    static const ActionList none;
    const ActionList* list = listForProperty_grouping(kKRPersonTableActionNoProperty, grouping);
    return list ? *list : none;
}

int64_t KRPersonTableActionDataSource::actionCountForActionGrouping(int32_t grouping) const {
    return int64_t(topOrBottomList(grouping).size());
}

base::RefPtr<KRPersonTableAction> KRPersonTableActionDataSource::actionWithActionGrouping_atIndex(int32_t grouping,
                                                                                                  int64_t index) const {
    const ActionList& list = topOrBottomList(grouping);
    if (index < 0 || index >= int64_t(list.size())) return nullptr;
    return list[size_t(index)].get();
}

// For a list whose actions have properties 3, 4, 3, asking for 3 gives 0 and 2. The positions suit
// actionWithActionGrouping_atIndex until the list next changes.
std::vector<int64_t> KRPersonTableActionDataSource::indexesOfActionsForProperty_withActionGrouping(
    KRPropertyID property, int32_t grouping) const {
    const ActionList& list = topOrBottomList(grouping);
    std::vector<int64_t> indexes;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->property() == property) indexes.push_back(int64_t(i));
    return indexes;
}

// Compares objects, not target and selector, so an equal action that was built separately does not
// count.
bool KRPersonTableActionDataSource::holds(const KRPersonTableAction& action) const {
    const ActionList* list = listForProperty_grouping(action.property(), action.grouping());
    return list && std::any_of(list->begin(), list->end(), [&](const auto& held) { return held.ptr() == &action; });
}

bool KRPersonTableActionDataSource::isActionHidden(const KRPersonTableAction* action) const {
    if (!action || !m_hidden) return false;
    return std::any_of(m_hidden->begin(), m_hidden->end(), [&](const auto& hidden) { return hidden.ptr() == action; });
}

void KRPersonTableActionDataSource::setAction_hidden(KRPersonTableAction* action, bool hidden) {
    if (!action) return;
    if (!m_hidden) m_hidden.emplace();
    const bool recorded = isActionHidden(action);
    // Hiding an action twice records it once. When the lists do not hold the action, a hide
    // request falls through to the other branch and clears any entry left for it.
    if (hidden && holds(*action)) {
        if (!recorded) m_hidden->push_back(base::Ref<KRPersonTableAction>(*action));
    } else if (recorded) {
        std::erase_if(*m_hidden, [&](const auto& entry) { return entry.ptr() == action; });
    }
}
