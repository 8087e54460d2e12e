#pragma once
// The transport button of a car-display card row driven by the display's
// knob: a large text button ("call", "text", "map") in place of a glyph.

#include "KRTransportButton.h"

class KRDashlineKnobTransportButton final : public KRTransportButton {
public:
    // The car display's text button, hugging and resisting compression
    // vertically at 1000; type none.
    static base::Ref<KRDashlineKnobTransportButton> transportButton();

    // The base's type, then the title: "call" for a call, "text" for a
    // message, "map" for a map, none for no type, a video call or a mail;
    // other types leave the title.
    void setTransportType(int64_t type) override;
    // The title's size, not the glyph's.
    tk::Size intrinsicContentSize() const override { return tk::Button::intrinsicContentSize(); }
    tk::Size sizeThatFits(const tk::Size&) const override { return intrinsicContentSize(); }
    tk::Rect backgroundRectForBounds(const tk::Rect& bounds) const override { return bounds; }
    // 15 at the top and the bottom.
    tk::EdgeInsets alignmentRectInsets() const override;
    // The knob button shows no glyph.
    void setImage_forState(base::RefPtr<tk::Image> image, unsigned state) override;

private:
    KRDashlineKnobTransportButton();
};
