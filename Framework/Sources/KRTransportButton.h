#pragma once
// The small glyph button at the trailing end of a card's value row that
// starts a call, a message, a video call, a mail or a map. A system-type
// button of a fixed 25 x 25 points showing one framework glyph recoloured
// flat in its glyph colour, which follows the tint colour of its views.

#include "Toolkit/Button.h"

#include <cstdint>
#include <optional>
#include <string>

// Transport types; any other value shows nothing and hides the button.
enum : int64_t {
    KRTransportTypePhone = 1,
    KRTransportTypeMessage = 2,
    KRTransportTypeVideoCall = 3,
    KRTransportTypeMail = 4,
    KRTransportTypeMap = 5,
};

class KRTransportButton : public tk::Button {
public:
    // Type 0, no glyph and hidden until a type is set.
    static base::Ref<KRTransportButton> transportButton();

    int64_t transportType() const { return m_transportType; }
    // Reloads the glyph when the type changes.
    virtual void setTransportType(int64_t type);
    // None until set or until the first tint change; the glyph then takes the
    // view's tint colour.
    tk::Color* glyphColor() const { return m_glyphColor.get(); }
    // Reloads the glyph when given another colour object.
    void setGlyphColor(base::RefPtr<tk::Color> color);
    // The tinted glyph shown for the normal state, or none.
    tk::Image* image() const { return m_image.get(); }
    // The platform's button charge, fixed at -1.
    int charge() const { return m_charge; }

    // The framework image name of a type's glyph for an idiom (the car display
    // has its own phone and message glyphs); none outside the five types.
    static std::optional<std::string> glyphImageNameForTransportType_idiom(int64_t type, int idiom);
    // The room rows leave around their transport buttons: 25 on the tablet, 15 elsewhere.
    static float layoutMargin();

    void tintColorDidChange() override;
    tk::Size intrinsicContentSize() const override;
    tk::Size sizeThatFits(const tk::Size& size) const override;
    tk::EdgeInsets alignmentRectInsets() const override;
    tk::Rect backgroundRectForBounds(const tk::Rect& bounds) const override;

protected:
    KRTransportButton() : KRTransportButton(tk::ButtonTypeSystem) {}
    explicit KRTransportButton(tk::ButtonType type);

private:
    void reloadGlyph();

    int64_t m_transportType = 0;
    base::RefPtr<tk::Color> m_glyphColor;
    base::RefPtr<tk::Image> m_image;
    int m_charge = -1;
};
