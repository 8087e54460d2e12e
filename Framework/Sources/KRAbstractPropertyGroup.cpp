/*
 * Holds the change check that decides when a property group rereads its people, and a creation
 * method that only logs and returns null.
 */
#include "KRAbstractPropertyGroup.h"

#include "Base/Format.h"
#include "Base/Log.h"

#include <algorithm>

base::RefPtr<KRAbstractPropertyGroup> KRAbstractPropertyGroup::init() {
    KR_LOG_ERROR(base::format("cannot instantiate member of abstract class %@", "KRAbstractPropertyGroup"));
    return nullptr;
}

void KRAbstractPropertyGroup::setPeople(std::vector<base::Ref<KRUIPerson>> people) {
    bool same = people.size() == m_people.size() &&
                std::equal(people.begin(), people.end(), m_people.begin(),
                           [](const base::Ref<KRUIPerson>& a, const base::Ref<KRUIPerson>& b) {
                               return a.ptr() == b.ptr() || a->isEqual(b.ptr());
                           });
    // Equal people leave the working copies and the hasChanges flag untouched; reloading would
    // clear that flag.
    if (same) return;
    m_people = std::move(people);
    reloadFromModel();
}
