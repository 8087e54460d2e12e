/*
 * Decides in one place, `_shouldUseDefaultFont`, whether the user's text size counts; the font and
 * the category name both follow that answer. The trait functions only derive a font from the one
 * given.
 */
#include "Categories/Font+KRFonts.h"

#include "KRHostSwitches.h"
#include "KRStyleProviderSupport.h"

#include "Base/ProcessSetting.h"
#include "Toolkit/Application.h"
#include "Toolkit/Font.h"


namespace {
struct IgnoreUserFontSizeTag;
using IgnoreUserFontSize = base::ProcessSetting<bool, IgnoreUserFontSizeTag>;
}  // namespace

namespace KRFonts {

// A setting that was never made counts as false. Either condition alone is enough to fall back to
// the default size.
bool _shouldUseDefaultFont() { return IgnoreUserFontSize::get().value_or(false) || !KRUIIsUserFontSizesEnabled(); }

void kr_setIgnoreUserFontSize(bool ignore) { IgnoreUserFontSize::set(ignore); }

KRFontRef kr_preferredFontForTextStyle(const std::string& textStyle) {
    base::Ref<tk::Font> preferred = tk::Font::preferredFontForTextStyle(textStyle);
    if (!_shouldUseDefaultFont()) return preferred;
    // The style's font is kept and only its size is replaced by the style's default.
    return preferred->fontWithSize(tk::Font::defaultPointSizeForTextStyle(textStyle));
}

std::string kr_preferredContentSizeCategoryName() {
    if (_shouldUseDefaultFont()) return tk::ContentSizeCategoryLarge;
    return tk::Application::shared().preferredContentSizeCategory();
}

bool kr_preferredContentSizeCategoryIsAccessibilityCategory() {
    // Tablets never report an accessibility size. Elsewhere the application is asked directly, so
    // this can be true while the name above is Large.
    if (krIsTabletIdiom()) return false;
    return tk::contentSizeCategoryIsAccessibilityCategory(tk::Application::shared().preferredContentSizeCategory());
}

// No font in gives no font out, here and in the italic form.
KRFontRef kr_boldFont(const KRFontRef& font) {
    return font ? KRFontRef(font->fontWithTraits(tk::FontTraitBold)) : nullptr;
}

KRFontRef kr_italicFont(const KRFontRef& font) {
    return font ? KRFontRef(font->fontWithTraits(tk::FontTraitItalic)) : nullptr;
}

}  // namespace KRFonts
