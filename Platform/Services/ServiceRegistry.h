#pragma once
// The process-wide registry of platform services. Each service is an abstract
// interface; the registry answers the installed implementation, which is the
// service's stand-in unless a test installs another. The installed service is
// a base::ProcessSetting and the stand-in a base::OnceValue, both dropped
// before each test, so a test starts with fresh stand-ins whose answers it
// scripts and whose calls it reads.
//
// A service whose framework is optional declares it:
//     static constexpr std::string_view kFramework = base::framework::kTelephony;
// and is reached through loaded(), which loads the framework on first use and
// answers nothing when it cannot be loaded.

#include "Base/DynamicLoader.h"
#include "Base/Once.h"
#include "Base/ProcessSetting.h"

#include <memory>
#include <optional>
#include <string_view>

namespace svc {

template <typename Interface, typename StandIn> class ServiceSlot {
public:
    // The installed service (the stand-in unless a test swapped it).
    static Interface& get() {
        if (std::optional<std::shared_ptr<Interface>> installed = Installed::get(); installed && *installed)
            return **installed;
        return standIn();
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
        return *standIns().get([] { return std::make_shared<StandIn>(); });
    }

    // Tests: installs another implementation; nothing puts the stand-in back.
    static void install(std::shared_ptr<Interface> service) { Installed::set(std::move(service)); }

private:
    // Both are dropped by the process reset, the old service destroyed outside
    // their locks (a service's destructor may ask the registry).
    using Installed = base::ProcessSetting<std::shared_ptr<Interface>, ServiceSlot>;
    static base::OnceValue<std::shared_ptr<StandIn>>& standIns() {
        static base::OnceValue<std::shared_ptr<StandIn>> made;
        return made;
    }
};

}  // namespace svc
