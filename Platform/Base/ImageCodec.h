#pragma once
// PNG and JPEG decoding and encoding over libpng and libjpeg.
//
// Pixels are 8-bit RGBA in memory order R, G, B, A, rows top to bottom, no
// padding between rows. Colour components are straight (not premultiplied by
// alpha): a half-transparent pure red is (255, 0, 0, 128).
//
// Decoding takes outside data: it never asserts, it answers an image or an
// error text. Before any pixel memory is allocated, sizes are checked against
// limits and the data against the least the format needs for a picture of
// that size, so a small file claiming a huge picture is refused cheaply:
//   PNG   no zlib stream is shorter than 1/1032 of the pixel bytes it holds;
//   JPEG  the data after the first scan's header has at least one byte for
//         every `maxJPEGBlocksPerByte` 8 x 8 blocks. Huffman coding spends
//         at least a bit on each block of a sequential scan or a DC scan, and
//         real photos at the lowest quality take about a byte for every
//         1.5 blocks (sequential), 4 (progressive) or 11 (arithmetic coding);
//         only pictures with next to nothing in them (a blank one in
//         arithmetic coding, scans that leave most blocks out) go further.
//         Each scan goes over the whole picture, so a picture of more than
//         `maxJPEGScans` is refused too (progressive files have about ten).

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
    uint32_t maxDimension = 16384;  // per side, in pixels
    uint64_t maxPixelCount = 8192ull * 8192ull;
    uint32_t maxJPEGBlocksPerByte = 64;  // 8 x 8 blocks per byte of compressed data
    int maxJPEGScans = 100;              // a progressive picture's scans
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

    // Decodes as `decode` does, at the smallest size of at least minimumWidth x
    // minimumHeight that the codec makes as it decodes: JPEG at n/8 of the
    // picture's size (n from 1 to 8), PNG at its own size. Never larger than
    // the picture; the limits apply to the picture's own size.
    static ImageDecodeResult decodeAtLeast(const std::vector<uint8_t>& data, uint32_t minimumWidth,
                                           uint32_t minimumHeight, const ImageDecodeLimits& limits = {});

    // The size decoding would answer, read from the header alone with the same
    // checks; the image has no pixels. A picture that reads here may still
    // fail to decode (its data can be damaged further on).
    static ImageDecodeResult decodeHeader(const uint8_t* data, size_t length, const ImageDecodeLimits& limits = {});
    static ImageDecodeResult decodeHeader(const std::vector<uint8_t>& data, const ImageDecodeLimits& limits = {}) {
        return decodeHeader(data.data(), data.size(), limits);
    }

    // Lossless PNG with alpha. Empty on failure (an invalid image).
    static std::vector<uint8_t> encodePNG(const RGBAImage& image);
    // Baseline JPEG at a quality of 1-100. JPEG keeps no alpha: each pixel is
    // composited onto black first. Empty on failure (an invalid image).
    static std::vector<uint8_t> encodeJPEG(const RGBAImage& image, int quality);
};

}  // namespace base
