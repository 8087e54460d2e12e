/*
 * Maps class names to factories in one process-wide table behind a mutex. Each operation holds the
 * lock for its table access.
 */
#include "Base/ClassRegistry.h"

#include <map>
#include <mutex>

namespace base {

namespace {
struct Registry {
    std::mutex lock;
    std::map<std::string, ClassFactory, std::less<>> factories;
};
Registry& registry() {
    // Never deleted, so code that runs during static destruction still finds the table alive.
    static Registry* r = new Registry;
    return *r;
}
}  // namespace

void ClassRegistry::registerClass(std::string name, ClassFactory factory) {
    std::lock_guard g(registry().lock);
    // Registering a name again replaces its earlier factory.
    registry().factories[std::move(name)] = std::move(factory);
}

bool ClassRegistry::hasClass(std::string_view name) {
    std::lock_guard g(registry().lock);
    return registry().factories.find(name) != registry().factories.end();
}

RefPtr<Object> ClassRegistry::create(std::string_view name) {
    // The factory is copied out and runs after the lock is released: one that uses the registry
    // itself would otherwise deadlock on this non-recursive mutex.
    ClassFactory factory;
    {
        std::lock_guard g(registry().lock);
        auto it = registry().factories.find(name);
        if (it == registry().factories.end()) return nullptr;
        factory = it->second;
    }
    return factory();
}

std::vector<std::string> ClassRegistry::registeredNames() {
    std::lock_guard g(registry().lock);
    std::vector<std::string> names;
    for (const auto& [name, f] : registry().factories) names.push_back(name);
    return names;
}

void ClassRegistry::unregisterClass(std::string_view name) {
    std::lock_guard g(registry().lock);
    auto it = registry().factories.find(name);
    if (it != registry().factories.end()) registry().factories.erase(it);
}

}  // namespace base
