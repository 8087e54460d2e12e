#pragma once
// A cache of objects by key that gives its contents up under memory pressure:
// purge() empties it, and every cache purges itself when the memory-warning
// notification is posted on the default notification centre (the toolkit's
// application posts it; tests call Cache::postMemoryWarning()). An optional
// count limit evicts the least recently used entries. Safe from any thread.

#include "Base/NotificationCenter.h"
#include "Base/Ref.h"

#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace base {

inline constexpr std::string_view kMemoryWarningNotification = "KRMemoryWarningNotification";

class Cache final : public Object {
public:
    // `countLimit` 0 means no limit.
    static Ref<Cache> create(size_t countLimit = 0);
    ~Cache() override;

    RefPtr<Object> objectForKey(std::string_view key);
    template <typename T> RefPtr<T> objectOfTypeForKey(std::string_view key) {
        return dynamicPointerCast<T>(objectForKey(key));
    }
    void setObject_forKey(Ref<Object> object, std::string key);
    void removeObjectForKey(std::string_view key);
    void purge();
    size_t count() const;
    size_t purgeCount() const;

    static void postMemoryWarning();

private:
    explicit Cache(size_t countLimit);
    using Order = std::list<std::string>;
    struct Entry {
        Ref<Object> object;
        Order::iterator position;
    };
    mutable std::mutex m_lock;
    std::unordered_map<std::string, Entry> m_entries;
    Order m_order;  // most recently used first
    size_t m_countLimit;
    size_t m_purges = 0;
    ObserverToken m_observer;
};

}  // namespace base
