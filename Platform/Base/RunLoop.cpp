/*
 * Runs queued tasks and one-shot timers on the main thread, timed by a real or a virtual clock.
 * Other threads may add work: posting and scheduling store it under m_lock and wake a loop waiting
 * in run. runUntilIdle then takes out one item at a time and calls it with the lock released, so a
 * task may itself post, schedule or cancel. Timers live in two maps that must change together,
 * m_timers by id and m_order by deadline and sequence. MainQueue and Timer are thin layers over
 * the shared loop.
 */
#include "Base/RunLoop.h"

#include "Base/Assert.h"

#include <chrono>
#include <future>
#include <vector>

namespace base {

namespace {
double realSeconds() {
    using namespace std::chrono;
    // The steady clock keeps deadlines unaffected by changes to the system's wall time.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// The constructing thread counts as main until adoptCurrentThreadAsMain names another, so for the
// shared loop that is whichever thread first calls main().
RunLoop::RunLoop() : m_realStart(realSeconds()), m_mainThread(std::this_thread::get_id()) {}

RunLoop& RunLoop::main() {
    static RunLoop* loop = new RunLoop;  // outlives static destructors
    return *loop;
}

bool RunLoop::isMainThread() const {
    std::lock_guard g(m_lock);
    return std::this_thread::get_id() == m_mainThread;
}

void RunLoop::adoptCurrentThreadAsMain() {
    std::lock_guard g(m_lock);
    m_mainThread = std::this_thread::get_id();
}

RunLoop::ClockKind RunLoop::clockKind() const {
    std::lock_guard g(m_lock);
    return m_kind;
}

// Restarts both clocks at 0 but leaves pending timers alone: one with deadline 5 then fires at 5
// on the new clock.
void RunLoop::setClockKind(ClockKind kind) {
    std::lock_guard g(m_lock);
    m_kind = kind;
    m_virtualNow = 0;
    m_realStart = realSeconds();
}

double RunLoop::now() const {
    std::lock_guard g(m_lock);
    return m_kind == ClockKind::Virtual ? m_virtualNow : realSeconds() - m_realStart;
}

void RunLoop::post(Task task) {
    {
        std::lock_guard g(m_lock);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_all();
}

TimerID RunLoop::schedule(double delay, Task task, const void* owner, std::string tag) {
    if (delay < 0) delay = 0;
    TimerID id;
    {
        std::lock_guard g(m_lock);
        double now = m_kind == ClockKind::Virtual ? m_virtualNow : realSeconds() - m_realStart;
        id = m_nextID++;
        // The id doubles as the sequence, so timers with equal deadlines fire in the order they
        // were scheduled.
        TimerEntry entry{now + delay, id, std::move(task), owner, std::move(tag)};
        // Must come before the next line, which moves the entry away.
        m_order.emplace(std::make_pair(entry.deadline, entry.sequence), id);
        m_timers.emplace(id, std::move(entry));
    }
    m_wake.notify_all();
    return id;
}

bool RunLoop::cancel(TimerID id) {
    // Declared before the guard so that it is destroyed after the unlock; what the task captured
    // may call back into the loop.
    Task dropped;
    std::lock_guard g(m_lock);
    auto it = m_timers.find(id);
    if (it == m_timers.end()) return false;
    m_order.erase({it->second.deadline, it->second.sequence});
    dropped = std::move(it->second.task);
    m_timers.erase(it);
    return true;
}

// The predicate runs with m_lock held, so it should only look at the entry.
size_t RunLoop::cancelMatching(const std::function<bool(const TimerEntry&)>& matches) {
    // Cancelled tasks are destroyed outside the lock: what they hold may call back.
    std::vector<Task> dropped;
    std::lock_guard g(m_lock);
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (matches(it->second)) {
            m_order.erase({it->second.deadline, it->second.sequence});
            dropped.push_back(std::move(it->second.task));
            it = m_timers.erase(it);
        } else {
            ++it;
        }
    }
    return dropped.size();
}

size_t RunLoop::cancelAll(const void* owner) {
    return cancelMatching([owner](const TimerEntry& e) { return e.owner == owner; });
}

size_t RunLoop::cancel(const void* owner, std::string_view tag) {
    return cancelMatching([owner, tag](const TimerEntry& e) { return e.owner == owner && e.tag == tag; });
}

bool RunLoop::isScheduled(TimerID id) const {
    std::lock_guard g(m_lock);
    return m_timers.count(id) != 0;
}

double RunLoop::deadline(TimerID id) const {
    std::lock_guard g(m_lock);
    auto it = m_timers.find(id);
    // Deadlines start from 0 or later because schedule clamps negative delays, which leaves -1
    // free to mean no such timer.
    return it == m_timers.end() ? -1.0 : it->second.deadline;
}

size_t RunLoop::pendingTimerCount() const {
    std::lock_guard g(m_lock);
    return m_timers.size();
}

size_t RunLoop::pendingTaskCount() const {
    std::lock_guard g(m_lock);
    return m_tasks.size();
}

bool RunLoop::runOneTask() {
    Task task;
    {
        std::lock_guard g(m_lock);
        if (m_tasks.empty()) return false;
        task = std::move(m_tasks.front());
        m_tasks.pop_front();
    }
    task();
    return true;
}

bool RunLoop::runOneDueTimer() {
    Task task;
    {
        std::lock_guard g(m_lock);
        if (m_order.empty()) return false;
        double now = m_kind == ClockKind::Virtual ? m_virtualNow : realSeconds() - m_realStart;
        auto first = m_order.begin();
        // A deadline equal to now is due; advanceBy relies on this when it sets the clock exactly
        // to a deadline.
        if (first->first.first > now) return false;
        TimerID id = first->second;
        m_order.erase(first);
        auto it = m_timers.find(id);
        task = std::move(it->second.task);
        // Removed before the task runs, so inside its own task a timer is no longer scheduled and
        // cancelling it answers false.
        m_timers.erase(it);
    }
    task();
    return true;
}

// Also runs work added by the tasks it calls, so a task that reposts itself without end keeps this
// from returning.
size_t RunLoop::runUntilIdle() {
    KR_ASSERT(isMainThread(), "The run loop runs on the main thread only");
    size_t count = 0;
    for (;;) {
        // Every task posted so far runs before the next timer fires.
        if (runOneTask()) {
            ++count;
            continue;
        }
        if (runOneDueTimer()) {
            ++count;
            continue;
        }
        break;
    }
    return count;
}

// Steps from deadline to deadline, so each task sees now() at its own due time. From 0 with timers
// at 1 and 2.5, advanceBy(2) fires the first at 1 and ends at 2; a timer of 0.5 scheduled by the
// first would fire at 1.5.
void RunLoop::advanceBy(double seconds) {
    KR_ASSERT(clockKind() == ClockKind::Virtual, "advanceBy needs the virtual clock");
    double end;
    {
        std::lock_guard g(m_lock);
        end = m_virtualNow + (seconds > 0 ? seconds : 0);
    }
    runUntilIdle();
    for (;;) {
        {
            std::lock_guard g(m_lock);
            if (m_order.empty() || m_order.begin()->first.first > end) {
                m_virtualNow = end;
                break;
            }
            // The maximum keeps an already overdue deadline from turning the clock back.
            m_virtualNow = std::max(m_virtualNow, m_order.begin()->first.first);
        }
        runUntilIdle();
    }
    runUntilIdle();
}

void RunLoop::run() {
    {
        std::lock_guard g(m_lock);
        // Clears any earlier stop, so only a stop made after this point ends the run.
        m_stopped = false;
    }
    for (;;) {
        runUntilIdle();
        std::unique_lock lock(m_lock);
        // Checked after the drain, so work already due still runs when a task calls stop.
        if (m_stopped) break;
        if (!m_tasks.empty()) continue;
        if (m_kind == ClockKind::Virtual) {
            // Nothing moves virtual time but the test; with nothing to do, stop.
            if (m_order.empty()) break;
            // Jumps to the next deadline instead of sleeping.
            m_virtualNow = m_order.begin()->first.first;
            continue;
        }
        if (m_order.empty()) {
            m_wake.wait(lock, [&] { return m_stopped || !m_tasks.empty() || !m_order.empty(); });
        } else {
            double wait = m_order.begin()->first.first - (realSeconds() - m_realStart);
            // With deadline 5 at time 4.8 this sleeps 0.2 at most; an overdue timer skips the wait
            // and fires on the next pass.
            if (wait > 0)
                m_wake.wait_for(lock, std::chrono::duration<double>(wait), [&] { return m_stopped || !m_tasks.empty(); });
        }
        if (m_stopped) break;
    }
}

void RunLoop::stop() {
    {
        std::lock_guard g(m_lock);
        m_stopped = true;
    }
    m_wake.notify_all();
}

// m_nextID is kept, so an id from before the reset cannot match a later timer.
void RunLoop::reset() {
    std::deque<Task> tasks;
    std::map<TimerID, TimerEntry> timers;
    {
        std::lock_guard g(m_lock);
        tasks.swap(m_tasks);
        timers.swap(m_timers);
        m_order.clear();
        m_virtualNow = 0;
        m_kind = ClockKind::Virtual;
        m_stopped = false;
    }
    // Captured objects are released outside the lock.
}

namespace MainQueue {
void async(Task task) { RunLoop::main().post(std::move(task)); }

void sync(Task task) {
    RunLoop& loop = RunLoop::main();
    // Posting and then waiting here would block the very thread that has to run the task.
    if (loop.isMainThread()) {
        task();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    // Capturing locals by reference works because this frame waits until the task has run.
    loop.post([&] {
        task();
        done.set_value();
    });
    finished.wait();
}
}  // namespace MainQueue

Ref<Timer> Timer::scheduledTimer(double interval, Task task) {
    // The loop holds the timer until it fires or is invalidated, as a platform
    // timer is held by its run loop.
    Ref<Timer> timer = adoptRef(new Timer);
    timer->m_id = RunLoop::main().schedule(
        interval,
        [held = Ref<Timer>(timer), task = std::move(task)]() mutable {
            // Cleared first so that isValid answers false while the task runs.
            held->m_id = 0;
            task();
        },
        timer.ptr());
    return timer;
}

void Timer::invalidate() {
    TimerID id = m_id;
    // Cleared before cancel because this may be gone afterwards; a second call then does nothing.
    m_id = 0;
    if (id) RunLoop::main().cancel(id);  // may release the last reference to this
}

bool Timer::isValid() const { return m_id && RunLoop::main().isScheduled(m_id); }

double Timer::fireDeadline() const { return m_id ? RunLoop::main().deadline(m_id) : -1.0; }

Timer::~Timer() = default;

}  // namespace base
