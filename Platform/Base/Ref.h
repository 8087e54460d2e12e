#pragma once
// Strong and weak references to base::Object.
//
//   Ref<T>     a strong reference that is never empty
//   RefPtr<T>  a strong reference that may be empty
//   WeakPtr<T> a zeroing weak reference; get() gives a RefPtr or nothing
//
// A new object comes with a count of 1: take it with adoptRef (or makeRef).
// Constructing a Ref or RefPtr from a raw pointer retains it.

#include "Base/Assert.h"
#include "Base/Object.h"

#include <cstddef>
#include <functional>
#include <utility>

namespace base {

template <typename T> class RefPtr;

template <typename T> class Ref {
public:
    enum AdoptTag { Adopt };
    Ref(T& object) : m_ptr(&object) { m_ptr->retain(); }
    Ref(T& object, AdoptTag) : m_ptr(&object) {}
    Ref(const Ref& other) : m_ptr(other.m_ptr) { m_ptr->retain(); }
    template <typename U> Ref(const Ref<U>& other) : m_ptr(other.ptr()) { m_ptr->retain(); }
    Ref(Ref&& other) noexcept : m_ptr(other.m_ptr) { other.m_ptr = nullptr; }
    template <typename U> Ref(Ref<U>&& other) noexcept : m_ptr(other.leakRef()) {}
    ~Ref() {
        if (m_ptr) m_ptr->release();
    }

    Ref& operator=(Ref other) noexcept {
        std::swap(m_ptr, other.m_ptr);
        return *this;
    }

    T* ptr() const noexcept { return m_ptr; }
    T* get() const noexcept { return m_ptr; }
    T& operator*() const noexcept { return *m_ptr; }
    T* operator->() const noexcept { return m_ptr; }
    operator T&() const noexcept { return *m_ptr; }

    // Gives up ownership without releasing.
    T* leakRef() noexcept {
        T* p = m_ptr;
        m_ptr = nullptr;
        return p;
    }

private:
    T* m_ptr;
};

template <typename T> class RefPtr {
public:
    RefPtr() noexcept = default;
    RefPtr(std::nullptr_t) noexcept {}
    RefPtr(T* object) : m_ptr(object) {
        if (m_ptr) m_ptr->retain();
    }
    RefPtr(const RefPtr& other) : m_ptr(other.m_ptr) {
        if (m_ptr) m_ptr->retain();
    }
    template <typename U> RefPtr(const RefPtr<U>& other) : m_ptr(other.get()) {
        if (m_ptr) m_ptr->retain();
    }
    RefPtr(RefPtr&& other) noexcept : m_ptr(other.m_ptr) { other.m_ptr = nullptr; }
    template <typename U> RefPtr(RefPtr<U>&& other) noexcept : m_ptr(other.leakRef()) {}
    template <typename U> RefPtr(const Ref<U>& other) : m_ptr(other.ptr()) { m_ptr->retain(); }
    template <typename U> RefPtr(Ref<U>&& other) noexcept : m_ptr(other.leakRef()) {}
    ~RefPtr() {
        if (m_ptr) m_ptr->release();
    }

    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(m_ptr, other.m_ptr);
        return *this;
    }

    T* get() const noexcept { return m_ptr; }
    T& operator*() const noexcept { return *m_ptr; }
    T* operator->() const noexcept { return m_ptr; }
    explicit operator bool() const noexcept { return m_ptr != nullptr; }

    T* leakRef() noexcept {
        T* p = m_ptr;
        m_ptr = nullptr;
        return p;
    }
    // Takes over a pointer whose count the caller owns.
    static RefPtr adopt(T* object) noexcept {
        RefPtr r;
        r.m_ptr = object;
        return r;
    }
    // Hands the reference over as a Ref; an empty one is a programming error.
    Ref<T> releaseNonNull() {
        KR_ASSERT(m_ptr, "an empty reference cannot become a Ref");
        T* p = leakRef();
        return Ref<T>(*p, Ref<T>::Adopt);
    }

private:
    T* m_ptr = nullptr;
};

template <typename T> Ref<T> adoptRef(T* object) { return Ref<T>(*object, Ref<T>::Adopt); }
template <typename T> RefPtr<T> adoptRefPtr(T* object) { return RefPtr<T>::adopt(object); }

// Makes a new object and hands back the only reference.
template <typename T, typename... Args> Ref<T> makeRef(Args&&... args) {
    return adoptRef(new T(std::forward<Args>(args)...));
}

template <typename T, typename U> bool operator==(const RefPtr<T>& a, const RefPtr<U>& b) { return a.get() == b.get(); }
template <typename T, typename U> bool operator==(const RefPtr<T>& a, const U* b) { return a.get() == b; }
template <typename T> bool operator==(const RefPtr<T>& a, std::nullptr_t) { return !a; }
template <typename T, typename U> bool operator==(const Ref<T>& a, const Ref<U>& b) { return a.ptr() == b.ptr(); }
template <typename T, typename U> bool operator==(const Ref<T>& a, const U* b) { return a.ptr() == b; }
template <typename T, typename U> bool operator==(const RefPtr<T>& a, const Ref<U>& b) { return a.get() == b.ptr(); }

template <typename T, typename U> RefPtr<T> dynamicPointerCast(const RefPtr<U>& from) {
    return RefPtr<T>(dynamic_cast<T*>(from.get()));
}
template <typename T, typename U> RefPtr<T> dynamicPointerCast(const Ref<U>& from) {
    return RefPtr<T>(dynamic_cast<T*>(from.ptr()));
}

namespace detail {
Object* retainFromWeak(const WeakControl& control);
}

template <typename T> class WeakPtr {
public:
    WeakPtr() noexcept = default;
    WeakPtr(std::nullptr_t) noexcept {}
    WeakPtr(const T* object) : m_typed(const_cast<T*>(object)) {
        if (object) m_control = static_cast<const Object*>(object)->weakControl();
    }
    template <typename U> WeakPtr(const RefPtr<U>& object) : WeakPtr(static_cast<T*>(object.get())) {}
    template <typename U> WeakPtr(const Ref<U>& object) : WeakPtr(static_cast<T*>(object.ptr())) {}
    template <typename U> WeakPtr(const WeakPtr<U>& other) : m_control(other.control()), m_typed(other.unsafeTyped()) {}

    // A strong reference to the object, or nothing once it is gone.
    RefPtr<T> get() const {
        if (!m_control) return nullptr;
        Object* object = detail::retainFromWeak(*m_control);
        if (!object) return nullptr;
        return RefPtr<T>::adopt(m_typed);
    }
    bool expired() const noexcept { return !m_control || !m_control->object.load(std::memory_order_acquire); }
    // Identity of the referent (also after it is gone): weak keys compare by it.
    const void* identity() const noexcept { return m_control.get(); }
    bool refersTo(const Object* object) const noexcept {
        return object && m_control && m_control->object.load(std::memory_order_acquire) == object;
    }
    void clear() noexcept {
        m_control.reset();
        m_typed = nullptr;
    }

    const std::shared_ptr<detail::WeakControl>& control() const noexcept { return m_control; }
    T* unsafeTyped() const noexcept { return m_typed; }

private:
    std::shared_ptr<detail::WeakControl> m_control;
    T* m_typed = nullptr;
};

}  // namespace base

template <typename T> struct std::hash<base::RefPtr<T>> {
    size_t operator()(const base::RefPtr<T>& p) const noexcept { return std::hash<const void*>()(p.get()); }
};
