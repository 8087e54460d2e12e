#pragma once
// The actions of a legacy card: it owns the card's action store and answers
// the card's table which actions show, how many, and in how many sections.
//
// What stands here is the side the table asks. An action shows when the value
// it applies to shows: a card-level action always, an action of the card's
// primary property or of a property the card does not display never, a phone
// action only on a device that can call, and, unless the caller counts the
// property's section as present, only while the property's group has a value.
// The built-in bottom actions, the client actions' table updates and the
// value-choice sheets are not made here yet: the reloads do nothing and, with
// the store empty, no action shows.

#include "KRPersonTableActionDataSource.h"
#include "KRPersonTableTinyActionCell.h"
#include "KRStyleProviderProtocol.h"

#include "Base/Ref.h"
#include "ContactsDatabase/KRTypes.h"
#include "Toolkit/TableView.h"

#include <cstdint>
#include <optional>
#include <vector>

class KRPersonTableViewDataSource;
class KRPropertyGroup;
class KRUIPerson;

class KRPersonTableViewActionsDelegate : public base::Object {
public:
    using ActionList = KRPersonTableActionDataSource::ActionList;

    static base::Ref<KRPersonTableViewActionsDelegate> init() {
        return base::adoptRef(new KRPersonTableViewActionsDelegate);
    }
    ~KRPersonTableViewActionsDelegate() override;

    // Not retained.
    KRPersonTableViewDataSource* dataSource() const {
        return m_dataSource.expired() ? nullptr : m_dataSource.unsafeTyped();
    }
    void setDataSource(KRPersonTableViewDataSource* dataSource);
    KRStyleProviderProtocol* styleProvider() const { return m_styleProvider.get(); }
    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) { m_styleProvider = std::move(provider); }
    KRPersonTableActionDataSource* actionDataSource() const { return m_actionDataSource.ptr(); }

    // The store's lists.
    std::optional<ActionList> actionsForProperty_withActionGrouping(KRPropertyID property, int32_t grouping) const {
        return m_actionDataSource->actionsForProperty_withActionGrouping(property, grouping);
    }
    std::optional<ActionList> actionsForProperty_withActionGroupingAtIndex(KRPropertyID property, int64_t index) const {
        return m_actionDataSource->actionsForProperty_withActionGroupingAtIndex(property, index);
    }
    int64_t groupingCountForProperty(KRPropertyID property) const {
        return m_actionDataSource->groupingCountForProperty(property);
    }
    std::vector<ActionList> newActionsForProperty(KRPropertyID property) const {
        return m_actionDataSource->newActionsForProperty(property);
    }

    // Whether actions of the property (in the group of that context) may show.
    bool shouldShowActionForProperty_propertyGroupContext_assumeThatPropertyHasSection(KRPropertyID property,
                                                                                       int64_t context,
                                                                                       bool assumeSection) const;
    bool shouldShowActionForProperty_propertyGroupContext(KRPropertyID property, int64_t context) const {
        return shouldShowActionForProperty_propertyGroupContext_assumeThatPropertyHasSection(property, context, false);
    }
    // Whether one action shows, leaving out of the decision the group of the
    // excluded property and context (-1 excludes none). The store records the answer.
    bool shouldShowAction_excludingProperty_excludedPropertyGroupContext(KRPersonTableAction* action,
                                                                         KRPropertyID excludedProperty,
                                                                         int64_t excludedContext);
    // The shown actions of the top (0) or bottom (0x7FFFFFFF) list. With an
    // out-list, the rows (in that section) of actions that stopped showing
    // since they were last counted; it stays nothing when there are none to list.
    int64_t actionCountForGrouping_inSection_excludingProperty_excludedPropertyGroupContext_outExcludedIndexPaths(
        int32_t grouping, int64_t section, KRPropertyID excludedProperty, int64_t excludedContext,
        std::optional<std::vector<tk::IndexPath>>* outExcludedIndexPaths);
    int64_t actionCountForTopGroupingInSection_excludingProperty_excludedPropertyGroupContext_outExcludedIndexPaths(
        int64_t section, KRPropertyID excludedProperty, int64_t excludedContext,
        std::optional<std::vector<tk::IndexPath>>* outExcludedIndexPaths) {
        return actionCountForGrouping_inSection_excludingProperty_excludedPropertyGroupContext_outExcludedIndexPaths(
            kKRPersonTableActionGroupingTop, section, excludedProperty, excludedContext, outExcludedIndexPaths);
    }
    int64_t actionCountForBottomGroupingExcludingProperty_excludedPropertyGroupContext(KRPropertyID excludedProperty,
                                                                                       int64_t excludedContext) {
        return actionCountForGrouping_inSection_excludingProperty_excludedPropertyGroupContext_outExcludedIndexPaths(
            kKRPersonTableActionGroupingBottom, 0x7FFFFFFF, excludedProperty, excludedContext, nullptr);
    }
    // The action sections that follow a group (none: property -1, context 0).
    int64_t actionGroupingCountForPropertyGroup_whenEditing_assumeThatPropertyHasSection(const KRPropertyGroup* group,
                                                                                         bool editing,
                                                                                         bool assumeSection) const;
    int64_t actionGroupingCountForPropertyGroup_whenEditing(const KRPropertyGroup* group, bool editing) const {
        return actionGroupingCountForPropertyGroup_whenEditing_assumeThatPropertyHasSection(group, editing, false);
    }

    // The built-in actions (nothing to rebuild yet).
    void reloadBottomActions() {}
    void reloadBottomActionsAnimated_favorites_texting_sharing_conferencing(bool, bool, bool, bool, bool) {}
    void reloadPrimaryPropertyActionsSection() {}

    // The value the card shows emphasised.
    KRUIPerson* highlightedValuePerson() const { return m_highlightedValuePerson.get(); }
    void setHighlightedValuePerson(base::RefPtr<KRUIPerson> person);
    KRPropertyID highlightedValueProperty() const { return m_highlightedValueProperty; }
    void setHighlightedValueProperty(KRPropertyID property) { m_highlightedValueProperty = property; }
    KRMultiValueIdentifier highlightedValueIdentifier() const { return m_highlightedValueIdentifier; }
    void setHighlightedValueIdentifier(KRMultiValueIdentifier identifier) { m_highlightedValueIdentifier = identifier; }

    // What the card's rows ask of it.
    // The one cell of the bottom row, made on first use over the store.
    KRPersonTableTinyActionCell* tinyActionCell();
    // An action row was tapped. The value choice of actions that apply to a
    // value is not made here yet: every action runs at once, with the tapped
    // cell as sender and no value.
    void performPersonTableAction_atIndexPath(KRPersonTableAction* action, tk::IndexPath indexPath);
    // Whether the favourites list holds an entry of the type for one of the
    // people that carry the value.
    bool isFavoriteOfType_inPropertyGroup_atIndex(int type, KRPropertyGroup* group, int64_t index) const;

protected:
    KRPersonTableViewActionsDelegate();

private:
    base::WeakPtr<KRPersonTableViewDataSource> m_dataSource;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
    base::Ref<KRPersonTableActionDataSource> m_actionDataSource;
    base::RefPtr<KRUIPerson> m_highlightedValuePerson;
    KRPropertyID m_highlightedValueProperty = -1;
    KRMultiValueIdentifier m_highlightedValueIdentifier = -1;
    base::RefPtr<KRPersonTableTinyActionCell> m_tinyActionCell;
};
