#include "PictureFixtures.h"

#include "Drawing/BitmapContext.h"

namespace picture_fixtures {

base::Ref<tk::Image> pictureOf(float width, float height, const gfx::Color& color, std::optional<tk::Rect> filled) {
    base::RefPtr<gfx::BitmapContext> context = gfx::BitmapContext::create(gfx::Size{width, height}, 1);
    context->setFillColor(color);
    context->fillRect(filled.value_or(tk::makeRect(0, 0, width, height)));
    return tk::Image::imageWithCGImage_scale_orientation(context->makeImage(), 1, tk::ImageOrientationUp);
}

base::Data pngOf(float width, float height, const gfx::Color& color) {
    return tk::ImagePNGRepresentation(pictureOf(width, height, color).ptr());
}

}  // namespace picture_fixtures
