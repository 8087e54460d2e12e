/*
 * Checks decoding, cropping, tinting and conversion of images made from a bitmap whose colours
 * spell out each pixel's own position. A cropped pixel thus tells where it came from. The last
 * column is half transparent, which brings out mistakes between premultiplied storage and the
 * straight colours that pixel returns.
 */
#include "Drawing/Image.h"

#include "Testing/TestEnvironment.h"

using namespace gfx;

namespace {

// Each pixel's red is its x, green its y; alpha 255 except the last column (128).
Bitmap numberedBitmap(int w, int h) {
    Bitmap bitmap(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t a = x == w - 1 ? 128 : 255;
            // Channels are stored multiplied by alpha, and the division rounds down: x = 4 at
            // alpha 128 is stored as 4 x 128 / 255 = 2.
            uint32_t r = uint32_t(x) * a / 255, g = uint32_t(y) * a / 255;
            bitmap.setPremultiplied(x, y, (a << 24) | (r << 16) | (g << 8));
        }
    return bitmap;
}

}  // namespace

class ImageTests : public testing_support::KRTest {};

TEST_F(ImageTests, DecodingReportsWhyItFailed) {
    std::string error;
    EXPECT_FALSE(Image::createWithData({1, 2, 3}, &error));
    EXPECT_EQ(error, "the data is neither PNG nor JPEG");
    // The error pointer may be left out, and empty data fails like any other.
    EXPECT_FALSE(Image::createWithData({}));

    Ref<Image> image = Image::createWithBitmap(numberedBitmap(6, 4));
    RefPtr<Image> decoded = Image::createWithData(image->pngData(), &error);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelWidth(), 6);
    EXPECT_EQ(decoded->pixelHeight(), 4);
    // The caller holds the only reference, so decoding leaves none behind.
    EXPECT_EQ(decoded->retainCount(), 1);
}

TEST_F(ImageTests, CroppingKeepsThePixelsInsideTheImage) {
    Ref<Image> image = Image::createWithBitmap(numberedBitmap(10, 8));
    RefPtr<Image> part = image->cropped(Rect(2, 3, 4, 2));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->pixelWidth(), 4);
    EXPECT_EQ(part->pixelHeight(), 2);
    // Red 2 and green 3 are the source position, so the crop starts exactly at its origin.
    EXPECT_EQ(part->bitmap().pixel(0, 0), (Pixel{2, 3, 0, 255}));
    EXPECT_EQ(part->bitmap().pixel(3, 1), (Pixel{5, 4, 0, 255}));

    // Fractional edges round outwards; parts outside the image are dropped.
    RefPtr<Image> edge = image->cropped(Rect(7.5f, -2, 10, 3.2f));
    ASSERT_TRUE(edge);
    // x runs from 7.5 to 17.5, rounded to 7 and 18 and cut at 10, which leaves 3. y runs from -2
    // to 1.2, rounded to 2 and cut at 0, which leaves 2.
    EXPECT_EQ(edge->pixelWidth(), 3);
    EXPECT_EQ(edge->pixelHeight(), 2);
    EXPECT_EQ(edge->bitmap().pixel(0, 0), (Pixel{7, 0, 0, 255}));
    // With no pixels left, whether outside the image or of zero width, the result is null.
    EXPECT_FALSE(image->cropped(Rect(20, 20, 5, 5)));
    EXPECT_FALSE(image->cropped(Rect(2, 2, 0, 5)));
}

TEST_F(ImageTests, TintingPaintsEveryPixelKeepingAlpha) {
    Ref<Image> image = Image::createWithBitmap(numberedBitmap(4, 2));
    Bitmap tinted = image->tinted(Color(0, 1, 0, 1))->bitmap();
    EXPECT_EQ(tinted.pixel(0, 0), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(tinted.pixel(3, 1).alpha, 128);
    // The straight green stays full at half alpha; only the stored value is reduced.
    EXPECT_EQ(tinted.pixel(3, 1).green, 255);
    // The tint's own alpha multiplies the image's: 255 x 0.5 is about 128.
    EXPECT_NEAR(image->tinted(Color(0, 1, 0, 0.5f))->bitmap().pixel(0, 0).alpha, 128, 1);
}

TEST_F(ImageTests, BitmapsConvertToStraightRGBAAndBack) {
    Bitmap bitmap = numberedBitmap(5, 3);
    base::RGBAImage rgba = bitmap.toRGBA();
    // The half-transparent column keeps its straight colour (4, 2) within rounding.
    const uint8_t* p = &rgba.pixels[(2 * 5 + 4) * 4];
    // Row 2, column 4 of a bitmap 5 wide is pixel 14, at byte 56. Its stored red of 2 returns to 2
    // x 255 / 128, about 4.
    EXPECT_NEAR(p[0], 4, 1);
    EXPECT_NEAR(p[1], 2, 1);
    EXPECT_EQ(p[3], 128);
    // The stored words must survive the round trip exactly, even where straight colours were
    // rounded.
    EXPECT_EQ(Bitmap::fromRGBA(rgba).words(), bitmap.words());
    EXPECT_ASSERTION(bitmap.pixel(5, 0), "pixel outside the bitmap");
    EXPECT_ASSERTION(Image::createWithBitmap(Bitmap()), "an image needs at least one pixel");
}
