// The view service that hosts the out-of-process picker. Started by the host
// application with its end of a socket pair as descriptor 3; it announces the
// controller it serves, then answers the service protocol until the socket
// closes. With --test-channel it also accepts messages that drive the picker
// as a user would and report its state. It never logs record data.
//
// (Built on its own, not as part of the services library: its name ends in
// .cc so that the library's source glob leaves it out.)

#include "Services/ViewServiceEndpoint.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <vector>

using namespace svc::viewservice;

namespace {

struct PickerState {
    bool setUp = false;
    int64_t mode = 0;
    int64_t style = 0;
    std::vector<int64_t> displayedProperties;
    std::vector<int64_t> replies;  // 1 continue, 0 stop, per answered request
};

}  // namespace

int main(int argc, char** argv) {
    int fd = -1;
    std::string controller;
    bool testChannel = false;
    int readyDelayMs = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--fd=", 0) == 0) fd = std::atoi(arg.c_str() + 5);
        else if (arg.rfind("--controller=", 0) == 0) controller = arg.substr(13);
        else if (arg == "--test-channel") testChannel = true;
        else if (arg.rfind("--ready-delay-ms=", 0) == 0) readyDelayMs = std::atoi(arg.c_str() + 17);
    }
    if (fd < 0 || controller != kPickerServiceControllerName) return 2;

    std::vector<const ProtocolTable*> accepts{&servicePickerProtocol()};
    if (testChannel) accepts.push_back(&serviceTestProtocol());
    Endpoint endpoint(fd, accepts, {&hostPickerProtocol()});
    PickerState state;

    endpoint.setCallHandler([&](const Frame& call, Endpoint::ReplyFunction reply) {
        if (call.name == "setupAsKinroll:withStyle:") {
            state.setUp = true;
            const auto& mode = call.args[0];
            state.mode = std::holds_alternative<bool>(mode) ? std::get<bool>(mode) : std::get<int64_t>(mode);
            state.style = std::get<int64_t>(call.args[1]);
        } else if (call.name == "setDisplayedProperties:") {
            state.displayedProperties = std::get<std::vector<int64_t>>(call.args[0]);
        } else if (call.name == "_test_cancel") {
            endpoint.call("didCancel", {});
        } else if (call.name.rfind("_test_choosePerson:", 0) == 0) {
            bool value = call.args.size() == 4;
            std::string request = value ? "requestContinueAfterSelectingPerson:vcard:property:identifier:replyHandler:"
                                        : "requestContinueAfterSelectingPerson:vcard:replyHandler:";
            // The endpoint hands on only replies that match the request's
            // reply arguments; anything else arrives as an error frame.
            endpoint.call(request, call.args, [&](const Frame& answer) {
                const bool* proceed = answer.kind == FrameKind::Reply && answer.args.size() == 1
                                          ? std::get_if<bool>(&answer.args[0])
                                          : nullptr;
                if (proceed) state.replies.push_back(*proceed ? 1 : 0);
            });
        } else if (call.name == "_test_state" && reply) {
            reply({state.setUp, state.mode, state.style, state.displayedProperties, state.replies});
        }
    });

    if (readyDelayMs > 0) {
        pollfd none{};
        ::poll(&none, 0, readyDelayMs);
    }
    if (!endpoint.sendFrame({FrameKind::Reply, 0, controller, {}})) return 1;
    while (endpoint.pump(-1)) {}
    return 0;
}
