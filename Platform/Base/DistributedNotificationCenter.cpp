/*
 * Carries bare names between one user's processes as Unix datagrams. Each listening centre binds
 * its own socket in the shared folder; a post queues calls for the local observers, then sends the
 * name to every other socket found there. A receiver thread checks incoming datagrams and feeds
 * them into the same queueing step as a local post. Adding an observer starts the channel if
 * needed, and closing it wakes and joins the thread before the descriptors go. Handlers run with
 * the mutex released.
 */
#include "Base/DistributedNotificationCenter.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "Base/Log.h"
#include "Base/ProcessState.h"
#include "Base/RunLoop.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace base {

namespace {
// Starts every datagram, so "sync" travels as the 10 bytes "KRDN1\nsync". The receiver drops
// messages without it.
constexpr std::string_view kPrefix = "KRDN1\n";
constexpr std::string_view kSocketSuffix = ".sock";
// Keeps socket names apart within one process: with pid 4242 the first is "4242-0.sock", the next
// "4242-1.sock".
std::atomic<unsigned> g_socketCounter{0};

bool isAcceptableName(std::string_view name) {
    return !name.empty() && name.size() <= DistributedNotificationCenter::kMaximumNameLength &&
           name.find('\0') == std::string_view::npos;
}

bool fillAddress(sockaddr_un& address, const std::string& path) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // One byte must stay free for the terminating NUL: with Linux's 108-byte sun_path, a path of
    // 107 bytes fits and one of 108 does not.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Makes the runtime folder if needed; true when it is a real folder of this
// user that nobody else may enter.
bool preparePrivateDirectory(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir.parent_path(), ec);
    ::mkdir(dir.c_str(), 0700);
    // The result of mkdir() is not needed, since an existing folder is fine and this check
    // decides. lstat() does not follow a symbolic link, so a link under this name fails S_ISDIR.
    // Mode 0700 passes the mask, 0750 does not.
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}
}  // namespace

// Held by shared_ptr because others refer to it: the receiver thread owns a reference while it
// runs, and queued deliveries hold a weak one, so those still waiting when the centre is gone do
// nothing.
struct DistributedNotificationCenter::Impl : std::enable_shared_from_this<Impl> {
    struct Entry {
        // Taken from a counter and not reused, so a queued delivery can't reach an observer
        // registered later in place of a removed one.
        uint64_t id;
        const void* observer;
        std::string name;
        Handler handler;
    };

    mutable std::mutex lock;
    mutable std::condition_variable receivedChanged;
    std::filesystem::path directory;
    std::vector<Entry> observers;
    uint64_t nextID = 1;
    // Counts well-formed datagrams, including those whose name has no observer here.
    size_t received = 0;

    int receiveFD = -1;
    int wakePipe[2] = {-1, -1};
    std::string socketPath;
    std::thread receiver;
    // Stays set after a failed start, so further observers don't repeat the attempt and its
    // warning; stopListening() clears it.
    bool listenFailed = false;

    // Every observer of `name` registered now is called on the main thread on a
    // later turn, unless it is removed before its turn.
    void deliverOnMain(std::string name) {
        // Only ids are queued, not handlers: dispatch() looks each one up again, which is how a
        // removal before the turn takes effect.
        std::vector<uint64_t> ids;
        {
            std::lock_guard g(lock);
            for (const Entry& e : observers)
                if (e.name == name) ids.push_back(e.id);
        }
        if (ids.empty()) return;
        RunLoop::main().post([weak = weak_from_this(), name = std::move(name), ids = std::move(ids)] {
            if (auto self = weak.lock()) self->dispatch(name, ids);
        });
    }

    void dispatch(const std::string& name, const std::vector<uint64_t>& ids) {
        for (uint64_t id : ids) {
            // The handler is copied and called without the lock, so it may add or remove
            // observers. With ids 1 and 2 queued, a handler 1 that removes 2 keeps 2 from being
            // called.
            Handler handler;
            const void* observer = nullptr;
            {
                std::lock_guard g(lock);
                for (const Entry& e : observers)
                    if (e.id == id) {
                        handler = e.handler;
                        observer = e.observer;
                    }
            }
            if (handler) handler(name, observer);
        }
    }

    // Called with the lock held.
    void startListening() {
        if (receiveFD >= 0 || listenFailed) return;
        // Assumed failed until the end, so that each early return below leaves the flag set.
        listenFailed = true;
        if (!preparePrivateDirectory(directory)) {
            KR_LOG_WARNING("System-wide notifications stay in this process: the runtime folder is not private");
            return;
        }
        std::string path =
            (directory / format("%d-%u%@", int(::getpid()), g_socketCounter.fetch_add(1), std::string(kSocketSuffix)))
                .string();
        sockaddr_un address;
        if (!fillAddress(address, path)) {
            KR_LOG_WARNING("System-wide notifications stay in this process: the runtime folder path is too long");
            return;
        }
        int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return;
        ::unlink(path.c_str());
        // The path was unlinked first because bind() fails on an existing file, such as one left
        // by an ended process with the same pid.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::pipe2(wakePipe, O_CLOEXEC) != 0) {
            KR_LOG_WARNING(format("System-wide notifications stay in this process: %@", std::strerror(errno)));
            ::close(fd);
            ::unlink(path.c_str());
            return;
        }
        receiveFD = fd;
        socketPath = path;
        listenFailed = false;
        // The thread gets its descriptors by value, so it needn't read those members under the
        // lock.
        receiver = std::thread([self = shared_from_this(), fd, wake = wakePipe[0]] { self->receive(fd, wake); });
    }

    void receive(int fd, int wake) {
        // One byte more than the longest valid message: 6 + 512 + 1 = 519. A longer datagram is
        // cut to 519 bytes, which leaves a name of 513 that isAcceptableName() refuses; without
        // the spare byte it would pass as a shortened name.
        std::vector<char> buffer(kPrefix.size() + kMaximumNameLength + 1);
        for (;;) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
            int n = ::poll(fds, 2, -1);
            if (n < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // Checked before the socket, so a stop request wins over datagrams still waiting.
            if (fds[1].revents) return;
            if (!(fds[0].revents & POLLIN)) continue;
            // Must not block even if poll() reported data that is no longer there: a thread
            // waiting in recv() would not notice the wake pipe.
            ssize_t got = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (got <= 0) continue;
            std::string_view message(buffer.data(), size_t(got));
            // Anything but a well-formed notice is dropped.
            if (message.substr(0, kPrefix.size()) != kPrefix) continue;
            std::string_view name = message.substr(kPrefix.size());
            if (!isAcceptableName(name)) continue;
            // Queued before the count goes up, so when waitForReceivedCount() returns, the
            // matching delivery is already on the main run loop.
            deliverOnMain(std::string(name));
            {
                std::lock_guard g(lock);
                ++received;
            }
            receivedChanged.notify_all();
        }
    }

    void stopListening() {
        std::thread thread;
        {
            std::lock_guard g(lock);
            if (receiveFD < 0) {
                listenFailed = false;
                return;
            }
            // The byte is never read; it only makes the wake pipe readable and so ends the
            // receiver's loop.
            [[maybe_unused]] ssize_t ignored = ::write(wakePipe[1], "x", 1);
            thread = std::move(receiver);
        }
        // Joined without the lock, since the receiver takes it to deliver and to count, and would
        // deadlock otherwise. The descriptors are closed only afterwards, so the thread can't poll
        // a number that has been reused.
        if (thread.joinable()) thread.join();
        std::lock_guard g(lock);
        ::close(receiveFD);
        ::close(wakePipe[0]);
        ::close(wakePipe[1]);
        ::unlink(socketPath.c_str());
        receiveFD = -1;
        wakePipe[0] = wakePipe[1] = -1;
        socketPath.clear();
        listenFailed = false;
    }

    void sendToOthers(std::string_view name) {
        std::filesystem::path dir;
        std::string own;
        {
            // The folder and own path are copied, so no lock is held during the sends.
            std::lock_guard g(lock);
            dir = directory;
            own = socketPath;
        }
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec)) return;
        struct stat st {};
        if (::lstat(dir.c_str(), &st) != 0 || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) return;
        std::string message = std::string(kPrefix) + std::string(name);
        int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return;
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
            std::string path = entry.path().string();
            // This centre's own socket is skipped because its observers were already served by
            // deliverOnMain(); they would be called twice otherwise.
            if (path == own || entry.path().extension() != kSocketSuffix) continue;
            sockaddr_un address;
            if (!fillAddress(address, path)) continue;
            // A receiver whose queue is full misses this notice instead of holding up the poster.
            ssize_t sent = ::sendto(fd, message.data(), message.size(), MSG_DONTWAIT,
                                    reinterpret_cast<sockaddr*>(&address), sizeof address);
            // Nobody listens there any more: a process that ended without closing.
            if (sent < 0 && errno == ECONNREFUSED) ::unlink(path.c_str());
        }
        ::close(fd);
    }
};

DistributedNotificationCenter::DistributedNotificationCenter(std::filesystem::path runtimeDirectory)
    : m_impl(std::make_shared<Impl>()) {
    m_impl->directory = std::move(runtimeDirectory);
}

DistributedNotificationCenter::~DistributedNotificationCenter() { m_impl->stopListening(); }

DistributedNotificationCenter& DistributedNotificationCenter::defaultCenter() {
    static DistributedNotificationCenter* center = [] {
        auto* c = new DistributedNotificationCenter(defaultRuntimeDirectory());  // outlives static destructors
        // Each test starts listening on the default folder again, with no observers.
        registerProcessResetHook([] { setRuntimeDirectory(defaultRuntimeDirectory()); });
        return c;
    }();
    return *center;
}

std::filesystem::path DistributedNotificationCenter::defaultRuntimeDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Only an absolute path counts. With the variable unset, empty or relative, user 1000 gets
    // /tmp/kinroll-1000.
    if (runtime && runtime[0] == '/') return std::filesystem::path(runtime) / "kinroll";
    return std::filesystem::path("/tmp") / format("kinroll-%u", unsigned(::getuid()));
}

void DistributedNotificationCenter::setRuntimeDirectory(std::filesystem::path directory) {
    DistributedNotificationCenter& center = defaultCenter();
    // Comes before the guard because it takes the same lock itself. The new folder gets its socket
    // when the next observer is added.
    center.m_impl->stopListening();
    // Declared before the guard, so the handlers are destroyed after the unlock: a captured object
    // whose destructor calls the centre would otherwise deadlock. Both remove methods do the same.
    std::vector<Impl::Entry> dropped;
    std::lock_guard g(center.m_impl->lock);
    dropped.swap(center.m_impl->observers);
    center.m_impl->directory = std::move(directory);
    center.m_impl->received = 0;
}

const std::filesystem::path& DistributedNotificationCenter::runtimeDirectory() const { return m_impl->directory; }

void DistributedNotificationCenter::addObserver(const void* observer, std::string name, Handler handler) {
    KR_ASSERT(handler, "A system-wide observer needs a handler");
    std::lock_guard g(m_impl->lock);
    // Duplicates are kept: the same observer added twice for a name is called twice for each post.
    m_impl->observers.push_back({m_impl->nextID++, observer, std::move(name), std::move(handler)});
    m_impl->startListening();
}

void DistributedNotificationCenter::removeObserverForName(const void* observer, std::string_view name) {
    std::vector<Impl::Entry> dropped;
    std::lock_guard g(m_impl->lock);
    auto& list = m_impl->observers;
    for (auto it = list.begin(); it != list.end();) {
        if (it->observer == observer && it->name == name) {
            dropped.push_back(std::move(*it));
            it = list.erase(it);
        } else ++it;
    }
}

void DistributedNotificationCenter::removeObserver(const void* observer) {
    std::vector<Impl::Entry> dropped;
    std::lock_guard g(m_impl->lock);
    auto& list = m_impl->observers;
    for (auto it = list.begin(); it != list.end();) {
        if (it->observer == observer) {
            dropped.push_back(std::move(*it));
            it = list.erase(it);
        } else ++it;
    }
}

size_t DistributedNotificationCenter::observerCount() const {
    std::lock_guard g(m_impl->lock);
    return m_impl->observers.size();
}

void DistributedNotificationCenter::postNotificationName(std::string_view name) {
    KR_ASSERT(isAcceptableName(name), "A system-wide notification name must be 1 to 512 bytes without NUL");
    m_impl->deliverOnMain(std::string(name));
    m_impl->sendToOthers(name);
}

bool DistributedNotificationCenter::isListening() const {
    std::lock_guard g(m_impl->lock);
    return m_impl->receiveFD >= 0;
}

size_t DistributedNotificationCenter::receivedCount() const {
    std::lock_guard g(m_impl->lock);
    return m_impl->received;
}

bool DistributedNotificationCenter::waitForReceivedCount(size_t count, double timeoutSeconds) const {
    // The wait releases the lock, so the receiver can count meanwhile. A count already reached
    // returns true at once; a timeout returns false.
    std::unique_lock g(m_impl->lock);
    return m_impl->receivedChanged.wait_for(g, std::chrono::duration<double>(timeoutSeconds),
                                            [&] { return m_impl->received >= count; });
}

}  // namespace base
