#pragma once
// The telephony service: the current call count and a telephony notification
// centre on which observers register for call-status changes. Callbacks run on
// the main run loop. Every registration is its own: an observer registered
// twice is called twice, until it is removed (which drops all of its
// registrations for that name).

#include "Services/ServiceRegistry.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

inline constexpr std::string_view kTelephonyCallStatusChangeNotification = "TelephonyCallStatusChangeNotification";

class TelephonyService {
public:
    static constexpr std::string_view kFramework = base::framework::kTelephony;
    virtual ~TelephonyService() = default;
    virtual int currentCallCount() const = 0;
    virtual void addObserver(const void* observer, std::string_view name, std::function<void()> callback) = 0;
    virtual void removeObserver(const void* observer, std::string_view name) = 0;
};

class FakeTelephonyService final : public TelephonyService {
public:
    int currentCallCount() const override { return m_calls; }
    void addObserver(const void* observer, std::string_view name, std::function<void()> callback) override;
    void removeObserver(const void* observer, std::string_view name) override;

    // Script.
    void setCurrentCallCount(int count) { m_calls = count; }
    // Sets the call count and posts the call-status change on the main run loop.
    void postCallStatusChange(int callCount);

    // Read.
    // Registrations ever made for a name, and those in force now.
    int registrationsMade(std::string_view name = kTelephonyCallStatusChangeNotification) const;
    int registrationsInForce(std::string_view name = kTelephonyCallStatusChangeNotification) const;

private:
    struct Registration {
        const void* observer;
        std::string name;
        std::shared_ptr<std::function<void()>> callback;
    };
    int m_calls = 0;
    std::vector<Registration> m_registrations;
    std::vector<std::string> m_made;
};

using Telephony = ServiceSlot<TelephonyService, FakeTelephonyService>;

}  // namespace svc
