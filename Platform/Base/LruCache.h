#pragma once
// A bounded memo of values computed from their keys: at most `capacity`
// entries, the least recently used one dropped first. For results that depend
// on nothing but the key (a number's display form for a region, a text's size
// in a font), so an entry never goes stale; a key must therefore name
// everything the value depends on. Safe from any thread: a value is computed
// outside the lock, so two threads may compute the same one, and the later
// simply replaces it.
//
//   static base::OnceValue<std::unique_ptr<base::LruCache<std::string, Size>>> sizes;
//   base::LruCache<std::string, Size>& kept = *sizes.get([] { return std::make_unique<...>(512); });
//   Size size = kept.valueForKey(text, [&] { return measure(text); });

#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace base {

template <typename Key, typename Value, typename Hash = std::hash<Key>> class LruCache {
public:
    explicit LruCache(size_t capacity) : m_capacity(capacity > 0 ? capacity : 1) {}
    LruCache(const LruCache&) = delete;
    LruCache& operator=(const LruCache&) = delete;

    std::optional<Value> find(const Key& key) {
        std::lock_guard g(m_lock);
        auto found = m_index.find(key);
        if (found == m_index.end()) return std::nullopt;
        m_order.splice(m_order.begin(), m_order, found->second);
        return found->second->second;
    }

    void insert(const Key& key, Value value) {
        std::list<Entry> dropped;  // destroyed outside the lock
        std::lock_guard g(m_lock);
        if (auto found = m_index.find(key); found != m_index.end()) {
            found->second->second = std::move(value);
            m_order.splice(m_order.begin(), m_order, found->second);
            return;
        }
        m_order.emplace_front(key, std::move(value));
        m_index.emplace(key, m_order.begin());
        if (m_order.size() > m_capacity) {
            m_index.erase(m_order.back().first);
            dropped.splice(dropped.begin(), m_order, std::prev(m_order.end()));
        }
    }

    // The kept value, or the one `make()` answers, kept from now on.
    template <typename Make> Value valueForKey(const Key& key, Make&& make) {
        if (std::optional<Value> kept = find(key)) return std::move(*kept);
        Value made = make();
        insert(key, made);
        return made;
    }

    void clear() {
        std::list<Entry> dropped;
        std::lock_guard g(m_lock);
        m_index.clear();
        dropped.swap(m_order);
    }
    size_t size() const {
        std::lock_guard g(m_lock);
        return m_order.size();
    }
    size_t capacity() const { return m_capacity; }

private:
    using Entry = std::pair<Key, Value>;
    mutable std::mutex m_lock;
    std::list<Entry> m_order;  // most recently used first
    std::unordered_map<Key, typename std::list<Entry>::iterator, Hash> m_index;
    const size_t m_capacity;
};

}  // namespace base
