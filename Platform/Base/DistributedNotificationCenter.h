#pragma once
// System-wide notifications: names only, no payload, across the processes of
// one user. A post reaches the observers in this process and, through Unix
// datagram sockets in a per-user runtime folder, those of other processes.
// Every delivery is posted to the main run loop, so observers always run on
// the main thread, on a later turn, whatever thread posted or received.
//
// The runtime folder is $XDG_RUNTIME_DIR/kinroll, else /tmp/kinroll-<uid>; it
// must be the user's own and closed to others, or the centre stays local.
// Names from other processes are checked (length, no NUL) before delivery.

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace base {

class DistributedNotificationCenter {
public:
    // Called on the main thread with the name and the observer it was
    // registered for (the observer's context).
    using Handler = std::function<void(const std::string& name, const void* observer)>;
    static constexpr size_t kMaximumNameLength = 512;

    explicit DistributedNotificationCenter(std::filesystem::path runtimeDirectory);
    ~DistributedNotificationCenter();
    DistributedNotificationCenter(const DistributedNotificationCenter&) = delete;
    DistributedNotificationCenter& operator=(const DistributedNotificationCenter&) = delete;

    static DistributedNotificationCenter& defaultCenter();
    static std::filesystem::path defaultRuntimeDirectory();
    // Moves the default centre to another runtime folder (tests), dropping its
    // observers and closing its channel.
    static void setRuntimeDirectory(std::filesystem::path directory);

    const std::filesystem::path& runtimeDirectory() const;

    void addObserver(const void* observer, std::string name, Handler handler);
    void removeObserverForName(const void* observer, std::string_view name);
    void removeObserver(const void* observer);
    size_t observerCount() const;

    // Posts `name` to every observer of every process of this user. A name
    // longer than kMaximumNameLength or holding NUL is refused by assertion.
    void postNotificationName(std::string_view name);

    // Whether this centre listens to other processes (after the first observer).
    bool isListening() const;
    // Notifications received from other processes so far.
    size_t receivedCount() const;
    // Waits in real time, at most `timeoutSeconds`, until receivedCount()
    // reaches `count` (tests of two processes; the deliveries themselves still
    // wait for the main run loop).
    bool waitForReceivedCount(size_t count, double timeoutSeconds) const;

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

}  // namespace base
