#pragma once
// Which phone and e-mail rows of a card offer a call, a mail or a message,
// decided at every display reload from the device's capabilities and the
// card's options. Whether a number or an address receives messages is asked
// of the identity service; its answer arrives later on the main queue and
// reloads the sections it changed.
//
// The card controller owns one for its life. It registers the card's
// messaging listener and itself as query delegate with the identity service
// when made and removes both when it goes. It holds its card weakly.
// Main thread only.

#include "Base/Object.h"
#include "Base/Ref.h"
#include "Services/IdentityService.h"

#include <functional>
#include <string>

class KRContactViewController;

// Takes the statuses of a messaging identity query (destination -> status).
using KRIDQueryResultHandler = std::function<void(const svc::DestinationStatuses&)>;

class KRCardTransportAvailability final : public base::Object, public svc::IdentityQueryDelegate {
public:
    static base::Ref<KRCardTransportAvailability> initWithCard(KRContactViewController& card);
    ~KRCardTransportAvailability() override;

    // Every row's flags, outside editing.
    void updateAvailableTransports();
    void updateMsgwaveTransportButtons();
    void updatePhoneTransportButtons();
    void updateEmailTransportButtons();

    // The handler of the pending messaging identity query; a new query replaces it.
    const KRIDQueryResultHandler& idQueryResultHandler() const { return m_idQueryResultHandler; }
    void setIdQueryResultHandler(KRIDQueryResultHandler handler) { m_idQueryResultHandler = std::move(handler); }

    // The identity service's status pushes, on the main queue.
    void idStatusUpdatedForDestinations_service(const svc::DestinationStatuses& statuses,
                                                const std::string& service) override;

private:
    explicit KRCardTransportAvailability(KRContactViewController& card);

    // The messaging listener and a query delegate registered with the identity
    // service for the registration's life; nothing without a loaded service.
    class IdentityRegistration {
    public:
        explicit IdentityRegistration(svc::IdentityQueryDelegate& delegate);
        IdentityRegistration(const IdentityRegistration&) = delete;
        IdentityRegistration& operator=(const IdentityRegistration&) = delete;
        ~IdentityRegistration();

    private:
        svc::IdentityQueryDelegate* m_delegate = nullptr;  // none: nothing was registered
    };

    base::WeakPtr<KRContactViewController> m_card;
    KRIDQueryResultHandler m_idQueryResultHandler;
    IdentityRegistration m_registration;
};
