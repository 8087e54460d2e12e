/*
 * Creates immutable fonts and measures text with them through the drawing layer. Text styles get a
 * base size, moved by the distance of the application's content-size category from Large. Each
 * variant is a new object, and equality and hash rest on family, size and traits.
 */
#include "Toolkit/Font.h"

#include "Base/Format.h"
#include "Toolkit/Application.h"

#include <functional>
#include <map>

namespace tk {

namespace {
// Families are compared as text, so a font made by name with this family equals the plain system
// font of the same size.
constexpr const char* kSystemFamily = "System";

// Sizes at the default category, and the step per category away from it.
float baseSize(const std::string& style) {
    static const std::map<std::string, float> sizes = {
        {FontTextStyleBody, 17},     {FontTextStyleHeadline, 17}, {FontTextStyleSubheadline, 15},
        {FontTextStyleFootnote, 13}, {FontTextStyleCaption1, 12}, {FontTextStyleSecondHeadline, 15},
    };
    auto it = sizes.find(style);
    // An unknown style gets the body size, 17.
    return it == sizes.end() ? 17 : it->second;
}
}  // namespace

base::Ref<Font> Font::systemFontOfSize(float size) { return base::adoptRef(new Font(kSystemFamily, size, 0)); }
base::Ref<Font> Font::boldSystemFontOfSize(float size) {
    return base::adoptRef(new Font(kSystemFamily, size, FontTraitBold));
}
base::Ref<Font> Font::italicSystemFontOfSize(float size) {
    return base::adoptRef(new Font(kSystemFamily, size, FontTraitItalic));
}
base::Ref<Font> Font::fontWithName_size(std::string family, float size) {
    return base::adoptRef(new Font(std::move(family), size, 0));
}

float Font::defaultPointSizeForTextStyle(const std::string& style) { return baseSize(style); }

base::Ref<Font> Font::preferredFontForTextStyle(const std::string& style) {
    int index = contentSizeCategoryIndex(Application::shared().preferredContentSizeCategory());
    // A category that is not recognised counts as Large, which gives zero steps and the plain base
    // size.
    if (index < 0) index = contentSizeCategoryIndex(ContentSizeCategoryLarge);
    // Negative below Large. For the body style, -2 steps give 17 - 2 = 15, 2 steps give 19, and 5
    // steps give 17 + 3 + 2 * 4 = 28.
    int steps = index - contentSizeCategoryIndex(ContentSizeCategoryLarge);
    // One point per category up to the largest standard one, then four per accessibility category.
    float size = baseSize(style) + float(std::min(steps, 3)) + (steps > 3 ? float(steps - 3) * 4 : 0);
    unsigned traits = style == FontTextStyleHeadline ? unsigned(FontTraitBold) : 0u;
    return base::adoptRef(new Font(kSystemFamily, size, traits));
}

base::Ref<Font> Font::fontWithSize(float size) const { return base::adoptRef(new Font(m_family, size, m_traits)); }
// Replaces the whole mask: passing only the bold trait to an italic font drops the italic.
base::Ref<Font> Font::fontWithTraits(unsigned traits) const { return base::adoptRef(new Font(m_family, m_size, traits)); }

Size Font::sizeOfString(const std::string& text) const { return gfx::measureText(text, drawingFont()); }

Size Font::sizeOfString_constrainedToWidth_numberOfLines(const std::string& text, float width, int lines) const {
    gfx::TextStyle style;
    style.numberOfLines = lines;
    return gfx::measureText(text, drawingFont(), width, style);
}

Size Font::sizeOfString_minFontSize_actualFontSize_forWidth(const std::string& text, float minimumSize, float* actualSize,
                                                            float width) const {
    float size = m_size;
    // Measured with no width limit, so the loop compares the text's natural width.
    Size measured = gfx::measureText(text, gfx::Font{size, isBold()});
    // The next size is checked before it is taken, so the result never goes below the minimum
    // through shrinking: from 17 with a minimum of 14.5 it stops at 15. A minimum above the font's
    // own size means no shrinking at all.
    while (measured.width > width && size - 1 >= minimumSize) {
        size -= 1;
        measured = gfx::measureText(text, gfx::Font{size, isBold()});
    }
    if (actualSize) *actualSize = size;
    // Reached with a wider text only when the smallest size tried was still too wide; that case is
    // measured again as one truncated line.
    if (measured.width <= width) return measured;
    gfx::TextStyle style;
    style.lineBreak = gfx::LineBreakMode::TruncateTail;
    style.numberOfLines = 1;
    return gfx::measureText(text, gfx::Font{size, isBold()}, width, style);
}

bool Font::isEqual(const base::Object* other) const {
    auto* f = dynamic_cast<const Font*>(other);
    return f && f->m_family == m_family && f->m_size == m_size && f->m_traits == m_traits;
}

// Built from the same three fields isEqual compares, so equal fonts hash alike. A field added to
// one must be added to the other.
size_t Font::hash() const { return std::hash<std::string>()(m_family) ^ std::hash<float>()(m_size) ^ m_traits; }

std::string Font::description() const {
    return base::format("%@ %@%@%@", m_family, double(m_size), isBold() ? " bold" : "", isItalic() ? " italic" : "");
}

}  // namespace tk
