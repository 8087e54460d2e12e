/*
 * Shows one tinted glyph chosen by transport type and device idiom, and hides itself when the type
 * has none. A new type or a differing glyph colour ends in reloadGlyph, which updates the hidden
 * flag, the kept image and the button's normal-state image together. The constructor runs it too,
 * so the button starts in a consistent state. The size reported to layout is fixed whatever the
 * glyph; the glyph's own size matters only to the background rectangle.
 */
#include "KRTransportButton.h"

#include "Categories/Image+Tinting.h"
#include "KRPixelAlignment.h"
#include "Toolkit/Device.h"

namespace {
constexpr float kSide = 25;
constexpr float kTabletInset = 12.5f;
constexpr float kInset = 7.5f;
constexpr float kRequired = 1000;
}  // namespace

KRTransportButton::KRTransportButton(tk::ButtonType type) : tk::Button(type) {
    // Required priorities on both axes keep layout from stretching or squeezing the button away
    // from its intrinsic size.
    for (tk::LayoutConstraintAxis axis : {tk::LayoutConstraintAxisHorizontal, tk::LayoutConstraintAxisVertical}) {
        setContentHuggingPriority_forAxis(kRequired, axis);
        setContentCompressionResistancePriority_forAxis(kRequired, axis);
    }
    reloadGlyph();
}

base::Ref<KRTransportButton> KRTransportButton::transportButton() { return base::adoptRef(new KRTransportButton); }

std::optional<std::string> KRTransportButton::glyphImageNameForTransportType_idiom(int64_t type, int idiom) {
    const bool car = idiom == tk::UserInterfaceIdiomCar;
    switch (type) {
    case KRTransportTypePhone: return car ? "card-transport-phone~car" : "card-transport-phone";
    case KRTransportTypeMessage: return car ? "card-transport-message~car" : "card-transport-message";
    case KRTransportTypeVideoCall: return "card-transport-glimcall-video";
    case KRTransportTypeMail: return "card-transport-mail";
    case KRTransportTypeMap: return "card-transport-map";
    default: return std::nullopt;
    }
}

void KRTransportButton::setTransportType(int64_t type) {
    if (type == m_transportType) return;
    m_transportType = type;
    reloadGlyph();
}

void KRTransportButton::setGlyphColor(base::RefPtr<tk::Color> color) {
    if (color == m_glyphColor) return;
    // Every table hands its cells colours of its own; an equal one tints the
    // glyph alike, and loading and tinting it again is most of a reused
    // cell's configuring.
    const bool sameTint = color && m_glyphColor && color->isEqual(m_glyphColor.get());
    // The new object is kept even when its tint is equal, so glyphColor() returns the one last
    // set.
    m_glyphColor = std::move(color);
    if (!sameTint) reloadGlyph();
}

void KRTransportButton::reloadGlyph() {
    std::optional<std::string> name =
        glyphImageNameForTransportType_idiom(m_transportType, traitCollection().userInterfaceIdiom);
    if (!name) {
        setHidden(true);
        m_image = nullptr;
        setImage_forState(nullptr, tk::ControlStateNormal);
        return;
    }
    setHidden(false);
    base::RefPtr<tk::Color> tint = m_glyphColor ? m_glyphColor : base::RefPtr<tk::Color>(tintColor());
    m_image = Tinting::kr_keptTintedImageNamed_withTint(*name, tint.get());
    setImage_forState(m_image, tk::ControlStateNormal);
}

void KRTransportButton::tintColorDidChange() {
    tk::Button::tintColorDidChange();
    // The view's new tint replaces a colour given to setGlyphColor earlier.
    setGlyphColor(tintColor());
}

tk::Size KRTransportButton::intrinsicContentSize() const { return {kSide, kSide}; }

tk::Size KRTransportButton::sizeThatFits(const tk::Size&) const { return intrinsicContentSize(); }

tk::EdgeInsets KRTransportButton::alignmentRectInsets() const {
    // Before rounding, a 25-point side less 7.5 at both ends leaves 10 points for alignment; on
    // the tablet, less 12.5 twice, it leaves 0.
    const float inset = KRUIRoundToViewScale(
        traitCollection().userInterfaceIdiom == tk::UserInterfaceIdiomTablet ? kTabletInset : kInset, this);
    return {inset, inset, inset, inset};
}

tk::Rect KRTransportButton::backgroundRectForBounds(const tk::Rect& bounds) const {
    // Without a glyph this is an empty rectangle at the centre of the bounds.
    const tk::Size glyph = m_image ? m_image->size() : tk::Size{};
    return KRUIPixelAlignedRect(
        tk::Rect{{(bounds.size.width - glyph.width) / 2, (bounds.size.height - glyph.height) / 2}, glyph}, this);
}

float KRTransportButton::layoutMargin() {
    return tk::Device::current().userInterfaceIdiom() == tk::UserInterfaceIdiomTablet ? 25 : 15;
}
