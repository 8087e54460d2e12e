#pragma once
// What the list scroll benchmarks share: the calling thread's processor clock
// (time spent waiting for a processor is left out), the list's loads run each
// on a thread of its own between steps (as between frames), and the heap in use.
#include "Base/RunLoop.h"
#include "KRModel.h"
#include "ListBenchPeople.h"
#include "Toolkit/TableView.h"
#include "Toolkit/Window.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace list_bench {

// The calling thread's processor time.
struct ThreadClock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<ThreadClock>;
    static time_point now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(duration(int64_t(t.tv_sec) * 1000000000 + t.tv_nsec));
    }
};

// Loads the list starts; each runs on a thread of its own between steps.
class Loads {
public:
    static Loads& shared() {
        static Loads loads;
        return loads;
    }
    void run() {
        for (;;) {
            std::vector<std::function<void()>> now;
            {
                std::lock_guard guard(m_lock);
                now.swap(m_pending);
            }
            if (now.empty()) return;
            for (auto& load : now) std::thread(std::move(load)).join();
            base::RunLoop::main().runUntilIdle();
        }
    }
    void drop() {
        std::lock_guard guard(m_lock);
        m_pending.clear();
    }

private:
    Loads() {
        KRModel::setBackgroundThreadStarter([this](std::function<void()> task) {
            std::lock_guard guard(m_lock);
            m_pending.push_back(std::move(task));
            return true;
        });
    }
    std::mutex m_lock;
    std::vector<std::function<void()>> m_pending;
};

// The steps of a scroll: the main thread's processor time of each.
class ScrollSteps {
public:
    template <typename Step> void time(Step&& step) {
        const ThreadClock::time_point begun = ThreadClock::now();
        step();
        const ThreadClock::duration took = ThreadClock::now() - begun;
        m_iteration += took;
        m_steps.push_back(std::chrono::duration<double, std::micro>(took).count());
        if (took > std::chrono::milliseconds(2)) ++m_over2ms;
    }
    // The time of the steps since the last call, in seconds.
    double takeIterationSeconds() {
        const double seconds = std::chrono::duration<double>(m_iteration).count();
        m_iteration = {};
        return seconds;
    }
    // The screen scrolled in `table` leaves `window`; an error when it showed no rows.
    static void closeScreen(benchmark::State& state, tk::Window& window, tk::TableView& table) {
        if (table.visibleCells().empty()) state.SkipWithError("no rows shown");
        window.setRootViewController(nullptr);
        base::RunLoop::main().runUntilIdle();
    }
    // Once the screen has gone: the loads not run are dropped and the
    // iteration takes the time of its steps.
    void endIteration(benchmark::State& state, Loads& loads) {
        loads.drop();
        base::RunLoop::main().reset();
        state.SetIterationTime(takeIterationSeconds());
    }
    // Per iteration: the steps, their percentiles and longest, and how many took over 2 ms.
    void report(benchmark::State& state) const {
        const double n = double(state.iterations());
        state.counters["steps"] = double(m_steps.size()) / n;
        state.counters["p50_us"] = percentile(m_steps, 50);
        state.counters["p99_us"] = percentile(m_steps, 99);
        state.counters["max_us"] = percentile(m_steps, 100);
        state.counters["over_2ms"] = m_over2ms / n;
    }

private:
    std::vector<double> m_steps;
    double m_over2ms = 0;
    ThreadClock::duration m_iteration{};
};

inline int64_t heapInUse() {
    struct mallinfo2 info = mallinfo2();
    return int64_t(info.uordblks + info.hblkhd);
}

}  // namespace list_bench
