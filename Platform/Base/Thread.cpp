#include "Base/Thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace base {

bool Thread::applyScheduling(const ThreadOptions& options) {
    bool ok = true;
    // Time-sharing scheduling: whatever a caller asks for, never a real-time class.
    sched_param param{};
    param.sched_priority = 0;
    if (pthread_setschedparam(pthread_self(), SCHED_OTHER, &param) != 0) ok = false;
    if (options.niceValue > 0) {
        int nice = options.niceValue > 19 ? 19 : options.niceValue;
        // On Linux the nice value of a thread is set through its thread id.
        if (setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice) != 0) ok = false;
    }
    if (!options.name.empty()) pthread_setname_np(pthread_self(), options.name.substr(0, 15).c_str());
    return ok;
}

bool Thread::detachNewThread(std::function<void()> task, ThreadOptions options) {
    try {
        std::thread([task = std::move(task), options = std::move(options)] {
            applyScheduling(options);
            task();
        }).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace base
