#pragma once
// Threads the system starts itself. A detached thread runs one task and ends;
// it asks for normal (time-sharing) scheduling, never a real-time policy, and
// may be given a nice value (0 = unchanged; higher is kinder to other work).

#include <functional>
#include <string>

namespace base {

struct ThreadOptions {
    std::string name;   // shown by debuggers; at most 15 bytes are kept
    int niceValue = 0;  // 0..19; a negative value (more priority) is not asked for
};

class Thread {
public:
    // Starts `task` on a new detached thread. Answers false when no thread
    // could be made (the task is not run).
    static bool detachNewThread(std::function<void()> task, ThreadOptions options = {});
    // Applies the scheduling of `options` to the calling thread; false when
    // the system refused part of it.
    static bool applyScheduling(const ThreadOptions& options);
};

}  // namespace base
