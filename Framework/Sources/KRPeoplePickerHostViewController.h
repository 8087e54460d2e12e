#pragma once
// The host application's side of the out-of-process picker: the view
// controller that stands for the picker the view service runs, and that
// receives what the service sends (a Cancel, a chosen person or value) to
// hand to its delegate, the client picker. Its connection to the service is
// the platform's view-service client; it reads what has arrived every
// kKRPeoplePickerHostIncomingInterval seconds on the main loop, or when
// asked (processIncoming). A lost connection is told to the delegate as a
// Cancel. Traces name only the operation. Main thread only.

#include "ContactsDatabase/KRTypes.h"

#include "Base/Protocol.h"
#include "Base/Value.h"
#include "Services/ViewServiceClient.h"
#include "Toolkit/ViewController.h"

#include <functional>
#include <string>

inline constexpr double kKRPeoplePickerHostIncomingInterval = 1.0 / 60;

class KRPeoplePickerHostViewControllerDelegate : public base::Protocol {
public:
    virtual void didCancel() = 0;
    virtual bool shouldContinueAfterSelectingPerson_vcard(KRRecordID recordID, const base::Data& vcard) = 0;
    virtual bool shouldContinueAfterSelectingPerson_vcard_property_identifier(KRRecordID recordID,
                                                                              const base::Data& vcard,
                                                                              KRPropertyID property,
                                                                              KRMultiValueIdentifier identifier) = 0;
};

class KRPeoplePickerHostViewController final : public tk::ViewController {
public:
    using ConnectionHandler =
        std::function<void(base::RefPtr<KRPeoplePickerHostViewController> controller, const std::string& error)>;
    // Starts the view service and asks it for the controller; the handler runs
    // later on the main queue with the controller or the reason it failed.
    static void requestViewController_fromServiceWithBundleIdentifier_connectionHandler(const std::string& controllerName,
                                                                                        const std::string& serviceName,
                                                                                        ConnectionHandler handler);
    ~KRPeoplePickerHostViewController() override;

    // What this side takes and what the service takes.
    static const svc::viewservice::ProtocolTable& exportedInterface();
    static const svc::viewservice::ProtocolTable& serviceViewControllerInterface();
    svc::viewservice::ViewServiceClient* serviceViewControllerProxy() const { return m_service.get(); }

    KRPeoplePickerHostViewControllerDelegate* delegate() const { return m_delegate.unsafeGet(); }
    void setDelegate(KRPeoplePickerHostViewControllerDelegate* delegate) { m_delegate = delegate; }

    // The host protocol, as the service's calls arrive.
    void didCancel();
    void requestContinueAfterSelectingPerson_vcard_replyHandler(int64_t recordID, const base::Data& vcard,
                                                                const std::function<void(bool)>& reply);
    void requestContinueAfterSelectingPerson_vcard_property_identifier_replyHandler(
        int64_t recordID, const base::Data& vcard, int64_t property, int64_t identifier,
        const std::function<void(bool)>& reply);

    // Handles what the service has sent, waiting up to `timeout` seconds for
    // something to come. Answers whether the connection still stands.
    bool processIncoming(double timeout);

private:
    explicit KRPeoplePickerHostViewController(base::Ref<svc::viewservice::ViewServiceClient> service);
    void _handleCall(const svc::viewservice::Frame& call, svc::viewservice::Endpoint::ReplyFunction reply);
    void _connectionLost();
    void _scheduleIncoming();

    base::RefPtr<svc::viewservice::ViewServiceClient> m_service;
    base::WeakDelegate<KRPeoplePickerHostViewControllerDelegate> m_delegate;
    bool m_lost = false;
};
