/*
 * Checks what the main run loop runs, in which order and at what reported time, against a clock
 * that moves only when a test moves it. Work goes in through schedule, post, Timer or MainQueue
 * and waits there until runUntilIdle turns the loop with the time unchanged, or advanceBy turns it
 * while moving the time on. The last two tests bring in real threads, so they rely on join and on
 * a main thread that keeps turning the loop.
 */
#include "Base/RunLoop.h"
#include "Testing/TestEnvironment.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace base;
using RunLoopTest = testing_support::KRTest;

TEST_F(RunLoopTest, TimersFireByDeadlineThenBySchedulingOrder) {
    std::vector<std::string> order;
    loop().schedule(2.0, [&] { order.push_back("b@2"); });
    loop().schedule(0.5, [&] { order.push_back("a@0.5"); });
    // Ties with "b@2" although a shorter timer was scheduled in between, so only scheduling order
    // can put b before c.
    loop().schedule(2.0, [&] { order.push_back("c@2"); });
    loop().post([&] { order.push_back("task"); });
    loop().schedule(0, [&] { order.push_back("zero"); });

    runUntilIdle();  // time stands still: only the task and the zero-delay timer
    EXPECT_EQ(order, (std::vector<std::string>{"task", "zero"}));
    advanceBy(1.0);
    EXPECT_EQ(order.back(), "a@0.5");
    EXPECT_DOUBLE_EQ(loop().now(), 1.0);
    advanceBy(1.0);
    EXPECT_EQ(order, (std::vector<std::string>{"task", "zero", "a@0.5", "b@2", "c@2"}));
}

TEST_F(RunLoopTest, ATimerThatPostsWorkRunsItAtItsOwnTime) {
    std::vector<std::pair<std::string, double>> seen;
    loop().schedule(1.0, [&] {
        seen.push_back({"timer", loop().now()});
        loop().post([&] { seen.push_back({"posted", loop().now()}); });
        // The delay counts from the time the enclosing timer reports, so 1.0 + 0.25 gives 1.25,
        // although the test advances to 2.0 in one step.
        loop().schedule(0.25, [&] { seen.push_back({"chained", loop().now()}); });
    });
    advanceBy(2.0);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (std::pair<std::string, double>{"timer", 1.0}));
    EXPECT_EQ(seen[1], (std::pair<std::string, double>{"posted", 1.0}));
    EXPECT_EQ(seen[2], (std::pair<std::string, double>{"chained", 1.25}));
}

TEST_F(RunLoopTest, CancelByIdentifierOwnerAndTag) {
    int owner = 0, other = 0;
    std::vector<std::string> fired;
    TimerID one = loop().schedule(1, [&] { fired.push_back("one"); });
    loop().schedule(
        1, [&] { fired.push_back("flush"); }, &owner, "flush");
    loop().schedule(
        1, [&] { fired.push_back("save"); }, &owner, "save");
    loop().schedule(
        1, [&] { fired.push_back("other"); }, &other, "flush");
    EXPECT_TRUE(loop().cancel(one));
    EXPECT_FALSE(loop().cancel(one));
    // Owner and tag must both match: "save" has another tag and the third timer another owner, so
    // exactly one goes.
    EXPECT_EQ(loop().cancel(&owner, "flush"), 1u);
    advanceBy(0.5);
    // Only "save" is left for this owner. The clock stands at 0.5, before the deadline of 1, so
    // the timer is still there to be cancelled.
    EXPECT_EQ(loop().cancelAll(&owner), 1u);
    advanceBy(1);
    EXPECT_EQ(fired, (std::vector<std::string>{"other"}));
}

TEST_F(RunLoopTest, TimerObjectsAreHeldByTheLoopUntilTheyFireOrAreInvalidated) {
    int fired = 0;
    WeakPtr<Timer> weak;
    {
        // The test's only strong reference ends with this scope, so the weak pointer can stay live
        // only if something else holds the timer.
        Ref<Timer> t = Timer::scheduledTimer(30, [&] { ++fired; });
        weak = t;
    }
    ASSERT_TRUE(weak.get());
    EXPECT_TRUE(weak.get()->isValid());
    EXPECT_DOUBLE_EQ(weak.get()->fireDeadline(), 30);
    advanceBy(30);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(weak.get());

    Ref<Timer> cancelled = Timer::scheduledTimer(1, [&] { ++fired; });
    cancelled->invalidate();
    EXPECT_FALSE(cancelled->isValid());
    advanceBy(5);
    EXPECT_EQ(fired, 1);
}

TEST_F(RunLoopTest, CancellingATimerWhoseTaskCancelsOthersDoesNotDeadlock) {
    struct Canceller : Object {
        ~Canceller() override { RunLoop::main().cancelAll(this); }
    };
    RefPtr<Canceller> c = adoptRefPtr(new Canceller);
    int owner = 0;
    loop().schedule(
        1, [held = c] {}, &owner);
    // Leaves the copy captured by the task as the last reference, so dropping the task runs
    // ~Canceller.
    c = nullptr;
    EXPECT_EQ(loop().cancelAll(&owner), 1u);  // destroys Canceller, which re-enters the loop
}

TEST_F(RunLoopTest, ThreadedMainQueueTakesWorkFromOtherThreads) {
    std::atomic<int> ran{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) MainQueue::async([&] { ++ran; });
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(ran.load(), 0);  // nothing runs until the main loop turns
    runUntilIdle();
    EXPECT_EQ(ran.load(), 400);
}

TEST_F(RunLoopTest, ThreadedSyncToMainWaitsForTheMainThread) {
    std::atomic<bool> done{false};
    int value = 0;
    std::thread worker([&] {
        MainQueue::sync([&] {
            EXPECT_TRUE(RunLoop::main().isMainThread());
            value = 42;
        });
        done = true;
    });
    while (!done) runUntilIdle();
    // Joining before done is set would hang: the worker cannot leave sync until this thread has
    // run its block.
    worker.join();
    EXPECT_EQ(value, 42);
}

}  // namespace
