#pragma once
// Delegate protocols. A protocol is an interface deriving from base::Protocol;
// its required operations are pure virtual. Each optional operation is a
// one-method interface nested in the protocol (named Opt_<operation>), which a
// delegate inherits when it implements it; callers ask with implements<>(),
// which answers without calling anything.
//
// Delegates, data sources and targets are never owned: WeakDelegate<P> holds
// one weakly and hands out a strong keep-alive for the length of a call.

#include "Base/Assert.h"
#include "Base/Ref.h"

namespace base {

class Protocol {
public:
    virtual ~Protocol() = default;
};

// The optional interface `Opt` of `p`, or nothing when it does not implement it.
template <typename Opt, typename P> Opt* implements(P* p) { return p ? dynamic_cast<Opt*>(p) : nullptr; }

template <typename P> class WeakDelegate {
public:
    WeakDelegate() = default;
    WeakDelegate(P* p) { set(p); }

    void set(P* p) {
        m_raw = p;
        Object* object = p ? dynamic_cast<Object*>(p) : nullptr;
        KR_ASSERT(!p || object, "A delegate must be a reference-counted object");
        m_object = object;
    }
    WeakDelegate& operator=(P* p) {
        set(p);
        return *this;
    }

    // Holds the delegate alive while in scope; empty once the delegate is gone.
    class Locked {
    public:
        P* get() const { return m_ptr; }
        P* operator->() const { return m_ptr; }
        explicit operator bool() const { return m_ptr != nullptr; }
        template <typename Opt> Opt* optional() const { return implements<Opt>(m_ptr); }

    private:
        friend class WeakDelegate;
        RefPtr<Object> m_keep;
        P* m_ptr = nullptr;
    };

    Locked lock() const {
        Locked l;
        l.m_keep = m_object.get();
        l.m_ptr = l.m_keep ? m_raw : nullptr;
        return l;
    }
    // The delegate without keeping it alive (identity tests only).
    P* unsafeGet() const { return m_object.expired() ? nullptr : m_raw; }
    bool isSet() const { return !m_object.expired(); }
    bool is(const P* p) const { return p && unsafeGet() == p; }

private:
    WeakPtr<Object> m_object;
    P* m_raw = nullptr;
};

}  // namespace base
