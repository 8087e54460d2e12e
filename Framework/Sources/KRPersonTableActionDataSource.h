#pragma once
// The store of a legacy card's actions, filed by grouping and kept in
// ascending ordering in each list:
//
//   grouping 0            the top list (one for the card, whatever the property)
//   grouping 0x7FFFFFFF   the bottom list (the grid of small buttons)
//   grouping 1            one inline list per property (rows in its section)
//   any other grouping    one list per property and grouping number; each
//                         property keeps its grouping numbers in ascending order
//
// An action is the same as another when target, selector and property agree
// within one grouping; title and ordering do not count. A per-property or
// inline list that is emptied goes with its grouping number; the top and the
// bottom lists stay, empty, once made. The actions delegate is the only writer.

#include "KRPersonTableAction.h"

#include "Base/Ref.h"

#include <map>
#include <optional>
#include <vector>

class KRPersonTableActionDataSource : public base::Object {
public:
    using ActionList = std::vector<base::Ref<KRPersonTableAction>>;

    static base::Ref<KRPersonTableActionDataSource> init() { return base::adoptRef(new KRPersonTableActionDataSource); }
    ~KRPersonTableActionDataSource() override;

    // The new action, held by the store; nothing when the grouping already
    // holds an action with the same target, selector and property.
    base::RefPtr<KRPersonTableAction>
    addActionWithTitle_shortTitle_detailText_style_target_selector_property_actionGrouping_ordering(
        std::string title, std::optional<std::string> shortTitle, std::optional<std::string> detailText, KRInt style,
        base::Object* target, const KRPersonTableAction::Selector& selector, KRPropertyID property, int32_t grouping,
        int32_t ordering);

    // Whether the list of the property and grouping holds an action with this
    // target, selector and property (the ordering is not compared); the list
    // and the position go through the out-arguments when given.
    bool hasActionWithTarget_selector_property_actionGrouping_ordering_outActions_outIndex(
        const base::Object* target, const KRPersonTableAction::Selector& selector, KRPropertyID property,
        int32_t grouping, int32_t ordering, ActionList* outActions, int64_t* outIndex) const;
    // The first action of the list with this target and selector, and, with
    // matchProperty, this property.
    static bool hasActionWithTarget_selector_matchProperty_property_inArray_outActions_outIndex(
        const base::Object* target, const KRPersonTableAction::Selector& selector, bool matchProperty,
        KRPropertyID property, const ActionList& array, ActionList* outActions, int64_t* outIndex);

    // Removes the matching action (see above); nothing happens without one.
    void removeActionWithTarget_selector_forProperty_withActionGrouping_ordering(
        const base::Object* target, const KRPersonTableAction::Selector& selector, KRPropertyID property,
        int32_t grouping, int32_t ordering);
    // The action itself, else the action it matches.
    void removeAction(KRPersonTableAction* action);

    // Groupings 0 and 0x7FFFFFFF answer the top and bottom lists whatever the
    // property; nothing when the property has no list for the grouping.
    std::optional<ActionList> actionsForProperty_withActionGrouping(KRPropertyID property, int32_t grouping) const;
    int64_t actionCountForProperty_withActionGrouping(KRPropertyID property, int32_t grouping) const;
    // Nothing outside the list.
    base::RefPtr<KRPersonTableAction> actionForProperty_withActionGrouping_atIndex(KRPropertyID property,
                                                                                   int32_t grouping, int64_t index) const;

    // The property's per-property grouping numbers, ascending.
    std::optional<std::vector<int32_t>> groupingsForProperty(KRPropertyID property) const;
    int64_t groupingCountForProperty(KRPropertyID property) const;
    // The list of the property's n-th grouping in ascending order; nothing outside them.
    std::optional<ActionList> actionsForProperty_withActionGroupingAtIndex(KRPropertyID property, int64_t index) const;
    // One list per grouping of the property, in ascending grouping order.
    std::vector<ActionList> newActionsForProperty(KRPropertyID property) const;

    // Top and bottom grouping only; any other is a programming error.
    int64_t actionCountForActionGrouping(int32_t grouping) const;
    base::RefPtr<KRPersonTableAction> actionWithActionGrouping_atIndex(int32_t grouping, int64_t index) const;
    // Positions in the top or bottom list of the actions of this property.
    std::vector<int64_t> indexesOfActionsForProperty_withActionGrouping(KRPropertyID property, int32_t grouping) const;

    // What the table currently hides. Only actions the store holds (these
    // very objects) are recorded.
    bool isActionHidden(const KRPersonTableAction* action) const;
    void setAction_hidden(KRPersonTableAction* action, bool hidden);

private:
    KRPersonTableActionDataSource() = default;
    const ActionList* listForProperty_grouping(KRPropertyID property, int32_t grouping) const;
    ActionList* listForProperty_grouping(KRPropertyID property, int32_t grouping);
    const ActionList& topOrBottomList(int32_t grouping) const;
    // Whether the action itself is in the list its property and grouping file it in.
    bool holds(const KRPersonTableAction& action) const;
    void removeFromList_property_grouping_atIndex(ActionList& list, KRPropertyID property, int32_t grouping,
                                                  size_t index);

    std::optional<ActionList> m_top;
    std::optional<ActionList> m_bottom;
    std::map<KRPropertyID, ActionList> m_inline;
    std::map<KRPropertyID, std::map<int32_t, ActionList>> m_perProperty;
    std::map<KRPropertyID, std::vector<int32_t>> m_groupings;
    std::optional<ActionList> m_hidden;
};
