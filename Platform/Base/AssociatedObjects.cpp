/*
 * Keeps all attached values in one process-wide table, from owner to key to value, behind a single
 * mutex. The table holds a reference to each value but only the bare address of the owner, so an
 * owner's entries have to be cleared before its address can be used again.
 */
#include "Base/AssociatedObjects.h"

#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace base {

namespace {
struct Table {
    std::mutex lock;
    std::unordered_map<const Object*, std::map<AssociationKey, RefPtr<Object>>> entries;
};
Table& table() {
    static Table* t = new Table;  // never destroyed: objects may die during exit
    return *t;
}
}  // namespace

void setAssociatedObject(const Object* owner, AssociationKey key, RefPtr<Object> value) {
    RefPtr<Object> old;
    {
        std::lock_guard<std::mutex> guard(table().lock);
        // This makes an empty map for an unknown owner, even when the value is null; the check at
        // the end of the block takes it out again.
        auto& slots = table().entries[owner];
        auto it = slots.find(key);
        if (it != slots.end()) {
            old = std::move(it->second);
            if (value) it->second = std::move(value);
            else slots.erase(it);
        } else if (value) {
            owner->markHasAssociations();
            slots.emplace(key, std::move(value));
        }
        if (slots.empty()) table().entries.erase(owner);
    }
    // `old` is released outside the lock: its destructor may touch the table.
}

RefPtr<Object> associatedObject(const Object* owner, AssociationKey key) {
    std::lock_guard<std::mutex> guard(table().lock);
    auto found = table().entries.find(owner);
    if (found == table().entries.end()) return nullptr;
    auto it = found->second.find(key);
    return it == found->second.end() ? nullptr : it->second;
}

namespace detail {
void clearAssociatedObjects(const Object* owner) {
    // Declared before the lock is taken, so the values are released after it is dropped. A value's
    // destructor that came back to the table under the lock would deadlock, as std::mutex is not
    // recursive.
    std::vector<RefPtr<Object>> dropped;
    {
        std::lock_guard<std::mutex> guard(table().lock);
        auto found = table().entries.find(owner);
        if (found == table().entries.end()) return;
        for (auto& [key, value] : found->second) dropped.push_back(std::move(value));
        table().entries.erase(found);
    }
}
}  // namespace detail

}  // namespace base
