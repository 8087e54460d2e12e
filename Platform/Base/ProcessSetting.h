#pragma once
// A process-wide value that the host or a test may set and that the process
// reset clears (see ProcessState.h). Unset, it answers nothing and the owner
// falls back to its default. Thread-safe. This is the one way to keep a value
// that the host or a test injects (a locale, a switch, a starter, a service);
// a value the process makes for itself once is a base::OnceValue (Once.h).
//
//   struct CurrentZoneTag;
//   using CurrentZone = base::ProcessSetting<TimeZone, CurrentZoneTag>;
//   TimeZone zone = CurrentZone::get().value_or(TimeZone::gmt());

#include "Base/ProcessState.h"

#include <mutex>
#include <optional>
#include <utility>

namespace base {

template <typename T, typename Tag> class ProcessSetting {
public:
    static std::optional<T> get() {
        State& s = state();
        std::lock_guard g(s.lock);
        return s.value;
    }
    // The value set before is destroyed after the lock is let go, so its
    // destructor may read the setting.
    static void set(std::optional<T> value) {
        State& s = state();
        std::unique_lock g(s.lock);
        [[maybe_unused]] std::optional<T> before = std::exchange(s.value, std::move(value));
        g.unlock();
    }
    // The stored value, or the value `make` gives, stored until the reset.
    template <typename Make> static T getOrMake(Make&& make) {
        State& s = state();
        std::lock_guard g(s.lock);
        if (!s.value) s.value = make();
        return *s.value;
    }

private:
    struct State {
        std::mutex lock;
        std::optional<T> value;
    };
    static State& state() {
        static State* s = [] {
            registerProcessResetHook(&reset);
            return new State;
        }();
        return *s;
    }
    static void reset() { set(std::nullopt); }
};

}  // namespace base
