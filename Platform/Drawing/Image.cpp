/*
 * Wraps a cairo surface as a picture and converts it to and from encoded data and Bitmap pixels.
 * Decoding, cropping and tinting each end in a new Image, leaving the existing one as it was.
 * Cropping and encoding first read the surface back through bitmap().
 */
#include "Drawing/Image.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "Drawing/CairoSupport.h"

#include <algorithm>
#include <cmath>

namespace gfx {

// Takes over the caller's reference to the surface; the destructor gives it up, so the caller must
// not.
Image::Image(cairo_surface_t* adoptedSurface)
    : m_surface(adoptedSurface), m_width(cairo_image_surface_get_width(adoptedSurface)),
      m_height(cairo_image_surface_get_height(adoptedSurface)) {}

Image::~Image() { cairo_surface_destroy(m_surface); }

RefPtr<Image> Image::createWithData(const std::vector<uint8_t>& data, std::string* error) {
    base::ImageDecodeResult decoded = base::ImageCodec::decode(data);
    if (!decoded) {
        if (error) *error = decoded.error;
        return nullptr;
    }
    return createWithBitmap(Bitmap::fromRGBA(*decoded.image));
}

Ref<Image> Image::createWithBitmap(const Bitmap& bitmap) {
    KR_ASSERT(!bitmap.isEmpty(), "an image needs at least one pixel");
    return adoptRef(new Image(detail::createSurface(bitmap)));
}

Bitmap Image::bitmap() const { return detail::bitmapFromSurface(m_surface, 1); }

RefPtr<Image> Image::cropped(const Rect& pixelRect) const {
    // On a 10 x 10 image, a 3 x 3 rectangle at (2.5, 1) becomes x 2 to 6 and y 1 to 4, so the
    // first copied word is 1 * 10 + 2 = 12.
    Rect r = pixelRect.integral().intersection(Rect(0, 0, float(m_width), float(m_height)));
    if (r.isEmpty()) return nullptr;
    int x0 = int(r.minX()), y0 = int(r.minY()), w = int(r.width()), h = int(r.height());
    Bitmap source = bitmap();
    Bitmap part(w, h);
    for (int y = 0; y < h; ++y)
        std::copy_n(source.words().begin() + ptrdiff_t((y0 + y) * m_width + x0), w,
                    part.words().begin() + ptrdiff_t(y * w));
    return createWithBitmap(part);
}

Ref<Image> Image::tinted(const Color& color) const {
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height);
    cairo_t* cr = cairo_create(out);
    detail::setSourceColor(cr, color, 1);
    // Only the mask's alpha counts: a half-transparent pixel with a half-transparent colour comes
    // out at a quarter.
    cairo_mask_surface(cr, m_surface, 0, 0);
    cairo_destroy(cr);
    return adoptRef(new Image(out));
}

std::vector<uint8_t> Image::pngData() const { return base::ImageCodec::encodePNG(bitmap().toRGBA()); }

std::vector<uint8_t> Image::jpegData(float quality) const {
    // 0.8 gives 80, while 0 is raised to 1.
    int q = std::clamp(int(std::lround(quality * 100)), 1, 100);
    return base::ImageCodec::encodeJPEG(bitmap().toRGBA(), q);
}

std::string Image::description() const { return base::format("<Image %d x %d>", m_width, m_height); }

}  // namespace gfx
