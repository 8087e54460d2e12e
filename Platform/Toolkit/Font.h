#pragma once
// Fonts: a family, a size and traits. Text styles map to sizes through the
// application's content-size category.

#include "Base/Ref.h"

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

    bool isEqual(const base::Object* other) const override;
    size_t hash() const override;
    std::string description() const override;

private:
    Font(std::string family, float size, unsigned traits) : m_family(std::move(family)), m_size(size), m_traits(traits) {}
    std::string m_family;
    float m_size;
    unsigned m_traits;
};

}  // namespace tk
