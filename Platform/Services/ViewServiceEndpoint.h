#pragma once
// One side of a view-service connection over a Unix socket (one frame per
// packet, SOCK_SEQPACKET). Incoming calls are checked against the tables this
// side accepts; a call that does not match is answered with an error frame and
// never reaches the handler. Calls this side makes are checked against the
// tables it may send before anything is written. Replies are matched to their
// call by sequence number and checked against the call's reply arguments, both
// when sent and when received: a received reply that does not match reaches
// its handler as an error frame with the reason. A reply nobody waits for any
// more is dropped. When
// the peer goes away, pending replies are dropped and the disconnect handler
// runs once.

#include "Services/ViewServiceProtocol.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace svc::viewservice {

class Endpoint {
public:
    using ReplyFunction = std::function<void(Arguments)>;
    using CallHandler = std::function<void(const Frame& call, ReplyFunction reply)>;
    // A reply frame, or an error frame (its first argument the reason as bytes).
    using ReplyHandler = std::function<void(const Frame& answer)>;

    Endpoint(int fd, std::vector<const ProtocolTable*> accepts, std::vector<const ProtocolTable*> sends);
    ~Endpoint();
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;

    void setCallHandler(CallHandler handler) { m_callHandler = std::move(handler); }
    // Refused calls, malformed frames and error answers, with their reason.
    void setErrorHandler(std::function<void(const std::string&)> handler) { m_errorHandler = std::move(handler); }
    void setDisconnectHandler(std::function<void()> handler) { m_disconnectHandler = std::move(handler); }

    // Sends a call; answers false (and reports the reason) when it does not
    // match the tables or cannot be written.
    bool call(std::string name, Arguments args, ReplyHandler reply = {});
    bool sendFrame(const Frame& frame);
    // Waits up to `timeoutSeconds` (negative: without limit) for frames and
    // handles every one that is there. Answers false once disconnected.
    bool pump(double timeoutSeconds);
    // Forgets the replies still awaited (their answers will be dropped).
    void dropPendingReplies() { m_pending.clear(); }

    // The process at the other end, as the socket reports it.
    struct Peer {
        pid_t pid = -1;
        uid_t uid = 0;
    };
    std::optional<Peer> peer() const;
    // Whether the other end runs as this process's user; NO when it cannot be told.
    bool peerIsSameUser() const;
    // The file name of the other end's program; empty when it cannot be told.
    std::string peerProgramName() const;

    bool isConnected() const { return m_fd >= 0; }
    int fileDescriptor() const { return m_fd; }
    size_t pendingReplyCount() const { return m_pending.size(); }
    const std::vector<Frame>& framesSent() const { return m_sent; }
    const std::vector<Frame>& framesReceived() const { return m_received; }

private:
    void handle(const Frame& frame);
    void report(const std::string& reason);
    void disconnect();
    const MessageSignature* accepted(std::string_view name) const;

    int m_fd;
    std::vector<const ProtocolTable*> m_accepts;
    std::vector<const ProtocolTable*> m_sends;
    CallHandler m_callHandler;
    std::function<void(const std::string&)> m_errorHandler;
    std::function<void()> m_disconnectHandler;
    struct PendingReply {
        std::string name;
        std::vector<ArgumentType> replyArguments;
        ReplyHandler handler;
    };
    std::map<uint32_t, PendingReply> m_pending;
    uint32_t m_nextSeq = 1;
    std::vector<Frame> m_sent;
    std::vector<Frame> m_received;
};

// The reason carried by an error frame.
std::string errorReason(const Frame& frame);

}  // namespace svc::viewservice
