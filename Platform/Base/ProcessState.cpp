/*
 * Keeps one mutex-guarded list of reset functions, which a test reset copies and then calls.
 */
#include "Base/ProcessState.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace base {

namespace {
struct Hooks {
    std::mutex lock;
    std::vector<ResetHook> hooks;
};
Hooks& hooks() {
    // Never deleted, so the list outlives static destructors.
    static Hooks* h = new Hooks;
    return *h;
}
}  // namespace

void registerProcessResetHook(ResetHook hook) {
    std::lock_guard g(hooks().lock);
    auto& list = hooks().hooks;
    if (std::find(list.begin(), list.end(), hook) == list.end()) list.push_back(hook);
}

void resetProcessStateForTesting() {
    std::vector<ResetHook> snapshot;
    {
        std::lock_guard g(hooks().lock);
        snapshot = hooks().hooks;
    }
    // Called without the lock: a hook may itself register another, and the mutex is not recursive.
    for (ResetHook hook : snapshot) hook();
}

}  // namespace base
