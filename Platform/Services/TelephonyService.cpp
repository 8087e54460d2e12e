/*
 * Keeps call-status observers and a scripted call count. Posting a change sets the count at once,
 * gathers the callbacks registered at that moment and runs them later on the main queue.
 */
#include "Services/TelephonyService.h"

#include "Base/RunLoop.h"

#include <algorithm>

namespace svc {

void FakeTelephonyService::addObserver(const void* observer, std::string_view name, std::function<void()> callback) {
    // This list is never trimmed, so it still counts registrations that have since been removed.
    m_made.emplace_back(name);
    m_registrations.push_back(
        {observer, std::string(name), std::make_shared<std::function<void()>>(std::move(callback))});
}

void FakeTelephonyService::removeObserver(const void* observer, std::string_view name) {
    std::erase_if(m_registrations, [&](const Registration& r) { return r.observer == observer && r.name == name; });
}

void FakeTelephonyService::postCallStatusChange(int callCount) {
    m_calls = callCount;
    std::vector<std::weak_ptr<std::function<void()>>> callbacks;
    // Weak references are what let a removal cancel a queued call: erasing the registration drops
    // its callback.
    for (const auto& r : m_registrations)
        if (r.name == kTelephonyCallStatusChangeNotification) callbacks.push_back(r.callback);
    // An observer removed before the main loop gets here is not called.
    base::MainQueue::async([callbacks = std::move(callbacks)] {
        for (const auto& weak : callbacks)
            if (auto callback = weak.lock()) (*callback)();
    });
}

int FakeTelephonyService::registrationsMade(std::string_view name) const {
    return static_cast<int>(std::count(m_made.begin(), m_made.end(), name));
}

int FakeTelephonyService::registrationsInForce(std::string_view name) const {
    return static_cast<int>(std::count_if(m_registrations.begin(), m_registrations.end(),
                                          [&](const Registration& r) { return r.name == name; }));
}

}  // namespace svc
