/*
 * Paints pictures in a bitmap context in memory; pngOf encodes what pictureOf paints, and
 * storePhoto stores two such encodings on one person.
 */
#include "PictureFixtures.h"

#include "ContactsDatabase/KRImage.h"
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

bool storePhoto(KRRecordRef person, float width, kp_links::CropRect crop) {
    const gfx::Color color{0.2f, 0.4f, 0.6f, 1};
    // The && stops at the first failure, so the thumbnail is written only after the original was
    // stored, and a false result can mean that only the original was.
    return kp_links::setImageDataAndCropRect(person, pngOf(width, width, color), kKRImageFormatOriginal, crop) &&
           kp_links::setImageDataAndCropRect(person, pngOf(40, 40, color), kKRImageFormatThumbnail, {});
}

}  // namespace picture_fixtures
