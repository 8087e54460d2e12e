/*
 * Checks the PNG and JPEG codec by encoding or hand-building files in memory, decoding them and
 * comparing sizes, pixels and exact error texts. The helpers in the unnamed namespace make the
 * input: plain gradients, a PNG whose header lies about its size, and JPEGs written by libjpeg
 * directly, for codings chosen here rather than by ImageCodec. The later tests come in opposing
 * pairs: files refused from their header, size or scan count, and sparse or heavily compressed
 * files that must still decode. A change to one of those limits has to satisfy both sides.
 */
#include "Base/ImageCodec.h"

#include "Testing/ImageFixtures.h"
#include "Testing/TestEnvironment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

#include <jpeglib.h>

using namespace base;
using testing_support::sparseProgressiveJPEG;

namespace {

// Builds tightly packed RGBA rows in which the four channels follow different formulas, so swapped
// channels or axes show up in a comparison. Both sizes must be at least 2, because the red and
// green ramps divide by size minus one.
RGBAImage gradientImage(uint32_t width, uint32_t height) {
    RGBAImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Widening to size_t before multiplying keeps the index from wrapping at 32 bits.
            uint8_t* p = &image.pixels[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(x * 255 / (width - 1));
            p[1] = uint8_t(y * 255 / (height - 1));
            p[2] = uint8_t((x * 7 + y * 13) & 0xFF);
            // Alpha falls by 3 per column: 255 at x = 0, 159 at x = 32, and 0 at x = 85, after
            // which it starts again from 255 - 2 = 253 at x = 86.
            p[3] = uint8_t(255 - (x * 3) % 256);
        }
    return image;
}

// A PNG signature and header chunk claiming the given size, and nothing else.
std::vector<uint8_t> pngHeaderClaiming(uint32_t width, uint32_t height) {
    // Starts from a complete 2 x 2 PNG and patches the header in place, so the chunks after it
    // still hold the data of four pixels.
    std::vector<uint8_t> encoded = ImageCodec::encodePNG(gradientImage(2, 2));
    // The header chunk's width and height sit at bytes 16-23; its CRC follows.
    auto put = [&](size_t at, uint32_t v) {
        // PNG integers are big-endian: 100000 is 0x000186A0 and is written as 00 01 86 A0.
        for (int i = 0; i < 4; ++i) encoded[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    put(16, width);
    put(20, height);
    // Recompute the CRC of type + data (bytes 12-28) so only the size is odd.
    uint32_t crc = 0xFFFFFFFFu;
    // The range covers 17 bytes, the 4 of the chunk type and the 13 of its data; the chunk's
    // length field before them is not part of the CRC.
    for (size_t i = 12; i < 29; ++i) {
        crc ^= encoded[i];
        // `0u - (crc & 1)` is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    // With a wrong CRC the decoder would report malformed data, as the "PNG header CRC" case below
    // expects, and the claimed size would never be tested.
    put(29, crc ^ 0xFFFFFFFFu);
    return encoded;
}

// Baseline leaves libjpeg's defaults alone; each of the others switches on one setting in
// libjpegEncoded.
enum class JPEGCoding { Baseline, Progressive, Arithmetic };

// Encodes with libjpeg itself: a grey (1 component) or RGB (3) picture whose
// rows `fillRow(y, row)` writes, at libjpeg's default quality when none is given.
std::vector<uint8_t> libjpegEncoded(int width, int height, int components, std::optional<int> quality, JPEGCoding coding,
                                    const std::function<void(int, uint8_t*)>& fillRow) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    // Given a null buffer and size 0, jpeg_mem_dest allocates the output itself and grows it as
    // needed; the caller has to free it.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    // The colour space must be known before jpeg_set_defaults, which derives the file's components
    // and sampling from it.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    // Quality, progression and arithmetic coding come after jpeg_set_defaults, which would
    // otherwise overwrite them. TRUE caps the quantiser steps at 255, which matters at quality 1,
    // where the scaled steps are far larger.
    if (quality) jpeg_set_quality(&info, *quality, TRUE);
    if (coding == JPEGCoding::Progressive) jpeg_simple_progression(&info);
    info.arith_code = coding == JPEGCoding::Arithmetic;
    jpeg_start_compress(&info, TRUE);
    // One row buffer serves the whole picture, so `fillRow` must write every byte of it or values
    // of the previous row remain. The loop ends because jpeg_write_scanlines advances
    // next_scanline.
    std::vector<uint8_t> row(size_t(width) * size_t(components));
    while (info.next_scanline < info.image_height) {
        fillRow(int(info.next_scanline), row.data());
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // `buffer` and `size` are final only after jpeg_finish_compress. Destroying the compressor
    // does not release this memory, so it is copied and then freed by hand.
    std::vector<uint8_t> out(buffer, buffer + size);
    free(buffer);
    return out;
}

std::vector<uint8_t> grayscaleJPEG(int width, int height, uint8_t level) {
    return libjpegEncoded(width, height, 1, std::nullopt, JPEGCoding::Baseline,
                          [&](int, uint8_t* row) { std::fill(row, row + width, level); });
}

// A photo-like colour picture (smooth shading with grain) at the lowest
// quality: the most a real photo is ever compressed.
std::vector<uint8_t> photoJPEG(int width, int height, JPEGCoding coding) {
    // The generator's state runs on across rows and starts from a fixed seed, so each call with
    // the same arguments gives the same picture. Unsigned overflow is the intended wrap.
    uint32_t grain = 1;
    return libjpegEncoded(width, height, 3, 1, coding, [&](int y, uint8_t* row) {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                grain = grain * 1103515245u + 12345u;
                // The grain adds -8 to 8 and the two waves at most 60 and 40, so values stay
                // between 20 and 236 and the clamp is just a guard for the conversion.
                double v = 128 + 60 * std::sin(x / 37.0 + c) * std::cos(y / 53.0) + 40 * std::sin((x + y) / 211.0) +
                           int(grain >> 16) % 17 - 8;
                row[size_t(x) * 3 + size_t(c)] = uint8_t(std::clamp(v, 0.0, 255.0));
            }
    });
}

}  // namespace

class ImageCodecTests : public testing_support::KRTest {};

TEST_F(ImageCodecTests, PNGRoundTripKeepsStraightAlphaExactly) {
    RGBAImage original = gradientImage(33, 17);
    std::vector<uint8_t> png = ImageCodec::encodePNG(original);
    ASSERT_FALSE(png.empty());
    EXPECT_EQ(ImageCodec::sniffFormat(png), ImageFormat::PNG);
    ImageDecodeResult decoded = ImageCodec::decode(png);
    ASSERT_TRUE(decoded) << decoded.error;
    EXPECT_EQ(decoded.image->width, 33u);
    EXPECT_EQ(decoded.image->height, 17u);
    // PNG is lossless, so the bytes must match exactly. In the last column red is 255 while alpha
    // is 159, a pair that premultiplied storage could not give back.
    EXPECT_EQ(decoded.image->pixels, original.pixels);
}

TEST_F(ImageCodecTests, JPEGRoundTripCompositesOntoBlack) {
    RGBAImage image;
    image.width = image.height = 16;
    image.pixels.assign(16 * 16 * 4, 0);
    for (size_t i = 0; i < 16 * 16; ++i) {
        // Top half opaque orange, bottom half transparent orange.
        image.pixels[i * 4 + 0] = 250;
        image.pixels[i * 4 + 1] = 120;
        image.pixels[i * 4 + 3] = i < 128 ? 255 : 0;
    }
    // The transparent half still holds orange in its colour bytes, so an encoder that merely
    // dropped alpha would give red near 250 there instead of 0.
    std::vector<uint8_t> jpeg = ImageCodec::encodeJPEG(image, 80);
    EXPECT_EQ(ImageCodec::sniffFormat(jpeg), ImageFormat::JPEG);
    ImageDecodeResult decoded = ImageCodec::decode(jpeg);
    ASSERT_TRUE(decoded) << decoded.error;
    const std::vector<uint8_t>& px = decoded.image->pixels;
    auto at = [&](int x, int y, int c) { return int(px[(size_t(y) * 16 + x) * 4 + c]); };
    // Rows 2 and 13 are well away from the edge between rows 7 and 8, where lossy coding may smear
    // one half into the other.
    EXPECT_NEAR(at(4, 2, 0), 250, 6);
    EXPECT_NEAR(at(4, 2, 1), 120, 6);
    EXPECT_NEAR(at(4, 13, 0), 0, 6);
    EXPECT_EQ(at(4, 13, 3), 255);  // decoded JPEG pixels are opaque

    // Quality 0 and images without pixels are answered with empty data.
    EXPECT_TRUE(ImageCodec::encodeJPEG(image, 0).empty());
    EXPECT_TRUE(ImageCodec::encodeJPEG(RGBAImage(), 80).empty());
    EXPECT_TRUE(ImageCodec::encodePNG(RGBAImage()).empty());
}

TEST_F(ImageCodecTests, DecodingAtLeastASizeScalesJPEGByEighthsAndPNGNotAtAll) {
    RGBAImage image;
    image.width = 64;
    image.height = 48;
    image.pixels.assign(64 * 48 * 4, 255);
    for (size_t i = 0; i < 64 * 48; ++i) image.pixels[i * 4 + 1] = 0;  // magenta
    // At k eighths this picture is 8k x 6k. For 20 x 10 the width needs k = 3 and the height k =
    // 2, so the larger wins and gives 24 x 18; for 8 x 40 the height needs k = 7, giving 56 x 42.
    const std::vector<uint8_t> jpeg = ImageCodec::encodeJPEG(image, 90);
    struct Case {
        uint32_t minimumWidth, minimumHeight, width, height;
    } cases[] = {
        {20, 10, 24, 18},                        // 3/8: the least that holds 20 x 10
        {8, 40, 56, 42},                         // the height decides
        {0, 0, 8, 6},                            // 1/8 at the least
        {64, 48, 64, 48}, {1000, 1000, 64, 48},  // never larger than the picture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimumWidth);
        ImageDecodeResult decoded = ImageCodec::decodeAtLeast(jpeg, c.minimumWidth, c.minimumHeight);
        ASSERT_TRUE(decoded) << decoded.error;
        EXPECT_EQ(decoded.image->width, c.width);
        EXPECT_EQ(decoded.image->height, c.height);
        EXPECT_TRUE(decoded.image->isValid());
        EXPECT_NEAR(decoded.image->pixels[0], 255, 6);
        EXPECT_NEAR(decoded.image->pixels[1], 0, 6);
    }
    // A JPEG of this size would shrink to 8 x 6 for this request; the PNG must come back whole and
    // unchanged.
    ImageDecodeResult png = ImageCodec::decodeAtLeast(ImageCodec::encodePNG(image), 8, 6);
    ASSERT_TRUE(png) << png.error;
    EXPECT_EQ(png.image->width, 64u);
    EXPECT_EQ(png.image->pixels, image.pixels);
    // Forty bytes are too few to hold the picture, so the scaled path must report failure as well.
    EXPECT_FALSE(ImageCodec::decodeAtLeast(std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 40), 8, 6));
}

TEST_F(ImageCodecTests, GrayscaleJPEGDecodesToRGBA) {
    ImageDecodeResult decoded = ImageCodec::decode(grayscaleJPEG(8, 8, 200));
    ASSERT_TRUE(decoded) << decoded.error;
    const uint8_t* p = decoded.image->pixels.data();
    EXPECT_NEAR(p[0], 200, 2);
    // The single grey component is copied to all three colours, so they are equal exactly even
    // though the level itself is lossy.
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
    EXPECT_EQ(p[3], 255);
}

TEST_F(ImageCodecTests, MalformedDataIsRefusedWithAnError) {
    std::vector<uint8_t> png = ImageCodec::encodePNG(gradientImage(64, 64));
    std::vector<uint8_t> jpeg = ImageCodec::encodeJPEG(gradientImage(64, 64), 90);
    std::vector<uint8_t> badCRC = png;
    // The CRC occupies bytes 29-32, so the size fields stay intact and nothing but the checksum is
    // wrong.
    badCRC[30] ^= 0xFF;  // inside the header chunk's CRC

    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        std::string errorStart;
    } cases[] = {
        {"empty", {}, "the data is neither PNG nor JPEG"},
        {"text", {'h', 'e', 'l', 'l', 'o'}, "the data is neither PNG nor JPEG"},
        {"signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8), "malformed PNG data"},
        {"truncated PNG", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2), "malformed PNG data"},
        {"PNG header CRC", badCRC, "malformed PNG data"},
        {"JPEG markers only", {0xFF, 0xD8, 0xFF, 0xD9}, "malformed JPEG data"},
        {"truncated JPEG", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2),
         "malformed JPEG data: the data ends before the image does"},
    };
    for (const Case& c : cases) {
        ImageDecodeResult result = ImageCodec::decode(c.data);
        EXPECT_FALSE(result) << c.name;
        EXPECT_FALSE(result.image.has_value()) << c.name;
        // rfind with position 0 can match at the very start alone, which makes this a prefix test;
        // the message may go on with further detail.
        EXPECT_EQ(result.error.rfind(c.errorStart, 0), 0u) << c.name << ": " << result.error;
    }
}

TEST_F(ImageCodecTests, SizesBeyondTheLimitsAreRefusedBeforeDecoding) {
    // A 100 000 x 100 000 header with no pixel data: refused for its size,
    // not after trying to allocate 40 GB.
    ImageDecodeResult huge = ImageCodec::decode(pngHeaderClaiming(100000, 100000));
    // This file is also too short for its claimed size, so the exact text shows that the size
    // limit is checked first.
    EXPECT_FALSE(huge);
    EXPECT_EQ(huge.error, "the image is too large (100000 x 100000 pixels)");

    // The limits are inclusive: 32 x 32 passes both. The next two pictures, 33 x 2 and 40 x 8,
    // have few pixels and fail on width alone.
    ImageDecodeLimits small;
    small.maxDimension = 32;
    small.maxPixelCount = 32 * 32;
    EXPECT_TRUE(ImageCodec::decode(ImageCodec::encodePNG(gradientImage(32, 32)), small));
    EXPECT_FALSE(ImageCodec::decode(ImageCodec::encodePNG(gradientImage(33, 2)), small));
    EXPECT_FALSE(ImageCodec::decode(ImageCodec::encodeJPEG(gradientImage(40, 8), 80), small));
    // Now 20 x 20 is within the side limit, but its 400 pixels exceed 100.
    small.maxPixelCount = 100;
    EXPECT_FALSE(ImageCodec::decode(ImageCodec::encodePNG(gradientImage(20, 20)), small));
}

// 10760 x 4866 pixels take about 209 MB as RGBA and 8000 x 8000 take 256 MB, so the refusal has to
// come from comparing the header with the data's length.
TEST_F(ImageCodecTests, PicturesFarLargerThanTheirDataCanHoldAreRefusedBeforeDecoding) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        uint32_t width, height;
        bool refused;
    } cases[] = {
        // Within the size limits, yet hundreds of megabytes of pixels from a
        // couple of hundred bytes.
        {"sparse progressive JPEG", sparseProgressiveJPEG(10760, 4866), 10760, 4866, true},
        {"PNG header alone", pngHeaderClaiming(8000, 8000), 8000, 8000, true},
        // The same kind of file at a size its data can hold.
        {"small sparse progressive JPEG", sparseProgressiveJPEG(64, 64), 64, 64, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Guards the premise of the test: if a fixture grew, a refusal would no longer show what
        // it is meant to.
        ASSERT_LT(c.data.size(), 200u);
        ImageDecodeResult decoded = ImageCodec::decode(c.data);
        // decodeHeader applies the same check with the same message, and on success gives the size
        // with no pixels.
        ImageDecodeResult header = ImageCodec::decodeHeader(c.data);
        if (c.refused) {
            EXPECT_FALSE(decoded);
            EXPECT_EQ(decoded.error, "the data is too short for the image (" + std::to_string(c.width) + " x " +
                                         std::to_string(c.height) + " pixels)");
            EXPECT_EQ(header.error, decoded.error);
        } else {
            ASSERT_TRUE(decoded) << decoded.error;
            EXPECT_EQ(decoded.image->width, c.width);
            // JPEG samples are centred on 128, so blocks without coefficients decode to mid grey.
            EXPECT_NEAR(decoded.image->pixels[0], 128, 1);
            ASSERT_TRUE(header) << header.error;
            EXPECT_EQ(header.image->width, c.width);
            EXPECT_EQ(header.image->height, c.height);
            EXPECT_TRUE(header.image->pixels.empty());
        }
    }
}

TEST_F(ImageCodecTests, ProgressiveJPEGsOfMoreScansThanTheLimitAreRefused) {
    // Every scan goes over the whole picture again, however few bytes it has.
    ImageDecodeLimits limits;
    limits.maxJPEGScans = 20;
    // The limit itself is allowed: 20 scans pass and 21 are refused.
    EXPECT_TRUE(ImageCodec::decode(sparseProgressiveJPEG(256, 256, 20), limits));
    ImageDecodeResult refused = ImageCodec::decode(sparseProgressiveJPEG(256, 256, 21), limits);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error, "the image has too many scans (more than 20)");
    // Real progressive files have about ten.
    EXPECT_TRUE(ImageCodec::decode(sparseProgressiveJPEG(256, 256, 50)));
    // Without explicit limits the maximum is 100, as the message says.
    EXPECT_EQ(ImageCodec::decode(sparseProgressiveJPEG(256, 256, 101)).error,
              "the image has too many scans (more than 100)");
}

// The counterpart to the refusals for short data: files that are small for their size but genuine
// must pass. The blank PNG is the extreme for deflate, which shrinks data about 1032 to 1 at best,
// so its 4 MB of pixels still need some 4 KB.
TEST_F(ImageCodecTests, HighlyCompressedRealPicturesStillDecode) {
    RGBAImage blank;
    blank.width = blank.height = 1024;
    blank.pixels.assign(size_t(1024) * 1024 * 4, 0);
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        uint32_t width;
    } cases[] = {
        {"baseline JPEG at quality 1", photoJPEG(640, 480, JPEGCoding::Baseline), 640},
        {"progressive JPEG at quality 1", photoJPEG(640, 480, JPEGCoding::Progressive), 640},
        {"arithmetic-coded JPEG at quality 1", photoJPEG(640, 480, JPEGCoding::Arithmetic), 640},
        {"blank PNG", ImageCodec::encodePNG(blank), 1024},
    };
    for (const Case& c : cases) {
        ImageDecodeResult decoded = ImageCodec::decode(c.data);
        ASSERT_TRUE(decoded) << c.name << ": " << decoded.error;
        EXPECT_EQ(decoded.image->width, c.width) << c.name;
    }
}
