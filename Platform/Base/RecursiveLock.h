#pragma once
// A lock the thread that holds it may take again. Satisfies Lockable, so it
// works with std::lock_guard and std::unique_lock.

#include <mutex>

namespace base {

class RecursiveLock {
public:
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool tryLock() { return m_mutex.try_lock(); }
    bool try_lock() { return tryLock(); }

private:
    std::recursive_mutex m_mutex;
};

}  // namespace base
