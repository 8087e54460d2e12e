#pragma once
// Fonts: a family, a size and traits. Text styles map to sizes through the
// application's content-size category. Metrics and measurements come from
// the drawing layer's real glyphs: every family is drawn with its one font,
// bold when the bold trait is set.

#include "Base/Ref.h"
#include "Drawing/Font.h"
#include "Toolkit/Geometry.h"

#include <string>

namespace tk {

enum FontTraits : unsigned { FontTraitItalic = 1, FontTraitBold = 2 };

inline constexpr const char* FontTextStyleBody = "tkFontTextStyleBody";
inline constexpr const char* FontTextStyleHeadline = "tkFontTextStyleHeadline";
inline constexpr const char* FontTextStyleSubheadline = "tkFontTextStyleSubheadline";
inline constexpr const char* FontTextStyleFootnote = "tkFontTextStyleFootnote";
inline constexpr const char* FontTextStyleCaption1 = "tkFontTextStyleCaption1";
inline constexpr const char* FontTextStyleSecondHeadline = "tkFontTextStyleSecondHeadline";

class Font final : public base::Object {
public:
    static base::Ref<Font> systemFontOfSize(float size);
    static base::Ref<Font> boldSystemFontOfSize(float size);
    static base::Ref<Font> italicSystemFontOfSize(float size);
    static base::Ref<Font> fontWithName_size(std::string family, float size);
    // The style's size at the application's current content-size category.
    static base::Ref<Font> preferredFontForTextStyle(const std::string& style);
    // The style's size at the default category.
    static float defaultPointSizeForTextStyle(const std::string& style);

    const std::string& familyName() const { return m_family; }
    float pointSize() const { return m_size; }
    unsigned traits() const { return m_traits; }
    bool isBold() const { return m_traits & FontTraitBold; }
    bool isItalic() const { return m_traits & FontTraitItalic; }
    base::Ref<Font> fontWithSize(float size) const;
    base::Ref<Font> fontWithTraits(unsigned traits) const;

    // Metrics in points; the descender is negative.
    float ascender() const { return metrics().ascender; }
    float descender() const { return metrics().descender; }
    float capHeight() const { return metrics().capHeight; }
    float xHeight() const { return metrics().xHeight; }
    float leading() const { return metrics().leading; }
    float lineHeight() const { return metrics().lineHeight; }
    // The font the drawing layer measures and draws with.
    gfx::Font drawingFont() const { return gfx::Font{m_size, isBold()}; }

    // The text on one line (line feeds still break).
    Size sizeOfString(const std::string& text) const;
    // The text wrapped at `width` (0: no limit) in at most `lines` lines (0: any).
    Size sizeOfString_constrainedToWidth_numberOfLines(const std::string& text, float width, int lines) const;
    // Shrinks one point at a time from this font's size down to `minimumSize`
    // until the text fits on one line of `width`; `actualSize` receives the
    // size used. Answers the text's size at that size, truncated at the tail
    // to `width` when even the smallest does not fit.
    Size sizeOfString_minFontSize_actualFontSize_forWidth(const std::string& text, float minimumSize, float* actualSize,
                                                          float width) const;

    bool isEqual(const base::Object* other) const override;
    size_t hash() const override;
    std::string description() const override;

private:
    gfx::FontMetrics metrics() const { return gfx::fontMetrics(drawingFont()); }
    Font(std::string family, float size, unsigned traits) : m_family(std::move(family)), m_size(size), m_traits(traits) {}
    std::string m_family;
    float m_size;
    unsigned m_traits;
};

}  // namespace tk
