#pragma once
// The main run loop: FIFO tasks, and timers ordered by deadline then by the
// order they were scheduled. In tests the clock is virtual: nothing happens
// until the test calls runUntilIdle() or advanceBy(). In the example host the
// clock is real and run() waits for the next deadline.
//
// Tasks and timers run on the main thread only. post() may be called from any
// thread; everything else belongs to the main thread.

#include "Base/Ref.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <deque>
#include <thread>

namespace base {

using Task = std::function<void()>;
using TimerID = uint64_t;

class RunLoop {
public:
    enum class ClockKind { Virtual, Real };

    static RunLoop& main();

    // The thread that owns the main loop: the one that first asked for it,
    // unless a test adopts another.
    bool isMainThread() const;
    void adoptCurrentThreadAsMain();

    ClockKind clockKind() const;
    // Switches the clock; the virtual clock starts at 0 seconds.
    void setClockKind(ClockKind kind);
    // Seconds on the loop's clock (monotonic).
    double now() const;

    // Runs `task` on a later turn, after tasks already posted. Any thread.
    void post(Task task);

    // Runs `task` once after `delay` seconds. `owner` and `tag` let a caller
    // cancel by target, or by target and operation.
    TimerID schedule(double delay, Task task, const void* owner = nullptr, std::string tag = {});
    bool cancel(TimerID id);
    // Cancels every pending timer of this owner; answers how many.
    size_t cancelAll(const void* owner);
    size_t cancel(const void* owner, std::string_view tag);
    bool isScheduled(TimerID id) const;
    // Deadline of a pending timer, or a negative number.
    double deadline(TimerID id) const;
    size_t pendingTimerCount() const;
    size_t pendingTaskCount() const;

    // Runs posted tasks and the timers due now until there is nothing left to do
    // at the current time. Virtual time does not move. Answers the number run.
    size_t runUntilIdle();
    // Virtual clock: moves time forward to each timer due within `seconds`, in
    // order, running everything due at each step; ends at now + seconds.
    void advanceBy(double seconds);
    // Real clock: runs until stop() (or until nothing is left when
    // `untilIdle`).
    void run();
    void stop();

    // Drops every task and timer and restarts the virtual clock (tests).
    void reset();

private:
    RunLoop();
    struct TimerEntry {
        double deadline;
        uint64_t sequence;
        Task task;
        const void* owner;
        std::string tag;
    };
    bool runOneTask();
    bool runOneDueTimer();
    size_t cancelMatching(const std::function<bool(const TimerEntry&)>& matches);

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    std::map<std::pair<double, uint64_t>, TimerID> m_order;
    std::map<TimerID, TimerEntry> m_timers;
    uint64_t m_nextID = 1;
    ClockKind m_kind = ClockKind::Virtual;
    double m_virtualNow = 0;
    double m_realStart = 0;
    bool m_stopped = false;
    std::thread::id m_mainThread;
};

// The main queue: work handed to the main thread from anywhere.
namespace MainQueue {
// Runs `task` on the main thread on a later turn.
void async(Task task);
// Runs `task` on the main thread and waits for it; inline when already there.
// A thread the main thread may wait for must not use this (it deadlocks).
void sync(Task task);
}  // namespace MainQueue

// A one-shot timer on the main loop, as an object that can be invalidated.
class Timer final : public Object {
public:
    static Ref<Timer> scheduledTimer(double interval, Task task);
    void invalidate();
    bool isValid() const;
    double fireDeadline() const;
    ~Timer() override;

private:
    Timer() = default;
    TimerID m_id = 0;
};

}  // namespace base
