/*
 * Pairs a hash map, for finding entries, with a list of keys in order of use, for choosing which
 * to evict. Each entry holds the list position of its own key, so both must change together under
 * the lock. Objects taken out move to locals declared before the guard, because a destructor that
 * called back into the cache under the lock would deadlock.
 */
#include "Base/Cache.h"

namespace base {

Ref<Cache> Cache::create(size_t countLimit) { return adoptRef(new Cache(countLimit)); }

Cache::Cache(size_t countLimit) : m_countLimit(countLimit) {
    m_observer = NotificationCenter::defaultCenter().addObserver(std::string(kMemoryWarningNotification), nullptr,
                                                                 [this](const Notification&) { purge(); });
}

// The observer's block holds a bare `this`, so the observer goes before the members that purge()
// uses.
Cache::~Cache() { m_observer.reset(); }

RefPtr<Object> Cache::objectForKey(std::string_view key) {
    std::lock_guard g(m_lock);
    auto it = m_entries.find(std::string(key));
    if (it == m_entries.end()) return nullptr;
    // Splicing moves the node itself, so the position stored in the entry stays valid.
    m_order.splice(m_order.begin(), m_order, it->second.position);
    return it->second.object.ptr();
}

void Cache::setObject_forKey(Ref<Object> object, std::string key) {
    std::vector<Ref<Object>> evicted;  // released outside the lock
    std::lock_guard g(m_lock);
    if (auto it = m_entries.find(key); it != m_entries.end()) {
        evicted.push_back(std::move(it->second.object));
        m_order.erase(it->second.position);
        m_entries.erase(it);
    }
    m_order.push_front(key);
    m_entries.emplace(std::move(key), Entry{std::move(object), m_order.begin()});
    // With a limit of 2 and the order b, a, adding c gives c, b, a; the size of 3 is over the
    // limit and a goes.
    while (m_countLimit && m_entries.size() > m_countLimit) {
        auto last = m_entries.find(m_order.back());
        evicted.push_back(std::move(last->second.object));
        m_entries.erase(last);
        m_order.pop_back();
    }
}

void Cache::removeObjectForKey(std::string_view key) {
    RefPtr<Object> dropped;
    std::lock_guard g(m_lock);
    auto it = m_entries.find(std::string(key));
    if (it == m_entries.end()) return;
    dropped = it->second.object.ptr();
    m_order.erase(it->second.position);
    m_entries.erase(it);
}

void Cache::purge() {
    std::unordered_map<std::string, Entry> dropped;
    std::lock_guard g(m_lock);
    dropped.swap(m_entries);
    m_order.clear();
    ++m_purges;
}

size_t Cache::count() const {
    std::lock_guard g(m_lock);
    return m_entries.size();
}

size_t Cache::purgeCount() const {
    std::lock_guard g(m_lock);
    return m_purges;
}

void Cache::postMemoryWarning() { NotificationCenter::defaultCenter().post(std::string(kMemoryWarningNotification)); }

}  // namespace base
