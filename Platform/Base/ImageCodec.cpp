#include "Base/ImageCodec.h"

#include "Base/Format.h"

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

std::string checkSize(uint64_t width, uint64_t height, const ImageDecodeLimits& limits) {
    if (width == 0 || height == 0)
        return "the image has no pixels";
    if (width > limits.maxDimension || height > limits.maxDimension || width * height > limits.maxPixelCount)
        return base::format("the image is too large (%llu x %llu pixels)", (unsigned long long)width, (unsigned long long)height);
    return {};
}

ImageDecodeResult failure(std::string error) {
    ImageDecodeResult result;
    result.error = std::move(error);
    return result;
}

ImageDecodeResult decodePNG(const uint8_t* data, size_t length, const ImageDecodeLimits& limits) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, length)) {
        std::string message = png.message;
        png_image_free(&png);
        return failure("malformed PNG data: " + message);
    }
    if (std::string tooLarge = checkSize(png.width, png.height, limits); !tooLarge.empty()) {
        png_image_free(&png);
        return failure(tooLarge);
    }
    png.format = PNG_FORMAT_RGBA;
    RGBAImage image;
    image.width = png.width;
    image.height = png.height;
    image.pixels.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        std::string message = png.message;
        png_image_free(&png);
        return failure("malformed PNG data: " + message);
    }
    png_image_free(&png);
    ImageDecodeResult result;
    result.image = std::move(image);
    return result;
}

// libjpeg reports fatal errors through error_exit, which must not return; we
// jump back to the decoding call. Only C frames of libjpeg lie in between.
struct JPEGErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated;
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
    if (level == -1 && info->err->msg_code == JWRN_JPEG_EOF)
        manager->truncated = true;
}

extern "C" void jpegOutputMessage(j_common_ptr) {}

void installErrorManager(JPEGErrorManager& manager) {
    jpeg_std_error(&manager.base);
    manager.base.error_exit = jpegErrorExit;
    manager.base.emit_message = jpegEmitMessage;
    manager.base.output_message = jpegOutputMessage;
    manager.message[0] = 0;
    manager.truncated = false;
}

// Answers an empty string on success. No object with a destructor lives in
// this frame between setjmp and a possible longjmp.
std::string decodeJPEGInto(const uint8_t* data, size_t length, const ImageDecodeLimits& limits, RGBAImage* out) {
    jpeg_decompress_struct info;
    JPEGErrorManager manager;
    installErrorManager(manager);
    info.err = &manager.base;
    if (setjmp(manager.jump)) {
        jpeg_destroy_decompress(&info);
        out->pixels.clear();
        return std::string("malformed JPEG data: ") + manager.message;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(length));
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&info);
        return "unsupported JPEG colour space (CMYK)";
    }
    if (std::string tooLarge = checkSize(info.image_width, info.image_height, limits); !tooLarge.empty()) {
        jpeg_destroy_decompress(&info);
        return tooLarge;
    }
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    out->width = info.output_width;
    out->height = info.output_height;
    out->pixels.resize(size_t(out->width) * out->height * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out->pixels.data() + size_t(info.output_scanline) * out->width * 4;
        jpeg_read_scanlines(&info, &row, 1);
        if (manager.truncated)
            break;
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
bool encodeJPEGInto(const RGBAImage& image, int quality, const std::vector<uint8_t>& rgb,
                    unsigned char** buffer, unsigned long* size) {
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
    if (length >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return ImageFormat::JPEG;
    return std::nullopt;
}

ImageDecodeResult ImageCodec::decode(const uint8_t* data, size_t length, const ImageDecodeLimits& limits) {
    std::optional<ImageFormat> format = sniffFormat(data, length);
    if (!format)
        return failure("the data is neither PNG nor JPEG");
    if (*format == ImageFormat::PNG)
        return decodePNG(data, length, limits);
    RGBAImage image;
    std::string error = decodeJPEGInto(data, length, limits, &image);
    if (!error.empty())
        return failure(std::move(error));
    ImageDecodeResult result;
    result.image = std::move(image);
    return result;
}

std::vector<uint8_t> ImageCodec::encodePNG(const RGBAImage& image) {
    if (!image.isValid())
        return {};
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(png, size, 0, image.pixels.data(), 0, nullptr))
        return {};
    std::vector<uint8_t> encoded(size);
    if (!png_image_write_to_memory(&png, encoded.data(), &size, 0, image.pixels.data(), 0, nullptr))
        return {};
    encoded.resize(size);
    return encoded;
}

std::vector<uint8_t> ImageCodec::encodeJPEG(const RGBAImage& image, int quality) {
    if (!image.isValid() || quality < 1 || quality > 100)
        return {};
    std::vector<uint8_t> rgb(size_t(image.width) * image.height * 3);
    for (size_t i = 0, n = size_t(image.width) * image.height; i < n; ++i) {
        const uint8_t* p = &image.pixels[i * 4];
        for (int c = 0; c < 3; ++c)
            rgb[i * 3 + c] = uint8_t((p[c] * p[3] + 127) / 255);
    }
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool ok = encodeJPEGInto(image, quality, rgb, &buffer, &size);
    std::vector<uint8_t> encoded;
    if (ok && buffer)
        encoded.assign(buffer, buffer + size);
    std::free(buffer);
    return encoded;
}

}  // namespace base
