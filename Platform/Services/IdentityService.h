#pragma once
// The identity service: which destinations (phone numbers, e-mail addresses)
// can receive messages or video calls, and whether a service is available.
//
// Two controllers in one interface: the availability controller (listener
// registration, availability per service, an in-process availability-changed
// notification on the main queue) and the query controller (listener
// registration, delegates, status requests answered later on the main queue).
// Listener registrations are counted (see CountedListeners).

#include "Base/Protocol.h"
#include "Services/CountedListeners.h"
#include "Services/ServiceRegistry.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

namespace identity {
inline constexpr std::string_view kMessagingService = "com.orvane.idora.service.Msgwave";
inline constexpr std::string_view kVideoCallService = "com.orvane.idora.service.Glimcall";
// Posted on base::NotificationCenter::defaultCenter(), on the main queue.
inline constexpr std::string_view kServiceAvailabilityDidChangeNotification =
    "IdoraServiceAvailabilityDidChangeNotification";
inline constexpr int kAvailable = 1;
inline constexpr int kStatusUnknown = 0;
inline constexpr int kStatusValid = 1;
inline constexpr int kStatusInvalid = 2;
}  // namespace identity

using DestinationStatuses = std::map<std::string, int>;
using DestinationStatusCompletion = std::function<void(const DestinationStatuses&)>;

class IdentityQueryDelegate : public base::Protocol {
public:
    virtual void idStatusUpdatedForDestinations_service(const DestinationStatuses& statuses,
                                                        const std::string& service) = 0;
};

class IdentityService {
public:
    static constexpr std::string_view kFramework = base::framework::kIdentity;
    virtual ~IdentityService() = default;

    // Availability controller.
    virtual void addAvailabilityListener(std::string_view listener, std::string_view service) = 0;
    virtual void removeAvailabilityListener(std::string_view listener, std::string_view service) = 0;
    // 1 when the service is available for this listener.
    virtual int availability(std::string_view service, std::string_view listener) const = 0;

    // Query controller.
    virtual void addQueryListener(std::string_view listener, std::string_view service) = 0;
    virtual void removeQueryListener(std::string_view listener, std::string_view service) = 0;
    // Delegates are held weakly and called on the main queue.
    virtual void addQueryDelegate(IdentityQueryDelegate* delegate) = 0;
    virtual void removeQueryDelegate(IdentityQueryDelegate* delegate) = 0;
    // Asks for the status of each destination; the completion runs later on the
    // main queue. Answers false (and never calls the completion) when the
    // request is refused.
    virtual bool requestStatusForDestinations(std::vector<std::string> destinations, std::string_view service,
                                              std::string_view listener, DestinationStatusCompletion completion) = 0;

    // Destination conversions; nothing when the value makes no destination.
    virtual std::optional<std::string> destinationForPhoneNumber(std::string_view normalizedNumber,
                                                                 std::string_view countryCode,
                                                                 bool preferInternational) const = 0;
    virtual std::optional<std::string> destinationForEmailAddress(std::string_view address) const = 0;
};

// ---- Stand-in --------------------------------------------------------------

struct StatusQuery {
    std::vector<std::string> destinations;
    std::string service;
    std::string listener;
    bool refused;
};

class FakeIdentityService final : public IdentityService {
public:
    void addAvailabilityListener(std::string_view listener, std::string_view service) override;
    void removeAvailabilityListener(std::string_view listener, std::string_view service) override;
    int availability(std::string_view service, std::string_view listener) const override;
    void addQueryListener(std::string_view listener, std::string_view service) override;
    void removeQueryListener(std::string_view listener, std::string_view service) override;
    void addQueryDelegate(IdentityQueryDelegate* delegate) override;
    void removeQueryDelegate(IdentityQueryDelegate* delegate) override;
    bool requestStatusForDestinations(std::vector<std::string> destinations, std::string_view service,
                                      std::string_view listener, DestinationStatusCompletion completion) override;
    std::optional<std::string> destinationForPhoneNumber(std::string_view normalizedNumber, std::string_view countryCode,
                                                         bool preferInternational) const override;
    std::optional<std::string> destinationForEmailAddress(std::string_view address) const override;

    // Script.
    // Availability of a service (1 by default). A change posts the
    // availability-changed notification on the main queue.
    void setAvailability(std::string_view service, int availability);
    // Status answered for a destination (unknown when not scripted).
    void setStatus(std::string_view destination, int status) { m_statuses[std::string(destination)] = status; }
    void setRefusesRequests(bool refuses) { m_refuses = refuses; }
    // While held, answers wait until releaseHeldAnswers() (late answers).
    void setHoldsAnswers(bool holds) { m_holds = holds; }
    void releaseHeldAnswers();
    // Pushes a status update to every delegate, on the main queue.
    void pushStatusUpdate(DestinationStatuses statuses, std::string_view service);

    // Read.
    const CountedListeners& availabilityListeners() const { return m_availabilityListeners; }
    const CountedListeners& queryListeners() const { return m_queryListeners; }
    // The status queries asked while a test records (base::TestRecording), in order.
    const std::vector<StatusQuery>& queries() const { return m_queries; }
    size_t queryDelegateCount() const;

private:
    void deliver(DestinationStatuses statuses, DestinationStatusCompletion completion);
    CountedListeners m_availabilityListeners;
    CountedListeners m_queryListeners;
    std::map<std::string, int, std::less<>> m_availability;
    std::map<std::string, int, std::less<>> m_statuses;
    std::vector<base::WeakDelegate<IdentityQueryDelegate>> m_delegates;
    std::vector<StatusQuery> m_queries;
    std::vector<std::function<void()>> m_held;
    bool m_refuses = false;
    bool m_holds = false;
};

using Identity = ServiceSlot<IdentityService, FakeIdentityService>;

}  // namespace svc
