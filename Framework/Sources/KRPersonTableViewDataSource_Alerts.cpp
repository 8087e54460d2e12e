// The data source's alert groups: the sound property has one group (context 0)
// or, while vibrations are allowed, a call and a text group (contexts 1 and
// 2). A change of the flag after the stores were built would leave groups
// filed under contexts that no look-up asks for any more.

#include "KRPersonTableViewDataSource.h"

#include "ContactsDatabase/KRConstants.h"

void KRPersonTableViewDataSource::rebuildAlertGroupsAllowingVibrations(bool allows) {
    m_allowsVibrations = allows;
    // The stores are made again as the card makes them, which gives the sound
    // property its groups for the new contexts; every other group goes back
    // where it was, with its edits.
    Store used = std::move(m_propertyGroupsStore);
    Store unused = std::move(*m_unusedPropertyGroupsStore);
    resetPropertyGroupStores();
    // A group starts with the device's answer; the card's flag decides.
    for (auto& [identifier, group] : *m_unusedPropertyGroupsStore)
        if (identifier.property() == kKRPersonSoundProperty) group->setAllowsVibrations(m_allowsVibrations);
    for (Store* kept : {&used, &unused})
        for (auto& [identifier, group] : *kept) {
            if (identifier.property() == kKRPersonSoundProperty) continue;
            m_propertyGroupsStore.erase(identifier);
            m_unusedPropertyGroupsStore->erase(identifier);
            (kept == &used ? m_propertyGroupsStore : *m_unusedPropertyGroupsStore).emplace(identifier, group);
        }
    invalidateAllPropertyGroups();
    invalidateAdditionalProperties();
    if (m_tableView) m_tableView->reloadData();
}
