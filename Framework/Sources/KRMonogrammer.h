#pragma once
// Circular avatar images of one diameter: a person's photo cut to a circle,
// else the person's initials knocked out of (or printed on) a coloured disc,
// else a silhouette disc. One monogrammer serves one diameter and one style
// and caches the three images that do not depend on a person (silhouette,
// question mark, plain mask disc); photo and initials discs are drawn anew on
// every request.
//
// Main thread, except silhouetteMonogram(), which any thread may ask: off the
// main thread an image that is not cached yet is made on the main queue while
// the caller waits.

#include "Base/Object.h"
#include "Base/Ref.h"
#include "ContactsDatabase/KRTypes.h"
#include "Drawing/Color.h"
#include "Drawing/Font.h"
#include "Drawing/Image.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {
class BitmapContext;
}

class KRMonogrammer : public base::Object {
public:
    // Styles: 0 light grey disc with holes for the initials, 1 black on white,
    // 2 and 3 translucent dark and light discs with holes.
    static base::Ref<KRMonogrammer> initWithStyle_diameter(int32_t style, float diameter);
    // Diameter 0 and no silhouette image: set a diameter before asking for
    // monograms of records. Logs that initWithStyle_diameter should be used.
    static base::Ref<KRMonogrammer> init();
    ~KRMonogrammer() override;

    float diameter() const { return m_diameter; }
    void setDiameter(float diameter);
    // Absent for a style above 3: nothing is filled.
    std::optional<gfx::Color> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<gfx::Color> color);
    gfx::Font font() const { return m_font; }
    void setFont(gfx::Font font);
    std::optional<gfx::Color> textColor() const { return m_textColor; }
    void setTextColor(std::optional<gfx::Color> color);
    bool textKnockout() const { return m_textKnockout; }
    void setTextKnockout(bool knockout);
    float innerBorderWidth() const { return m_innerBorderWidth; }
    const std::string& silhouetteImageName() const { return m_silhouetteImageName; }
    int32_t style() const { return m_style; }

    // Nothing while the diameter is 0; the silhouette for no record. Else the
    // photo of the linked person preferred for the image, cut to a circle
    // (`isPersonImage` becomes YES), else the record's own initials, else the
    // silhouette.
    base::RefPtr<gfx::Image> monogramForPerson_isPersonImage(KRRecordRef person, bool* isPersonImage);
    base::RefPtr<gfx::Image> monogramForPerson(KRRecordRef person) {
        return monogramForPerson_isPersonImage(person, nullptr);
    }
    // NO for no record; YES when it has initials or image data of its own.
    bool hasImageOrInitialsForPerson(KRRecordRef person) const;
    bool hasMonogramForPerson(KRRecordRef person) const { return hasImageOrInitialsForPerson(person); }

    // The initials disc of the names, else the silhouette. Either name may be absent.
    base::RefPtr<gfx::Image> monogramForPersonWithFirstName_lastName(const std::optional<std::string>& firstName,
                                                                     const std::optional<std::string>& lastName);

    // Cached until a property changes.
    base::RefPtr<gfx::Image> silhouetteMonogram();
    base::RefPtr<gfx::Image> questionMarkMonogram();
    base::RefPtr<gfx::Image> knockoutMaskMonogram();
    base::RefPtr<gfx::Image> defaultMonogram() { return questionMarkMonogram(); }
    base::RefPtr<gfx::Image> maskForMonogram() { return knockoutMaskMonogram(); }
    // Every style but 1 gets an opaque black disc.
    void monogramsAsFlatImages();

    // The upper-cased first characters of the names, first name first; nothing
    // when both are absent, when either holds non-Latin or emoji characters, or
    // when both are empty. A character is a whole grapheme cluster, so an
    // accented letter written with a combining mark stays whole.
    static std::optional<std::string> _initialsForFirstName_lastName(const std::optional<std::string>& firstName,
                                                                     const std::optional<std::string>& lastName);
    // The record rule: the names rule for a record of the person kind;
    // organisations have no initials.
    static std::optional<std::string> _initialsForPerson(KRRecordRef person);
    // The photo stretched into the circle; data that does not decode gives an
    // empty circle. Nothing for no data.
    base::RefPtr<gfx::Image> _copyMonogramWithImageData(const std::vector<uint8_t>* data) const;
    base::RefPtr<gfx::Image> _copyMonogramWithInitials(const std::optional<std::string>& initials) const;
    base::RefPtr<gfx::Image> _copyMonogramWithSilhouette() const;
    base::RefPtr<gfx::Image> _copyMonogramWithKnockoutMask() const;

    // Pixels per point of the images: the main screen's scale.
    static float screenScale();

protected:
    KRMonogrammer() = default;

private:
    void emptyCache();
    // A transparent diameter-sized context clipped to the inscribed circle.
    base::RefPtr<gfx::BitmapContext> circleContext() const;
    // Stores a new value and empties the cache; nothing for the same value.
    template <typename T> void changeProperty(T& field, T value);
    struct Cache {
        base::RefPtr<gfx::Image> silhouette, questionMark, mask;
    };

    float m_diameter = 0;
    std::optional<gfx::Color> m_backgroundColor;
    gfx::Font m_font = gfx::Font::system(14);
    std::optional<gfx::Color> m_textColor;
    bool m_textKnockout = false;
    float m_innerBorderWidth = 0;
    std::string m_silhouetteImageName;
    int32_t m_style = 0;
    // The silhouette may be read from another thread while the main thread fills the cache.
    mutable std::mutex m_cacheLock;
    Cache m_cache;
};

// YES for an absent name and for names without non-Latin or emoji characters.
bool _isRomanName(const std::optional<std::string>& name);
