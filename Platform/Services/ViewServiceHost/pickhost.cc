// A stand-in of the picker's view service for the services layer's own tests:
// it speaks both protocols without a picker behind them. Started by the host
// with its end of a socket pair as descriptor 3, it announces the controller
// it serves, then answers the service protocol until the socket closes. With
// --test-channel it also takes messages that make it send the host protocol's
// calls and report what it was told. It never logs record data. (The real
// service, with the picker, is the framework's pickhost program.)
//
// (Built on its own, not as part of the services library: its name ends in
// .cc so that the library's source glob leaves it out.)

#include "Services/ViewServiceSession.h"

#include <memory>
#include <optional>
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
    std::optional<ServiceArguments> arguments = ServiceArguments::parse(argc, argv);
    std::unique_ptr<ViewServiceSession> session = arguments ? ViewServiceSession::attach(*arguments) : nullptr;
    if (!session) return 2;
    Endpoint& endpoint = session->endpoint();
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
    session->serve(-1);
    return 0;
}
