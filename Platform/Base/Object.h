#pragma once
// The root of every reference-counted object of the system and its platform
// layers. A new object has a count of 1, owned by whoever made it (adopt it into
// a Ref). Weak references go through one shared control block per object, which
// outlives the object and reads as empty once it is gone.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

namespace base {

class Object;

namespace detail {
// Shared by an object and all weak references to it. `object` is cleared (under
// the weak lock) when the last strong reference goes, before destruction.
struct WeakControl {
    std::atomic<Object*> object;
    explicit WeakControl(Object* o) : object(o) {}
};
}  // namespace detail

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    void retain() const noexcept { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    void release() const noexcept;
    // Visible so that tests can check ownership claims.
    int32_t retainCount() const noexcept { return m_refCount.load(std::memory_order_acquire); }

    // The class's name for descriptions and the class registry: the demangled C++
    // name without namespaces unless a subclass overrides it.
    virtual std::string className() const;
    // Debug text. Never routed into log lines: it may carry names and numbers.
    virtual std::string description() const;
    // Equality and hash of value objects; identity by default. Hash agrees with equality.
    virtual bool isEqual(const Object* other) const { return this == other; }
    virtual size_t hash() const { return std::hash<const void*>()(this); }

    // The shared weak control block, made on first use.
    std::shared_ptr<detail::WeakControl> weakControl() const;

    // Number of Objects alive in this process (the tests' leak check).
    static int64_t liveObjectCount() noexcept;

    // Set once an extension attaches state to this object (see AssociatedObjects.h).
    void markHasAssociations() const noexcept { m_hasAssociations.store(true, std::memory_order_release); }

protected:
    Object() noexcept;
    virtual ~Object();

private:
    mutable std::atomic<int32_t> m_refCount{1};
    mutable std::shared_ptr<detail::WeakControl> m_weak;
    mutable std::atomic<bool> m_hasWeak{false};
    mutable std::atomic<bool> m_hasAssociations{false};
};

// Demangled type name without namespace qualifiers.
std::string demangledClassName(const std::type_info& info);

}  // namespace base
