#pragma once
// The legacy card's person image view.

#include "KRAppearanceTypes.h"

#include <string_view>

class KRPersonImageView {
public:
    // The framework bundle's image of that name, owned by the caller, or
    // nothing when the bundle has none.
    static KRImageRef newImageWithName(std::string_view name);
};
