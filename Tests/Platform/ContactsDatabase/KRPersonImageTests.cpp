/*
 * Checks how a person's picture is kept: the original with its crop, and the smaller formats
 * derived from it. Setting a picture only makes it pending; KRKinrollSave derives and stores the
 * other formats, and KRKinrollRevert drops what is pending. The tests paint real PNGs in one
 * colour, so that a pixel of a derived picture tells which original it came from, and mostly read
 * the result through a second handle to see the stored state. A counting codec shows when pictures
 * are really decoded.
 */
#include "Testing/DatabaseTest.h"

#include "Base/ImageCodec.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRPersonImage.h"
#include "ContactsDatabase/KRRecord.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A width x height opaque PNG filled with one colour.
base::Data solidPNG(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b) {
    base::RGBAImage image{width, height, {}};
    // Each pixel adds four bytes, the last being full opacity. The cast makes the product use
    // size_t instead of 32-bit arithmetic.
    for (size_t i = 0; i < size_t(width) * height; ++i) image.pixels.insert(image.pixels.end(), {r, g, b, 255});
    return base::ImageCodec::encodePNG(image);
}

// Reports a missing or undecodable picture as a failure but still returns, since a fatal assertion
// cannot be used in a function with a result. The caller then gets an empty image and must check
// isValid, or use at(), before reading a pixel.
base::RGBAImage decoded(const std::optional<base::Data>& data) {
    EXPECT_TRUE(data);
    if (!data) return {};
    base::ImageDecodeResult result = base::ImageCodec::decode(*data);
    EXPECT_TRUE(result) << result.error;
    return result ? *result.image : base::RGBAImage{};
}

class PersonImageTest : public testing_support::DatabaseTest {
protected:
    void TearDown() override {
        // The codec is shared by the whole process. Without this, the counting codec installed by
        // one test would stay in place for the tests after it.
        KRImageSetCodec(std::nullopt);
        DatabaseTest::TearDown();
    }
    // Looks the person up by identifier in the given handle, so with a second handle the result
    // shows what was saved and not what the first handle still holds.
    static KRRecordRef reread(KRKinrollRef kinroll, KRRecordRef person) {
        return KRKinrollGetPersonWithRecordID(kinroll, KRRecordGetRecordID(person));
    }
};

TEST_F(PersonImageTest, DerivesEveryFormatFromARealPictureAndStoresThemAtSave) {
    auto kinroll = open();
    auto ada = addPerson(kinroll.ptr(), Saving::Pending, "Ada");
    base::Data original = solidPNG(900, 600, 200, 20, 20);
    ASSERT_FALSE(original.empty());
    // The crop reaches outside the picture: it is clamped to it.
    ASSERT_TRUE(KRPersonSetImageDataAndCropRect(ada.ptr(), kKRImageFormatOriginal, original, -50, 100, 2000, 2000));
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));

    auto other = open();
    KRRecordRef stored = reread(other.ptr(), ada.ptr());
    ASSERT_TRUE(stored);
    EXPECT_TRUE(KRPersonHasImageData(stored));
    // The original comes back byte for byte; it is not cropped or encoded again.
    EXPECT_EQ(KRPersonCopyImageData(stored), original);
    // Starts at -1, so an output that was not written cannot pass for the expected 0.
    int x = -1, y = -1, w = -1, h = -1;
    EXPECT_EQ(KRPersonCopyImageDataAndCropRect(stored, kKRImageFormatOriginal, &x, &y, &w, &h), original);
    // The crop runs from -50 to 1950 across and from 100 to 2100 down. Cut to the 900 x 600
    // picture, that leaves 0 to 900 and 100 to 600, a width of 900 and a height of 500.
    EXPECT_EQ((std::array{x, y, w, h}), (std::array{0, 100, 900, 500}));

    // For the 900 x 500 crop, fitting a width of 750 scales by 750/900, so the height is 416.7,
    // rounded to 417. The large screen has room for the whole crop, which therefore keeps its
    // size.
    struct Expected {
        int format;
        uint32_t width, height;
    };
    // Thumbnail: the crop's centred square at 320; the screens: the 900 x 500
    // crop fitted, never enlarged.
    for (Expected e : {Expected{kKRImageFormatThumbnail, 320, 320}, Expected{kKRImageFormatFullScreen, 750, 417},
                       Expected{kKRImageFormatLargeFullScreen, 900, 500}}) {
        base::RGBAImage image = decoded(KRPersonCopyImageDataWithFormat(stored, e.format));
        EXPECT_EQ(image.width, e.width) << e.format;
        EXPECT_EQ(image.height, e.height) << e.format;
        // A failed decode leaves no pixels, so the first one may be read only from a valid image.
        // The tolerance of 4 allows for small changes of colour from scaling and encoding.
        if (image.isValid()) {
            EXPECT_NEAR(image.pixels[0], 200, 4) << e.format;
        }
    }
}

// Goes from red to blue to no picture. Byte 0 of a pixel is red and byte 2 is blue, so a derived
// format left over from the earlier original is noticed at once.
TEST_F(PersonImageTest, ANewOriginalReplacesTheDerivedFormatsAndRemovalClearsThem) {
    auto kinroll = open();
    auto ada = addPerson(kinroll.ptr(), Saving::Pending, "Ada");
    ASSERT_TRUE(KRPersonSetImageData(ada.ptr(), solidPNG(400, 400, 250, 0, 0)));
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    EXPECT_NEAR(decoded(KRPersonCopyImageDataWithFormat(ada.ptr(), kKRImageFormatThumbnail)).pixels.at(0), 250, 4);

    ASSERT_TRUE(KRPersonSetImageData(ada.ptr(), solidPNG(400, 400, 0, 0, 250)));
    // Nothing has been saved yet, so the stored thumbnail is still red; the handle has to answer
    // from its pending original instead.
    EXPECT_NEAR(decoded(KRPersonCopyImageDataWithFormat(ada.ptr(), kKRImageFormatThumbnail)).pixels.at(2), 250, 4)
        << "pending original seen by its own handle";
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    {
        auto other = open();
        base::RGBAImage thumbnail =
            decoded(KRPersonCopyImageDataWithFormat(reread(other.ptr(), ada.ptr()), kKRImageFormatThumbnail));
        // Stops here if there is no thumbnail, because the next lines index its pixels directly.
        ASSERT_TRUE(thumbnail.isValid());
        EXPECT_LT(thumbnail.pixels[0], 10) << "the old red thumbnail survived";
        EXPECT_NEAR(thumbnail.pixels[2], 250, 4);
    }

    ASSERT_TRUE(KRPersonRemoveImageData(ada.ptr()));
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    auto other = open();
    KRRecordRef stored = reread(other.ptr(), ada.ptr());
    EXPECT_FALSE(KRPersonHasImageData(stored));
    // The original and the derived formats must go together; a thumbnail without its original
    // would still show the removed picture.
    for (int format : {0, 1, 2, 4}) EXPECT_FALSE(KRPersonCopyImageDataWithFormat(stored, format)) << format;
}

TEST_F(PersonImageTest, SavingDecodesEachPictureOnceForAllItsDerivedFormats) {
    // The process codec, counting its decodes.
    auto decodes = std::make_shared<int>(0);
    // Three functions: decode to pixels, encode from pixels, and read the size from the header
    // alone. Only the first one counts, so looking up the size does not add to the number.
    KRImageSetCodec(
        KRImageCodec{[decodes](const base::Data& data) -> std::optional<KRImagePixels> {
                         ++*decodes;
                         base::ImageDecodeResult result = base::ImageCodec::decode(data);
                         if (!result) return std::nullopt;
                         return KRImagePixels{result.image->width, result.image->height, std::move(result.image->pixels)};
                     },
                     [](const KRImagePixels& pixels) {
                         return base::ImageCodec::encodePNG({pixels.width, pixels.height, pixels.rgba});
                     },
                     [](const base::Data& data) -> std::optional<KRImageRect> {
                         base::ImageDecodeResult result = base::ImageCodec::decodeHeader(data);
                         if (!result) return std::nullopt;
                         return KRImageRect{0, 0, int(result.image->width), int(result.image->height)};
                     }});
    auto kinroll = open();
    auto ada = addPerson(kinroll.ptr(), Saving::Pending, "Ada");
    auto bob = addPerson(kinroll.ptr(), Saving::Pending, "Bob");
    // The crop is clamped to the picture's size, read from its header.
    ASSERT_TRUE(KRPersonSetImageDataAndCropRect(ada.ptr(), kKRImageFormatOriginal, solidPNG(900, 600, 200, 20, 20), -50,
                                                100, 2000, 2000));
    ASSERT_TRUE(KRPersonSetImageData(bob.ptr(), solidPNG(600, 900, 20, 200, 20)));
    // Setting a picture, even with a crop to be clamped, needs no full decode; the work is put off
    // until the save.
    EXPECT_EQ(*decodes, 0);
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    // Two pictures with three derived formats each make six results from two decodes. A decode for
    // each format would give 6.
    EXPECT_EQ(*decodes, 2);

    // Every derived format was stored: reading them decodes nothing.
    auto other = open();
    // Uses a second handle, so the formats must come from the database; deriving them on demand
    // would raise the count checked at the end.
    for (KRRecordRef person : {ada.ptr(), bob.ptr()})
        for (int format : {kKRImageFormatThumbnail, kKRImageFormatFullScreen, kKRImageFormatLargeFullScreen})
            EXPECT_TRUE(KRPersonCopyImageDataWithFormat(reread(other.ptr(), person), format)) << format;
    int x = 0, y = 0, width = 0, height = 0;
    EXPECT_TRUE(KRPersonCopyImageDataAndCropRect(reread(other.ptr(), bob.ptr()), kKRImageFormatOriginal, &x, &y, &width,
                                                 &height));
    // No crop was given for this picture, so the rectangle covers all of it.
    EXPECT_EQ((std::array{x, y, width, height}), (std::array{0, 0, 600, 900}));
    EXPECT_EQ(*decodes, 2);
}

TEST_F(PersonImageTest, PendingPicturesFollowSaveAndRevertAndBadInputIsRefused) {
    auto kinroll = open();
    auto ada = addPerson(kinroll.ptr(), Saving::Pending, "Ada");
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    ASSERT_TRUE(KRPersonSetImageData(ada.ptr(), solidPNG(10, 10, 1, 2, 3)));
    EXPECT_TRUE(KRPersonHasImageData(ada.ptr()));
    // The person was saved before the picture was set, so the revert takes away the picture and
    // leaves the person.
    KRKinrollRevert(kinroll.ptr());
    EXPECT_FALSE(KRPersonHasImageData(ada.ptr()));

    base::RefPtr<KRError> error;
    // Empty data is refused; it is not a way to remove a picture, which has its own call.
    EXPECT_FALSE(KRPersonSetImageData(ada.ptr(), {}, &error));
    // The picture and the crop are valid here, so the format number 3 is the reason for the
    // refusal.
    EXPECT_FALSE(KRPersonSetImageDataAndCropRect(ada.ptr(), 3, solidPNG(2, 2, 0, 0, 0), 0, 0, 2, 2, &error));
    EXPECT_EQ(error->code(), KRErrorCode::InvalidArgument);

    // Undecodable data is kept as the original but yields no derived format.
    ASSERT_TRUE(KRPersonSetImageData(ada.ptr(), base::Data{1, 2, 3, 4}));
    EXPECT_FALSE(KRPersonCopyImageDataWithFormat(ada.ptr(), kKRImageFormatThumbnail));
    // A picture that cannot be decoded must not make the save fail, or it would hold back the
    // other pending changes too.
    EXPECT_TRUE(KRKinrollSave(kinroll.ptr()));
}

// The person the unified one is created from has no picture of her own, so what it shows can only
// come from the linked person preferred for the image.
TEST_F(PersonImageTest, TheUnifiedPersonShowsThePreferredPersonsPictureAndRefusesChanges) {
    auto kinroll = open();
    auto ada = addPerson(kinroll.ptr(), Saving::Pending, "Ada");
    auto adaAtWork = addPerson(kinroll.ptr(), Saving::Pending, "Ada");
    base::Data work = solidPNG(20, 20, 0, 200, 0);
    ASSERT_TRUE(KRPersonSetImageData(adaAtWork.ptr(), work));
    ASSERT_TRUE(KRPersonLinkPerson(ada.ptr(), adaAtWork.ptr()));
    KRPersonSetPreferredLinkedPersonForImage(adaAtWork.ptr());
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));

    auto unified = KRPersonCreateUnifiedPerson(ada.ptr());
    EXPECT_TRUE(KRPersonHasImageData(unified.ptr()));
    EXPECT_EQ(KRPersonCopyImageData(unified.ptr()), work);
    // The picture is only 20 pixels wide and is not enlarged to the thumbnail size of 320.
    EXPECT_EQ(decoded(KRPersonCopyImageDataWithFormat(unified.ptr(), kKRImageFormatThumbnail)).width, 20u);
    // As with other values, the unified person cannot be written to; a change has to be made on
    // one of the linked people.
    EXPECT_FALSE(KRPersonSetImageData(unified.ptr(), work));
    EXPECT_FALSE(KRPersonRemoveImageData(unified.ptr()));
}

}  // namespace
