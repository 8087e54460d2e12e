/*
 * Feeds the table view of a contact card: it decides which sections and rows the card has in
 * display and in edit mode, and maps index paths to property groups, items and actions.
 * resetPropertyGroupStores fills a store of unused groups; groups move from there to the used
 * store when a mode's list needs them. propertyGroupsForEditing caches one list per mode, and
 * layoutWhenEditing turns that list and the action delegates' answers into the sections that the
 * row methods read. The stores must be filled before groups can be found, and a setting that
 * affects the lists must invalidate them before the table reloads.
 */
#include "KRPersonTableViewDataSource.h"

#include "KRCapabilitiesManager.h"
#include "KRItemLabelPicker.h"
#include "KRMultiCell.h"
#include "KRMultiCellContentView.h"
#include "KRPersonTableTinyActionCellContentView.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRPolicy.h"
#include "ContactsDatabase/KRRecord.h"

#include <algorithm>
#include <limits>

namespace {

bool contains(const KRPropertyList& list, KRPropertyID property) {
    return std::find(list.begin(), list.end(), property) != list.end();
}

// Whether the flag changed.
bool change(bool& flag, bool value) {
    if (flag == value) return false;
    flag = value;
    return true;
}

}  // namespace

// Both property and context must match, since one property can have several groups, as sounds do.
// The search runs from the end, so with duplicates the last one wins.
int64_t KRIndexOfPropertyGroupForProperty(const KRPropertyGroupList& groups, KRPropertyID property, int64_t context) {
    // The index is unsigned, so the test comes before the decrement takes effect in the body: an
    // empty list ends at once, and a list of 3 visits 2, 1, 0.
    for (size_t i = groups.size(); i-- > 0;)
        if (groups[i]->property() == property && groups[i]->context() == context) return int64_t(i);
    return kKRPersonTableNotFound;
}

// The sound and vibration flags start from what the device can do. They have to be set before
// groups are made, because the vibration flag decides which contexts the sound property gets.
KRPersonTableViewDataSource::KRPersonTableViewDataSource(int)
    : m_optionalProperties(KRPersonAdditions::copyOptionalProperties()),
      m_allowsSounds(KRCapabilitiesManager::defaultCapabilitiesManager().hasTelephonyCapability()),
      m_allowsVibrations(KRCapabilitiesManager::defaultCapabilitiesManager().hasVibratorCapability()) {
    _startObservingNotices();  // (write-back and notices)
}

KRPersonTableViewDataSource::~KRPersonTableViewDataSource() {
    _stopObservingNotices();  // (write-back and notices)
    if (m_tableView) {
        // The table may have been handed to another data source or delegate in the meantime, so
        // each link is cleared only if it still points here. Otherwise the table would lose its
        // new owner, or keep a pointer to a destroyed object.
        if (m_tableView->dataSource() == this) m_tableView->setDataSource(nullptr);
        if (m_tableView->delegate() == this) m_tableView->setDelegate(nullptr);
    }
}

// ---- Wiring

void KRPersonTableViewDataSource::setKinroll(KRKinrollRef kinroll) { m_kinroll = kinroll; }

void KRPersonTableViewDataSource::setPeople(std::vector<base::Ref<KRUIPerson>> people) {
    auto same = [](const base::Ref<KRUIPerson>& a, const base::Ref<KRUIPerson>& b) { return a.ptr() == b.ptr(); };
    // Compares the person objects by identity and order, not by content: an edited person in the
    // same object is no change, while the same people in another order are.
    if (std::equal(people.begin(), people.end(), m_people.begin(), m_people.end(), same)) return;
    m_people = std::move(people);
    // Only a name group that already exists needs telling; one made later takes m_people in
    // namePropertyGroup. The groups in the stores take theirs in resetPropertyGroupStores.
    if (m_namePropertyGroup) m_namePropertyGroup->setPeople(m_people);
}

// Passes the provider on to the helpers and to the groups of both stores. The delegates and the
// layout manager are made on demand and read m_styleProvider at that time, so those not made yet
// are skipped here rather than created.
void KRPersonTableViewDataSource::setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) {
    if (provider == m_styleProvider) return;
    m_styleProvider = std::move(provider);
    if (m_actionsDelegate) m_actionsDelegate->setStyleProvider(m_styleProvider);
    if (m_cellLayoutManager) m_cellLayoutManager->setStyleProvider(m_styleProvider);
    for (auto& [identifier, group] : m_propertyGroupsStore) group->setStyleProvider(m_styleProvider);
    // The unused store is absent until resetPropertyGroupStores has run. Its groups need the
    // provider too, since they move to the used store later without being set up again.
    if (m_unusedPropertyGroupsStore)
        for (auto& [identifier, group] : *m_unusedPropertyGroupsStore) group->setStyleProvider(m_styleProvider);
    headerFooterStyleProviderDidChange();
}

void KRPersonTableViewDataSource::setTableView(base::RefPtr<tk::TableView> table) {
    if (table == m_tableView) return;
    if (table) {
        // Cells and actions are styled through the provider, so setStyleProvider has to come
        // before a table is attached. Detaching with null has no such condition.
        KR_ASSERT(m_styleProvider, "expected style provider");
        table->setAllowsSelectionDuringEditing(true);
        table->setDataSource(this);
        table->setDelegate(this);
    }
    m_tableView = std::move(table);
    // Without a table the header and footer have no place to be shown, so they are given up as
    // well.
    if (!m_tableView) dropHeaderAndFooter();
}

// ---- Settings

void KRPersonTableViewDataSource::reloadBottomActionsIfAllowed(bool reload, bool favorites, bool texting, bool sharing,
                                                               bool conferencing) {
    // Without actions on the card there is no bottom section to refresh. The setters store their
    // flag before calling this, so a change made while actions are off, or with reload false,
    // still counts at the next reload.
    if (m_allowsActions && reload)
        actionsDelegate()->reloadBottomActionsAnimated_favorites_texting_sharing_conferencing(false, favorites, texting,
                                                                                              sharing, conferencing);
}

void KRPersonTableViewDataSource::setAllowsActions(bool allows) {
    if (change(m_allowsActions, allows)) actionsDelegate()->reloadBottomActions();
}

// The stored setting alone isn't enough: favorites also need an available kinroll. Callers
// therefore have to ask this method rather than read the flag.
bool KRPersonTableViewDataSource::allowsAddToFavorites() const {
    return m_allowsAddToFavorites && KRKinrollIsAvailable(m_kinroll.get());
}

void KRPersonTableViewDataSource::setAllowsAddToFavorites_andReload(bool allows, bool reload) {
    if (change(m_allowsAddToFavorites, allows)) reloadBottomActionsIfAllowed(reload, true, false, false, false);
}

void KRPersonTableViewDataSource::setAllowsSendingTextMessage_andReload(bool allows, bool reload) {
    if (change(m_allowsSendingTextMessage, allows)) reloadBottomActionsIfAllowed(reload, false, true, false, false);
}

void KRPersonTableViewDataSource::setAllowsSharing_andReload(bool allows, bool reload) {
    if (change(m_allowsSharing, allows)) reloadBottomActionsIfAllowed(reload, false, false, true, false);
}

void KRPersonTableViewDataSource::setAllowsConferencing_andReload(bool allows, bool reload) {
    if (change(m_allowsConferencing, allows) && m_allowsActions && reload) reloadConferencing();
}

void KRPersonTableViewDataSource::setAllowsVibrations(bool allows) {
    // On a device without a vibrator the call is ignored, so the flag keeps the false it got in
    // the constructor and no observing starts.
    if (!KRCapabilitiesManager::defaultCapabilitiesManager().hasVibratorCapability()) return;
    // Alert groups: the flag decides the sound property's contexts, so once
    // the stores are built its groups are made again for the new contexts
    // (KRPersonTableViewDataSource_Alerts.cpp).
    if (allows != m_allowsVibrations && m_unusedPropertyGroupsStore) rebuildAlertGroupsAllowingVibrations(allows);
    // Stored after the rebuild, which gets the new value as its argument while the member still
    // holds the old one.
    m_allowsVibrations = allows;
    // (write-back and notices) The vibration list is observed while vibrations are allowed.
    if (allows) _registerForVibrationsChangedNotifications();
    else _unregisterForVibrationsChangedNotifications();
}

// Every condition has to hold: actions shown, favorites possible, the style permitting it, and
// cellular telephony. With no style provider the answer is false.
bool KRPersonTableViewDataSource::allowsVoiceFavorite() const {
    return m_allowsActions && allowsAddToFavorites() && m_styleProvider &&
           m_styleProvider->cardActionsAllowVoiceFavorites() &&
           KRCapabilitiesManager::defaultCapabilitiesManager().hasCellularTelephonyCapability();
}

bool KRPersonTableViewDataSource::allowsGlimcallFavorite() const {
    return m_allowsActions && allowsAddToFavorites() && m_styleProvider &&
           m_styleProvider->cardActionsAllowGlimcallFavorites() &&
           KRCapabilitiesManager::defaultCapabilitiesManager().isConferencingAvailable();
}

// Without a list, isPropertyDisplayed falls back to the default properties; an empty list is
// different and displays nothing.
void KRPersonTableViewDataSource::setDisplayedProperties_andRefreshUI(std::optional<KRPropertyList> properties,
                                                                      bool refresh) {
    m_displayedProperties = std::move(properties);
    // Has to precede the reload, because the table asks for its sections at once and would get
    // them from the lists cached for the old properties.
    invalidateAllPropertyGroups();
    if (refresh && m_tableView) m_tableView->reloadData();
}

bool KRPersonTableViewDataSource::isPropertyDisplayed(KRPropertyID property) const {
    if (m_displayedProperties) return contains(*m_displayedProperties, property);
    return contains(KRPersonAdditions::copyDefaultDisplayedProperties(), property);
}

bool KRPersonTableViewDataSource::isPropertyOptional(KRPropertyID property) const {
    return contains(m_optionalProperties, property);
}

void KRPersonTableViewDataSource::setPrimaryProperty_countryCode(KRPropertyID property,
                                                                 const std::optional<std::string>& countryCode) {
    if (property == m_primaryProperty) return;
    m_primaryProperty = property;
    m_primaryPropertyCountryCode = countryCode;
    // A card reduced to a phone number as its primary property offers no text message action. The
    // flag is changed before the bottom actions are reloaded below, so that they already take it
    // into account.
    if (property == kKRPersonPhoneProperty) setAllowsSendingTextMessage_andReload(false, true);
    if (m_headerView) m_headerView->setPrimaryProperty_countryCode(property, countryCode);
    actionsDelegate()->reloadBottomActions();
    // newPropertyGroupsForEditing_withDisplayedProperties leaves the primary property out of the
    // lists, so both cached lists are out of date once it changes. They are dropped before the
    // table reads them again, and the size is worked out last, from the new content.
    invalidateAllPropertyGroups();
    if (m_tableView) m_tableView->reloadData();
    sizeToFit();
}

KRActionsController* KRPersonTableViewDataSource::actionsController() {
    if (!m_actionsController) m_actionsController = KRActionsController::init();
    return m_actionsController.get();
}

void KRPersonTableViewDataSource::reloadConferencing() {
    // A card with a primary property keeps its actions in a section of their own, so that section
    // is reloaded. Otherwise the bottom actions are, with favorites and texting along with
    // conferencing but without sharing.
    if (m_primaryProperty != -1) actionsDelegate()->reloadPrimaryPropertyActionsSection();
    else
        actionsDelegate()->reloadBottomActionsAnimated_favorites_texting_sharing_conferencing(false, true, true, false,
                                                                                              true);
}

void KRPersonTableViewDataSource::setInsertionProperty_value_label(KRPropertyID property, base::Value value,
                                                                   std::optional<std::string> label) {
    // The helper prepares the card again after its view was unloaded, with the
    // same insertion: the label it gave, or the one chosen for it since.
    if (property == m_insertionProperty && value == m_insertionValue &&
        (label == m_insertionLabel || label == m_givenInsertionLabel))
        return;
    bool isSet = m_insertionProperty != -1 || !m_insertionValue.isAbsent() || m_insertionLabel;
    bool isEmpty = property == -1 && value.isAbsent() && !label;
    // An insertion can be set once and then only cleared, with property -1, an absent value and no
    // label. Replacing one insertion directly with another isn't allowed.
    KR_ASSERT(!isSet || isEmpty, "expected setting it first time or else setting it nil");
    // Names are edited through the name property group and have no section in the table, so there
    // is nothing to insert into.
    if (KRPersonAdditions::isNameProperty(property)) return;
    m_insertionProperty = property;
    m_insertionValue = std::move(value);
    // Copied before the next line moves the label away. This copy stays as the caller gave it,
    // while m_insertionLabel may be filled in later.
    m_givenInsertionLabel = label;
    m_insertionLabel = std::move(label);
    if (property == -1) return;
    // The insertion is written into its group while a list is being built, so the lists have to be
    // made again before the section is looked up and reloaded.
    invalidateAllPropertyGroups();
    if (!m_tableView) return;
    // Fetched after the invalidation, since that call destroys the lists and with them what an
    // earlier pointer referred to.
    const KRPropertyGroupList* groups = propertyGroupsForEditing(m_editing);
    if (!groups) return;
    int64_t section =
        sectionIndexForProperty_propertyGroupContext_withPropertyGroups_whenEditing(property, 0, *groups, m_editing);
    if (section == kKRPersonTableNotFound) return;
    m_tableView->beginUpdates();
    m_tableView->reloadSections_withRowAnimation({section}, tk::TableViewRowAnimationNone);
    m_tableView->endUpdates();
}

void KRPersonTableViewDataSource::setHighlightedItemForProperty_withIdentifier_person_important(
    KRPropertyID property, KRMultiValueIdentifier identifier, KRRecordRef person, bool important) {
    m_highlightedValueProperty = property;
    m_highlightedValueIdentifier = identifier;
    m_highlightedValueIsImportant = important;
    KRPersonTableViewActionsDelegate* actions = actionsDelegate();
    // A null person is passed on as null, which leaves the highlight without a person instead of
    // wrapping nothing.
    actions->setHighlightedValuePerson(person ? KRUIPerson::personWithKRPerson(person) : nullptr);
    actions->setHighlightedValueProperty(property);
    actions->setHighlightedValueIdentifier(identifier);
}

// ---- Helpers

KRPersonTableViewActionsDelegate* KRPersonTableViewDataSource::actionsDelegate() {
    // Made on first use and kept. The delegate refers back to this object and takes the current
    // style provider; later providers reach it through setStyleProvider.
    if (!m_actionsDelegate) {
        m_actionsDelegate = KRPersonTableViewActionsDelegate::init();
        m_actionsDelegate->setDataSource(this);
        m_actionsDelegate->setStyleProvider(m_styleProvider);
    }
    return m_actionsDelegate.get();
}

KRPersonTableViewLinkingDelegate* KRPersonTableViewDataSource::linkingDelegate() {
    // With no delegate set from outside, one without a helper is used, so callers in this file can
    // rely on a result. Going through the setter gives it the same back reference and update flag
    // as any other.
    if (!m_linkingDelegate) setLinkingDelegate(KRPersonTableViewLinkingDelegate::initWithHelper(nullptr));
    return m_linkingDelegate.get();
}

void KRPersonTableViewDataSource::setLinkingDelegate(base::Ref<KRPersonTableViewLinkingDelegate> delegate) {
    delegate->setDataSource(this);
    delegate->setUpdateShouldAllowLinkingAnotherContact(true);
    m_linkingDelegate = std::move(delegate);
}

KRPersonCellLayoutManager* KRPersonTableViewDataSource::cellLayoutManager() {
    if (!m_cellLayoutManager) {
        m_cellLayoutManager = KRPersonCellLayoutManager::init();
        m_cellLayoutManager->setDelegate(this);
        m_cellLayoutManager->setStyleProvider(m_styleProvider);
    }
    return m_cellLayoutManager.get();
}

// ---- Property groups

KRNamePropertyGroup* KRPersonTableViewDataSource::namePropertyGroup() {
    // Built on first use from the current people and preinserted person. Later changes of people
    // come through setPeople.
    if (!m_namePropertyGroup) {
        m_namePropertyGroup = KRNamePropertyGroup::init();
        m_namePropertyGroup->setPeople(m_people);
        m_namePropertyGroup->setDelegate(this);
        m_namePropertyGroup->setPreinsertedPerson(m_preinsertedPerson);
    }
    return m_namePropertyGroup.get();
}

// Gives the name group the first value of a property's context 0 group, for instance the first of
// three phone numbers. Property -1, a missing group or one without items gives no value.
std::optional<std::string> KRPersonTableViewDataSource::namePropertyGroup_primaryValueForProperty(KRNamePropertyGroup*,
                                                                                                  KRPropertyID property) {
    if (property == -1) return std::nullopt;
    KRPropertyGroup* group = propertyGroupForProperty_context(property, 0);
    if (!group || group->itemCount() < 1) return std::nullopt;
    return group->stringValueAtIndex(0);
}

// The one place that decides which contexts a property has, so the stores, the lists and the
// additional properties agree on them. Sounds have contexts 1 and 2 while vibrations are allowed;
// everything else, and sounds without vibrations, has just context 0. The block can end the walk
// early by setting its flag.
void KRPersonTableViewDataSource::_enumerateContextPointersForProperty_usingBlock(
    KRPropertyID property, const std::function<void(int64_t, bool*)>& block) const {
    bool stop = false;
    if (property == kKRPersonSoundProperty && m_allowsVibrations) {
        for (int64_t context : {1, 2}) {
            block(context, &stop);
            if (stop) return;
        }
        return;
    }
    block(0, &stop);
}

// Starts over with one group per default displayed property and context, all of them unused. The
// lists cached per mode hold their own references to earlier groups and aren't dropped here; that
// is the job of the invalidate methods.
void KRPersonTableViewDataSource::resetPropertyGroupStores() {
    m_propertyGroupsStore.clear();
    m_unusedPropertyGroupsStore.reset();
    m_defaultPolicy = nullptr;
    // The default source's policy goes to the new groups below. Without a kinroll or a default
    // source it stays null.
    if (m_kinroll)
        if (base::RefPtr<KRRecord> source = KRKinrollCopyDefaultSource(m_kinroll.get()))
            m_defaultPolicy = KRSourceGetPolicy(source.get());

    // When all linked people are read-only, edits can't go into any of them, so a new person is
    // prepared to take them, with the name of the person preferred for names. An existing one is
    // kept across resets, so what it already holds isn't lost; as soon as one linked person can be
    // written it is dropped.
    if (!m_people.empty() && m_people.front()->areAllLinkedPeopleReadonly()) {
        if (!m_preinsertedPerson) {
            m_preinsertedPerson = KRUIPerson::person();
            m_preinsertedPerson->setNamePropertiesFromPerson(*m_people.front()->preferredPersonForName());
        }
    } else {
        m_preinsertedPerson = nullptr;
    }

    Store unused;
    // Runs after the preinserted person and the policy are settled, because each group receives
    // both here. Sounds yield two entries when vibrations are allowed, keyed by property and
    // context.
    for (KRPropertyID property : KRPersonAdditions::copyDefaultDisplayedProperties())
        _enumerateContextPointersForProperty_usingBlock(property, [&](int64_t context, bool*) {
            auto group = KRPropertyGroup::initWithProperty_context(property, context);
            group->setStyleProvider(m_styleProvider);
            group->setPreinsertedPerson(m_preinsertedPerson);
            group->setPeople(m_people);
            group->setDefaultPolicy(m_defaultPolicy);
            unused.emplace(KRPropertyGroupIdentifier(property, context), std::move(group));
        });
    // Every group may end up in the used store, so room is made now for all of them.
    m_propertyGroupsStore.reserve(unused.size());
    m_unusedPropertyGroupsStore = std::move(unused);
}

// Looks in the used store first, then takes the group out of the unused one. A group is in one
// store at a time, and once used it is returned from then on, even when it is empty and
// createIfEmpty is false.
KRPropertyGroup* KRPersonTableViewDataSource::propertyGroupForProperty_context_createIfEmpty(KRPropertyID property,
                                                                                             int64_t context,
                                                                                             bool createIfEmpty) {
    if (property == -1) return nullptr;
    KRPropertyGroupIdentifier identifier(property, context);
    if (auto used = m_propertyGroupsStore.find(identifier); used != m_propertyGroupsStore.end())
        return used->second.ptr();
    if (!m_unusedPropertyGroupsStore) return nullptr;
    auto unused = m_unusedPropertyGroupsStore->find(identifier);
    if (unused == m_unusedPropertyGroupsStore->end()) {
        // A default property must have its groups, so a miss means a wrong context or incomplete
        // stores, such as context 0 for sounds while vibrations are allowed. Other properties
        // simply have no group.
        KR_ASSERT(!contains(KRPersonAdditions::copyDefaultDisplayedProperties(), property),
                  base::format("expected property group for displayable property %@", property));
        return nullptr;
    }
    // A group with nothing to save stays unused unless the caller wants it empty. This keeps empty
    // properties off the card in display mode.
    if (!createIfEmpty && !unused->second->canSave()) return nullptr;
    // The reference is taken before the erase, which would otherwise drop the store's hold on the
    // group.
    base::Ref<KRPropertyGroup> group = unused->second;
    m_unusedPropertyGroupsStore->erase(unused);
    return m_propertyGroupsStore.emplace(identifier, std::move(group)).first->second.ptr();
}

KRPropertyGroup* KRPersonTableViewDataSource::displayedPropertyGroupForProperty_context_whenEditing(KRPropertyID property,
                                                                                                    int64_t context,
                                                                                                    bool editing) {
    const KRPropertyGroupList* groups = propertyGroupsForEditing(editing);
    if (!groups) return nullptr;
    int64_t index = KRIndexOfPropertyGroupForProperty(*groups, property, context);
    return index == kKRPersonTableNotFound ? nullptr : (*groups)[size_t(index)].ptr();
}

// Builds a mode's list on first request and keeps it until invalidated. The pointer refers into
// the cache, so it must not be used after an invalidation, nor may anything invalidate the list
// while it is being walked. Without people there is no list.
const KRPropertyGroupList* KRPersonTableViewDataSource::propertyGroupsForEditing(bool editing) {
    if (m_people.empty()) return nullptr;
    auto& cached = editing ? m_editablePropertyGroups : m_propertyGroups;
    if (!cached) cached = newPropertyGroupsForEditing(editing);
    return cached ? &*cached : nullptr;
}

// Builds the groups in the order of the given properties, leaving out names and the primary
// property, which are shown elsewhere. It also changes state: groups move to the used store, and a
// pending insertion is written into its group.
std::optional<KRPropertyGroupList> KRPersonTableViewDataSource::newPropertyGroupsForEditing_withDisplayedProperties(
    bool editing, const std::optional<KRPropertyList>& properties) {
    if (!properties) return std::nullopt;
    bool isMeCard = !m_people.empty() && m_people.front()->isMeCard();
    bool alwaysShowsNotes = m_styleProvider && m_styleProvider->cardAlwaysShowsNotes();
    KRPropertyGroupList groups;
    for (KRPropertyID property : *properties) {
        if (KRPersonAdditions::isNameProperty(property) || property == m_primaryProperty) continue;
        // Empty groups are wanted in these cases: in edit mode, so the user can fill them, except
        // for optional properties, which are offered through the add field section; for a note the
        // style always shows; for related names on the user's own card; and for the property with
        // a pending insertion.
        bool createIfEmpty = (editing && !isPropertyOptional(property)) ||
                             (property == kKRPersonNoteProperty && alwaysShowsNotes) ||
                             (property == kKRPersonRelatedNamesProperty && isMeCard) || property == m_insertionProperty;
        _enumerateContextPointersForProperty_usingBlock(property, [&](int64_t context, bool*) {
            KRPropertyGroup* group = propertyGroupForProperty_context_createIfEmpty(property, context, createIfEmpty);
            // Alert groups show only on a card that allows sounds, and only
            // with an alert to show in the mode, following the card's
            // vibration flag.
            if (property == kKRPersonSoundProperty && !m_allowsSounds) return;
            if (!group) return;
            if (property == kKRPersonSoundProperty) {
                if (!group->shouldShowAlertsWhenEditing(editing)) return;
                group->setAllowsVibrations(m_allowsVibrations);
            }
            if (property == m_insertionProperty) {
                // The value goes to the insertion index, apart from the existing items, and this
                // is repeated on every rebuild so that a list made anew still carries it.
                group->setPropertyValue_atIndex(m_insertionValue, kKRPropertyGroupInsertionItemIndex);
                std::optional<std::string> label = m_insertionLabel;
                if (!label) {
                    int64_t best = kKRPropertyGroupNotFound;
                    auto labels = KRItemLabelPicker::
                        defaultLabelsForPropertyGroup_index_kinroll_outBestLabelIndex_forceIncludeLabels(
                            group, group->insertionIndex(), m_kinroll.get(), &best, std::nullopt);
                    // The picker's best index is used only if it lies within the labels: with 3
                    // labels, 0 to 2. Without labels or with an index outside, the generic other
                    // label is taken.
                    if (labels && best >= 0 && best < int64_t(labels->size())) label = (*labels)[size_t(best)];
                    else label = std::string(kKROtherLabel);
                    // Kept so that the next rebuild, or the other mode's list, uses the same label
                    // instead of picking again.
                    m_insertionLabel = label;
                }
                group->setPropertyLabel_atIndex(label, kKRPropertyGroupInsertionItemIndex);
            }
            // Needed although empty groups were filtered on request: a group that edit mode has
            // put in the used store is returned even when empty, and would otherwise show up in
            // display mode. The always shown note is the exception.
            if (!editing && !group->canSave() && !(property == kKRPersonNoteProperty && alwaysShowsNotes)) return;
            groups.push_back(*group);
        });
    }
    return groups;
}

void KRPersonTableViewDataSource::invalidatePropertyGroupsForEditing(bool editing) {
    (editing ? m_editablePropertyGroups : m_propertyGroups).reset();
}

void KRPersonTableViewDataSource::invalidateAllPropertyGroups() {
    m_editablePropertyGroups.reset();
    m_propertyGroups.reset();
}

// Worked out on first use and kept. In edit mode the add field section appears only if this list
// isn't empty.
const KRPropertyList& KRPersonTableViewDataSource::additionalProperties() {
    if (!m_additionalProperties) m_additionalProperties = newAdditionalProperties();
    return *m_additionalProperties;
}

// Collects what the user can still add: optional name properties the name group doesn't have yet,
// and displayed optional properties for which no group is found.
KRPropertyList KRPersonTableViewDataSource::newAdditionalProperties() {
    KRPropertyList properties = KRPersonAdditions::copyProperties_excludingProperties(
        KRPersonAdditions::copyOptionalNameProperties(), namePropertyGroup()->nameProperties());
    for (KRPropertyID property : m_optionalProperties)
        _enumerateContextPointersForProperty_usingBlock(property, [&](int64_t context, bool*) {
            // The first test prevents duplicates, since sounds pass through here once per context
            // and would be listed twice if both were missing.
            if (!contains(properties, property) && !propertyGroupForProperty_context(property, context) &&
                m_displayedProperties && contains(*m_displayedProperties, property))
                properties.push_back(property);
        });
    return properties;
}

// ---- Layout

bool KRPersonTableViewDataSource::hasPrimaryPropertyActionsSection() {
    return m_primaryProperty != -1 && m_allowsActions &&
           actionsController()->actionsCountForProperty(m_primaryProperty) >= 1;
}

// Keeps the actions the delegate wants shown, in their order. A missing list gives an empty one,
// so callers only have to test for emptiness.
KRPersonTableViewDataSource::ActionList KRPersonTableViewDataSource::shownActions(
    const std::optional<ActionList>& actions) {
    ActionList shown;
    if (!actions) return shown;
    KRPersonTableViewActionsDelegate* delegate = actionsDelegate();
    for (const auto& action : *actions)
        if (delegate->shouldShowAction_excludingProperty_excludedPropertyGroupContext(action.ptr(), -1, 0))
            shown.push_back(action);
    return shown;
}

// A note without rows that the style shows anyway in display mode. Such a group has no row of its
// own, so groupRowCount adds one.
bool KRPersonTableViewDataSource::isAlwaysShownEmptyNote(const KRPropertyGroup& group, bool editing) const {
    return !editing && group.property() == kKRPersonNoteProperty && group.rowCountWhenEditing(false) == 0 &&
           m_styleProvider && m_styleProvider->cardAlwaysShowsNotes();
}

// The group's own rows plus the ones the table adds: one for an empty note that is always shown,
// and in edit mode one for adding an item. Two phone numbers that allow adding take 3 rows while
// editing. Inline actions aren't counted here.
int64_t KRPersonTableViewDataSource::groupRowCount(const KRPropertyGroup& group, bool editing) const {
    int64_t rows = group.rowCountWhenEditing(editing);
    if (isAlwaysShownEmptyNote(group, editing)) ++rows;
    if (editing && group.allowsAdding()) ++rows;
    return rows;
}

// Puts all sections in order and notes where each kind starts. Display mode has top actions,
// primary property actions, groups with their action sections, card actions and bottom actions;
// edit mode has groups and the add field; linking comes last in both. The result is built on every
// call, and the row methods rely on it, so a new kind of section has to be added here and in their
// switches.
KRPersonTableViewDataSource::Layout KRPersonTableViewDataSource::layoutWhenEditing(bool editing) {
    Layout layout;
    layout.editing = editing;
    auto& sections = layout.sections;
    auto here = [&] { return int64_t(sections.size()); };
    KRPersonTableViewActionsDelegate* actions = actionsDelegate();
    const KRPropertyGroupList* groups = propertyGroupsForEditing(editing);

    if (!editing) {
        ActionList top =
            shownActions(actions->actionsForProperty_withActionGrouping(-1, kKRPersonTableActionGroupingTop));
        if (!top.empty()) {
            layout.top = here();
            sections.push_back({SectionKind::Top, nullptr, std::move(top)});
        }
        if (hasPrimaryPropertyActionsSection()) {
            layout.primaryActions = here();
            sections.push_back({SectionKind::PrimaryActions, nullptr, {}});
        }
    }
    if (groups) {
        for (const auto& group : *groups) {
            if (layout.firstPropertyGroup == kKRPersonTableNotFound) layout.firstPropertyGroup = here();
            KRPropertyID property = group->property();
            ActionList inlineActions;
            // Inline actions are display mode only and share the group's section, following its
            // value rows.
            if (!editing)
                inlineActions = shownActions(
                    actions->actionsForProperty_withActionGrouping(property, kKRPersonTableActionGroupingInline));
            sections.push_back({SectionKind::Group, group, std::move(inlineActions)});
            if (!editing && actions->shouldShowActionForProperty_propertyGroupContext(property, group->context())) {
                int64_t groupings = actions->groupingCountForProperty(property);
                // A section is added for each grouping even if none of its actions is shown,
                // because
                // _sectionIndexForPropertyGroup_orProperty_propertyGroupContext_withPropertyGroups_whenEditing
                // counts groupings, and skipping one would shift all later sections against it.
                for (int64_t k = 0; k < groupings; ++k)
                    sections.push_back(
                        {SectionKind::GroupActions, group,
                         shownActions(actions->actionsForProperty_withActionGroupingAtIndex(property, k))});
            }
            // Includes the group's action sections: if the last group is section 3 and has one
            // grouping, this is 4.
            layout.lastPropertyGroup = here() - 1;
        }
    }
    if (!editing) {
        for (const ActionList& grouping : actions->newActionsForProperty(-1)) {
            ActionList shown = shownActions(grouping);
            // Card action groupings with nothing to show are left out, unlike those of a group.
            // The rest stand next to each other, so the first index and the count describe them
            // fully.
            if (shown.empty()) continue;
            if (layout.cardActions == kKRPersonTableNotFound) layout.cardActions = here();
            ++layout.cardActionsCount;
            sections.push_back({SectionKind::CardActions, nullptr, std::move(shown)});
        }
        if (actions->actionCountForBottomGroupingExcludingProperty_excludedPropertyGroupContext(-1, 0) >= 1) {
            layout.bottom = here();
            sections.push_back({SectionKind::Bottom, nullptr, {}});
        }
    } else if (!additionalProperties().empty()) {
        layout.addField = here();
        sections.push_back({SectionKind::AddField, nullptr, {}});
    }
    if (linkingDelegate()->shouldIncludeLinkingUISectionWhenEditing(editing)) {
        layout.linking = here();
        sections.push_back({SectionKind::Linking, nullptr, {}});
    }
    return layout;
}

void KRPersonTableViewDataSource::
    indexOfFirstPropertyGroupSection_lastPropertyGroupSection_addFieldSection_linkingUISection_primaryPropertyActionsSection_topGroupingActionSection_bottomGroupingActionSection_cardActionsSection_cardActionsSectionCount_totalSectionCount_whenEditing(
        int64_t* firstPropertyGroupSection, int64_t* lastPropertyGroupSection, int64_t* addFieldSection,
        int64_t* linkingUISection, int64_t* primaryPropertyActionsSection, int64_t* topGroupingActionSection,
        int64_t* bottomGroupingActionSection, int64_t* cardActionsSection, int64_t* cardActionsSectionCount,
        int64_t* totalSectionCount, bool editing) {
    // The layout is built once for all outputs, and null outputs are skipped, so callers can ask
    // for just the indexes they need.
    Layout layout = layoutWhenEditing(editing);
    auto put = [](int64_t* out, int64_t value) {
        if (out) *out = value;
    };
    put(firstPropertyGroupSection, layout.firstPropertyGroup);
    put(lastPropertyGroupSection, layout.lastPropertyGroup);
    put(addFieldSection, layout.addField);
    put(linkingUISection, layout.linking);
    put(primaryPropertyActionsSection, layout.primaryActions);
    put(topGroupingActionSection, layout.top);
    put(bottomGroupingActionSection, layout.bottom);
    put(cardActionsSection, layout.cardActions);
    put(cardActionsSectionCount, layout.cardActionsCount);
    put(totalSectionCount, int64_t(layout.sections.size()));
}

int64_t KRPersonTableViewDataSource::indexOfLinkingUISectionWhenEditing(bool editing) {
    return layoutWhenEditing(editing).linking;
}

int64_t KRPersonTableViewDataSource::numberOfSectionsWhenEditing(bool editing) {
    return int64_t(layoutWhenEditing(editing).sections.size());
}

int64_t KRPersonTableViewDataSource::numberOfRowsInSection_whenEditing(int64_t sectionIndex, bool editing) {
    Layout layout = layoutWhenEditing(editing);
    const Section* section = layout.section(sectionIndex);
    if (!section) return 0;
    switch (section->kind) {
    case SectionKind::Top:
    case SectionKind::CardActions:
    case SectionKind::GroupActions: return int64_t(section->actions.size());
    // Value rows come first, then inline actions.
    // rowIndexInPropertyGroup_orActions_forRow_inSection_whenEditing splits a row along the same
    // line, so the two have to change together.
    case SectionKind::Group: return groupRowCount(*section->group, editing) + int64_t(section->actions.size());
    // The bottom actions share one row, however many there are.
    case SectionKind::Bottom:
    case SectionKind::AddField: return 1;
    case SectionKind::Linking: {
        KRPersonTableViewLinkingDelegate* linking = linkingDelegate();
        // One row per linked card, plus one for linking another while editing: 2 linked cards give
        // 3 rows if another is allowed.
        return linking->numberOfLinkedCardRows() + (editing && linking->shouldAllowLinkingAnotherContact() ? 1 : 0);
    }
    case SectionKind::PrimaryActions: return int64_t(actionsController()->actionsCountForProperty(m_primaryProperty));
    }
    return 0;
}

void KRPersonTableViewDataSource::propertyGroup_orActions_forSection_whenEditing(base::RefPtr<KRPropertyGroup>* outGroup,
                                                                                 std::optional<ActionList>* outActions,
                                                                                 int64_t sectionIndex, bool editing) {
    // Outputs are cleared first, so a section without a group or actions, such as linking or add
    // field, leaves both empty.
    if (outGroup) *outGroup = nullptr;
    if (outActions) outActions->reset();
    Layout layout = layoutWhenEditing(editing);
    const Section* section = layout.section(sectionIndex);
    if (!section) return;
    switch (section->kind) {
    case SectionKind::Group:
        if (outGroup) *outGroup = section->group;
        if (outActions && !editing) *outActions = section->actions;
        return;
    case SectionKind::Top:
    case SectionKind::GroupActions:
    case SectionKind::CardActions:
        if (outActions) *outActions = section->actions;
        return;
    case SectionKind::Bottom:
        // The layout keeps no actions for the bottom section, only its position, so they are
        // fetched here.
        if (outActions)
            *outActions = shownActions(
                actionsDelegate()->actionsForProperty_withActionGrouping(-1, kKRPersonTableActionGroupingBottom));
        return;
    default: return;
    }
}

// Tells whether a row shows a value or an action, and fills only the matching output. With 3 group
// rows and 2 inline actions, row 1 is the group's row 1, row 4 is action 1, and row 5 is not
// found.
int64_t KRPersonTableViewDataSource::rowIndexInPropertyGroup_orActions_forRow_inSection_whenEditing(
    base::RefPtr<KRPropertyGroup>* outGroup, std::optional<ActionList>* outActions, int64_t row, int64_t section,
    bool editing) {
    base::RefPtr<KRPropertyGroup> group;
    std::optional<ActionList> actions;
    propertyGroup_orActions_forSection_whenEditing(&group, &actions, section, editing);
    // The outputs stay empty until the row is known to belong to one of them, because a section
    // can have both a group and actions.
    if (outGroup) *outGroup = nullptr;
    if (outActions) outActions->reset();
    int64_t groupRows = group ? groupRowCount(*group, editing) : 0;
    if (group && row < groupRows) {
        if (outGroup) *outGroup = group;
        return row;
    }
    if (actions && row - groupRows < int64_t(actions->size())) {
        if (outActions) *outActions = std::move(actions);
        return row - groupRows;
    }
    return kKRPersonTableNotFound;
}

// Turns a group's row into an item index. With 2 item rows that allow adding in edit mode, rows 0
// and 1 are asked of the group, row 2 gives the new item index and row 3 is not found. The flag
// stays true unless the group says otherwise.
void KRPersonTableViewDataSource::getIndex_editableFlag_forGroupRow(int64_t* outIndex, bool* outEditable,
                                                                    const KRPropertyGroup& group, int64_t row,
                                                                    bool editing) const {
    int64_t index = kKRPropertyGroupNotFound;
    bool editable = true;
    int64_t rows = group.rowCountWhenEditing(editing);
    if (row >= 0 && row < rows) group.getIndex_andEditableFlag_forRow_whenEditing(&index, &editable, row, editing);
    else if (row == rows && groupRowCount(group, editing) > rows && group.allowsAdding())
        index = kKRPropertyGroupNewItemIndex;
    if (outIndex) *outIndex = index;
    if (outEditable) *outEditable = editable;
}

void KRPersonTableViewDataSource::_getPropertyGroup_index_editableFlag_atIndexPath(
    base::RefPtr<KRPropertyGroup>* outGroup, int64_t* outIndex, bool* outEditable, tk::IndexPath indexPath) {
    base::RefPtr<KRPropertyGroup> group;
    // Works in the table's current mode. Rows past the group's own, such as inline actions, still
    // return the group but with an index of not found, so callers have to check the index too.
    propertyGroup_orActions_forSection_whenEditing(&group, nullptr, indexPath.section, m_editing);
    int64_t index = kKRPropertyGroupNotFound;
    bool editable = true;
    if (group) getIndex_editableFlag_forGroupRow(&index, &editable, *group, indexPath.row, m_editing);
    if (outGroup) *outGroup = std::move(group);
    if (outIndex) *outIndex = index;
    if (outEditable) *outEditable = editable;
}

// Read-only only if the group says so for that row; a path outside any property group counts as
// not read-only.
bool KRPersonTableViewDataSource::_isReadonlyAtIndexPath(tk::IndexPath indexPath) {
    bool editable = true;
    _getPropertyGroup_index_editableFlag_atIndexPath(nullptr, nullptr, &editable, indexPath);
    return !editable;
}

// The reverse of _getPropertyGroup_index_editableFlag_atIndexPath in the current mode. The new
// item has no row in the group, so it gets the one right after the last: row 2 when the group has
// 2.
std::optional<tk::IndexPath> KRPersonTableViewDataSource::_indexPathForPropertyGroup_index_editableFlag(
    KRPropertyGroup* group, int64_t index, bool editable) {
    const KRPropertyGroupList* groups = propertyGroupsForEditing(m_editing);
    if (!group || !groups) return std::nullopt;
    int64_t section = sectionIndexForPropertyGroup_withPropertyGroups_whenEditing(group, *groups, m_editing);
    KR_ASSERT(index != kKRPropertyGroupNotFound, "the index of an item position must be found");
    int64_t row = index == kKRPropertyGroupNewItemIndex
                      ? group->rowCountWhenEditing(m_editing)
                      : group->rowForIndex_editableFlag_whenEditing(index, editable, m_editing);
    if (section == kKRPersonTableNotFound || row == kKRPropertyGroupNotFound) return std::nullopt;
    return tk::IndexPath{section, row};
}

// Finds a section by counting, without building the layout, so its steps have to match the order
// in layoutWhenEditing. With a top section and a first group with 2 action groupings, the second
// group is at 1 + 1 + 2 = 4.
int64_t KRPersonTableViewDataSource::
    _sectionIndexForPropertyGroup_orProperty_propertyGroupContext_withPropertyGroups_whenEditing(
        const KRPropertyGroup* group, KRPropertyID property, int64_t context, const KRPropertyGroupList& groups,
        bool editing) {
    // A group is matched by identity and a property by property and context; the two ways exclude
    // each other, so a call with a group passes -1 as the property.
    KR_ASSERT(!group || property == -1, "Should only use a property group or a property, not both.");
    int64_t section = 0;
    KRPersonTableViewActionsDelegate* actions = actionsDelegate();
    if (!editing) {
        if (actions
                ->actionCountForTopGroupingInSection_excludingProperty_excludedPropertyGroupContext_outExcludedIndexPaths(
                    kKRPersonTableNotFound, -1, 0, nullptr) >= 1)
            ++section;
        if (hasPrimaryPropertyActionsSection()) ++section;
    }
    for (const auto& candidate : groups) {
        if (group ? candidate.ptr() == group : candidate->property() == property && candidate->context() == context)
            return section;
        // The layout's own rule: action sections only for a property whose group has something to show.
        section += 1 + actions->actionGroupingCountForPropertyGroup_whenEditing(candidate.ptr(), editing);
    }
    return kKRPersonTableNotFound;
}

int64_t KRPersonTableViewDataSource::editingSectionForNonEditingSection(int64_t section) {
    const KRPropertyGroupList* shown = propertyGroupsForEditing(false);
    const KRPropertyGroupList* editable = propertyGroupsForEditing(true);
    if (!shown || !editable || section < 0 || section >= int64_t(shown->size())) return kKRPersonTableNotFound;
    const KRPropertyGroup& group = *(*shown)[size_t(section)];
    // The modes can list different groups, so a position in one can't be used in the other and the
    // group is found again by property and context. If display has only email and editing has
    // phone and email, 0 becomes 1.
    return KRIndexOfPropertyGroupForProperty(*editable, group.property(), group.context());
}

// ---- Rows

base::Dictionary KRPersonTableViewDataSource::rowInfoForIndex_editableFlag(int64_t index, bool editable) {
    return base::Dictionary{{std::string(kKRMultiCellContentViewDataProviderIndexKey), base::Value(index)},
                            {std::string(kKRMultiCellContentViewDataProviderEditableKey), base::Value(editable)}};
}

// Reads the mode from the given layout rather than from the table, so a row can be resolved
// against a layout of either mode. Action rows and other kinds of section return a result without
// a group.
KRPersonTableViewDataSource::ValueRow KRPersonTableViewDataSource::valueRowAtIndexPath(const Layout& layout,
                                                                                       tk::IndexPath indexPath) const {
    ValueRow found;
    const Section* section = layout.section(indexPath.section);
    if (!section || section->kind != SectionKind::Group || indexPath.row < 0 ||
        indexPath.row >= groupRowCount(*section->group, layout.editing))
        return found;
    found.group = section->group;
    getIndex_editableFlag_forGroupRow(&found.index, &found.editable, *section->group, indexPath.row, layout.editing);
    return found;
}

void KRPersonTableViewDataSource::setPartiallySelectedCell(base::RefPtr<tk::TableViewCell> cell) {
    m_partiallySelectedCell = std::move(cell);
}
