/*
 * Finds or makes an object's single weak reference, with look-up and storing done as one step
 * under a process-wide lock.
 */
#include "KRWeakReference.h"

#include "Base/AssociatedObjects.h"

#include <mutex>

namespace {
// The association key: one address for the whole process.
const char kWeakReferenceKey = 0;

std::mutex& creationLock() {
    // Never deleted, so the lock stays usable while static objects are destroyed at exit.
    static std::mutex* lock = new std::mutex;
    return *lock;
}
}  // namespace

base::Ref<KRWeakReference> KRWeakReference::weakReferenceWithObject(const base::Object& object) {
    std::lock_guard guard(creationLock());
    if (auto existing = base::associatedObjectAs<KRWeakReference>(&object, &kWeakReferenceKey))
        return existing.releaseNonNull();
    auto reference = base::adoptRef(new KRWeakReference(object));
    base::setAssociatedObject(&object, &kWeakReferenceKey, base::RefPtr<base::Object>(reference));
    return reference;
}
