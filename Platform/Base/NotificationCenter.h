#pragma once
// In-process notifications: post with a name, an optional sender and a
// dictionary; observers run synchronously on the posting thread in the order
// they registered. Delivery works from a snapshot, so an observer may remove
// itself or others while a notification is delivered (a removed observer is
// not called afterwards, even within the same post).
//
// addObserver answers a token; dropping the token unregisters the observer.

#include "Base/Value.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace base {

struct Notification {
    std::string name;
    const Object* sender = nullptr;  // identity only; not retained
    Dictionary userInfo;
};

using NotificationHandler = std::function<void(const Notification&)>;

class NotificationCenter;

// Unregisters its observer when destroyed or reset. Move-only.
class ObserverToken {
public:
    ObserverToken() = default;
    ObserverToken(ObserverToken&& other) noexcept;
    ObserverToken& operator=(ObserverToken&& other) noexcept;
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;
    ~ObserverToken();
    void reset();
    explicit operator bool() const { return m_id != 0; }

private:
    friend class NotificationCenter;
    ObserverToken(std::weak_ptr<void> center, uint64_t id) : m_center(std::move(center)), m_id(id) {}
    std::weak_ptr<void> m_center;
    uint64_t m_id = 0;
};

class NotificationCenter {
public:
    NotificationCenter();
    ~NotificationCenter();
    static NotificationCenter& defaultCenter();

    // An empty name observes every notification; a sender filters by identity.
    // `owner` groups observers so that removeObservers(owner) drops them all.
    [[nodiscard]] ObserverToken addObserver(std::string name, const Object* sender, NotificationHandler handler,
                                            const void* owner = nullptr);
    // Registration that lives until removeObservers(owner).
    void addOwnedObserver(const void* owner, std::string name, const Object* sender, NotificationHandler handler);
    void removeObservers(const void* owner);
    void removeObservers(const void* owner, std::string_view name);

    void post(std::string name, const Object* sender = nullptr, Dictionary userInfo = {});
    void post(const Notification& notification);

    size_t observerCount() const;
    // Drops every observer (tests).
    void removeAll();

private:
    friend class ObserverToken;
    struct Entry;

public:
    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

}  // namespace base
