#pragma once
// Process-wide values that tests must control (locale, calendar, time zone,
// preferences root, host identity, once-caches) register a reset here when they
// are first made. The test fixture resets them all before each test, so no test
// sees another's state.

namespace base {

using ResetHook = void (*)();

// Registers `hook` once (a second registration of the same hook is ignored).
void registerProcessResetHook(ResetHook hook);
// Runs every registered hook, in registration order.
void resetProcessStateForTesting();

}  // namespace base
