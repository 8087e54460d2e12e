/*
 * Connects to the view service, polls the connection from the main run loop and turns incoming
 * calls into questions for the delegate, whose answers go back through the reply function of the
 * call. Polling reschedules itself while the connection stands and ends when processIncoming
 * answers false or the connection is lost. Stored callbacks hold the controller weakly, while the
 * methods they enter hold it strongly as long as delegate code may run. A loss is reported once,
 * guarded by m_lost.
 */
#include "KRPeoplePickerHostViewController.h"

#include "Base/Format.h"
#include "Base/Log.h"
#include "Base/RunLoop.h"
#include "Toolkit/Application.h"

#include <cstdint>

namespace vs = svc::viewservice;

namespace {

// Identifiers are 32-bit; a boxed one out of that range names nothing.
bool fits(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

void trace(const std::string& operation) { KR_LOG_DIAGNOSTIC(operation); }

// Runs `body` inside a background task of the application, so that the
// exchange finishes should the application move to the background.
template <typename Body> void inBackgroundTask(const std::string& name, Body&& body) {
    // `body` runs synchronously between begin and end, so the task covers the reply only if `body`
    // itself sends it, as both callers below do.
    tk::Application& application = tk::Application::shared();
    tk::BackgroundTaskIdentifier task = application.beginBackgroundTaskWithExpirationHandler(
        [name] { KR_LOG_ERROR(base::format("%@ background task expired", name)); });
    body();
    application.endBackgroundTask(task);
}

}  // namespace

void KRPeoplePickerHostViewController::requestViewController_fromServiceWithBundleIdentifier_connectionHandler(
    const std::string& controllerName, const std::string& serviceName, ConnectionHandler handler) {
    vs::ViewServiceClient::requestViewController(
        controllerName, serviceName,
        [handler = std::move(handler)](base::RefPtr<vs::ViewServiceClient> client, const std::string& error) {
            // The handler gets either a null controller with the error, or a controller with an
            // empty error.
            if (!client) return handler(nullptr, error);
            base::RefPtr<KRPeoplePickerHostViewController> controller =
                base::adoptRef(new KRPeoplePickerHostViewController(base::Ref<vs::ViewServiceClient>(*client)));
            handler(controller, {});
        });
}

KRPeoplePickerHostViewController::KRPeoplePickerHostViewController(base::Ref<vs::ViewServiceClient> service)
    : m_service(service.ptr()) {
    // The controller owns the client and the client stores these handlers, so a strong capture
    // would be a cycle that keeps both alive.
    base::WeakPtr<KRPeoplePickerHostViewController> weak = this;
    m_service->setHostCallHandler([weak](const vs::Frame& call, vs::Endpoint::ReplyFunction reply) {
        if (base::RefPtr<KRPeoplePickerHostViewController> self = weak.get()) self->_handleCall(call, std::move(reply));
    });
    m_service->setErrorHandler(
        [](const std::string& error) { KR_LOG_ERROR(base::format("serviceViewControllerProxy error, %@", error)); });
    m_service->setDisconnectHandler([weak] {
        // Told on the next turn: the connection is still unwinding its read.
        base::MainQueue::async([weak] {
            if (base::RefPtr<KRPeoplePickerHostViewController> self = weak.get()) self->_connectionLost();
        });
    });
    _scheduleIncoming();
}

KRPeoplePickerHostViewController::~KRPeoplePickerHostViewController() {
    // Polling is stopped before the connection is closed, and a client that was never set is
    // passed over.
    base::RunLoop::main().cancelAll(this);
    if (m_service) m_service->invalidate();
}

const vs::ProtocolTable& KRPeoplePickerHostViewController::exportedInterface() { return vs::hostPickerProtocol(); }

const vs::ProtocolTable& KRPeoplePickerHostViewController::serviceViewControllerInterface() {
    return vs::servicePickerProtocol();
}

void KRPeoplePickerHostViewController::_scheduleIncoming() {
    base::WeakPtr<KRPeoplePickerHostViewController> weak = this;
    // Each run schedules the next one, so slow handling delays the next poll and never piles up
    // several. The owner and the name "incoming" are what _connectionLost and the destructor
    // cancel it by.
    base::RunLoop::main().schedule(
        kKRPeoplePickerHostIncomingInterval,
        [weak] {
            base::RefPtr<KRPeoplePickerHostViewController> self = weak.get();
            if (self && self->processIncoming(0)) self->_scheduleIncoming();
        },
        this, "incoming");
}

bool KRPeoplePickerHostViewController::processIncoming(double timeout) {
    // Handling a call may release the controller or its service, so both are held until the client
    // has returned.
    base::Ref<KRPeoplePickerHostViewController> keep(*this);
    base::RefPtr<vs::ViewServiceClient> service = m_service;
    return service && service->processIncoming(timeout);
}

void KRPeoplePickerHostViewController::_handleCall(const vs::Frame& call, vs::Endpoint::ReplyFunction reply) {
    base::Ref<KRPeoplePickerHostViewController> keep(*this);
    // The connection checked the arguments against the host protocol.
    auto integer = [&](size_t i) { return std::get<int64_t>(call.args[i]); };
    // A call may come without a reply function; the answer is then dropped.
    auto answer = [reply = std::move(reply)](bool proceed) {
        if (reply) reply({proceed});
    };
    if (call.name == "didCancel") {
        didCancel();
    } else if (call.name == "requestContinueAfterSelectingPerson:vcard:replyHandler:") {
        requestContinueAfterSelectingPerson_vcard_replyHandler(integer(0), std::get<base::Data>(call.args[1]), answer);
    } else if (call.name == "requestContinueAfterSelectingPerson:vcard:property:identifier:replyHandler:") {
        requestContinueAfterSelectingPerson_vcard_property_identifier_replyHandler(
            integer(0), std::get<base::Data>(call.args[1]), integer(2), integer(3), answer);
    }
}

void KRPeoplePickerHostViewController::didCancel() {
    trace("  didCancel");
    if (auto delegate = m_delegate.lock()) delegate->didCancel();
}

void KRPeoplePickerHostViewController::requestContinueAfterSelectingPerson_vcard_replyHandler(
    int64_t recordID, const base::Data& vcard, const std::function<void(bool)>& reply) {
    const std::string name = "requestContinueAfterSelectingPerson:vcard:replyHandler:";
    trace("  " + name);
    // A record ID out of range, such as 2147483648, does not end the request: the delegate still
    // gets the vcard, with kKRRecordInvalidID as the ID.
    if (!fits(recordID)) recordID = kKRRecordInvalidID;
    inBackgroundTask(name, [&] {
        auto delegate = m_delegate.lock();
        // Without a delegate nobody wants the person: the service shows nothing.
        const bool proceed =
            delegate && delegate->shouldContinueAfterSelectingPerson_vcard(static_cast<KRRecordID>(recordID), vcard);
        reply(proceed);
    });
}

void KRPeoplePickerHostViewController::requestContinueAfterSelectingPerson_vcard_property_identifier_replyHandler(
    int64_t recordID, const base::Data& vcard, int64_t property, int64_t identifier,
    const std::function<void(bool)>& reply) {
    const std::string name = "requestContinueAfterSelectingPerson:vcard:property:identifier:replyHandler:";
    trace("  " + name);
    if (!fits(recordID)) recordID = kKRRecordInvalidID;
    // Unlike the record ID, a property or identifier out of range leaves no value to offer, so the
    // answer is no and the delegate is not asked.
    if (!fits(property) || !fits(identifier)) return reply(false);
    inBackgroundTask(name, [&] {
        auto delegate = m_delegate.lock();
        const bool proceed =
            delegate && delegate->shouldContinueAfterSelectingPerson_vcard_property_identifier(
                            static_cast<KRRecordID>(recordID), vcard, static_cast<KRPropertyID>(property),
                            static_cast<KRMultiValueIdentifier>(identifier));
        reply(proceed);
    });
}

void KRPeoplePickerHostViewController::_connectionLost() {
    // Later reports do nothing, so the delegate hears at most one Cancel from a lost connection.
    if (m_lost) return;
    m_lost = true;
    base::Ref<KRPeoplePickerHostViewController> keep(*this);
    KR_LOG_ERROR("View Service Error, connection lost");
    base::RunLoop::main().cancel(this, "incoming");
    if (auto delegate = m_delegate.lock()) delegate->didCancel();
}
