/*
 * Copies pixels row by row between bitmaps, whose rows are packed end to end, and cairo image
 * surfaces, whose rows are spaced by a stride in bytes.
 */
#include "Drawing/CairoSupport.h"

#include "Base/Assert.h"

#include <cstring>

namespace gfx::detail {

cairo_surface_t* createSurface(const Bitmap& bitmap) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width(), bitmap.height());
    KR_ASSERT(cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS, "could not make an image surface");
    // Cairo needs a flush before its pixels are touched directly, and the mark after the loop, or
    // it may go on using stale cached contents.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < bitmap.height(); ++y)
        std::memcpy(data + size_t(y) * stride, bitmap.words().data() + size_t(y) * bitmap.width(),
                    size_t(bitmap.width()) * 4);
    cairo_surface_mark_dirty(surface);
    return surface;
}

Bitmap bitmapFromSurface(cairo_surface_t* surface, float scale) {
    cairo_surface_flush(surface);
    int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    Bitmap bitmap(width, height, scale);
    for (int y = 0; y < height; ++y)
        std::memcpy(bitmap.words().data() + size_t(y) * width, data + size_t(y) * stride, size_t(width) * 4);
    return bitmap;
}

void setSourceColor(cairo_t* cr, const Color& color, float alpha) {
    // Cairo takes straight components and premultiplies them itself, so only the alphas are
    // multiplied: 0.5 and 0.5 give 0.25.
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha * alpha);
}

}  // namespace gfx::detail
