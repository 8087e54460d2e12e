#pragma once
// What the list scroll benchmarks share: the calling thread's processor clock
// (time spent waiting for a processor is left out), the list's loads run each
// on a thread of its own between steps (as between frames), and the heap in use.
#include "Base/RunLoop.h"
#include "KRModel.h"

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

inline int64_t heapInUse() {
    struct mallinfo2 info = mallinfo2();
    return int64_t(info.uordblks + info.hblkhd);
}

}  // namespace list_bench
