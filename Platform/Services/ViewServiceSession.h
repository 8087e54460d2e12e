#pragma once
// The service side of a view-service connection: what a view-service program
// does with the end of the socket pair its host hands it. It reads its
// arguments (--fd=N, --controller=NAME, --test-channel, and for tests
// --ready-delay-ms=N), refuses a host that runs as another user, announces
// the controller it serves and then serves until the host goes, running the
// main loop's work between frames.
//
//   auto arguments = ServiceArguments::parse(argc, argv);
//   std::string error;
//   auto session = arguments ? ViewServiceSession::attach(*arguments, &error) : nullptr;
//   if (!session) return 2;
//   session->endpoint().setCallHandler(...);
//   session->serve();

#include "Services/ViewServiceEndpoint.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace svc::viewservice {

struct ServiceArguments {
    int fd = -1;
    std::string controller;
    bool testChannel = false;
    int readyDelayMs = 0;
    // Nothing without a descriptor or a controller name.
    static std::optional<ServiceArguments> parse(int argc, const char* const* argv);
};

class ViewServiceSession {
public:
    // Nothing (and `error` set) for a controller other than the picker's, a
    // host of another user, or a handshake that cannot be sent. The session
    // takes the service protocol (and the test channel's when it is on) and
    // sends the host protocol.
    static std::unique_ptr<ViewServiceSession> attach(const ServiceArguments& arguments, std::string* error = nullptr);

    Endpoint& endpoint() { return m_endpoint; }
    bool hasTestChannel() const { return m_testChannel; }
    // Handles frames as they come and runs the main loop's due work between
    // them (at least every `tick` seconds), until the host goes.
    void serve(double tick = 0.01);

private:
    ViewServiceSession(int fd, bool testChannel);
    Endpoint m_endpoint;
    bool m_testChannel;
};

}  // namespace svc::viewservice
