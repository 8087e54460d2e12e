#pragma once
// A process-wide value that the host or a test may set and that the process
// reset clears (see ProcessState.h). Unset, it answers nothing and the owner
// falls back to its default. Thread-safe.
//
//   struct CurrentZoneTag;
//   using CurrentZone = base::ProcessSetting<TimeZone, CurrentZoneTag>;
//   TimeZone zone = CurrentZone::get().value_or(TimeZone::gmt());

#include "Base/ProcessState.h"

#include <mutex>
#include <optional>

namespace base {

template <typename T, typename Tag> class ProcessSetting {
public:
    static std::optional<T> get() {
        State& s = state();
        std::lock_guard g(s.lock);
        return s.value;
    }
    static void set(std::optional<T> value) {
        State& s = state();
        std::lock_guard g(s.lock);
        s.value = std::move(value);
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
