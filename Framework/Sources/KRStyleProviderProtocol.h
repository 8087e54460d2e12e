#pragma once
// The style provider protocol: every colour, font, image, metric and
// behaviour switch a screen asks for. KRStyleProvider adopts it with the
// plain phone look; KRCustomAppearanceProvider adopts it by forwarding.
// The operations are listed once, in KRStyleProviderOperations.inc.

#include "KRAppearanceTypes.h"

#include "Base/Protocol.h"

class KRStyleProviderProtocol : public base::Object, public base::Protocol {
public:
#define KR_STYLE_OP(T, name, P, A, S, answer) virtual T name P = 0;
#define KR_STYLE_OP_HAND(T, name, P, A, S) virtual T name P = 0;
#include "KRStyleProviderOperations.inc"
#undef KR_STYLE_OP
#undef KR_STYLE_OP_HAND
};
