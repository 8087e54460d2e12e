/*
 * Plays the identity service from scripted availability and status tables. A listener must be
 * registered before it can learn availability or have a status request accepted, and the two kinds
 * of registration are counted separately. Answers, status pushes and availability changes all
 * leave through the main queue, so callers are not re-entered from inside their own call. Answers
 * can also be held back and released later.
 */
#include "Services/IdentityService.h"

#include "Base/NotificationCenter.h"
#include "Base/RunLoop.h"
#include "Base/TestRecording.h"
#include "Services/Handles.h"

#include <algorithm>

namespace svc {

void FakeIdentityService::addAvailabilityListener(std::string_view listener, std::string_view service) {
    m_availabilityListeners.add(listener, service);
}

void FakeIdentityService::removeAvailabilityListener(std::string_view listener, std::string_view service) {
    m_availabilityListeners.remove(listener, service);
}

int FakeIdentityService::availability(std::string_view service, std::string_view listener) const {
    // The platform answers only listeners that registered for the service.
    if (!m_availabilityListeners.isRegistered(listener, service)) return 0;
    auto it = m_availability.find(service);
    // A registered listener sees an unscripted service as available.
    return it == m_availability.end() ? identity::kAvailable : it->second;
}

void FakeIdentityService::setAvailability(std::string_view service, int availability) {
    auto it = m_availability.find(service);
    int previous = it == m_availability.end() ? identity::kAvailable : it->second;
    m_availability[std::string(service)] = availability;
    // Compares with the effective old value: setting 1 on an unscripted service posts nothing,
    // setting 0 then posts once.
    if (previous == availability) return;
    base::MainQueue::async([] {
        base::NotificationCenter::defaultCenter().post(std::string(identity::kServiceAvailabilityDidChangeNotification));
    });
}

void FakeIdentityService::addQueryListener(std::string_view listener, std::string_view service) {
    m_queryListeners.add(listener, service);
}

void FakeIdentityService::removeQueryListener(std::string_view listener, std::string_view service) {
    m_queryListeners.remove(listener, service);
}

void FakeIdentityService::addQueryDelegate(IdentityQueryDelegate* delegate) {
    if (!delegate) return;
    // Entries whose delegate is gone are dropped here, so the list does not keep growing; a
    // delegate already listed is not added again, which would make it hear each update twice.
    std::erase_if(m_delegates, [](const auto& d) { return !d.isSet(); });
    for (const auto& d : m_delegates)
        if (d.is(delegate)) return;
    m_delegates.emplace_back(delegate);
}

void FakeIdentityService::removeQueryDelegate(IdentityQueryDelegate* delegate) {
    std::erase_if(m_delegates, [&](const auto& d) { return !d.isSet() || d.is(delegate); });
}

size_t FakeIdentityService::queryDelegateCount() const {
    return static_cast<size_t>(
        std::count_if(m_delegates.begin(), m_delegates.end(), [](const auto& d) { return d.isSet(); }));
}

bool FakeIdentityService::requestStatusForDestinations(std::vector<std::string> destinations, std::string_view service,
                                                       std::string_view listener,
                                                       DestinationStatusCompletion completion) {
    bool refused = m_refuses || !m_queryListeners.isRegistered(listener, service);
    // Recorded before the refusal returns, so refused requests appear in the log as well.
    if (base::isRecordingForTests())
        m_queries.push_back({destinations, std::string(service), std::string(listener), refused});
    if (refused) return false;
    // Keyed by destination, so asking for a, a and b answers with two entries. Statuses are read
    // now: a setStatus made while the answer is held does not alter it.
    DestinationStatuses answer;
    for (const auto& destination : destinations) {
        auto it = m_statuses.find(destination);
        answer[destination] = it == m_statuses.end() ? identity::kStatusUnknown : it->second;
    }
    deliver(std::move(answer), std::move(completion));
    return true;
}

// Wraps the answer in a callable that queues the completion. Whether to hold is decided here, once
// per answer, so turning holding off later does not send what is already waiting;
// releaseHeldAnswers does.
void FakeIdentityService::deliver(DestinationStatuses statuses, DestinationStatusCompletion completion) {
    auto send = [statuses = std::move(statuses), completion = std::move(completion)] {
        base::MainQueue::async([statuses, completion] {
            if (completion) completion(statuses);
        });
    };
    if (m_holds) m_held.push_back(std::move(send));
    else send();
}

void FakeIdentityService::releaseHeldAnswers() {
    // Taking the list out first lets the loop run over a vector that nothing else can append to.
    // Answers go out in the order they were held.
    auto held = std::move(m_held);
    m_held.clear();
    for (auto& send : held) send();
}

void FakeIdentityService::pushStatusUpdate(DestinationStatuses statuses, std::string_view service) {
    // The delegate list is copied now, so one added before delivery misses this update and one
    // removed meanwhile still gets it if alive. The copies are weak and keep no delegate alive.
    base::MainQueue::async([delegates = m_delegates, statuses = std::move(statuses), service = std::string(service)] {
        for (const auto& weak : delegates)
            if (auto delegate = weak.lock()) delegate->idStatusUpdatedForDestinations_service(statuses, service);
    });
}

// The country code and the international preference are ignored. "+1 555-0100" gives
// "tel:+15550100", but without the plus it gives "tel:15550100", a different key for setStatus.
std::optional<std::string> FakeIdentityService::destinationForPhoneNumber(std::string_view normalizedNumber,
                                                                          std::string_view, bool) const {
    auto digits = phoneNumberDigits(normalizedNumber);
    if (!digits) return std::nullopt;
    return "tel:" + *digits;
}

// The address is prefixed unchanged, letter case included, so scripted statuses must use exactly
// the same spelling.
std::optional<std::string> FakeIdentityService::destinationForEmailAddress(std::string_view address) const {
    auto valid = validEmailAddress(address);
    if (!valid) return std::nullopt;
    return "mailto:" + *valid;
}

}  // namespace svc
