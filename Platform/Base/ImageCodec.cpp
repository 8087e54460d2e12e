#include "Base/ImageCodec.h"

#include "Base/Format.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <png.h>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace base {

namespace {

const uint8_t kPNGSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Deflate codes at most 258 bytes in two bits: no zlib stream is shorter than
// 1/1032 of what it inflates to.
constexpr uint64_t kDeflateMaximumRatio = 1032;

// Checks a header before any pixel memory is allocated: the picture's size
// against the limits, and `length`, the data there is for the pixels, against
// `minimumLength`, the least the format needs for a picture of that size.
// Answers the error, or an empty string.
std::string checkHeader(uint64_t width, uint64_t height, uint64_t length, uint64_t minimumLength,
                        const ImageDecodeLimits& limits) {
    if (width == 0 || height == 0) return "the image has no pixels";
    if (width > limits.maxDimension || height > limits.maxDimension || width * height > limits.maxPixelCount)
        return base::format("the image is too large (%llu x %llu pixels)", (unsigned long long)width,
                            (unsigned long long)height);
    if (length < minimumLength)
        return base::format("the data is too short for the image (%llu x %llu pixels)", (unsigned long long)width,
                            (unsigned long long)height);
    return {};
}

// The bits of one pixel as stored, from the header chunk (which libpng has
// checked by then: it comes first, at a fixed place).
uint64_t pngBitsPerPixel(const uint8_t* data) {
    const uint8_t bitDepth = data[24], colourType = data[25];
    const uint64_t channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    return channels * bitDepth;
}

ImageDecodeResult failure(std::string error) {
    ImageDecodeResult result;
    result.error = std::move(error);
    return result;
}

// Answers an empty string on success: `out` has the picture's size and, when
// `withPixels`, its pixels.
std::string decodePNGInto(const uint8_t* data, size_t length, const ImageDecodeLimits& limits, bool withPixels,
                          RGBAImage* out) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, length)) {
        std::string message = png.message;
        png_image_free(&png);
        return "malformed PNG data: " + message;
    }
    const uint64_t minimumLength = uint64_t(png.width) * png.height * pngBitsPerPixel(data) / 8 / kDeflateMaximumRatio;
    if (std::string refused = checkHeader(png.width, png.height, length, minimumLength, limits); !refused.empty()) {
        png_image_free(&png);
        return refused;
    }
    out->width = png.width;
    out->height = png.height;
    if (!withPixels) {
        png_image_free(&png);
        return {};
    }
    png.format = PNG_FORMAT_RGBA;
    out->pixels.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, out->pixels.data(), 0, nullptr)) {
        std::string message = png.message;
        png_image_free(&png);
        out->pixels.clear();
        return "malformed PNG data: " + message;
    }
    png_image_free(&png);
    return {};
}

// libjpeg reports fatal errors through error_exit, which must not return; we
// jump back to the decoding call. Only C frames of libjpeg lie in between.
struct JPEGErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated;
    bool tooManyScans;
};

// Called by libjpeg as it reads, at least once for each scan.
struct JPEGScanLimit {
    jpeg_progress_mgr base;
    int maxScans;
};

extern "C" void jpegErrorExit(j_common_ptr info) {
    auto* manager = reinterpret_cast<JPEGErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

extern "C" void jpegEmitMessage(j_common_ptr info, int level) {
    // Level -1 is a warning about corrupt data. A premature end of the data is
    // padded by libjpeg with grey rows; we refuse such an image instead.
    auto* manager = reinterpret_cast<JPEGErrorManager*>(info->err);
    if (level == -1 && info->err->msg_code == JWRN_JPEG_EOF) manager->truncated = true;
}

extern "C" void jpegOutputMessage(j_common_ptr) {}

extern "C" void jpegCheckScanCount(j_common_ptr info) {
    // Each scan goes over the whole picture again, however few bytes it has.
    auto* limit = reinterpret_cast<JPEGScanLimit*>(info->progress);
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number <= limit->maxScans) return;
    auto* manager = reinterpret_cast<JPEGErrorManager*>(info->err);
    manager->tooManyScans = true;
    std::longjmp(manager->jump, 1);
}

void installErrorManager(JPEGErrorManager& manager) {
    jpeg_std_error(&manager.base);
    manager.base.error_exit = jpegErrorExit;
    manager.base.emit_message = jpegEmitMessage;
    manager.base.output_message = jpegOutputMessage;
    manager.message[0] = 0;
    manager.truncated = false;
    manager.tooManyScans = false;
}

// Answers an empty string on success: `out` has the picture's size and, when
// `withPixels`, its pixels. No object with a destructor lives in this frame
// between setjmp and a possible longjmp.
// The picture is decoded at the least n/8 of its size that is at least
// minimumWidth x minimumHeight.
std::string decodeJPEGInto(const uint8_t* data, size_t length, const ImageDecodeLimits& limits, bool withPixels,
                           uint32_t minimumWidth, uint32_t minimumHeight, RGBAImage* out) {
    jpeg_decompress_struct info;
    JPEGErrorManager manager;
    installErrorManager(manager);
    info.err = &manager.base;
    JPEGScanLimit scanLimit;
    std::memset(&scanLimit, 0, sizeof scanLimit);
    scanLimit.base.progress_monitor = jpegCheckScanCount;
    scanLimit.maxScans = limits.maxJPEGScans;
    if (setjmp(manager.jump)) {
        jpeg_destroy_decompress(&info);
        out->pixels.clear();
        if (manager.tooManyScans) return base::format("the image has too many scans (more than %d)", limits.maxJPEGScans);
        return std::string("malformed JPEG data: ") + manager.message;
    }
    jpeg_create_decompress(&info);
    info.progress = &scanLimit.base;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(length));
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&info);
        return "unsupported JPEG colour space (CMYK)";
    }
    // What follows the first scan's header is the compressed picture; each of
    // its 8 x 8 blocks needs some of it.
    uint64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
        blocks += uint64_t(info.comp_info[c].width_in_blocks) * info.comp_info[c].height_in_blocks;
    const uint64_t minimumLength = blocks / std::max<uint64_t>(limits.maxJPEGBlocksPerByte, 1);
    if (std::string refused =
            checkHeader(info.image_width, info.image_height, info.src->bytes_in_buffer, minimumLength, limits);
        !refused.empty()) {
        jpeg_destroy_decompress(&info);
        return refused;
    }
    if (!withPixels) {
        out->width = info.image_width;
        out->height = info.image_height;
        jpeg_destroy_decompress(&info);
        return {};
    }
    info.out_color_space = JCS_EXT_RGBA;
    info.scale_denom = 8;
    for (info.scale_num = 1; info.scale_num < 8; ++info.scale_num) {
        // The decoder rounds scaled sizes up.
        const uint64_t width = (uint64_t(info.image_width) * info.scale_num + 7) / 8;
        const uint64_t height = (uint64_t(info.image_height) * info.scale_num + 7) / 8;
        if (width >= minimumWidth && height >= minimumHeight) break;
    }
    jpeg_start_decompress(&info);
    out->width = info.output_width;
    out->height = info.output_height;
    out->pixels.resize(size_t(out->width) * out->height * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out->pixels.data() + size_t(info.output_scanline) * out->width * 4;
        jpeg_read_scanlines(&info, &row, 1);
        if (manager.truncated) break;
    }
    if (manager.truncated) {
        jpeg_destroy_decompress(&info);
        out->pixels.clear();
        return "malformed JPEG data: the data ends before the image does";
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return {};
}

// Answers false on failure; `buffer` is owned by libjpeg's allocator (free()).
bool encodeJPEGInto(const RGBAImage& image, int quality, const std::vector<uint8_t>& rgb, unsigned char** buffer,
                    unsigned long* size) {
    jpeg_compress_struct info;
    JPEGErrorManager manager;
    installErrorManager(manager);
    info.err = &manager.base;
    if (setjmp(manager.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = image.width;
    info.image_height = image.height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(rgb.data()) + size_t(info.next_scanline) * image.width * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

std::optional<ImageFormat> ImageCodec::sniffFormat(const uint8_t* data, size_t length) {
    if (length >= sizeof kPNGSignature && std::memcmp(data, kPNGSignature, sizeof kPNGSignature) == 0)
        return ImageFormat::PNG;
    if (length >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ImageFormat::JPEG;
    return std::nullopt;
}

namespace {

ImageDecodeResult decodeAs(const uint8_t* data, size_t length, const ImageDecodeLimits& limits, bool withPixels,
                           uint32_t minimumWidth = UINT32_MAX, uint32_t minimumHeight = UINT32_MAX) {
    std::optional<ImageFormat> format = ImageCodec::sniffFormat(data, length);
    if (!format) return failure("the data is neither PNG nor JPEG");
    RGBAImage image;
    std::string error = *format == ImageFormat::PNG
                            ? decodePNGInto(data, length, limits, withPixels, &image)
                            : decodeJPEGInto(data, length, limits, withPixels, minimumWidth, minimumHeight, &image);
    if (!error.empty()) return failure(std::move(error));
    ImageDecodeResult result;
    result.image = std::move(image);
    return result;
}

}  // namespace

ImageDecodeResult ImageCodec::decode(const uint8_t* data, size_t length, const ImageDecodeLimits& limits) {
    return decodeAs(data, length, limits, true);
}

ImageDecodeResult ImageCodec::decodeAtLeast(const std::vector<uint8_t>& data, uint32_t minimumWidth,
                                            uint32_t minimumHeight, const ImageDecodeLimits& limits) {
    return decodeAs(data.data(), data.size(), limits, true, minimumWidth, minimumHeight);
}

ImageDecodeResult ImageCodec::decodeHeader(const uint8_t* data, size_t length, const ImageDecodeLimits& limits) {
    return decodeAs(data, length, limits, false);
}

std::vector<uint8_t> ImageCodec::encodePNG(const RGBAImage& image) {
    if (!image.isValid()) return {};
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(png, size, 0, image.pixels.data(), 0, nullptr)) return {};
    std::vector<uint8_t> encoded(size);
    if (!png_image_write_to_memory(&png, encoded.data(), &size, 0, image.pixels.data(), 0, nullptr)) return {};
    encoded.resize(size);
    return encoded;
}

std::vector<uint8_t> ImageCodec::encodeJPEG(const RGBAImage& image, int quality) {
    if (!image.isValid() || quality < 1 || quality > 100) return {};
    std::vector<uint8_t> rgb(size_t(image.width) * image.height * 3);
    for (size_t i = 0, n = size_t(image.width) * image.height; i < n; ++i) {
        const uint8_t* p = &image.pixels[i * 4];
        if (p[3] == 255) {  // opaque, as photos are: nothing to composite
            std::memcpy(&rgb[i * 3], p, 3);
            continue;
        }
        for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = uint8_t((p[c] * p[3] + 127) / 255);
    }
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool ok = encodeJPEGInto(image, quality, rgb, &buffer, &size);
    std::vector<uint8_t> encoded;
    if (ok && buffer) encoded.assign(buffer, buffer + size);
    std::free(buffer);
    return encoded;
}

}  // namespace base
