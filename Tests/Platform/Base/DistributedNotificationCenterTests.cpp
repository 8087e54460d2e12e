/*
 * Checks notifications that reach observers in this process and in other processes of the same
 * user. A post is queued for the main loop, so tests post, call runUntilIdle, and then inspect the
 * recorded deliveries. Between processes, notices travel as datagrams to socket files in a shared
 * runtime folder, and waitForReceivedCount lets a test wait until they have arrived. The last
 * tests cover malformed datagrams, leftover sockets and a folder with open permissions.
 */
#include "Base/DistributedNotificationCenter.h"

#include "Testing/TestEnvironment.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using base::DistributedNotificationCenter;

namespace {

constexpr const char* kPreferenceChanged = "com.orvane.Kinroll.PreferenceChanged";

struct Delivery {
    std::string name;
    // Used just as an address to tell which registration was called.
    const void* observer;
    bool onMainThread;
};

class DistributedNotificationCenterThreadedTest : public testing_support::KRTest {
protected:
    DistributedNotificationCenter& center() { return DistributedNotificationCenter::defaultCenter(); }
    DistributedNotificationCenter::Handler recorder() {
        // Handlers append without a lock, which relies on deliveries running on the main thread.
        // The flag stored with each one lets tests check that.
        return [this](const std::string& name, const void* observer) {
            deliveries.push_back({name, observer, loop().isMainThread()});
        };
    }
    // Posts `name` from a child process, as another program of the user would.
    void postFromOtherProcess(const std::string& name) {
        auto dir = notificationRuntimeDir();
        // The child builds its own center on the same folder, so its post has to arrive here
        // through the socket and not through shared memory.
        pid_t pid = fork();
        if (pid == 0) {
            DistributedNotificationCenter other(dir);
            other.postNotificationName(name);
            // Leaves without running exit handlers or destructors inherited from the parent, so
            // the child cannot flush or tear down the test program's state.
            _exit(0);
        }
        int status = -1;
        // Waiting for the child means its post has been sent by the time this helper returns.
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<Delivery> deliveries;
    // Their values are never read; they just supply two distinct observer addresses.
    int observerA = 0, observerB = 0;
};

TEST_F(DistributedNotificationCenterThreadedTest, InProcessDeliveryWaitsForTheMainLoop) {
    center().addObserver(&observerA, kPreferenceChanged, recorder());
    center().addObserver(&observerB, kPreferenceChanged, recorder());
    center().addObserver(&observerB, "PeoplePickerPreferencesSaved", recorder());

    center().postNotificationName(kPreferenceChanged);
    EXPECT_TRUE(deliveries.empty());
    runUntilIdle();
    // Three registrations exist, but one is for another name. The two that match are called in the
    // order they were added.
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[0].observer, &observerA);
    EXPECT_EQ(deliveries[1].observer, &observerB);
    EXPECT_EQ(deliveries[0].name, kPreferenceChanged);

    // Posted from another thread: still delivered on the main thread.
    deliveries.clear();
    // The thread is joined before the loop runs, so the post is already queued by then.
    std::thread([this] { center().postNotificationName("PeoplePickerPreferencesSaved"); }).join();
    runUntilIdle();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_TRUE(deliveries[0].onMainThread);

    // Added after the post: not called for it.
    deliveries.clear();
    center().postNotificationName("PeoplePickerPreferencesSaved");
    center().addObserver(&observerA, "PeoplePickerPreferencesSaved", recorder());
    runUntilIdle();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].observer, &observerB);

    // Removed before its turn: not called.
    deliveries.clear();
    center().postNotificationName(kPreferenceChanged);
    center().removeObserverForName(&observerA, kPreferenceChanged);
    runUntilIdle();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].observer, &observerB);
    // Four registrations were made and one has just been removed, leaving 3. Removing observerB
    // altogether drops its two names, which leaves 1.
    EXPECT_EQ(center().observerCount(), 3u);
    center().removeObserver(&observerB);
    EXPECT_EQ(center().observerCount(), 1u);

    EXPECT_ASSERTION(center().postNotificationName(""),
                     "A system-wide notification name must be 1 to 512 bytes without NUL");
}

TEST_F(DistributedNotificationCenterThreadedTest, AnotherProcessReachesThisOne) {
    center().addObserver(&observerA, kPreferenceChanged, recorder());
    // Adding an observer is enough to open the socket; without it the child's posts would have
    // nowhere to go.
    ASSERT_TRUE(center().isListening());

    postFromOtherProcess(kPreferenceChanged);
    postFromOtherProcess("SomethingElse");
    // Both notices count as received, although nobody observes "SomethingElse". Only the observed
    // one turns into a delivery.
    ASSERT_TRUE(center().waitForReceivedCount(2, 10.0));
    runUntilIdle();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].name, kPreferenceChanged);
    EXPECT_EQ(deliveries[0].observer, &observerA);
    EXPECT_TRUE(deliveries[0].onMainThread);

    // A post of this process reaches its own observers once, not again through the socket.
    deliveries.clear();
    center().postNotificationName(kPreferenceChanged);
    runUntilIdle();
    EXPECT_EQ(deliveries.size(), 1u);
    // The count stays at 2, so waiting for a third has to time out.
    EXPECT_FALSE(center().waitForReceivedCount(3, 0.05));
}

TEST_F(DistributedNotificationCenterThreadedTest, MalformedDatagramsAreDropped) {
    center().addObserver(&observerA, kPreferenceChanged, recorder());
    // Send straight to the listening socket: junk first, then a proper notice.
    std::string target;
    // The observer added above opened this process's socket, which is the entry expected in the
    // folder.
    for (const auto& entry : std::filesystem::directory_iterator(notificationRuntimeDir()))
        target = entry.path().string();
    ASSERT_FALSE(target.empty());
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, target.c_str(), sizeof address.sun_path - 1);
    auto send = [&](const std::string& bytes) {
        sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    };
    send("garbage");
    // The length is given because the text contains a NUL, where a plain C string would end: 6
    // bytes of header, 3 for "bad", 1 NUL and 4 for "name" make 14.
    send(std::string("KRDN1\nbad\0name", 14));
    // A name of 600 bytes is over the limit of 512, and the next datagram has a name of length 0.
    send("KRDN1\n" + std::string(600, 'x'));
    send("KRDN1\n");
    send(std::string("KRDN1\n") + kPreferenceChanged);
    close(fd);
    // The proper notice was sent last, so once it has been counted the junk before it has been
    // dealt with. Dropped datagrams do not raise the count.
    ASSERT_TRUE(center().waitForReceivedCount(1, 10.0));
    runUntilIdle();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(center().receivedCount(), 1u);
}

TEST_F(DistributedNotificationCenterThreadedTest, AStaleSocketIsClearedAndAnOpenFolderRefused) {
    // A socket left by a process that ended.
    auto dir = notificationRuntimeDir();
    {
        DistributedNotificationCenter gone(dir);
        gone.addObserver(&observerA, "x", recorder());
    }
    std::filesystem::create_directories(dir);
    auto stale = dir / "99999-0.sock";
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, stale.c_str(), sizeof address.sun_path - 1);
    // Binding creates the socket file, and closing the descriptor does not remove it. That leaves
    // a file nobody listens on, which the next post must delete.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
    center().postNotificationName("x");
    EXPECT_FALSE(std::filesystem::exists(stale));

    // A folder that others may enter is not used across processes.
    auto open = tempDir().path() / "open";
    std::filesystem::create_directories(open);
    std::filesystem::permissions(open, std::filesystem::perms::all);
    // The folder is switched before the observer is added, because adding it is what would start
    // listening there.
    DistributedNotificationCenter::setRuntimeDirectory(open);
    center().addObserver(&observerA, "x", recorder());
    EXPECT_FALSE(center().isListening());
    center().postNotificationName("x");
    runUntilIdle();
    // Refusing the folder affects other processes only; delivery within this one still works.
    EXPECT_EQ(deliveries.size(), 1u);
}

}  // namespace
