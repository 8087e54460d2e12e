#pragma once
// Per-instance state that an extension (a category) attaches to an object it
// does not own the class of: a side table keyed by object and by a key address.
// The attached values go when the object goes.

#include "Base/Ref.h"

namespace base {

// Any address serves as a key; use the address of a static in the extension.
using AssociationKey = const void*;

void setAssociatedObject(const Object* owner, AssociationKey key, RefPtr<Object> value);
RefPtr<Object> associatedObject(const Object* owner, AssociationKey key);

template <typename T> RefPtr<T> associatedObjectAs(const Object* owner, AssociationKey key) {
    return dynamicPointerCast<T>(associatedObject(owner, key));
}

namespace detail {
void clearAssociatedObjects(const Object* owner);
}

}  // namespace base
