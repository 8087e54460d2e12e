/*
 * Starts the picker's service program as a child process and wraps the parent's end of a socket
 * pair in a client object. A request goes through name check, socket pair, spawn and handshake in
 * that order, and a failure on the way releases the descriptors and the child made so far. The
 * handshake is awaited on the calling thread, so a request can block it for the whole time-out;
 * only the handler's call is queued. The client owns both the endpoint and the child, and ends
 * them in that order.
 */
#include "Services/ViewServiceClient.h"

#include "Base/InstallLocations.h"
#include "Base/ProcessSetting.h"
#include "Base/RunLoop.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace svc::viewservice {

namespace {

// The service's first packet: a reply with sequence 0 naming the controller it serves.
bool awaitHandshake(int fd, std::string_view controllerName, double timeout, std::string& error) {
    using Clock = std::chrono::steady_clock;
    // Fixed once, so retries after an interrupted call do not lengthen the wait.
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout));
    // One byte more than the largest frame: an oversized packet then arrives longer than a legal
    // one instead of being cut to a legal length.
    std::vector<uint8_t> buffer(kMaximumFrameSize + 1);
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left < 0) left = 0;
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            error = "timed out connecting to view service";
            return false;
        }
        ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = "view service exited before connecting";
            return false;
        }
        auto frame = decode(buffer.data(), static_cast<size_t>(n));
        // The first packet decides; one that is not the expected handshake ends the attempt rather
        // than being skipped.
        if (frame && frame->kind == FrameKind::Reply && frame->seq == 0 && frame->name == controllerName) return true;
        error = "unexpected handshake from view service";
        return false;
    }
}

void stopProcess(pid_t pid) {
    // Stops a second call after reap() has set the pid to -1. It also matters because kill() with
    // zero or a negative number signals whole groups of processes.
    if (pid <= 0) return;
    // The service leaves when its socket closes; give it a moment, then insist.
    for (int i = 0; i < 200; ++i) {
        // Up to 200 rounds of 10 ms give the service about two seconds. A match here also collects
        // the exit status, so no zombie stays behind.
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        // With no descriptors to watch, poll() is just a 10 ms sleep.
        pollfd none{};
        ::poll(&none, 0, 10);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace

namespace {
struct DefaultConnectOptionsTag;
using DefaultConnectOptions = base::ProcessSetting<ConnectOptions, DefaultConnectOptionsTag>;

// The parent's environment with `extra` laid over it.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> merged;
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        // Names are compared up to the "=", so "LANG=C" in extra drops the parent's "LANG=en_US"
        // but leaves "LANGUAGE=en" alone.
        for (const std::string& x : extra) replaced = replaced || nameOf(x) == nameOf(entry);
        if (!replaced) merged.push_back(std::move(entry));
    }
    merged.insert(merged.end(), extra.begin(), extra.end());
    return merged;
}
}  // namespace

ConnectOptions ViewServiceClient::defaultConnectOptions() {
    return DefaultConnectOptions::get().value_or(ConnectOptions{});
}

void ViewServiceClient::setDefaultConnectOptions(std::optional<ConnectOptions> options) {
    DefaultConnectOptions::set(std::move(options));
}

std::string ViewServiceClient::defaultExecutable() {
    return (base::InstallLocations::helperPrograms() / "pickhost").string();
}

// The host accepts the host protocol and sends the service protocol. Without the test channel its
// table is absent, so Endpoint::call refuses a test message before anything is sent.
ViewServiceClient::ViewServiceClient(int fd, pid_t pid, bool testChannel)
    : m_endpoint(std::make_unique<Endpoint>(
          fd, std::vector<const ProtocolTable*>{&hostPickerProtocol()},
          testChannel ? std::vector<const ProtocolTable*>{&servicePickerProtocol(), &serviceTestProtocol()}
                      : std::vector<const ProtocolTable*>{&servicePickerProtocol()})),
      m_pid(pid) {}

ViewServiceClient::~ViewServiceClient() { invalidate(); }

void ViewServiceClient::invalidate() {
    // Destroying the old endpoint closes the socket, which tells the service to leave; doing this
    // after reap() would make it wait out its grace period first. The replacement, with descriptor
    // -1, keeps m_endpoint non-null for later calls. The disconnect handler does not run, as the
    // destructor only closes.
    m_endpoint = std::make_unique<Endpoint>(-1, std::vector<const ProtocolTable*>{}, std::vector<const ProtocolTable*>{});
    reap();
}

void ViewServiceClient::reap() {
    stopProcess(m_pid);
    m_pid = -1;
}

void ViewServiceClient::requestViewController(std::string_view controllerName, std::string_view serviceName,
                                              ConnectionHandler handler, ConnectOptions options) {
    // The handler is moved out of the caller's variable, so this may run once per request; each
    // use returns at once.
    auto fail = [&handler](std::string error) {
        base::MainQueue::async([handler = std::move(handler), error = std::move(error)] { handler(nullptr, error); });
    };
    if (serviceName != kPickerServiceName || controllerName != kPickerServiceControllerName)
        return fail("no such view service or controller");
    std::string executable = options.executable.empty() ? defaultExecutable() : options.executable;
    if (executable.empty()) return fail("the view service is not installed");

    int fds[2];
    // Close-on-exec keeps the parent's end out of the child. If the child held a copy, it would
    // not see end of file when the parent closes.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0)
        return fail(std::string("cannot make a socket pair: ") + std::strerror(errno));

    // The service's end becomes its descriptor 3 (dup2 clears close-on-exec).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    std::vector<std::string> args{executable, "--fd=3", "--controller=" + std::string(controllerName)};
    if (options.testChannel) args.emplace_back("--test-channel");
    args.insert(args.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv;
    // The pointers refer to the strings inside args, so args must be complete by now: a later
    // insertion could move them.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = environmentWith(options.environment);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    int spawned = ::posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), envp.data());
    // The parent gives up the child's end next; while it kept a copy, a service that died early
    // would not show as end of file, and the handshake would wait for its time-out.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // posix_spawn returns the error number instead of setting errno.
    if (spawned != 0) {
        ::close(fds[0]);
        return fail(std::string("cannot start the view service: ") + std::strerror(spawned));
    }

    std::string error;
    if (!awaitHandshake(fds[0], controllerName, options.timeout, error)) {
        ::close(fds[0]);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return fail(error);
    }
    // From here the client owns the descriptor and the process, so a later failure goes through
    // invalidate() and not through close and kill.
    auto client = base::adoptRefPtr(new ViewServiceClient(fds[0], pid, options.testChannel));
    if (!client->m_endpoint->peerIsSameUser()) {
        client->invalidate();
        return fail("the view service runs as another user");
    }
    // The queued call carries the request's own reference; a handler that keeps none lets the
    // client go, and the service with it.
    base::MainQueue::async([handler = std::move(handler), client = std::move(client)] { handler(client, {}); });
}

}  // namespace svc::viewservice
