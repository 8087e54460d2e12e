/*
 * Checks how KRImageSet derives its formats from an original picture, and how crop rectangles are
 * clamped. The fixture installs a raw codec whose bytes the tests can build and read back. A test
 * encodes flat coloured pixels, hands them to a set, asks for formats and judges the decoded size
 * and colour. The codec is state shared by all sets, so tests that install their own count decodes
 * through it, and TearDown has to clear it.
 */
#include "ContactsDatabase/KRImage.h"

#include "Testing/TestEnvironment.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace {

// A stand-in codec: 8 bytes of width and height, then the pixels.
base::Data encodeRaw(const KRImagePixels& p) {
    // Each number goes in lowest byte first, whatever the host's byte order: a width of 1000
    // (0x3E8) becomes E8 03 00 00 in bytes 0 to 3.
    base::Data d(8);
    for (int i = 0; i < 4; ++i) {
        d[i] = uint8_t(p.width >> (8 * i));
        d[4 + i] = uint8_t(p.height >> (8 * i));
    }
    d.insert(d.end(), p.rgba.begin(), p.rgba.end());
    return d;
}
// The header alone.
std::optional<KRImageRect> measureRaw(const base::Data& d) {
    if (d.size() < 8) return std::nullopt;
    // The loop only ORs bits in, so it relies on a default KRImageRect having zero width and
    // height.
    KRImageRect size;
    for (int i = 0; i < 4; ++i) {
        size.width |= int(d[i]) << (8 * i);
        size.height |= int(d[4 + i]) << (8 * i);
    }
    return size;
}
std::optional<KRImagePixels> decodeRaw(const base::Data& d) {
    std::optional<KRImageRect> size = measureRaw(d);
    if (!size) return std::nullopt;
    // Taking begin() + 8 is within range because measureRaw has already refused anything shorter
    // than the header.
    KRImagePixels p{uint32_t(size->width), uint32_t(size->height), base::Data(d.begin() + 8, d.end())};
    if (!p.isValid()) return std::nullopt;
    return p;
}

// Fills the pixels row by row, four bytes each. Columns below w / 2 take the left colour, so a
// width of 5 gives two left columns and three right ones.
KRImagePixels picture(uint32_t w, uint32_t h, std::array<uint8_t, 4> left, std::array<uint8_t, 4> right) {
    KRImagePixels p{w, h, {}};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) p.rgba.push_back(x < w / 2 ? left[c] : right[c]);
    return p;
}

class KRImageTests : public testing_support::KRTest {
protected:
    void SetUp() override {
        KRTest::SetUp();
        KRImageSetCodec(KRImageCodec{decodeRaw, encodeRaw, measureRaw});
    }
    void TearDown() override {
        // Drops whatever codec the test left behind. Some tests install lambdas that refer to
        // their own locals, which are gone by now, so no picture may be decoded between the test
        // body and this line.
        KRImageSetCodec(std::nullopt);
        KRTest::TearDown();
    }
    static constexpr std::array<uint8_t, 4> kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255};
};

TEST_F(KRImageTests, DerivesEachFormatFromTheOriginal) {
    KRImageSet images;
    base::Data original = encodeRaw(picture(1000, 500, kRed, kRed));
    images.setOriginal(original);
    // The original is 2:1. The thumbnail comes out square, full screen scales both sides by 3/4
    // (1000 to 750, 500 to 375), and the large format keeps the original size.
    struct Case {
        int format;
        uint32_t width, height;
    } cases[] = {{kKRImageFormatThumbnail, 320, 320},
                 {kKRImageFormatFullScreen, 750, 375},
                 {kKRImageFormatLargeFullScreen, 1000, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        std::optional<base::Data> data = images.dataForFormat(c.format);
        ASSERT_TRUE(data);
        std::optional<KRImagePixels> pixels = decodeRaw(*data);
        ASSERT_TRUE(pixels);
        EXPECT_EQ(pixels->width, c.width);
        EXPECT_EQ(pixels->height, c.height);
    }
    EXPECT_EQ(images.dataForFormat(kKRImageFormatOriginal), original);
    EXPECT_EQ(images.dataForFormat(3), std::nullopt);
}

TEST_F(KRImageTests, NewOriginalReplacesEveryDerivedFormat) {
    KRImageSet images;
    images.setOriginal(encodeRaw(picture(400, 400, kRed, kRed)));
    // Makes sure a red thumbnail exists, so that a stale one would be noticed after the original
    // changes.
    ASSERT_TRUE(images.dataForFormat(kKRImageFormatThumbnail));
    images.setFormat(kKRImageFormatFullScreen, encodeRaw(picture(2, 2, kGreen, kGreen)));  // an imported picture
    images.setOriginal(encodeRaw(picture(400, 400, kBlue, kBlue)));
    for (int format : {kKRImageFormatThumbnail, kKRImageFormatFullScreen}) {
        std::optional<KRImagePixels> pixels = decodeRaw(images.dataForFormat(format).value_or(base::Data{}));
        ASSERT_TRUE(pixels) << format;
        // Byte 2 is the blue part of the first pixel. It is 0 in both the red thumbnail and the
        // green import, so either one surviving fails the check.
        EXPECT_EQ(pixels->rgba[2], 255) << "format " << format << " still shows the old picture";
    }
    images.setOriginal(std::nullopt);
    EXPECT_FALSE(images.hasImage());
    EXPECT_EQ(images.dataForFormat(kKRImageFormatThumbnail), std::nullopt);
}

TEST_F(KRImageTests, OneDecodeMakesEveryMissingDerivedFormat) {
    int decodes = 0;
    const auto counting = [&](const base::Data& d) {
        ++decodes;
        return decodeRaw(d);
    };
    KRImageSetCodec(KRImageCodec{counting, encodeRaw, measureRaw});
    KRImageSet images;
    // The crop runs from -10 to 4990 in both directions; cut to the picture it covers all of 1000
    // by 500.
    images.setOriginal(encodeRaw(picture(1000, 500, kRed, kBlue)), KRImageRect{-10, -10, 5000, 5000});
    EXPECT_EQ(images.cropRect(), (KRImageRect{0, 0, 1000, 500}));
    EXPECT_EQ(images.originalSize(), (KRImageRect{0, 0, 1000, 500}));
    const base::Data imported = encodeRaw(picture(2, 2, kGreen, kGreen));
    images.setFormat(kKRImageFormatFullScreen, imported);
    EXPECT_EQ(decodes, 0) << "the size comes from the header";

    images.deriveMissingFormats();
    EXPECT_EQ(decodes, 1);
    EXPECT_EQ(images.dataForFormat(kKRImageFormatFullScreen), imported);
    // Calls decodeRaw directly, so reading results back does not raise the count. Missing data
    // ends as a default KRImagePixels and fails the width check.
    const auto widthOf = [&](int format) {
        return decodeRaw(images.dataForFormat(format).value_or(base::Data{})).value_or(KRImagePixels{}).width;
    };
    EXPECT_EQ(widthOf(kKRImageFormatThumbnail), 320u);
    EXPECT_EQ(widthOf(kKRImageFormatLargeFullScreen), 1000u);
    EXPECT_EQ(decodes, 1);

    // A codec that cannot read a header alone: the size comes from decoding.
    KRImageSetCodec(KRImageCodec{counting, encodeRaw, nullptr});
    images.setOriginal(encodeRaw(picture(100, 100, kRed, kBlue)), KRImageRect{50, 50, 500, 500});
    // The crop would run from 50 to 550, and the edge at 100 leaves 50 by 50. Setting the original
    // and asking for its crop cost one decode together.
    EXPECT_EQ(images.cropRect(), (KRImageRect{50, 50, 50, 50}));
    EXPECT_EQ(decodes, 2);
}

TEST_F(KRImageTests, ACodecThatScalesAsItDecodesIsAskedForTheLeastSizeTheFormatsNeed) {
    // A stand-in for a codec that decodes at n/8 of the picture's size.
    std::vector<std::pair<uint32_t, uint32_t>> asked;
    int fullDecodes = 0;
    KRImageCodec codec{[&](const base::Data& d) {
                           ++fullDecodes;
                           return decodeRaw(d);
                       },
                       encodeRaw, measureRaw};
    // Chooses the smallest n from 1 to 8 whose rounded-up size reaches both sides asked for. For
    // 2000 by 1000, a request for 1500 by 750 gives n = 6, and 640 by 320 gives n = 3, which is
    // 750 by 375.
    codec.decodeAtLeast = [&](const base::Data& d, uint32_t width, uint32_t height) -> std::optional<KRImagePixels> {
        asked.emplace_back(width, height);
        std::optional<KRImagePixels> whole = decodeRaw(d);
        if (!whole) return std::nullopt;
        uint32_t n = 1;
        while (n < 8 && ((whole->width * n + 7) / 8 < width || (whole->height * n + 7) / 8 < height)) ++n;
        KRImagePixels out{(whole->width * n + 7) / 8, (whole->height * n + 7) / 8, {}};
        // Each output pixel takes the source pixel at x * 8 / n. With n = 3 the crop's edge,
        // column 375, maps back to column 1000, the first blue one, so scaling does not mix the
        // halves.
        for (uint32_t y = 0; y < out.height; ++y)
            for (uint32_t x = 0; x < out.width; ++x)
                for (int c = 0; c < 4; ++c)
                    out.rgba.push_back(whole->rgba[(size_t(y * 8 / n) * whole->width + x * 8 / n) * 4 + c]);
        return out;
    };
    KRImageSetCodec(codec);
    // The sizes asked for are those of the whole picture, not of the crop. Full screen needs 750
    // of the crop's 1000 pixels, so the 2000 by 1000 picture is needed at 3/4, or 1500 by 750. The
    // thumbnail alone needs 320 of 1000, or 640 by 320.
    struct Case {
        std::vector<int> made;
        std::pair<uint32_t, uint32_t> asked;
        std::vector<std::pair<uint32_t, uint32_t>> sizes;  // of the formats made, in their order
    } cases[] = {
        {{kKRImageFormatThumbnail, kKRImageFormatFullScreen}, {1500, 750}, {{320, 320}, {750, 750}}},
        {{kKRImageFormatThumbnail}, {640, 320}, {{320, 320}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.made.size());
        asked.clear();
        // Red on the left, blue on the right; the crop is the blue half.
        KRImageSet images;
        images.setOriginal(encodeRaw(picture(2000, 1000, kRed, kBlue)), KRImageRect{1000, 0, 1000, 1000});
        // Formats outside the case get an imported picture, so they are not missing and do not
        // raise the size asked for.
        for (int format : kKRImageDerivedFormats)
            if (std::find(c.made.begin(), c.made.end(), format) == c.made.end())
                images.setFormat(format, encodeRaw(picture(2, 2, kGreen, kGreen)));
        images.deriveMissingFormats();
        EXPECT_EQ(asked, (std::vector<std::pair<uint32_t, uint32_t>>{c.asked}));
        for (size_t i = 0; i < c.made.size(); ++i) {
            std::optional<KRImagePixels> pixels = decodeRaw(images.dataForFormat(c.made[i]).value_or(base::Data{}));
            ASSERT_TRUE(pixels) << c.made[i];
            EXPECT_EQ(std::make_pair(pixels->width, pixels->height), c.sizes[i]) << c.made[i];
            bool blue = true;
            for (size_t p = 0; p < pixels->rgba.size(); p += 4)
                blue = blue && pixels->rgba[p] == 0 && pixels->rgba[p + 2] == 255;
            EXPECT_TRUE(blue) << "format " << c.made[i] << " shows more than the crop";
        }
    }
    EXPECT_EQ(fullDecodes, 0);
}

TEST_F(KRImageTests, CropRectanglesAreClampedToThePicture) {
    // A crop from -10 to 40 keeps 40, and one from 90 to 140 keeps 10. Crops that miss the picture
    // or have a negative side become the whole picture. In the INT_MAX row, x + width does not fit
    // an int.
    struct Case {
        KRImageRect crop, clamped;
    } cases[] = {
        {{-10, -10, 50, 50}, {0, 0, 40, 40}},
        {{90, 90, 50, 50}, {90, 90, 10, 10}},
        {{200, 200, 10, 10}, {0, 0, 100, 100}},
        {{0, 0, -5, 10}, {0, 0, 100, 100}},
        {{INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {0, 0, 100, 100}},
        {{INT_MIN, 10, INT_MAX, 20}, {0, 0, 100, 100}},  // ends at -1: nothing inside
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KRImageClampCropRect(c.crop, 100, 100), c.clamped) << c.crop.x << "," << c.crop.y;
    }
    // A stored crop is clamped once the picture is known.
    KRImageSet images;
    images.setOriginal(encodeRaw(picture(100, 100, kRed, kBlue)), KRImageRect{50, -20, 500, 500});
    EXPECT_EQ(images.cropRect(), (KRImageRect{50, 0, 50, 100}));
    // The thumbnail shows the crop: the blue half only.
    std::optional<KRImagePixels> thumbnail =
        decodeRaw(images.dataForFormat(kKRImageFormatThumbnail).value_or(base::Data{}));
    ASSERT_TRUE(thumbnail);
    // The crop is narrower than a thumbnail's 320 and is not enlarged.
    EXPECT_EQ(thumbnail->width, 50u);
    for (size_t i = 0; i < thumbnail->rgba.size(); i += 4) ASSERT_EQ(thumbnail->rgba[i], 0) << "red leaked into the crop";
}

TEST_F(KRImageTests, FormatSizesAndUnreadablePictures) {
    // Both sides must reach the format's size: 319 by 320 is one column short. The original fits
    // no size, however large.
    EXPECT_TRUE(KRPersonImageFormatIsLessThanOrEqualToPixelSize(kKRImageFormatThumbnail, 320, 320));
    EXPECT_FALSE(KRPersonImageFormatIsLessThanOrEqualToPixelSize(kKRImageFormatThumbnail, 319, 320));
    EXPECT_TRUE(KRPersonImageFormatIsLessThanOrEqualToPixelSize(kKRImageFormatFullScreen, 750, 1334));
    EXPECT_FALSE(KRPersonImageFormatIsLessThanOrEqualToPixelSize(kKRImageFormatLargeFullScreen, 750, 1334));
    EXPECT_FALSE(KRPersonImageFormatIsLessThanOrEqualToPixelSize(kKRImageFormatOriginal, 100000, 100000));

    KRImageSet images;
    // Three bytes are too few for a header. The set keeps them as the original, derives nothing,
    // and answers the crop as given because there is no picture size to clamp it to.
    images.setOriginal(base::Data{1, 2, 3}, KRImageRect{1, 2, 3, 4});
    EXPECT_EQ(images.dataForFormat(kKRImageFormatOriginal), (base::Data{1, 2, 3}));
    EXPECT_EQ(images.dataForFormat(kKRImageFormatThumbnail), std::nullopt);
    EXPECT_EQ(images.cropRect(), (KRImageRect{1, 2, 3, 4}));
}

}  // namespace
