#pragma once
// The images the appearance code hands out and draws: a decoded picture from
// a bundle, at the bundle's scale of 1, optionally stretchable (the caps are
// kept whole and the middle is stretched). Until the toolkit has an image
// class of its own, the framework keeps its images in this one; views that
// show images take it.

#include "Base/Ref.h"
#include "Drawing/Image.h"
#include "Toolkit/Color.h"
#include "Toolkit/Geometry.h"

#include <string_view>

namespace base {
class Bundle;
}
namespace gfx {
class BitmapContext;
}

class KRAppearanceImage final : public base::Object {
public:
    // The bundle's "<name>" (or "<name>.png") decoded, or nothing.
    static base::RefPtr<KRAppearanceImage> imageNamed_inBundle(std::string_view name, const base::Bundle& bundle);
    static base::Ref<KRAppearanceImage> imageWithPicture(base::Ref<gfx::Image> picture);

    tk::Size size() const;
    const gfx::Image& picture() const { return *m_picture; }
    // Every pixel in the colour, keeping the image's alpha.
    base::Ref<KRAppearanceImage> imageWithTint(const tk::Color& tint) const;
    base::Ref<KRAppearanceImage> stretchableImageWithLeftCapWidth_topCapHeight(int leftCapWidth, int topCapHeight) const;
    bool isStretchable() const { return m_stretchable; }
    int leftCapWidth() const { return m_leftCap; }
    int topCapHeight() const { return m_topCap; }
    // Draws into the rectangle: scaled, or for a stretchable image with its caps
    // whole (the right and bottom caps are one point narrower than the left and
    // top, as the toolkit's caps are).
    void drawInRect(gfx::BitmapContext& context, const tk::Rect& rect) const;

    std::string description() const override;

private:
    explicit KRAppearanceImage(base::Ref<gfx::Image> picture) : m_picture(std::move(picture)) {}
    base::Ref<gfx::Image> m_picture;
    bool m_stretchable = false;
    int m_leftCap = 0, m_topCap = 0;
};
