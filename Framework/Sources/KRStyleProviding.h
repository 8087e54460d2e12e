#pragma once
// What hands out a style provider to the views it owns.

#include "KRStyleProviderProtocol.h"

#include "Base/Protocol.h"

class KRStyleProviding : public base::Protocol {
public:
    // May be nothing: the asker then uses the default provider.
    virtual KRStyleProviderProtocol* styleProvider() const = 0;
};
