#pragma once
// An immutable picture of whole pixels, shared between its users. Made from
// PNG or JPEG data, from pixels, or from a drawing context; drawn by
// BitmapContext::drawImage.

#include "Base/ImageCodec.h"
#include "Base/Object.h"
#include "Base/Ref.h"
#include "Drawing/Bitmap.h"
#include "Drawing/Color.h"
#include "Drawing/Geometry.h"

#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace gfx {

using base::Ref;
using base::RefPtr;

class Image : public base::Object {
public:
    // Nothing when the data is not a PNG or JPEG picture within the codec's
    // limits; `error` (if given) then says why.
    static RefPtr<Image> createWithData(const std::vector<uint8_t>& data, std::string* error = nullptr);
    static Ref<Image> createWithBitmap(const Bitmap& bitmap);

    int pixelWidth() const { return m_width; }
    int pixelHeight() const { return m_height; }
    Bitmap bitmap() const;

    // The pixels inside a rectangle in pixels (rounded outwards, limited to
    // the image); nothing when they do not overlap the image.
    RefPtr<Image> cropped(const Rect& pixelRect) const;
    // Every pixel in `color`, keeping the image's alpha (scaled by the colour's).
    Ref<Image> tinted(const Color& color) const;

    std::vector<uint8_t> pngData() const;
    // `quality` from 0 to 1 (0.8 is libjpeg's quality 80). JPEG keeps no alpha:
    // transparent parts come out black.
    std::vector<uint8_t> jpegData(float quality) const;

    // The ARGB32 surface, for the drawing code of this layer.
    cairo_surface_t* surface() const { return m_surface; }

    std::string description() const override;

protected:
    explicit Image(cairo_surface_t* adoptedSurface);
    ~Image() override;

private:
    cairo_surface_t* m_surface;
    int m_width;
    int m_height;
};

}  // namespace gfx
