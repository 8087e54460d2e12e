#pragma once
// The host side of the out-of-process picker's view service. Asking for the
// remote view controller starts the view service as a second process
// connected over a Unix socket pair, and waits for its handshake up to the
// connection deadline (30 s unless the caller gives another). The connection
// handler always runs later on the main queue, with the client or with the
// reason it failed.
//
// The client sends the service protocol's messages, receives the host
// protocol's calls (their reply functions send the boxed answer back), and
// handles what has arrived whenever processIncoming() is called. A lost
// connection calls the disconnect handler (callers treat it as a cancel).

#include "Base/Ref.h"
#include "Services/ViewServiceEndpoint.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace svc::viewservice {

struct ConnectOptions {
    double timeout = kConnectionTimeout;
    // The view-service program; empty: the one built with the system.
    std::string executable;
    // Extra arguments for the program (tests: "--ready-delay-ms=N").
    std::vector<std::string> arguments;
    // Whether the service accepts the test-only messages that drive its picker.
    bool testChannel = false;
    // Variables added to (or replacing those of) the program's environment,
    // as "NAME=value".
    std::vector<std::string> environment;
};

class ViewServiceClient final : public base::Object {
public:
    using ConnectionHandler = std::function<void(base::RefPtr<ViewServiceClient> client, const std::string& error)>;

    // A service whose handshake does not come within the options' time-out,
    // or that runs as another user, fails the request.
    static void requestViewController(std::string_view controllerName, std::string_view serviceName,
                                      ConnectionHandler handler, ConnectOptions options = defaultConnectOptions());
    static std::string defaultExecutable();
    // The options of a request that names none: set by a host or a test,
    // unset (the defaults above) after the process reset.
    static ConnectOptions defaultConnectOptions();
    static void setDefaultConnectOptions(std::optional<ConnectOptions> options);

    // Sends a message of the service protocol (or of the test channel when it is on).
    bool send(std::string name, Arguments args, Endpoint::ReplyHandler reply = {}) {
        return m_endpoint->call(std::move(name), std::move(args), std::move(reply));
    }
    void setHostCallHandler(Endpoint::CallHandler handler) { m_endpoint->setCallHandler(std::move(handler)); }
    void setErrorHandler(std::function<void(const std::string&)> handler) {
        m_endpoint->setErrorHandler(std::move(handler));
    }
    void setDisconnectHandler(std::function<void()> handler) { m_endpoint->setDisconnectHandler(std::move(handler)); }
    bool processIncoming(double timeoutSeconds) { return m_endpoint->pump(timeoutSeconds); }
    void invalidate();

    bool isConnected() const { return m_endpoint->isConnected(); }
    Endpoint& endpoint() { return *m_endpoint; }
    pid_t servicePid() const { return m_pid; }

    ~ViewServiceClient() override;

private:
    ViewServiceClient(int fd, pid_t pid, bool testChannel);
    void reap();
    std::unique_ptr<Endpoint> m_endpoint;
    pid_t m_pid;
};

}  // namespace svc::viewservice
