#pragma once
// Fonts that follow the user's preferred text size only when the system is
// told to ("KRUserFontSizesEnabled") and no caller asked to ignore it.

#include "KRAppearanceTypes.h"

#include <string>

namespace KRFonts {
KRFontRef kr_preferredFontForTextStyle(const std::string& textStyle);
bool _shouldUseDefaultFont();
void kr_setIgnoreUserFontSize(bool ignore);
std::string kr_preferredContentSizeCategoryName();
bool kr_preferredContentSizeCategoryIsAccessibilityCategory();
// The font with the bold (italic) trait in place of its own, at its point size.
KRFontRef kr_boldFont(const KRFontRef& font);
KRFontRef kr_italicFont(const KRFontRef& font);
}  // namespace KRFonts
