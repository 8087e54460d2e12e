#pragma once
// A copy of a drawing's pixels, for reading in tests and for handing to the
// codecs. Pixels are stored as the drawing library keeps them: 32-bit native
// words 0xAARRGGBB with colour premultiplied by alpha. `pixel()` answers
// straight 8-bit components.

#include "Base/ImageCodec.h"
#include "Drawing/Geometry.h"

#include <cstdint>
#include <vector>

namespace gfx {

struct Pixel {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 0;
    friend constexpr bool operator==(const Pixel&, const Pixel&) = default;
};

class Bitmap {
public:
    Bitmap() = default;
    // Transparent black pixels.
    Bitmap(int width, int height, float scale = 1);

    int width() const { return m_width; }
    int height() const { return m_height; }
    // Pixels per point of the drawing it came from.
    float scale() const { return m_scale; }
    bool isEmpty() const { return m_width == 0 || m_height == 0; }

    // Asserts that (x, y) is inside the bitmap.
    Pixel pixel(int x, int y) const;
    uint8_t alpha(int x, int y) const { return uint8_t(premultiplied(x, y) >> 24); }
    // The pixel under a point in points (the pixel holding point * scale).
    Pixel pixelAtPoint(Point p) const;
    uint32_t premultiplied(int x, int y) const;
    void setPremultiplied(int x, int y, uint32_t argb);

    // Words of one row after another, no padding.
    const std::vector<uint32_t>& words() const { return m_words; }
    std::vector<uint32_t>& words() { return m_words; }

    // Straight RGBA for the codecs, and back (premultiplying).
    base::RGBAImage toRGBA() const;
    static Bitmap fromRGBA(const base::RGBAImage& image);

private:
    void checkInside(int x, int y) const;
    int m_width = 0;
    int m_height = 0;
    float m_scale = 1;
    std::vector<uint32_t> m_words;
};

}  // namespace gfx
