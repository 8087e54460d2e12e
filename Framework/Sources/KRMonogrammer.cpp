/*
 * Draws round contact pictures: a photo clipped to a circle, initials on a disc, or a silhouette
 * when neither can be had. Requests for a person or a name go through the private drawing methods,
 * each of which returns null when it cannot draw, and then fall back to the silhouette. The
 * silhouette, the question mark and the mask are cached under a lock, while photos and initials
 * are drawn anew for each request. Changing a drawing property empties that cache, and the
 * silhouette is drawn on the main thread only.
 */
#include "KRMonogrammer.h"

#include "Base/Log.h"
#include "Base/RunLoop.h"
#include "Base/StringUtilities.h"
#include "Categories/String+KRAdditions.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRPersonImage.h"
#include "ContactsDatabase/KRRecord.h"
#include "Categories/Image+Tinting.h"
#include "KPUIContact/KPLinkedRecords.h"
#include "Drawing/BitmapContext.h"
#include "Drawing/Path.h"
#include "Toolkit/Window.h"

#include <cmath>

using base::Ref;
using base::RefPtr;

namespace {

bool hasNonRomanCharacters(const std::string& name) {
    // Emoji are tested only for a name without non-Latin characters.
    return KRAdditions::KR_containsNonLatinCharacters(name) || KRAdditions::KR_containsEmojiCharacters(name);
}

}  // namespace

Ref<KRMonogrammer> KRMonogrammer::initWithStyle_diameter(int32_t style, float diameter) {
    auto monogrammer = base::adoptRef(new KRMonogrammer);
    KRMonogrammer& m = *monogrammer;
    m.m_style = style;
    m.m_diameter = diameter;
    // The limits are inclusive: a diameter of 32 gets the 14 point font and the small silhouette,
    // 40 gets 17 points and medium, 46 gets 24 points and large. setDiameter does not choose
    // again, so a later size keeps this font and silhouette.
    if (diameter <= 32) {
        m.m_font = gfx::Font::system(14);
        m.m_silhouetteImageName = "silhouette-small";
    } else if (diameter <= 45) {
        m.m_font = gfx::Font::system(17);
        m.m_silhouetteImageName = "silhouette-medium";
    } else {
        m.m_font = gfx::Font::system(24);
        m.m_silhouetteImageName = "silhouette-large";
    }
    m.m_innerBorderWidth = 1;
    // With knockout on, text and silhouette are cut out of the disc and the text colour is not
    // used; it counts only once knockout is off.
    switch (style) {
    case 0:
        m.m_backgroundColor = gfx::Color(199.f / 255, 199.f / 255, 204.f / 255, 1);
        m.m_textColor = gfx::Color::white();
        m.m_textKnockout = true;
        break;
    case 1:
        m.m_backgroundColor = gfx::Color::white();
        m.m_textColor = gfx::Color::black();
        m.m_textKnockout = false;
        break;
    case 2:
        m.m_backgroundColor = gfx::Color::gray(0, 0.3f);
        m.m_textColor = gfx::Color::clear();
        m.m_textKnockout = true;
        break;
    case 3:
        m.m_backgroundColor = gfx::Color::gray(1, 0.65f);
        m.m_textColor = gfx::Color::clear();
        m.m_textKnockout = true;
        break;
    // An unknown style keeps the member defaults for colours and knockout, but still has the font
    // and silhouette chosen above.
    default: break;
    }
    return monogrammer;
}

Ref<KRMonogrammer> KRMonogrammer::init() {
    auto monogrammer = base::adoptRef(new KRMonogrammer);
    // Only the two colours are set here; every other field, including diameter and font, keeps its
    // member default.
    monogrammer->m_backgroundColor = gfx::Color::white();
    monogrammer->m_textColor = gfx::Color::black();
    KR_LOG_WARNING("Please switch to initWithStyle:diameter: when creating KRMonogrammer objects");
    return monogrammer;
}

KRMonogrammer::~KRMonogrammer() = default;

float KRMonogrammer::screenScale() { return tk::Screen::mainScreen().scale(); }

void KRMonogrammer::emptyCache() {
    // Declared before the guard so that it is destroyed after the lock is released: the old images
    // are freed without holding up other threads.
    Cache dropped;
    std::lock_guard guard(m_cacheLock);
    std::swap(dropped, m_cache);
}

template <typename T> void KRMonogrammer::changeProperty(T& field, T value) {
    // Setting the value a field already has keeps the cached images.
    if (field == value) return;
    field = std::move(value);
    emptyCache();
}

void KRMonogrammer::setDiameter(float diameter) { changeProperty(m_diameter, diameter); }
void KRMonogrammer::setBackgroundColor(std::optional<gfx::Color> color) { changeProperty(m_backgroundColor, color); }
void KRMonogrammer::setFont(gfx::Font font) { changeProperty(m_font, font); }
void KRMonogrammer::setTextColor(std::optional<gfx::Color> color) { changeProperty(m_textColor, color); }
void KRMonogrammer::setTextKnockout(bool knockout) { changeProperty(m_textKnockout, knockout); }

void KRMonogrammer::monogramsAsFlatImages() {
    // Style 1 is set up with black text and no knockout, so its initials would vanish on a black
    // disc.
    if (m_style == 1) return;
    m_backgroundColor = gfx::Color::black();
    emptyCache();
}

// Either name may be absent, but one name with non-Latin characters or emoji rules out initials
// altogether, even if the other is plain Latin. For example "ada" and "lovelace" give "AL", and
// "ada" alone gives "A".
std::optional<std::string> KRMonogrammer::_initialsForFirstName_lastName(const std::optional<std::string>& firstName,
                                                                         const std::optional<std::string>& lastName) {
    if (!firstName && !lastName) return std::nullopt;
    if (firstName && hasNonRomanCharacters(*firstName)) return std::nullopt;
    if (lastName && hasNonRomanCharacters(*lastName)) return std::nullopt;
    std::string initials;
    if (firstName) initials += base::firstGrapheme(*firstName);
    if (lastName) initials += base::firstGrapheme(*lastName);
    // Reached with names that are present but empty; returning nothing lets the caller fall back
    // to the silhouette instead of drawing a blank disc.
    if (initials.empty()) return std::nullopt;
    return base::uppercased(initials);
}

std::optional<std::string> KRMonogrammer::_initialsForPerson(KRRecordRef person) {
    if (!person) return std::nullopt;
    // Records of another kind, such as organizations, get no initials even if they have name
    // fields.
    if (KRRecordGetIntValue(person, kKRPersonKindProperty) != kKRPersonKindPerson) return std::nullopt;
    auto name = [&](KRPropertyID property) -> std::optional<std::string> {
        const base::Value value = KRRecordCopyValue(person, property);
        if (const std::string* text = value.asString()) return *text;
        return std::nullopt;
    };
    return _initialsForFirstName_lastName(name(kKRPersonFirstNameProperty), name(kKRPersonLastNameProperty));
}

RefPtr<gfx::Image> KRMonogrammer::monogramForPerson_isPersonImage(KRRecordRef person, bool* isPersonImage) {
    // Cleared first, so each early return and fallback below reports false.
    if (isPersonImage) *isPersonImage = false;
    if (m_diameter == 0) return nullptr;
    if (!person) return silhouetteMonogram();
    // The photo may come from a linked record preferred for images, while the initials further
    // down are taken from the person passed in.
    RefPtr<KRRecord> forImage = kp_links::copyPreferredLinkedPersonForImage(person);
    const std::optional<base::Data> data =
        KRPersonCopyImageDataWithFormat(forImage ? forImage.get() : person, kKRImageFormatThumbnail);
    RefPtr<gfx::Image> image;
    // Initials are tried only when there is no image data; if the photo's context cannot be made,
    // the result is the silhouette, not the initials.
    if (data) {
        image = _copyMonogramWithImageData(&*data);
        if (image && isPersonImage) *isPersonImage = true;
    } else {
        image = _copyMonogramWithInitials(_initialsForPerson(person));
    }
    return image ? image : silhouetteMonogram();
}

bool KRMonogrammer::hasImageOrInitialsForPerson(KRRecordRef person) const {
    if (!person) return false;
    // Nothing is drawn to answer this, and the image check runs only when there are no usable
    // initials.
    return _initialsForPerson(person).has_value() || KRPersonHasImageData(person);
}

RefPtr<gfx::Image> KRMonogrammer::monogramForPersonWithFirstName_lastName(const std::optional<std::string>& firstName,
                                                                          const std::optional<std::string>& lastName) {
    if (auto image = _copyMonogramWithInitials(_initialsForFirstName_lastName(firstName, lastName))) return image;
    return silhouetteMonogram();
}

RefPtr<gfx::BitmapContext> KRMonogrammer::circleContext() const {
    const float d = m_diameter;
    auto context = gfx::BitmapContext::create({d, d}, screenScale());
    // The clip has to be in place before any drawing: callers fill or draw the whole square and
    // rely on it to get a disc.
    if (context) context->clipToPath(gfx::Path::ellipseInRect({0, 0, d, d}));
    return context;
}

RefPtr<gfx::Image> KRMonogrammer::_copyMonogramWithImageData(const std::vector<uint8_t>* data) const {
    if (!data) return nullptr;
    const float d = m_diameter;
    const gfx::Rect square{0, 0, d, d};
    auto context = circleContext();
    if (!context) return nullptr;
    if (auto photo = gfx::Image::createWithData(*data)) context->drawImage(*photo, square);
    return context->makeImage();
}

RefPtr<gfx::Image> KRMonogrammer::_copyMonogramWithInitials(const std::optional<std::string>& initials) const {
    if (!initials) return nullptr;
    const float d = m_diameter;
    const float scale = screenScale();
    const gfx::Rect square{0, 0, d, d};
    auto context = circleContext();
    if (!context) return nullptr;
    if (m_backgroundColor) {
        context->setFillColor(*m_backgroundColor);
        context->fillRect(square);
    }
    const gfx::Size size = gfx::measureText(*initials, m_font);
    const gfx::FontMetrics metrics = gfx::fontMetrics(m_font);
    // Centres the text and rounds to a whole device pixel. With d 40, width 17.3 and scale 2:
    // 11.35 points is 22.7 pixels, rounded to 23, so x is 11.5.
    const float x = std::round((d - size.width) / 2 * scale) / scale;
    // Centres capitals by cap height, not by line height. With d 40, point size 17 and cap height
    // 12, y is 23 - 14 = 9; a baseline one point size lower is at 26, so capitals span 14 to 26
    // around the middle, 20.
    const float y = (d - m_font.pointSize) - (d - metrics.capHeight) / 2;
    if (m_textKnockout) {
        // Clear erases whatever the glyphs cover, leaving transparent letters in the disc, so the
        // black passed below never shows.
        context->setCompositeOperator(gfx::CompositeOperator::Clear);
        context->drawText(*initials, {x, y}, m_font, gfx::Color::black());
    } else if (m_textColor) {
        context->drawText(*initials, {x, y}, m_font, *m_textColor);
    }
    return context->makeImage();
}

RefPtr<gfx::Image> KRMonogrammer::_copyMonogramWithSilhouette() const {
    const float d = m_diameter;
    auto context = gfx::BitmapContext::create({d, d}, screenScale());
    if (!context) return nullptr;
    const gfx::Rect square{0, 0, d, d};
    // Copy replaces pixels instead of blending, which matters for translucent backgrounds painted
    // twice: with ordinary blending, style 2's alpha of 0.3 would build up to 0.51 where fill and
    // rim overlap.
    context->setCompositeOperator(gfx::CompositeOperator::Copy);
    const gfx::Path circle = gfx::Path::ellipseInRect(square);
    if (m_backgroundColor) {
        context->setFillColor(*m_backgroundColor);
        context->setStrokeColor(*m_backgroundColor);
    }
    context->setLineWidth(m_innerBorderWidth);
    context->clipToPath(circle);
    if (m_backgroundColor) context->fillPath(circle);
    // Without a name or a loadable image the plain disc is returned.
    if (auto silhouette = m_silhouetteImageName.empty() ? nullptr : Tinting::kr_imageNamed(m_silhouetteImageName)) {
        // Knockout cuts the silhouette's shape out of the disc; otherwise the image is painted
        // over it.
        silhouette->drawInRect_blendMode_alpha(
            *context, square,
            m_textKnockout ? gfx::CompositeOperator::DestinationOut : gfx::CompositeOperator::SourceOver, 1);
    }
    // Repaint the rim: inside the clip, half the border width in the disc's colour.
    context->setCompositeOperator(gfx::CompositeOperator::Copy);
    if (m_backgroundColor) context->strokePath(circle);
    return context->makeImage();
}

RefPtr<gfx::Image> KRMonogrammer::_copyMonogramWithKnockoutMask() const {
    const float d = m_diameter;
    const gfx::Rect square{0, 0, d, d};
    auto context = circleContext();
    if (!context) return nullptr;
    // Opaque black whatever the style or background colour, so only the diameter and the screen
    // scale shape the result.
    context->setFillColor(gfx::Color::black());
    context->fillRect(square);
    return context->makeImage();
}

RefPtr<gfx::Image> KRMonogrammer::silhouetteMonogram() {
    {
        std::lock_guard guard(m_cacheLock);
        if (m_cache.silhouette) return m_cache.silhouette;
    }
    if (!base::RunLoop::main().isMainThread()) {
        // The framework image is loaded and drawn on the main thread. The
        // cache lock is not held while waiting, so the main thread can take it.
        RefPtr<gfx::Image> image;
        // Holds a reference to this object while the thread waits, so it cannot be destroyed
        // before the block has run.
        base::Ref keep(*this);
        // On the main thread the same method looks in the cache again, then draws if the image is
        // still not there.
        base::MainQueue::sync([&] { image = silhouetteMonogram(); });
        return image;
    }
    RefPtr<gfx::Image> image = _copyMonogramWithSilhouette();
    std::lock_guard guard(m_cacheLock);
    // A failed drawing stores null, which counts as not cached, so the next request tries again.
    m_cache.silhouette = image;
    return image;
}

RefPtr<gfx::Image> KRMonogrammer::questionMarkMonogram() {
    // Unlike the silhouette, this is drawn on the calling thread with the lock held, so the
    // drawing method must never take the cache lock itself.
    std::lock_guard guard(m_cacheLock);
    if (!m_cache.questionMark) m_cache.questionMark = _copyMonogramWithInitials(std::string("?"));
    return m_cache.questionMark;
}

RefPtr<gfx::Image> KRMonogrammer::knockoutMaskMonogram() {
    std::lock_guard guard(m_cacheLock);
    if (!m_cache.mask) m_cache.mask = _copyMonogramWithKnockoutMask();
    return m_cache.mask;
}

bool _isRomanName(const std::optional<std::string>& name) {
    // An absent name counts as Roman, so a missing first or last name does not disqualify a
    // person.
    if (!name) return true;
    if (KRAdditions::KR_containsNonLatinCharacters(*name)) return false;
    if (KRAdditions::KR_containsEmojiCharacters(*name)) return false;
    return true;
}
