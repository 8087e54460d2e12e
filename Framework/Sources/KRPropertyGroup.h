#pragma once
// The legacy card's property group: one card section, one multi-value
// property across the linked people of a contact. Items are numbered 0 to
// itemCount() - 1; the pseudo-index -2 stands for the item being added (not
// yet stored) and -3 for the item being deleted. Each item knows the writable
// people whose values make it up and, for each, the identifier of that
// person's value in their multi-value of the property.
//
// Only the reading side is here: what the label catalogue reads.

#include "KRUIPerson.h"

#include "ContactsDatabase/KRTypes.h"

#include <optional>
#include <string>
#include <vector>

inline constexpr int64_t kKRPropertyGroupNewItemIndex = -2;
inline constexpr int64_t kKRPropertyGroupDeletedItemIndex = -3;

class KRPropertyGroup : public base::Object {
public:
    // One person's value in an item.
    struct Member {
        base::Ref<KRUIPerson> person;
        KRMultiValueIdentifier identifier = -1;
    };
    struct Item {
        std::optional<std::string> label;
        // Writable people only, in the group's order.
        std::vector<Member> members;
    };

    static base::Ref<KRPropertyGroup> initWithProperty_defaultPolicy(KRPropertyID property,
                                                                     base::RefPtr<KRPolicy> defaultPolicy) {
        return base::adoptRef(new KRPropertyGroup(property, std::move(defaultPolicy)));
    }

    // The stored items, and the items behind the two pseudo-indices.
    void setItems(std::vector<Item> items) { m_items = std::move(items); }
    void setNewItem(std::optional<Item> item) { m_newItem = std::move(item); }
    void setDeletedItem(std::optional<Item> item) { m_deletedItem = std::move(item); }

    KRPropertyID property() const { return m_property; }
    int64_t itemCount() const { return int64_t(m_items.size()); }
    // The writable people of an item, in order; nothing when it has none or the index is not an item.
    std::optional<std::vector<base::Ref<KRUIPerson>>> writablePeopleAtIndex(int64_t index) const;
    // The label stored for the item (also for -2 and -3); nothing for an item without a label.
    std::optional<std::string> propertyLabelAtIndex(int64_t index) const;
    // The label the person's own value of the item carries, read from the
    // person's multi-value through the value identifier; nothing when the
    // person has no value in the item or the index is outside the items. -2
    // and -3 answer the labels of the new and the deleted item.
    std::optional<std::string> actualPropertyLabelAtIndex_forPerson(int64_t index, const KRUIPerson* person) const;
    // For people without a policy of their own; may be nothing.
    KRPolicyRef defaultPolicy() const { return m_defaultPolicy.get(); }

protected:
    KRPropertyGroup(KRPropertyID property, base::RefPtr<KRPolicy> defaultPolicy)
        : m_property(property), m_defaultPolicy(std::move(defaultPolicy)) {}

private:
    // The item an index names (stored, new or deleted), or none.
    const Item* itemAtIndex(int64_t index) const;

    KRPropertyID m_property;
    base::RefPtr<KRPolicy> m_defaultPolicy;
    std::vector<Item> m_items;
    std::optional<Item> m_newItem, m_deletedItem;
};
