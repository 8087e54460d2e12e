#pragma once
// Images by name: the framework's own, else the host's.

#include "KRAppearanceTypes.h"

#include <string_view>

namespace KRUIBundle {
// The framework bundle's image of that name; when it has none, the host's
// main bundle's; else nothing.
KRImageRef krImageNamed(std::string_view name);
}  // namespace KRUIBundle
