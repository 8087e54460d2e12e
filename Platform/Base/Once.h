#pragma once
// One-time initialisation that tests can undo. Every Once (and OnceValue)
// registers itself with the process reset, so each test starts with every
// one-time cache of the process empty again. This is the one way to keep a
// value the process makes for itself on first use; a value that the host or a
// test sets is a base::ProcessSetting (ProcessSetting.h).
//
//   static base::Once once;
//   once.callOnce([] { ... });
//
//   static base::OnceValue<Settings> settings;
//   const Settings& s = settings.get([] { return readSettings(); });
//
// KR_KEPT(expr) is the same cache where an expression is wanted: every
// expansion keeps its own OnceValue, made from `expr` on first use.
//
//   KRImageRef mask() { return KR_KEPT(loadImage("Mask")); }

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace base {

class Once {
public:
    Once();
    virtual ~Once();
    Once(const Once&) = delete;
    Once& operator=(const Once&) = delete;

    // Runs `body` the first time only; other callers wait for it to finish.
    // If `body` throws, the next call tries again.
    template <typename F> void callOnce(F&& body) {
        if (m_done.load(std::memory_order_acquire)) return;
        std::lock_guard g(m_lock);
        if (m_done.load(std::memory_order_relaxed)) return;
        body();
        m_done.store(true, std::memory_order_release);
    }
    bool hasRun() const { return m_done.load(std::memory_order_acquire); }
    // Undoes the initialisation (tests; not while another thread is in callOnce).
    void reset();

protected:
    // Called by reset() with the lock held: takes what the body made. It may
    // let the lock go (so that what it drops is destroyed outside it).
    virtual void didReset(std::unique_lock<std::mutex>&) {}

private:
    std::mutex m_lock;
    std::atomic<bool> m_done{false};
};

// A value made on first use, dropped by reset().
template <typename T> class OnceValue final : public Once {
public:
    template <typename Make> const T& get(Make&& make) {
        callOnce([&] { m_value.emplace(make()); });
        return *m_value;
    }

protected:
    void didReset(std::unique_lock<std::mutex>& lock) override {
        [[maybe_unused]] std::optional<T> dropped = std::exchange(m_value, std::nullopt);
        lock.unlock();
    }

private:
    std::optional<T> m_value;
};

}  // namespace base

#define KR_KEPT(expr)                                                          \
    ([&] {                                                                     \
        static ::base::OnceValue<std::remove_cvref_t<decltype(expr)>> kr_kept; \
        return kr_kept.get([&] { return expr; });                              \
    }())
