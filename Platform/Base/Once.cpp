/*
 * Keeps a process-wide list of living Once objects so that one reset hook can undo them all; first
 * use of the list registers the hook.
 */
#include "Base/Once.h"

#include "Base/ProcessState.h"

#include <algorithm>
#include <vector>

namespace base {

namespace {
struct Registry {
    std::mutex lock;
    std::vector<Once*> all;
};

void resetAll();

Registry& registry() {
    static Registry* r = [] {
        registerProcessResetHook(&resetAll);
        return new Registry;
    }();
    return *r;
}

void resetAll() {
    // Works on a copy because reset() may destroy a kept value that itself contains a Once, whose
    // destructor takes the registry lock again.
    std::vector<Once*> snapshot;
    {
        std::lock_guard g(registry().lock);
        snapshot = registry().all;
    }
    for (Once* once : snapshot) once->reset();
}
}  // namespace

Once::Once() {
    std::lock_guard g(registry().lock);
    registry().all.push_back(this);
}

Once::~Once() {
    std::lock_guard g(registry().lock);
    auto& all = registry().all;
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void Once::reset() {
    std::unique_lock g(m_lock);
    m_done.store(false, std::memory_order_release);
    didReset(g);
}

}  // namespace base
