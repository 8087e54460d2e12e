#include "Base/Object.h"

#include "Base/AssociatedObjects.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace base {

namespace {
std::atomic<int64_t> g_liveObjects{0};
// One lock guards creating and clearing weak control blocks: the spin lock
// around the shared weak reference of the platform, as a plain mutex.
std::mutex& weakLock() {
    static std::mutex lock;
    return lock;
}
}  // namespace

Object::Object() noexcept { g_liveObjects.fetch_add(1, std::memory_order_relaxed); }

Object::~Object() {
    if (m_hasAssociations.load(std::memory_order_acquire)) detail::clearAssociatedObjects(this);
    g_liveObjects.fetch_sub(1, std::memory_order_relaxed);
}

void Object::release() const noexcept {
    if (m_hasWeak.load(std::memory_order_acquire)) {
        // A weak reference may be upgrading right now; decide under the lock.
        std::lock_guard<std::mutex> guard(weakLock());
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        m_weak->object.store(nullptr, std::memory_order_release);
    } else if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) != 1) {
        return;
    } else if (m_hasWeak.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> guard(weakLock());
        m_weak->object.store(nullptr, std::memory_order_release);
    }
    delete this;
}

std::shared_ptr<detail::WeakControl> Object::weakControl() const {
    std::lock_guard<std::mutex> guard(weakLock());
    if (!m_weak) {
        m_weak = std::make_shared<detail::WeakControl>(const_cast<Object*>(this));
        m_hasWeak.store(true, std::memory_order_release);
    }
    return m_weak;
}

namespace detail {
// Upgrades a weak control to a strong reference, or nothing when the object is
// gone or going. Called by WeakPtr::get().
Object* retainFromWeak(const WeakControl& control) {
    std::lock_guard<std::mutex> guard(weakLock());
    Object* object = control.object.load(std::memory_order_acquire);
    if (!object || object->retainCount() <= 0) return nullptr;
    object->retain();
    return object;
}
}  // namespace detail

int64_t Object::liveObjectCount() noexcept { return g_liveObjects.load(std::memory_order_relaxed); }

std::string demangledClassName(const std::type_info& info) {
    int status = 0;
    char* raw = abi::__cxa_demangle(info.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && raw) ? raw : info.name();
    std::free(raw);
    // Drop template arguments' effect on the search and keep the last component.
    size_t cut = std::string::npos;
    int depth = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '<') ++depth;
        else if (name[i] == '>') --depth;
        else if (depth == 0 && name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') cut = i + 1;
    }
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::string Object::className() const { return demangledClassName(typeid(*this)); }

std::string Object::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<" + className() + " " + address + ">";
}

}  // namespace base
