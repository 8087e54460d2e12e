#pragma once
// A style provider that passes every question to another provider; a
// subclass answers the questions it wants to answer itself.

#include "KRStyleProviderProtocol.h"

class KRStyleProviderForwarder : public KRStyleProviderProtocol {
public:
#define KR_STYLE_FORWARD(T, name, P, A) \
    T name P override { return forwardingTarget().name A; }
#define KR_STYLE_OP(T, name, P, A, S, answer) KR_STYLE_FORWARD(T, name, P, A)
#define KR_STYLE_OP_HAND(T, name, P, A, S) KR_STYLE_FORWARD(T, name, P, A)
#include "KRStyleProviderOperations.inc"
#undef KR_STYLE_OP
#undef KR_STYLE_OP_HAND
#undef KR_STYLE_FORWARD

protected:
    virtual KRStyleProviderProtocol& forwardingTarget() = 0;
};
