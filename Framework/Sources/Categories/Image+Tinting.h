#pragma once
// Images of the framework bundle, plain or recoloured.

#include "KRAppearanceTypes.h"

#include <string_view>

namespace Tinting {
// The framework bundle's image of that name, read anew on each call, or nothing.
KRImageRef kr_imageNamed(std::string_view name);
// That image recoloured flat: every pixel takes the colour, keeping its alpha.
KRImageRef kr_tintedImageNamed_withTint(std::string_view name, const tk::Color* tint);
// The same picture (the plain image without a tint), read and recoloured once
// and then kept for the process, bounded and for any thread: for glyphs asked
// for again and again, which may share one immutable image.
KRImageRef kr_keptTintedImageNamed_withTint(std::string_view name, const tk::Color* tint);
}  // namespace Tinting
