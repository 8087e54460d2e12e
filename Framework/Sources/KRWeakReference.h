#pragma once
// One shared weak reference per object, so that a block or a delayed task can
// name a controller or an action without keeping it alive. The object keeps its
// reference as an associated object, so the reference lives at least as long
// as the object; after the object is gone retainedReference() reads as nothing.

#include "Base/Object.h"
#include "Base/Ref.h"

class KRWeakReference final : public base::Object {
public:
    // The object's weak reference, made on first request. Two threads asking
    // for the same object get the same reference.
    static base::Ref<KRWeakReference> weakReferenceWithObject(const base::Object& object);
    // A reference is always made for an object: the plain initialiser gives none.
    static base::RefPtr<KRWeakReference> init() { return nullptr; }

    // The object with a reference for the caller, or nothing once it is gone.
    // Any thread.
    base::RefPtr<base::Object> retainedReference() const { return m_reference.get(); }
    template <typename T> base::RefPtr<T> retainedReferenceAs() const {
        return base::dynamicPointerCast<T>(retainedReference());
    }

private:
    explicit KRWeakReference(const base::Object& object) : m_reference(&object) {}
    base::WeakPtr<base::Object> m_reference;
};
