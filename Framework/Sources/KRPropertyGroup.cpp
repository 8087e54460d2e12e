#include "KRPropertyGroup.h"

#include "ContactsDatabase/KRMultiValue.h"

const KRPropertyGroup::Item* KRPropertyGroup::itemAtIndex(int64_t index) const {
    if (index == kKRPropertyGroupNewItemIndex) return m_newItem ? &*m_newItem : nullptr;
    if (index == kKRPropertyGroupDeletedItemIndex) return m_deletedItem ? &*m_deletedItem : nullptr;
    if (index < 0 || index >= itemCount()) return nullptr;
    return &m_items[size_t(index)];
}

std::optional<std::vector<base::Ref<KRUIPerson>>> KRPropertyGroup::writablePeopleAtIndex(int64_t index) const {
    const Item* item = itemAtIndex(index);
    if (!item || item->members.empty()) return std::nullopt;
    std::vector<base::Ref<KRUIPerson>> people;
    for (const Member& member : item->members) people.push_back(member.person);
    return people;
}

std::optional<std::string> KRPropertyGroup::propertyLabelAtIndex(int64_t index) const {
    const Item* item = itemAtIndex(index);
    return item ? item->label : std::nullopt;
}

std::optional<std::string> KRPropertyGroup::actualPropertyLabelAtIndex_forPerson(int64_t index,
                                                                                 const KRUIPerson* person) const {
    if (index == kKRPropertyGroupNewItemIndex || index == kKRPropertyGroupDeletedItemIndex)
        return propertyLabelAtIndex(index);
    const Item* item = itemAtIndex(index);
    if (!item || !person) return std::nullopt;
    for (const Member& member : item->members) {
        if (member.person.ptr() != person) continue;
        base::RefPtr<KRMultiValue> values = person->copyPropertyValue(m_property).asObjectOf<KRMultiValue>();
        if (!values) return std::nullopt;
        KRIndex at = KRMultiValueGetIndexForIdentifier(values.get(), member.identifier);
        if (at < 0) return std::nullopt;
        return KRMultiValueCopyLabelAtIndex(values.get(), at);
    }
    return std::nullopt;
}
