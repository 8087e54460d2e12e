#pragma once
// The process-wide registry of platform services. Each service is an abstract
// interface; the registry answers the installed implementation, which is the
// service's stand-in unless a test installs another. Every slot is reset
// before each test (base::registerProcessResetHook), so a test starts with
// fresh stand-ins whose answers it scripts and whose calls it reads.
//
// A service whose framework is optional declares it:
//     static constexpr std::string_view kFramework = base::framework::kTelephony;
// and is reached through loaded(), which loads the framework on first use and
// answers nothing when it cannot be loaded.

#include "Base/ProcessState.h"
#include "Base/DynamicLoader.h"

#include <memory>
#include <mutex>
#include <string_view>

namespace svc {

template <typename Interface, typename StandIn>
class ServiceSlot {
public:
    // The installed service (the stand-in unless a test swapped it).
    static Interface& get() {
        std::lock_guard g(lock());
        return *currentLocked();
    }

    // The service after loading its framework, or nothing when the framework
    // cannot be loaded.
    static Interface* loaded() {
        if constexpr (requires { Interface::kFramework; }) {
            if (!base::DynamicLoader::shared().load(Interface::kFramework)) return nullptr;
        }
        return &get();
    }

    // The stand-in, made on first use (also while another service is installed).
    static StandIn& standIn() {
        std::lock_guard g(lock());
        return standInLocked();
    }

    // Tests: installs another implementation; nothing puts the stand-in back.
    static void install(std::shared_ptr<Interface> service) {
        std::lock_guard g(lock());
        registerReset();
        state().installed = std::move(service);
    }

private:
    struct State {
        std::shared_ptr<StandIn> standIn;
        std::shared_ptr<Interface> installed;
    };
    static State& state() {
        static State* s = new State;
        return *s;
    }
    static std::mutex& lock() {
        static std::mutex* m = new std::mutex;
        return *m;
    }
    static void registerReset() { base::registerProcessResetHook(&ServiceSlot::reset); }
    static StandIn& standInLocked() {
        registerReset();
        if (!state().standIn) state().standIn = std::make_shared<StandIn>();
        return *state().standIn;
    }
    static Interface* currentLocked() {
        if (state().installed) return state().installed.get();
        return &standInLocked();
    }
    static void reset() {
        std::shared_ptr<StandIn> oldStandIn;
        std::shared_ptr<Interface> oldInstalled;
        {
            std::lock_guard g(lock());
            oldStandIn = std::move(state().standIn);
            oldInstalled = std::move(state().installed);
        }
        // Destroyed outside the lock: a service's destructor may ask the registry.
    }
};

}  // namespace svc
