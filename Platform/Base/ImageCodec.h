#pragma once
// PNG and JPEG decoding and encoding over libpng and libjpeg.
//
// Pixels are 8-bit RGBA in memory order R, G, B, A, rows top to bottom, no
// padding between rows. Colour components are straight (not premultiplied by
// alpha): a half-transparent pure red is (255, 0, 0, 128).
//
// Decoding takes outside data: it never asserts, it answers an image or an
// error text. Sizes are checked against limits before any pixel memory is
// allocated, so a small file claiming a huge picture is refused cheaply.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace base {

enum class ImageFormat { PNG, JPEG };

struct RGBAImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes, straight alpha

    bool isValid() const { return width > 0 && height > 0 && pixels.size() == size_t(width) * height * 4; }
};

struct ImageDecodeLimits {
    uint32_t maxDimension = 16384;          // per side, in pixels
    uint64_t maxPixelCount = 8192ull * 8192ull;
};

struct ImageDecodeResult {
    std::optional<RGBAImage> image;
    std::string error;  // empty when `image` is set
    explicit operator bool() const { return image.has_value(); }
};

class ImageCodec {
public:
    // The format the data starts like, or nothing.
    static std::optional<ImageFormat> sniffFormat(const uint8_t* data, size_t length);
    static std::optional<ImageFormat> sniffFormat(const std::vector<uint8_t>& data) {
        return sniffFormat(data.data(), data.size());
    }

    // Decodes PNG or JPEG data (found by its signature).
    static ImageDecodeResult decode(const uint8_t* data, size_t length, const ImageDecodeLimits& limits = {});
    static ImageDecodeResult decode(const std::vector<uint8_t>& data, const ImageDecodeLimits& limits = {}) {
        return decode(data.data(), data.size(), limits);
    }

    // Lossless PNG with alpha. Empty on failure (an invalid image).
    static std::vector<uint8_t> encodePNG(const RGBAImage& image);
    // Baseline JPEG at a quality of 1-100. JPEG keeps no alpha: each pixel is
    // composited onto black first. Empty on failure (an invalid image).
    static std::vector<uint8_t> encodeJPEG(const RGBAImage& image, int quality);
};

}  // namespace base
