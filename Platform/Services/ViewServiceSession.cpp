/*
 * Takes a service process from its command line to a running message loop. parse fills the
 * arguments, attach checks them and the peer before announcing the controller, and serve
 * alternates between main-loop work and incoming frames. The call handler belongs between attach
 * and serve, since serve is what pumps the calls.
 */
#include "Services/ViewServiceSession.h"

#include "Base/RunLoop.h"

#include <cstdlib>
#include <poll.h>
#include <unistd.h>

namespace svc::viewservice {

std::optional<ServiceArguments> ServiceArguments::parse(int argc, const char* const* argv) {
    ServiceArguments parsed;
    // Gives the text after the prefix, which may be empty: "--controller=" yields an empty name,
    // refused by the final check.
    auto valueOf = [](std::string_view arg, std::string_view option) -> std::optional<std::string_view> {
        if (arg.substr(0, option.size()) != option) return std::nullopt;
        return arg.substr(option.size());
    };
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (auto fd = valueOf(arg, "--fd=")) parsed.fd = std::atoi(std::string(*fd).c_str());
        else if (auto name = valueOf(arg, "--controller=")) parsed.controller = *name;
        else if (arg == "--test-channel") parsed.testChannel = true;
        else if (auto delay = valueOf(arg, "--ready-delay-ms="))
            parsed.readyDelayMs = std::atoi(std::string(*delay).c_str());
    }
    if (parsed.fd < 0 || parsed.controller.empty()) return std::nullopt;
    return parsed;
}

ViewServiceSession::ViewServiceSession(int fd, bool testChannel)
    : m_endpoint(fd,
                 testChannel ? std::vector<const ProtocolTable*>{&servicePickerProtocol(), &serviceTestProtocol()}
                             : std::vector<const ProtocolTable*>{&servicePickerProtocol()},
                 {&hostPickerProtocol()}),
      m_testChannel(testChannel) {}

std::unique_ptr<ViewServiceSession> ViewServiceSession::attach(const ServiceArguments& arguments, std::string* error) {
    auto fail = [&](std::string reason) -> std::unique_ptr<ViewServiceSession> {
        if (error) *error = std::move(reason);
        return nullptr;
    };
    // No Endpoint has been given the descriptor yet, so this path closes it itself.
    if (arguments.controller != kPickerServiceControllerName) {
        ::close(arguments.fd);
        return fail("no such controller");
    }
    std::unique_ptr<ViewServiceSession> session(new ViewServiceSession(arguments.fd, arguments.testChannel));
    if (!session->m_endpoint.peerIsSameUser()) return fail("the host runs as another user");
    // With zero descriptors, poll is simply a wait of readyDelayMs milliseconds.
    if (arguments.readyDelayMs > 0) {
        pollfd none{};
        ::poll(&none, 0, arguments.readyDelayMs);
    }
    // The announcement is a reply with sequence 0, while an Endpoint starts numbering its calls at
    // 1.
    if (!session->m_endpoint.sendFrame({FrameKind::Reply, 0, arguments.controller, {}}))
        return fail("cannot reach the host");
    return session;
}

void ViewServiceSession::serve(double tick) {
    base::RunLoop& loop = base::RunLoop::main();
    do {
        // Work already queued runs before the first wait. A negative tick waits without limit, so
        // later work may sit until a frame arrives.
        loop.runUntilIdle();
    } while (m_endpoint.pump(tick));
    // Runs what the last pump queued before it reported the disconnect.
    loop.runUntilIdle();
}

}  // namespace svc::viewservice
