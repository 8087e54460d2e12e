#pragma once
// Classes by name: cells made from a class name, restoration classes, plug-in
// principal classes. A class registers a factory under its name once.

#include "Base/Ref.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

using ClassFactory = std::function<RefPtr<Object>()>;

class ClassRegistry {
public:
    static void registerClass(std::string name, ClassFactory factory);
    static bool hasClass(std::string_view name);
    // A new instance of the named class, or nothing for an unknown name.
    static RefPtr<Object> create(std::string_view name);
    static std::vector<std::string> registeredNames();
    static void unregisterClass(std::string_view name);
};

// Registers T (default-constructible through T::create() or new T) at start-up
// of the first use of this object: use in a .cpp file.
template <typename T> struct RegisterClass {
    explicit RegisterClass(std::string name) {
        ClassRegistry::registerClass(std::move(name), [] { return RefPtr<Object>(adoptRef(new T)); });
    }
};

}  // namespace base
