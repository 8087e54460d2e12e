/*
 * Keeps observers in registration order and delivers each notification on the posting thread. post
 * copies the matching entries under the lock, then calls their handlers with its lock released.
 * The copies share the handler and an alive flag with the stored entry, so a removal clears the
 * flag and post skips that observer even when it is already in the snapshot. Tokens hold the
 * shared state weakly and may outlive the center.
 */
#include "Base/NotificationCenter.h"

#include <atomic>

namespace base {

struct NotificationCenter::Entry {
    uint64_t id;
    std::string name;
    const Object* sender;
    // Shared so that a handler removed during its own call stays in existence until the snapshot
    // goes.
    std::shared_ptr<NotificationHandler> handler;
    const void* owner;
    std::shared_ptr<std::atomic<bool>> alive;
};

struct NotificationCenter::Impl {
    mutable std::recursive_mutex lock;
    std::vector<Entry> entries;
    // Starts at 1 because an id of 0 marks an empty token.
    uint64_t nextID = 1;
};

ObserverToken::ObserverToken(ObserverToken&& other) noexcept : m_center(std::move(other.m_center)), m_id(other.m_id) {
    // Leaves the source empty, so only one token removes the entry.
    other.m_id = 0;
}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
    if (this != &other) {
        reset();
        m_center = std::move(other.m_center);
        m_id = other.m_id;
        other.m_id = 0;
    }
    return *this;
}

ObserverToken::~ObserverToken() { reset(); }

void ObserverToken::reset() {
    if (!m_id) return;
    if (auto impl = std::static_pointer_cast<NotificationCenter::Impl>(m_center.lock())) {
        // Declared before the guard so that it is destroyed after unlocking: what a handler
        // captured may run destructors of its own, which should not happen under the lock.
        std::vector<std::shared_ptr<NotificationHandler>> dropped;
        std::lock_guard g(impl->lock);
        for (auto it = impl->entries.begin(); it != impl->entries.end(); ++it) {
            if (it->id == m_id) {
                it->alive->store(false);
                dropped.push_back(std::move(it->handler));
                impl->entries.erase(it);
                break;
            }
        }
    }
    m_id = 0;
    m_center.reset();
}

NotificationCenter::NotificationCenter() : m_impl(std::make_shared<Impl>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed, so tokens released at program exit still find its state.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

ObserverToken NotificationCenter::addObserver(std::string name, const Object* sender, NotificationHandler handler,
                                              const void* owner) {
    std::lock_guard g(m_impl->lock);
    uint64_t id = m_impl->nextID++;
    m_impl->entries.push_back({id, std::move(name), sender, std::make_shared<NotificationHandler>(std::move(handler)),
                               owner, std::make_shared<std::atomic<bool>>(true)});
    return ObserverToken(std::static_pointer_cast<void>(m_impl), id);
}

void NotificationCenter::addOwnedObserver(const void* owner, std::string name, const Object* sender,
                                          NotificationHandler handler) {
    std::lock_guard g(m_impl->lock);
    uint64_t id = m_impl->nextID++;
    m_impl->entries.push_back({id, std::move(name), sender, std::make_shared<NotificationHandler>(std::move(handler)),
                               owner, std::make_shared<std::atomic<bool>>(true)});
}

void NotificationCenter::removeObservers(const void* owner) {
    std::vector<Entry> dropped;
    std::lock_guard g(m_impl->lock);
    for (auto it = m_impl->entries.begin(); it != m_impl->entries.end();) {
        // A null owner matches nothing; otherwise the call would remove every observer registered
        // without one.
        if (it->owner == owner && owner) {
            it->alive->store(false);
            dropped.push_back(std::move(*it));
            it = m_impl->entries.erase(it);
        } else {
            ++it;
        }
    }
}

void NotificationCenter::removeObservers(const void* owner, std::string_view name) {
    std::vector<Entry> dropped;
    std::lock_guard g(m_impl->lock);
    for (auto it = m_impl->entries.begin(); it != m_impl->entries.end();) {
        if (it->owner == owner && owner && it->name == name) {
            it->alive->store(false);
            dropped.push_back(std::move(*it));
            it = m_impl->entries.erase(it);
        } else {
            ++it;
        }
    }
}

void NotificationCenter::post(std::string name, const Object* sender, Dictionary userInfo) {
    post(Notification{std::move(name), sender, std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<Entry> snapshot;
    {
        std::lock_guard g(m_impl->lock);
        for (const Entry& e : m_impl->entries) {
            if (!e.name.empty() && e.name != notification.name) continue;
            // An entry with a sender also ignores posts that name none: registered for sender A,
            // it receives a post from A but not one from B or null.
            if (e.sender && e.sender != notification.sender) continue;
            snapshot.push_back(e);
        }
    }
    for (const Entry& e : snapshot) {
        // Read just before each call, since an earlier handler may have removed this observer.
        if (e.alive->load()) (*e.handler)(notification);
    }
}

size_t NotificationCenter::observerCount() const {
    std::lock_guard g(m_impl->lock);
    return m_impl->entries.size();
}

void NotificationCenter::removeAll() {
    std::vector<Entry> dropped;
    std::lock_guard g(m_impl->lock);
    // Cleared so that a post in progress skips the observers it has not reached; tokens still held
    // later find no entry and remove nothing.
    for (Entry& e : m_impl->entries) e.alive->store(false);
    dropped.swap(m_impl->entries);
}

}  // namespace base
