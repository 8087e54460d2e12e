/*
 * Tests the threading primitives and the process-wide state built on them: threads, a recursive
 * lock, operation queues, run-once helpers, settings and a cache. The queue tests use promises and
 * latches to hold an operation at a known point, so that the main thread can inspect, cancel or
 * destroy the queue while one body runs and others wait. Results meant for the main thread go
 * through MainQueue and appear when the loop turns. Once, OnceValue and ProcessSetting keep their
 * content until resetProcessStateForTesting empties them.
 */
#include "Base/Cache.h"
#include "Base/Once.h"
#include "Base/ProcessSetting.h"
#include "Base/OperationQueue.h"
#include "Base/RecursiveLock.h"
#include "Base/Thread.h"

#include "Testing/TestEnvironment.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <latch>
#include <optional>
#include <thread>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using base::BlockOperation;
using base::OperationQueue;
using base::Ref;

namespace {

class ThreadThreadedTest : public testing_support::KRTest {};

TEST_F(ThreadThreadedTest, DetachedThreadRunsWithTimeSharingSchedulingAndItsNiceValue) {
    struct Seen {
        int policy;
        int nice;
        std::string name;
    };
    auto seen = std::make_shared<std::promise<Seen>>();  // the thread may outlive this frame
    // Read on the calling thread before the new one starts, as the value to compare the requested
    // niceness with.
    int baseNice = getpriority(PRIO_PROCESS, 0);
    ASSERT_TRUE(base::Thread::detachNewThread(
        [seen] {
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            // Linux keeps niceness per thread, so the kernel's thread id is passed; the process id
            // would name the main thread. For sched_getscheduler, 0 means the calling thread.
            seen->set_value(
                {sched_getscheduler(0), getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))), name});
        },
        {"ContactsLoaderThread", 5}));
    Seen s = seen->get_future().get();
    EXPECT_EQ(s.policy, SCHED_OTHER);
    // Raising the nice value needs no privilege but lowering it may, so a process already above 5
    // cannot count on getting 5.
    if (baseNice <= 5) {
        EXPECT_EQ(s.nice, 5);
    }
    // Linux limits a thread name to 15 characters plus the NUL, so "ContactsLoaderThread" is cut
    // after its fifteenth.
    EXPECT_EQ(s.name, "ContactsLoaderT");
}

TEST_F(ThreadThreadedTest, RecursiveLockIsReentrantAndExcludesOthers) {
    base::RecursiveLock lock;
    lock.lock();
    EXPECT_TRUE(lock.tryLock());  // the holder may take it again
    // Tries the lock from a new thread, because a try on this one would succeed as a further hold.
    // launch::async forces that thread, and get() waits for its answer.
    auto other = [&] {
        return std::async(std::launch::async,
                          [&] {
                              bool got = lock.tryLock();
                              // Released on the thread that took it, so that a successful try
                              // leaves the lock free again.
                              if (got) lock.unlock();
                              return got;
                          })
            .get();
    };
    EXPECT_FALSE(other());
    lock.unlock();
    EXPECT_FALSE(other());  // still held once
    lock.unlock();
    // Two holds, one from lock and one from tryLock, needed two unlocks before another thread
    // could get in.
    EXPECT_TRUE(other());
    std::lock_guard guard(lock);
}

class OperationQueueThreadedTest : public testing_support::KRTest {};

TEST_F(OperationQueueThreadedTest, OneAtATimeInOrderAndCancelAll) {
    auto queue = OperationQueue::create();
    EXPECT_EQ(queue->maxConcurrentOperationCount(), 1);
    // firstStarted reports that the first operation is running, and release keeps it there until
    // the test has looked at the queue and cancelled it.
    std::promise<void> firstStarted, release;
    auto releaseFuture = release.get_future().share();
    std::mutex lock;
    std::vector<int> order;
    std::atomic<bool> firstSawCancel{false};

    auto first = queue->addOperationWithBlock([&](BlockOperation& op) {
        firstStarted.set_value();
        releaseFuture.wait();
        // Cancelling does not interrupt a running body; it sets a flag the body may read. This
        // read comes after the release, which follows the cancel, so it must see true.
        firstSawCancel = op.isCancelled();
        std::lock_guard g(lock);
        order.push_back(1);
    });
    std::vector<Ref<BlockOperation>> rest;
    for (int i = 2; i <= 4; ++i)
        rest.push_back(queue->addOperationWithBlock([&, i](BlockOperation&) {
            std::lock_guard g(lock);
            order.push_back(i);
        }));
    // Without this wait the first operation might still be queued when its executing state is
    // checked.
    firstStarted.get_future().wait();

    // Enumerated: the running one, then the queued ones in order.
    auto ops = queue->operations();
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0].ptr(), first.ptr());
    EXPECT_TRUE(first->isExecuting());
    EXPECT_EQ(ops[3].ptr(), rest[2].ptr());
    // These references would otherwise still count when the retain count of first is checked at
    // the end.
    ops.clear();

    queue->cancelAllOperations();
    // Released only after the cancel; the other way round, the waiting operations could start
    // before they were cancelled.
    release.set_value();
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(firstSawCancel);
    EXPECT_EQ(order, std::vector<int>{1});  // the cancelled ones never ran
    // An operation dropped from the queue ends up finished as well as cancelled, so code that
    // waits for the finished state is not left hanging.
    for (auto& op : rest) {
        EXPECT_TRUE(op->isCancelled());
        EXPECT_TRUE(op->isFinished());
    }
    EXPECT_EQ(queue->operationCount(), 0u);

    // The queue goes on taking work after a cancel.
    queue->addOperationWithBlock([&](BlockOperation&) {
        std::lock_guard g(lock);
        order.push_back(5);
    });
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(order, (std::vector<int>{1, 5}));
    // The one remaining reference is the test's own variable.
    EXPECT_EQ(first->retainCount(), 1);  // the queue let go of it
}

TEST_F(OperationQueueThreadedTest, AtMostNRunAtOnce) {
    auto queue = OperationQueue::create();
    queue->setMaxConcurrentOperationCount(3);
    std::atomic<int> running{0}, most{0};
    std::latch threeTogether(3);  // only reached if three really run at once
    for (int i = 0; i < 9; ++i) {
        queue->addOperationWithBlock([&, i](BlockOperation&) {
            int now = ++running;
            int seen = most.load();
            // Raises the maximum without a lock. A failed exchange reloads seen with the current
            // value, and the loop ends once now no longer exceeds it; with now = 2 and seen = 3
            // nothing is written.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {}
            // The first three wait for one another before any of them counts down, so running must
            // reach 3. A queue that ran fewer at once would hang here.
            if (i < 3) threeTogether.arrive_and_wait();
            --running;
        });
    }
    queue->waitUntilAllOperationsAreFinished();
    // The latch makes 3 the least possible value, and the queue's limit makes it the greatest.
    EXPECT_EQ(most.load(), 3);
}

TEST_F(OperationQueueThreadedTest, ResultsHopToTheMainQueue) {
    auto queue = OperationQueue::create({"Loader", 0});
    // Plain variables are enough: worker is read after the wait for the queue, and the other two
    // are touched on the main thread alone.
    std::thread::id worker;
    std::vector<int> delivered;
    bool deliveredOnMain = false;
    queue->addOperationWithBlock([&](BlockOperation&) {
        worker = std::this_thread::get_id();
        base::MainQueue::async([&] {
            deliveredOnMain = loop().isMainThread();
            delivered.push_back(7);
        });
    });
    // Waits for the operation only, not for the block it handed to the main queue, which is why
    // delivered is still empty below.
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_TRUE(delivered.empty());  // waits for the main loop's turn
    runUntilIdle();
    EXPECT_EQ(delivered, std::vector<int>{7});
    EXPECT_TRUE(deliveredOnMain);
}

TEST_F(OperationQueueThreadedTest, DestroyingTheQueueCancelsWhatWaits) {
    std::promise<void> started;
    std::atomic<int> ran{0};
    // Declared outside the scope so that the operation can still be examined once the queue is
    // gone.
    base::RefPtr<BlockOperation> waiting;
    {
        auto queue = OperationQueue::create();
        queue->setMaxConcurrentOperationCount(1);  // the second one must wait
        queue->addOperationWithBlock([&](BlockOperation& self) {
            started.set_value();
            // Runs until the queue's destruction cancels it.
            while (!self.isCancelled()) std::this_thread::yield();
            ++ran;
        });
        waiting = queue->addOperationWithBlock([&](BlockOperation&) { ++ran; }).ptr();
        // Makes sure the first operation is running when the queue is destroyed; if it were still
        // waiting, it would be dropped and ran would stay 0.
        started.get_future().wait();
    }  // cancels both and waits for the running one
    // The running operation adds its 1 after it has seen the cancel, so finding it here shows that
    // the destructor waited for the body to end.
    EXPECT_EQ(ran.load(), 1);
    EXPECT_TRUE(waiting->isCancelled());
    EXPECT_FALSE(waiting->isExecuting());
}

// Notes whether it ran or was dropped unstarted, in one log shared by several.
class LoggingOperation final : public base::Operation {
public:
    // Worker threads write through add, which takes the lock. The test reads and clears entries
    // directly, but only once the queue is idle or gone.
    struct Log {
        std::mutex lock;
        std::vector<std::string> entries;
        void add(std::string entry) {
            std::lock_guard g(lock);
            entries.push_back(std::move(entry));
        }
    };
    // The constructor is private, so this is the way to get an instance, with its first reference
    // already owned by a Ref.
    static Ref<LoggingOperation> make(Log& log, std::string name) {
        return base::adoptRef(new LoggingOperation(log, std::move(name)));
    }
    void main() override { m_log.add(m_name + " ran"); }
    // Records whether the operation already counts as finished when it is told; "dropped
    // unfinished" would fail the comparison in the test.
    void cancelledBeforeStart() override { m_log.add(m_name + (isFinished() ? " dropped" : " dropped unfinished")); }

private:
    LoggingOperation(Log& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    // A reference, so the log must outlive each operation that writes to it.
    Log& m_log;
    std::string m_name;
};

TEST_F(OperationQueueThreadedTest, AnOperationDroppedUnstartedIsToldInsteadOfRun) {
    LoggingOperation::Log log;
    std::promise<void> started, release, never;  // outlive the queue
    auto releaseFuture = release.get_future().share();
    {
        auto queue = OperationQueue::create();
        // started and releaseFuture are captured by reference, so the second call uses the values
        // assigned to them later. The name is copied into the inner block, because the parameter
        // is gone by the time the block runs.
        auto blocker = [&](std::string name) {
            return queue->addOperationWithBlock([&, name](BlockOperation& self) {
                started.set_value();
                // Until released, or until the queue's destruction cancels it.
                while (releaseFuture.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
                       !self.isCancelled())
                    std::this_thread::yield();
                log.add(name + " ran");
            });
        };
        blocker("first");
        auto a = LoggingOperation::make(log, "a"), b = LoggingOperation::make(log, "b"),
             c = LoggingOperation::make(log, "c");
        queue->addOperation(a);
        queue->addOperation(b);
        queue->addOperation(c);
        started.get_future().wait();
        // "first" still holds the queue's only slot, so b is cancelled while it waits. It is told
        // when its turn comes, between a and c.
        b->cancel();
        release.set_value();
        queue->waitUntilAllOperationsAreFinished();
        EXPECT_EQ(log.entries, (std::vector<std::string>{"first ran", "a ran", "b dropped", "c ran"}));

        // Destroying the queue drops what waits, after what runs has ended.
        log.entries.clear();
        // A promise can be fulfilled only once, so the second blocker needs a fresh one.
        started = {};
        // This promise is never fulfilled, so the second blocker can end only through the cancel
        // made by the queue's destruction.
        releaseFuture = never.get_future().share();
        blocker("second");
        queue->addOperation(LoggingOperation::make(log, "d"));
        // With "second" known to be running, d is certain to be waiting when the scope ends.
        started.get_future().wait();
    }
    EXPECT_EQ(log.entries, (std::vector<std::string>{"second ran", "d dropped"}));
}

class OnceThreadedTest : public testing_support::KRTest {};

TEST_F(OnceThreadedTest, RunsOnceAcrossThreadsAndAgainAfterTheProcessReset) {
    static base::Once once;
    static std::atomic<int> runs{0};
    // Both objects are static and keep their state if the test is repeated in one process, so they
    // are put back first.
    runs = 0;
    once.reset();
    std::vector<std::thread> threads;
    // Holds the eight threads until all have started, so that they reach callOnce close together
    // and really compete for it.
    std::latch go(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            go.arrive_and_wait();
            once.callOnce([] { ++runs; });
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_TRUE(once.hasRun());

    base::resetProcessStateForTesting();
    EXPECT_FALSE(once.hasRun());
    once.callOnce([] { ++runs; });
    // The reset made the Once ready again, so one more run is expected: 1 + 1 = 2.
    EXPECT_EQ(runs.load(), 2);

    static base::OnceValue<std::string> value;
    int made = 0;
    EXPECT_EQ(value.get([&] {
        ++made;
        return std::string("first");
    }),
              "first");
    EXPECT_EQ(value.get([&] {
        ++made;
        return std::string("second");
    }),
              "first");
    base::resetProcessStateForTesting();
    EXPECT_EQ(value.get([&] {
        ++made;
        return std::string("second");
    }),
              "second");
    // One maker ran before the reset and one after it. The middle get returned the stored "first"
    // without calling its maker.
    EXPECT_EQ(made, 2);

    // A body that throws leaves the Once unset.
    base::Once fragile;
    // The exception reaches the caller, and the next call may try again because hasRun stays
    // false.
    EXPECT_THROW(fragile.callOnce([] { throw std::runtime_error("no"); }), std::runtime_error);
    EXPECT_FALSE(fragile.hasRun());
}

// A value whose destructor reads the slot that held it, as a service's
// destructor may ask the service registry.
struct AsksOnDrop;
// Never defined: it only gives this setting a slot of its own among those with the same value
// type.
struct AsksOnDropTag;
using AsksOnDropSetting = base::ProcessSetting<std::shared_ptr<AsksOnDrop>, AsksOnDropTag>;
// A function-local static gives the test and the destructor callback the same cache, and makes it
// on first use.
base::OnceValue<std::shared_ptr<AsksOnDrop>>& asksOnDropCache() {
    static base::OnceValue<std::shared_ptr<AsksOnDrop>> cache;
    return cache;
}
struct AsksOnDrop {
    explicit AsksOnDrop(std::function<void()> ask) : ask(std::move(ask)) {}
    // A copy would call ask a second time when destroyed, so copying is ruled out and values are
    // shared through shared_ptr.
    AsksOnDrop(const AsksOnDrop&) = delete;
    AsksOnDrop& operator=(const AsksOnDrop&) = delete;
    ~AsksOnDrop() { ask(); }
    std::function<void()> ask;
};

class ProcessStateTest : public testing_support::KRTest {};

TEST_F(ProcessStateTest, ASettingAnswersWhatWasSetUntilTheProcessReset) {
    // A local tag type makes this setting distinct from the string setting in the threaded test,
    // which declares a Tag of its own.
    struct Tag;
    using Setting = base::ProcessSetting<std::string, Tag>;
    EXPECT_EQ(Setting::get(), std::nullopt);
    EXPECT_EQ(Setting::getOrMake([] { return std::string("made"); }), "made");
    // getOrMake stores what it made, so the second maker is not called; a later set replaces the
    // stored value.
    EXPECT_EQ(Setting::getOrMake([] { return std::string("again"); }), "made");
    Setting::set("set");
    EXPECT_EQ(Setting::get(), "set");
    base::resetProcessStateForTesting();
    EXPECT_EQ(Setting::get(), std::nullopt);
}

TEST_F(ProcessStateTest, ADroppedValueMayReadItsSlotFromItsDestructor) {
    std::vector<std::string> seen;
    AsksOnDropSetting::set(std::make_shared<AsksOnDrop>([&] {
        // get returns an optional holding a shared_ptr, so both layers are tested before the slot
        // counts as set.
        seen.push_back(AsksOnDropSetting::get() && *AsksOnDropSetting::get() ? "setting still set" : "setting empty");
    }));
    asksOnDropCache().get([&] {
        return std::make_shared<AsksOnDrop>(
            [&] { seen.push_back(asksOnDropCache().hasRun() ? "cache still made" : "cache empty"); });
    });
    // Each slot has to be empty before its old value is destroyed, since the destructor looks at
    // that very slot. It also has to let that look-up through, or the reset would never return.
    base::resetProcessStateForTesting();
    // Sorted because the order in which the two slots are emptied does not matter here.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"cache empty", "setting empty"}));
}

class ProcessSettingThreadedTest : public testing_support::KRTest {};

// The loader thread and the name search read settings while the main thread
// sets them: a reader sees the value before or after a set, never a torn one.
TEST_F(ProcessSettingThreadedTest, ReadersSeeWholeValuesWhileTheMainThreadSetsThem) {
    struct Tag;
    using Setting = base::ProcessSetting<std::string, Tag>;
    // One character fits a std::string's inline buffer and two hundred do not, so switching
    // between them changes the length and where the text is stored. A half-made copy would match
    // neither value.
    const std::string shortValue = "a", longValue(200, 'b');
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!stop) {
                std::optional<std::string> v = Setting::get();
                // An empty optional is a fair answer before the first value is stored, so only a
                // present value is compared.
                if (v && *v != shortValue && *v != longValue) ++torn;
                std::string made = Setting::getOrMake([&] { return shortValue; });
                if (made != shortValue && made != longValue) ++torn;
            }
        });
    // Even rounds store the long value and odd ones the short, so each set changes what the
    // readers may see.
    for (int i = 0; i < 2000; ++i) Setting::set(i % 2 ? shortValue : longValue);
    // The readers loop until this is set, so it has to come before the joins.
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(torn.load(), 0);
}

class CacheTest : public testing_support::KRTest {};

// A minimal cached object: the id shows which instance a key leads to, so a replaced entry can be
// told from the old one.
class Photo final : public base::Object {
public:
    explicit Photo(int id) : id(id) {}
    int id;
};

TEST_F(CacheTest, PurgedByAMemoryWarningAndBoundedByCount) {
    // At most two entries; the second cache is made without a count and shows that a memory
    // warning reaches more than one cache.
    auto cache = base::Cache::create(2);
    auto other = base::Cache::create();
    cache->setObject_forKey(base::makeRef<Photo>(1), "a");
    cache->setObject_forKey(base::makeRef<Photo>(2), "b");
    other->setObject_forKey(base::makeRef<Photo>(9), "z");
    // Reading counts as use: without this look-up "a" would be the oldest entry and would be
    // evicted in place of "b".
    EXPECT_EQ(cache->objectOfTypeForKey<Photo>("a")->id, 1);  // "a" is now the most recent
    cache->setObject_forKey(base::makeRef<Photo>(3), "c");    // evicts "b"
    EXPECT_FALSE(cache->objectForKey("b"));
    EXPECT_TRUE(cache->objectForKey("a"));
    EXPECT_EQ(cache->count(), 2u);
    // Storing under a key already present replaces its object without adding an entry, so the
    // count stays 2 and removing "c" brings it to 1.
    cache->setObject_forKey(base::makeRef<Photo>(4), "a");
    EXPECT_EQ(cache->objectOfTypeForKey<Photo>("a")->id, 4);
    cache->removeObjectForKey("c");
    EXPECT_EQ(cache->count(), 1u);

    // A static call that names no cache, yet both are emptied by it.
    base::Cache::postMemoryWarning();
    EXPECT_EQ(cache->count(), 0u);
    EXPECT_EQ(other->count(), 0u);
    // Counts purges and not the objects lost in them: the eviction and the removal above do not
    // add to it.
    EXPECT_EQ(cache->purgeCount(), 1u);
}

}  // namespace
