// Frames from the other side of a view-service connection: decoding never
// crashes, a decoded frame encodes to the very same bytes, and an endpoint
// hands its handlers only what its tables allow: calls that match a table it
// accepts, and replies whose arguments match the reply the call expects.

#include "FuzzSupport.h"

#include "Services/ViewServiceEndpoint.h"

#include <sys/socket.h>
#include <unistd.h>

namespace vs = svc::viewservice;

namespace {

constexpr std::string_view kAskingCall = "requestContinueAfterSelectingPerson:vcard:replyHandler:";

std::string describe(const vs::Frame& frame) {
    return "kind " + std::to_string(int(frame.kind)) + " seq " + std::to_string(frame.seq) + " " + frame.name + " with " +
           std::to_string(frame.args.size()) + " arguments";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initializeProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<vs::Frame> frame = vs::decode(data, size);
    if (frame) {
        std::vector<uint8_t> encoded = vs::encode(*frame);
        fuzz::check(encoded == std::vector<uint8_t>(data, data + size), "a decoded frame encodes to other bytes",
                    describe(*frame));
        for (const vs::ProtocolTable* table :
             {&vs::servicePickerProtocol(), &vs::hostPickerProtocol(), &vs::serviceTestProtocol()}) {
            if (vs::validateCall(*table, *frame)) continue;
            const vs::MessageSignature* signature = vs::findSignature(*table, frame->name);
            fuzz::check(signature && !vs::validateArguments(signature->arguments, frame->args),
                        "a call passes its table but not its signature", describe(*frame));
        }
    }
    if (size == 0) return 0;  // an empty packet reads as the peer going away

    // The service's side: it accepts the picker calls and asks the host
    // whether to continue; the input arrives from the host.
    int fds[2];
    fuzz::check(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) == 0, "cannot make a socket pair");
    {
        vs::Endpoint service(fds[0], {&vs::servicePickerProtocol(), &vs::serviceTestProtocol()},
                             {&vs::hostPickerProtocol()});
        service.setErrorHandler([](const std::string&) {});
        service.setCallHandler([](const vs::Frame& call, const vs::Endpoint::ReplyFunction&) {
            bool allowed = !vs::validateCall(vs::servicePickerProtocol(), call) ||
                           !vs::validateCall(vs::serviceTestProtocol(), call);
            fuzz::check(allowed, "a call that matches no accepted table reached the handler", describe(call));
        });
        const vs::MessageSignature* asking = vs::findSignature(vs::hostPickerProtocol(), kAskingCall);
        fuzz::check(asking != nullptr, "the host protocol lost its asking call");
        bool asked =
            service.call(std::string(kAskingCall), {int64_t(1), base::Data{'B', 'E', 'G', 'I', 'N'}},
                         [asking](const vs::Frame& answer) {
                             if (answer.kind != vs::FrameKind::Reply) return;
                             fuzz::check(!vs::validateArguments(asking->replyArguments, answer.args),
                                         "a reply of the wrong shape reached the reply handler", describe(answer));
                         });
        fuzz::check(asked, "the asking call was refused");
        ssize_t sent = ::send(fds[1], data, size, MSG_NOSIGNAL);
        if (sent == static_cast<ssize_t>(size)) service.pump(0);
    }
    ::close(fds[1]);
    return 0;
}
