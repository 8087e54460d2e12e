/*
 * Exchanges framed messages over one socket, in both directions. An outgoing call is checked
 * against the tables this side may send, numbered and encoded; if its signature has a reply, it
 * then waits in m_pending under its number. Incoming packets are read only inside pump(), which
 * passes each decoded frame to handle(): a call goes to the call handler with a function that
 * answers it, and a reply or error goes to the pending call it matches. Losing the connection sets
 * the descriptor to -1 and forgets the pending calls, and later sends fail.
 */
#include "Services/ViewServiceEndpoint.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace svc::viewservice {

// Gives an empty string for a frame of another kind, or when the first argument is not data.
std::string errorReason(const Frame& frame) {
    if (frame.kind == FrameKind::Error && !frame.args.empty())
        if (auto* d = std::get_if<base::Data>(&frame.args[0])) return std::string(d->begin(), d->end());
    return {};
}

namespace {

Frame errorFrame(uint32_t seq, const std::string& name, const std::string& reason) {
    return {FrameKind::Error, seq, name, {base::Data(reason.begin(), reason.end())}};
}

}  // namespace

Endpoint::Endpoint(int fd, std::vector<const ProtocolTable*> accepts, std::vector<const ProtocolTable*> sends)
    : m_fd(fd), m_accepts(std::move(accepts)), m_sends(std::move(sends)) {}

Endpoint::~Endpoint() {
    if (m_fd >= 0) ::close(m_fd);
}

const MessageSignature* Endpoint::accepted(std::string_view name) const {
    for (const ProtocolTable* table : m_accepts)
        if (const MessageSignature* s = findSignature(*table, name)) return s;
    return nullptr;
}

void Endpoint::report(const std::string& reason) {
    if (m_errorHandler) m_errorHandler(reason);
}

bool Endpoint::call(std::string name, Arguments args, ReplyHandler reply) {
    const MessageSignature* signature = nullptr;
    for (const ProtocolTable* table : m_sends)
        if ((signature = findSignature(*table, name))) break;
    std::optional<std::string> refusal;
    if (!signature) refusal = "unknown message " + name;
    else refusal = validateArguments(signature->arguments, args);
    // Refused before a sequence number is taken, so nothing is sent and no reply is awaited.
    if (refusal) {
        report(*refusal);
        return false;
    }
    Frame frame{FrameKind::Call, m_nextSeq++, std::move(name), std::move(args)};
    if (!sendFrame(frame)) return false;
    // Registering after the send cannot miss the answer, since replies are read only by a later
    // pump(). A failed send leaves no entry, and its reply handler is dropped uncalled. The name
    // comes from the frame because the parameter was moved into it.
    if (signature->hasReply) m_pending[frame.seq] = {frame.name, signature->replyArguments, std::move(reply)};
    return true;
}

bool Endpoint::sendFrame(const Frame& frame) {
    if (m_fd < 0) {
        report("not connected");
        return false;
    }
    std::vector<uint8_t> bytes = encode(frame);
    // pump() on the receiving side reads into a buffer of this limit plus one byte, so a much
    // larger packet would be cut there.
    if (bytes.size() > kMaximumFrameSize) {
        report("frame too large");
        return false;
    }
    ssize_t written;
    do {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE, which by
        // default ends the process.
        written = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    } while (written < 0 && errno == EINTR);
    if (written != static_cast<ssize_t>(bytes.size())) {
        report("connection lost");
        disconnect();
        return false;
    }
    m_sent.push_back(frame);
    return true;
}

bool Endpoint::pump(double timeoutSeconds) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(timeoutSeconds < 0 ? 0 : timeoutSeconds));
    // A negative time-out waits without limit for the first packet; zero only takes what is
    // already there.
    bool waitForever = timeoutSeconds < 0;
    std::vector<uint8_t> buffer(kMaximumFrameSize + 1);
    bool handledAny = false;
    // Tested on each round because handling a frame may send an answer, and a failed send
    // disconnects.
    while (m_fd >= 0) {
        int waitMs = 0;
        // Only the first packet is waited for; after it the loop drains what has arrived. With
        // pump(5) and two packets arriving together after one second, both are handled and the
        // call returns without using the other four seconds.
        if (!handledAny) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            waitMs = waitForever ? -1 : static_cast<int>(std::max<long long>(0, left));
        }
        pollfd p{m_fd, POLLIN, 0};
        int ready = ::poll(&p, 1, waitMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;  // nothing (more) there
        ssize_t n = ::recv(m_fd, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        // Zero means that the peer has closed its end; other errors are treated as the same loss.
        if (n <= 0) {
            disconnect();
            break;
        }
        handledAny = true;
        auto frame = decode(buffer.data(), static_cast<size_t>(n));
        // Packet boundaries are kept by the socket, so one bad frame does not spoil the next and
        // the connection can go on.
        if (!frame) {
            report("malformed frame");
            continue;
        }
        handle(*frame);
    }
    return m_fd >= 0;
}

void Endpoint::handle(const Frame& frame) {
    m_received.push_back(frame);
    if (frame.kind == FrameKind::Call) {
        const MessageSignature* signature = accepted(frame.name);
        std::optional<std::string> refusal = signature ? validateArguments(signature->arguments, frame.args)
                                                       : std::optional<std::string>("unknown message");
        if (refusal) {
            std::string reason = *refusal + ": " + frame.name;
            // Carrying the call's number and name lets the caller find its pending entry. For a
            // call without a reply there is no such entry, and the caller's handle() drops the
            // frame.
            sendFrame(errorFrame(frame.seq, frame.name, reason));
            report(reason);
            return;
        }
        ReplyFunction reply;
        if (signature->hasReply) {
            // The answer may be sent after handle() has returned, so number, name and types are
            // copied. The endpoint is held as a bare pointer and must still exist when the
            // function is called.
            reply = [this, seq = frame.seq, name = frame.name, types = signature->replyArguments](Arguments args) {
                if (auto bad = validateArguments(types, args)) {
                    report("a reply with the wrong arguments (" + *bad + ") is not sent: " + name);
                    return;
                }
                sendFrame({FrameKind::Reply, seq, name, std::move(args)});
            };
        }
        // For a message without a reply the function is empty, so the handler must test it before
        // calling it.
        if (m_callHandler) m_callHandler(frame, std::move(reply));
        return;
    }
    auto it = m_pending.find(frame.seq);
    if (it == m_pending.end() || it->second.name != frame.name) return;  // late or stray: dropped
    // The entry leaves the map before the handler runs: the handler may make calls that change
    // m_pending, and a second reply with this number finds nothing.
    PendingReply pending = std::move(it->second);
    m_pending.erase(it);
    if (frame.kind == FrameKind::Reply) {
        // The handler only ever sees the arguments the call's signature promises.
        if (auto bad = validateArguments(pending.replyArguments, frame.args)) {
            std::string reason = "a reply with the wrong arguments (" + *bad + "): " + frame.name;
            report(reason);
            // The caller still gets an answer, as an error frame, and is not left waiting.
            if (pending.handler) pending.handler(errorFrame(frame.seq, frame.name, reason));
            return;
        }
    } else {
        report(errorReason(frame));
    }
    if (pending.handler) pending.handler(frame);
}

std::optional<Endpoint::Peer> Endpoint::peer() const {
    if (m_fd < 0) return std::nullopt;
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(m_fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    return Peer{credentials.pid, credentials.uid};
}

bool Endpoint::peerIsSameUser() const {
    std::optional<Peer> other = peer();
    // Credentials that cannot be read count as another user.
    return other && other->uid == ::geteuid();
}

std::string Endpoint::peerProgramName() const {
    std::optional<Peer> other = peer();
    if (!other || other->pid <= 0) return {};
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/" + std::to_string(other->pid) + "/exe", error);
    // Only the last part of the path is returned: "/usr/lib/pickhost" gives "pickhost". A link
    // that cannot be read gives an empty name.
    return error ? std::string() : program.filename().string();
}

void Endpoint::disconnect() {
    // A second call stops here, so one loss is announced once.
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
    // Pending reply handlers are discarded without being called; the disconnect handler is the
    // only notice their callers get.
    m_pending.clear();
    // Runs last, so the handler finds the descriptor already closed and no calls pending.
    if (auto handler = std::move(m_disconnectHandler)) handler();
}

}  // namespace svc::viewservice
