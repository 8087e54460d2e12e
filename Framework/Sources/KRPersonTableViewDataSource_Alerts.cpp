// The data source's alert groups: the sound property has one group (context 0)
// or, while vibrations are allowed, a call and a text group (contexts 1 and
// 2). A change of the flag after the stores were built would leave groups
// filed under contexts that no look-up asks for any more.

#include "KRPersonTableViewDataSource.h"

#include "ContactsDatabase/KRConstants.h"

void KRPersonTableViewDataSource::rebuildAlertGroups() {
    for (int64_t context : {0, 1, 2}) {
        const KRPropertyGroupIdentifier identifier(kKRPersonSoundProperty, context);
        m_propertyGroupsStore.erase(identifier);
        m_unusedPropertyGroupsStore->erase(identifier);
    }
    _enumerateContextPointersForProperty_usingBlock(kKRPersonSoundProperty, [&](int64_t context, bool*) {
        auto group = KRPropertyGroup::initWithProperty_context(kKRPersonSoundProperty, context);
        group->setStyleProvider(m_styleProvider);
        group->setPreinsertedPerson(m_preinsertedPerson);
        group->setPeople(m_people);
        group->setDefaultPolicy(m_defaultPolicy);
        m_unusedPropertyGroupsStore->emplace(KRPropertyGroupIdentifier(kKRPersonSoundProperty, context),
                                             std::move(group));
    });
    invalidateAllPropertyGroups();
    invalidateAdditionalProperties();
    if (m_tableView) m_tableView->reloadData();
}
