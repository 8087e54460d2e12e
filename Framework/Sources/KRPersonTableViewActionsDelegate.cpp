#include "KRPersonTableViewActionsDelegate.h"

#include "KRCapabilitiesManager.h"
#include "KRFavoritesList.h"
#include "KRPersonTableViewDataSource.h"

#include "ContactsDatabase/KRConstants.h"

KRPersonTableViewActionsDelegate::KRPersonTableViewActionsDelegate()
    : m_actionDataSource(KRPersonTableActionDataSource::init()) {}

KRPersonTableViewActionsDelegate::~KRPersonTableViewActionsDelegate() = default;

void KRPersonTableViewActionsDelegate::setDataSource(KRPersonTableViewDataSource* dataSource) {
    m_dataSource = dataSource;
}

void KRPersonTableViewActionsDelegate::setHighlightedValuePerson(base::RefPtr<KRUIPerson> person) {
    m_highlightedValuePerson = std::move(person);
}

bool KRPersonTableViewActionsDelegate::shouldShowActionForProperty_propertyGroupContext_assumeThatPropertyHasSection(
    KRPropertyID property, int64_t context, bool assumeSection) const {
    if (property == -1) return true;
    KRPersonTableViewDataSource* source = dataSource();
    if (!source || property == source->primaryProperty() || !source->isPropertyDisplayed(property)) return false;
    if (property == kKRPersonPhoneProperty &&
        (source->people().empty() || !KRCapabilitiesManager::defaultCapabilitiesManager().hasTelephonyCapability()))
        return false;
    if (assumeSection) return true;
    KRPropertyGroup* group = source->propertyGroupForProperty_context(property, context);
    return group && group->itemCount() >= 1;
}

bool KRPersonTableViewActionsDelegate::shouldShowAction_excludingProperty_excludedPropertyGroupContext(
    KRPersonTableAction* action, KRPropertyID excludedProperty, int64_t excludedContext) {
    KRPersonTableViewDataSource* source = dataSource();
    bool shown = false;
    const auto& properties = action->properties();
    if (source && properties) {
        for (KRPropertyID property : *properties) {
            source->_enumerateContextPointersForProperty_usingBlock(property, [&](int64_t context, bool* stop) {
                if (property == excludedProperty && context == excludedContext) return;
                shown = shouldShowActionForProperty_propertyGroupContext(property, context);
                *stop = shown;
            });
            if (shown) break;
        }
    }
    if (!shown) {
        KRPropertyID property = action->property();
        if (property == -1) shown = !properties || properties->empty();
        else if (!(property == excludedProperty && excludedContext == 0))
            shown = shouldShowActionForProperty_propertyGroupContext(property, 0);
    }
    m_actionDataSource->setAction_hidden(action, !shown);
    return shown;
}

int64_t KRPersonTableViewActionsDelegate::
    actionCountForGrouping_inSection_excludingProperty_excludedPropertyGroupContext_outExcludedIndexPaths(
        int32_t grouping, int64_t section, KRPropertyID excludedProperty, int64_t excludedContext,
        std::optional<std::vector<tk::IndexPath>>* outExcludedIndexPaths) {
    auto actions = m_actionDataSource->actionsForProperty_withActionGrouping(-1, grouping);
    if (!actions) return 0;
    int64_t count = 0;
    for (size_t i = 0; i < actions->size(); ++i) {
        KRPersonTableAction* action = (*actions)[i].ptr();
        bool wasHidden = m_actionDataSource->isActionHidden(action);
        if (shouldShowAction_excludingProperty_excludedPropertyGroupContext(action, excludedProperty, excludedContext))
            ++count;
        else if (!wasHidden && outExcludedIndexPaths) {
            if (!*outExcludedIndexPaths) outExcludedIndexPaths->emplace();
            (*outExcludedIndexPaths)->push_back({section, int64_t(i)});
        }
    }
    return count;
}

int64_t KRPersonTableViewActionsDelegate::actionGroupingCountForPropertyGroup_whenEditing_assumeThatPropertyHasSection(
    const KRPropertyGroup* group, bool editing, bool assumeSection) const {
    if (editing) return 0;
    KRPropertyID property = group ? group->property() : -1;
    int64_t context = group ? group->context() : 0;
    if (!shouldShowActionForProperty_propertyGroupContext_assumeThatPropertyHasSection(property, context, assumeSection))
        return 0;
    return m_actionDataSource->groupingCountForProperty(property);
}

// ---- What the rows ask

KRPersonTableTinyActionCell* KRPersonTableViewActionsDelegate::tinyActionCell() {
    if (!m_tinyActionCell) {
        m_tinyActionCell =
            KRPersonTableTinyActionCell::initWithStyle_reuseIdentifier(0, "KRPersonTableViewTinyActionCell");
        m_tinyActionCell->setActionDataSource(m_actionDataSource.ptr());
        m_tinyActionCell->setStyleProvider(m_styleProvider);
    }
    return m_tinyActionCell.get();
}

void KRPersonTableViewActionsDelegate::performPersonTableAction_atIndexPath(KRPersonTableAction* action,
                                                                            tk::IndexPath indexPath) {
    if (!action) return;
    KRPersonTableViewDataSource* source = dataSource();
    tk::TableView* table = source ? source->tableView() : nullptr;
    base::RefPtr<tk::TableViewCell> cell = table ? table->cellForRowAtIndexPath(indexPath) : nullptr;
    action->performWithSender_person_property_identifier(cell.get(), nullptr, -1, -1);
}

bool KRPersonTableViewActionsDelegate::isFavoriteOfType_inPropertyGroup_atIndex(int type, KRPropertyGroup* group,
                                                                                int64_t index) const {
    KRPersonTableViewDataSource* source = dataSource();
    if (!group || !source || !source->kinroll()) return false;
    base::RefPtr<KRFavoritesList> favorites = KRFavoritesList::sharedInstanceWithKinroll(source->kinroll());
    if (!favorites) return false;
    for (const KRRecordInfo& info : group->allRecordInfosAtIndex(index))
        if (info.identifier != -1 && favorites->containsEntryWithType_forPerson_property_identifier(
                                         type, info.person->record(), group->property(), info.identifier))
            return true;
    return false;
}
