#pragma once
// Conversions between the drawing library's values and cairo, shared by the
// drawing classes. Not for use above this layer.

#include "Drawing/Bitmap.h"
#include "Drawing/Color.h"

#include <cairo.h>

namespace gfx::detail {

// A new ARGB32 image surface holding the bitmap's pixels (owned by the caller).
cairo_surface_t* createSurface(const Bitmap& bitmap);
// The pixels of an ARGB32 image surface.
Bitmap bitmapFromSurface(cairo_surface_t* surface, float scale);
void setSourceColor(cairo_t* cr, const Color& color, float alpha);

// Owns one reference to a cairo surface.
class SurfaceRef {
public:
    SurfaceRef() = default;
    explicit SurfaceRef(cairo_surface_t* adopted) : m_surface(adopted) {}
    SurfaceRef(const SurfaceRef& o) : m_surface(o.m_surface ? cairo_surface_reference(o.m_surface) : nullptr) {}
    SurfaceRef& operator=(SurfaceRef o) {
        std::swap(m_surface, o.m_surface);
        return *this;
    }
    ~SurfaceRef() {
        if (m_surface) cairo_surface_destroy(m_surface);
    }
    cairo_surface_t* get() const { return m_surface; }
    explicit operator bool() const { return m_surface != nullptr; }

private:
    cairo_surface_t* m_surface = nullptr;
};

}  // namespace gfx::detail
