/*
 * Converts between the premultiplied words a bitmap stores and the straight components that
 * callers and codecs use. Single-pixel access goes through one bounds assertion, while the
 * whole-image conversions walk the word array directly, four bytes to a word. Colour under zero
 * alpha is lost on the way in, and low alphas keep fewer distinct colours.
 */
#include "Drawing/Bitmap.h"

#include "Base/Assert.h"

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {
uint8_t unpremultiply(uint32_t component, uint32_t alpha) {
    // Adding alpha / 2 rounds to nearest: component 64 at alpha 128 gives 16384 / 128 = 128. The
    // clamp covers words whose colour exceeds their alpha, which setPremultiplied() and words()
    // let in.
    return alpha == 0 ? 0 : uint8_t(std::min<uint32_t>(255, (component * 255 + alpha / 2) / alpha));
}
uint32_t premultiply(uint32_t component, uint32_t alpha) { return (component * alpha + 127) / 255; }
}  // namespace

Bitmap::Bitmap(int width, int height, float scale)
    : m_width(width), m_height(height), m_scale(scale), m_words(size_t(width) * size_t(height), 0) {
    KR_ASSERT(width >= 0 && height >= 0, "a bitmap cannot have a negative size");
}

void Bitmap::checkInside(int x, int y) const {
    KR_ASSERT(x >= 0 && y >= 0 && x < m_width && y < m_height, "pixel outside the bitmap");
}

uint32_t Bitmap::premultiplied(int x, int y) const {
    checkInside(x, y);
    return m_words[size_t(y) * m_width + x];
}

void Bitmap::setPremultiplied(int x, int y, uint32_t argb) {
    checkInside(x, y);
    m_words[size_t(y) * m_width + x] = argb;
}

Pixel Bitmap::pixel(int x, int y) const {
    uint32_t w = premultiplied(x, y);
    uint32_t a = w >> 24;
    return {unpremultiply((w >> 16) & 0xFF, a), unpremultiply((w >> 8) & 0xFF, a), unpremultiply(w & 0xFF, a),
            uint8_t(a)};
}

Pixel Bitmap::pixelAtPoint(Point p) const {
    // Floor, unlike a plain cast, sends -0.5 to -1, so a point just outside fails the bounds
    // assertion instead of reading pixel 0.
    return pixel(int(std::floor(p.x * m_scale)), int(std::floor(p.y * m_scale)));
}

base::RGBAImage Bitmap::toRGBA() const {
    base::RGBAImage image;
    image.width = uint32_t(m_width);
    image.height = uint32_t(m_height);
    image.pixels.resize(m_words.size() * 4);
    for (size_t i = 0; i < m_words.size(); ++i) {
        uint32_t w = m_words[i], a = w >> 24;
        uint8_t* out = &image.pixels[i * 4];
        out[0] = unpremultiply((w >> 16) & 0xFF, a);
        out[1] = unpremultiply((w >> 8) & 0xFF, a);
        out[2] = unpremultiply(w & 0xFF, a);
        out[3] = uint8_t(a);
    }
    return image;
}

Bitmap Bitmap::fromRGBA(const base::RGBAImage& image) {
    KR_ASSERT(image.isValid(), "an RGBA image needs pixels for its whole size");
    Bitmap bitmap(int(image.width), int(image.height));
    for (size_t i = 0; i < bitmap.m_words.size(); ++i) {
        const uint8_t* in = &image.pixels[i * 4];
        uint32_t a = in[3];
        bitmap.m_words[i] =
            (a << 24) | (premultiply(in[0], a) << 16) | (premultiply(in[1], a) << 8) | premultiply(in[2], a);
    }
    return bitmap;
}

}  // namespace gfx
