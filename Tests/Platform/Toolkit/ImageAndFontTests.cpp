/*
 * Tests how images are found, decoded, kept, turned, cropped, tinted and stretched, and how fonts
 * and labels measure text. The image tests paint small bitmaps in memory; where a lookup is
 * tested, they write them as PNG files into a temporary framework folder or the main bundle's
 * folder and read single pixels back from what was loaded. The font tests mostly compare
 * measurements with one another or with bounds, so they need few exact glyph sizes.
 */
#include "Base/Bundle.h"
#include "Testing/TestEnvironment.h"
#include "Toolkit/Application.h"
#include "Toolkit/Color.h"
#include "Toolkit/Font.h"
#include "Toolkit/Image.h"
#include "Toolkit/Label.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace tk;

// Alpha is in the top byte, followed by red, green and blue. At full alpha the premultiplied word
// equals the plain colour, so these compare directly with `premultiplied()`.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kClear = 0;

// A picture of `w` x `h` pixels where each pixel's colour comes from `colour(x, y)`.
base::Ref<gfx::Image> picture(int w, int h, const std::function<uint32_t(int, int)>& colour) {
    // The words are stored as they come, so the callback must return premultiplied ones:
    // half-transparent pure blue is 0x80000080, not 0x800000FF.
    gfx::Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.setPremultiplied(x, y, colour(x, y));
    return gfx::Image::createWithBitmap(b);
}

void writeFile(const std::filesystem::path& path, const base::Data& data) {
    // An output stream does not create missing folders, so they have to exist before it opens the
    // file.
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps the image bytes from being changed by newline translation on platforms
    // that do it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

class ImageTest : public testing_support::KRTest {
protected:
    void SetUp() override {
        KRTest::SetUp();
        frameworkRoot = tempDir().path() / "Framework";
        std::filesystem::create_directories(frameworkRoot);
        // Framework lookups now go to an empty folder of this test, so they see just the files the
        // test puts there.
        base::Bundle::setFrameworkBundlePath(frameworkRoot);
    }
    static base::Data png(int w, int h, uint32_t colour) {
        return picture(w, h, [=](int, int) { return colour; })->pngData();
    }
    std::filesystem::path frameworkRoot;
};

TEST_F(ImageTest, NamedImagesComeFromTheFrameworkThenTheMainBundleAndAreKept) {
    writeFile(frameworkRoot / "badge.png", png(4, 2, kRed));
    // The same name lies in both places with another size and colour, so 4 x 2 and red below show
    // which file was taken.
    writeFile(mainBundleRoot() / "badge.png", png(8, 8, kGreen));
    // Exists in the main bundle only. The lookup leaves out the "@2x", which still sets the scale:
    // 6 x 4 pixels become 3 x 2 points.
    writeFile(mainBundleRoot() / "host-only@2x.png", png(6, 4, kBlue));

    base::RefPtr<Image> badge = Image::imageNamed("badge");
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->size(), Size(4, 2));
    EXPECT_EQ(badge->CGImage().bitmap().premultiplied(0, 0), kRed);
    EXPECT_EQ(Image::imageNamed("badge").get(), badge.get()) << "the same object on every call";
    EXPECT_EQ(Image::imageNamed("badge.png").get() != nullptr, true);

    base::RefPtr<Image> hostOnly = Image::imageNamed("host-only");
    ASSERT_TRUE(hostOnly);
    EXPECT_EQ(hostOnly->scale(), 2);
    EXPECT_EQ(hostOnly->size(), Size(3, 2));
    EXPECT_EQ(hostOnly->pixelSize(), Size(6, 4));

    EXPECT_FALSE(Image::imageNamed("missing"));
    EXPECT_FALSE(Image::imageNamed(""));
}

TEST_F(ImageTest, AFileThatDoesNotDecodeIsLoggedAndCountsAsMissing) {
    // Starts like a PNG file and then breaks off, so the lookup succeeds and the failure comes
    // from decoding.
    writeFile(frameworkRoot / "broken.png", base::Data{0x89, 'P', 'N', 'G', 1, 2, 3});
    EXPECT_FALSE(Image::imageNamed("broken"));
    EXPECT_FALSE(logs().lines().empty());
    EXPECT_FALSE(Image::imageWithData(base::Data{1, 2, 3}));
}

TEST_F(ImageTest, ContentsOfFormsReadTheFileAnewAndKeepNothing) {
    writeFile(frameworkRoot / "badge@2x.png", png(4, 2, kRed));
    writeFile(frameworkRoot / "broken.png", base::Data{0x89, 'P', 'N', 'G', 1, 2, 3});
    const base::Ref<base::Bundle> framework = base::Bundle::frameworkBundle();

    base::RefPtr<Image> first = Image::imageWithContentsOfResource_inBundle("badge", *framework);
    base::RefPtr<Image> second = Image::imageWithContentsOfResource_inBundle("badge", *framework);
    ASSERT_TRUE(first && second);
    // Both references are held at this point, so different addresses mean two objects; a freed one
    // could otherwise have its address used again.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->retainCount(), 1) << "nothing else holds it";
    EXPECT_EQ(first->scale(), 2);
    EXPECT_EQ(first->size(), Size(2, 1));
    EXPECT_EQ(first->CGImage().bitmap().premultiplied(0, 0), kRed);

    // The kept image is another object, and reading anew does not replace it.
    base::RefPtr<Image> kept = Image::imageNamed("badge");
    ASSERT_TRUE(kept);
    EXPECT_NE(kept.get(), first.get());
    EXPECT_TRUE(Image::imageWithContentsOfResource_inBundle("badge", *framework));
    EXPECT_EQ(Image::imageNamed("badge").get(), kept.get());

    base::RefPtr<Image> byPath = Image::imageWithContentsOfFile(frameworkRoot / "badge@2x.png");
    ASSERT_TRUE(byPath);
    // The scale comes from the "@2x" in the file name when reading by path too.
    EXPECT_EQ(byPath->scale(), 2);
    EXPECT_FALSE(Image::imageWithContentsOfFile(frameworkRoot / "missing.png"));
    EXPECT_FALSE(Image::imageWithContentsOfResource_inBundle("missing", *framework));
    EXPECT_FALSE(Image::imageWithContentsOfResource_inBundle("", *framework));
    // Must come before the broken file is read: it shows that the missing files above were not
    // logged, and that the lines found afterwards come from the decoding failure.
    EXPECT_TRUE(logs().lines().empty());
    EXPECT_FALSE(Image::imageWithContentsOfResource_inBundle("broken", *framework));
    EXPECT_FALSE(logs().lines().empty()) << "a file that does not decode is logged";
}

TEST_F(ImageTest, PNGAndJPEGDataRoundTrip) {
    auto source = Image::imageWithCGImage_scale_orientation(picture(5, 3, [](int, int) { return 0xFF808080; }), 1,
                                                            ImageOrientationUp);
    base::RefPtr<Image> fromPNG = Image::imageWithData(ImagePNGRepresentation(source.ptr()));
    ASSERT_TRUE(fromPNG);
    // PNG is lossless, so the last pixel of the 5 x 3 picture has to match exactly.
    EXPECT_EQ(fromPNG->CGImage().bitmap().premultiplied(4, 2), 0xFF808080u);

    base::Data jpeg = ImageJPEGRepresentation(source.ptr(), 0.8f);
    ASSERT_GE(jpeg.size(), 2u);
    // A JPEG stream begins with these two bytes, its start-of-image marker. The size is asserted
    // first because indexing shorter data would read past its end.
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    base::RefPtr<Image> fromJPEG = Image::imageWithData_scale(jpeg, 2);
    ASSERT_TRUE(fromJPEG);
    // 5 x 3 pixels at scale 2 give a size in fractions of a point; it is not rounded.
    EXPECT_EQ(fromJPEG->size(), Size(2.5f, 1.5f));
    // JPEG is lossy, so the grey may come back a few levels off.
    EXPECT_NEAR(fromJPEG->CGImage().bitmap().pixel(2, 1).red, 0x80, 3);

    EXPECT_TRUE(ImagePNGRepresentation(nullptr).empty());
}

TEST_F(ImageTest, OrientationTurnsTheShownPicture) {
    // Two by one: red on the left, green on the right.
    auto raw = picture(2, 1, [](int x, int) { return x == 0 ? kRed : kGreen; });
    // Quarter turns swap the sides, so 2 x 1 is shown as 1 x 2. `ImageOrientationRight` turns the
    // picture clockwise, which brings the red left pixel to the top; `ImageOrientationLeft` turns
    // it the other way and brings green to the top.
    struct Case {
        ImageOrientation orientation;
        Size size;
        std::vector<uint32_t> shown;  // row by row
    } cases[] = {
        {ImageOrientationUp, {2, 1}, {kRed, kGreen}},         {ImageOrientationDown, {2, 1}, {kGreen, kRed}},
        {ImageOrientationUpMirrored, {2, 1}, {kGreen, kRed}}, {ImageOrientationLeft, {1, 2}, {kGreen, kRed}},
        {ImageOrientationRight, {1, 2}, {kRed, kGreen}},      {ImageOrientationRightMirrored, {1, 2}, {kRed, kGreen}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.orientation));
        auto image = Image::imageWithCGImage_scale_orientation(raw, 1, c.orientation);
        // The size is that of the picture as shown, after the turn, not that of the raw pixels.
        EXPECT_EQ(image->size(), c.size);
        gfx::Bitmap shown = image->orientedBitmap();
        EXPECT_EQ(shown.words(), c.shown);
    }
}

TEST_F(ImageTest, CroppingTintingAndMirroringKeepWhatTheyShould) {
    // Opaque red at the top left, half-transparent blue at the top right and nothing in the lower
    // half, so the tint can be checked at three levels of alpha.
    auto raw = picture(4, 4, [](int x, int y) { return y < 2 ? (x < 2 ? kRed : 0x80000080) : kClear; });
    auto image = Image::imageWithCGImage_scale_orientation(raw, 2, ImageOrientationRight);

    // The rectangle counts pixels, not points: 2 x 2 gives 2 x 2 pixels although the scale is 2.
    // One that lies wholly outside the picture gives no image.
    base::RefPtr<Image> cropped = image->imageByCroppingToRect(Rect(1, 0, 2, 2));
    ASSERT_TRUE(cropped);
    EXPECT_EQ(cropped->imageOrientation(), ImageOrientationRight);
    EXPECT_EQ(cropped->scale(), 2);
    EXPECT_EQ(cropped->pixelSize(), Size(2, 2));
    EXPECT_FALSE(image->imageByCroppingToRect(Rect(10, 10, 2, 2)));

    // The caps are set before the tint, so the checks below show that tinting carries them over
    // along with the orientation.
    auto tinted = image->resizableImageWithCapInsets(EdgeInsets(1, 1, 0, 0))
                      ->imageWithTintColor(*Color::colorWithRed_green_blue_alpha(0, 0, 1, 1));
    gfx::Bitmap t = tinted->CGImage().bitmap();
    // The tint replaces the colour and does not mix with it: red turns into pure blue.
    EXPECT_EQ(t.premultiplied(0, 0), kBlue);
    EXPECT_EQ(t.alpha(3, 0), 0x80) << "alpha is kept";
    EXPECT_EQ(t.alpha(0, 3), 0);
    EXPECT_EQ(tinted->capInsets(), EdgeInsets(1, 1, 0, 0));
    EXPECT_EQ(tinted->imageOrientation(), ImageOrientationRight);

    auto rows = picture(2, 1, [](int x, int) { return x == 0 ? kRed : kGreen; });
    auto mirrored = Image::imageWithCGImage_scale_orientation(rows, 1, ImageOrientationUp)
                        ->resizableImageWithCapInsets(EdgeInsets(0, 1, 0, 0))
                        ->imageWithHorizontallyFlippedOrientation();
    // Compared as shown, so the check holds whether the flip is made in the pixels or through the
    // orientation.
    EXPECT_EQ(mirrored->orientedBitmap().words(), (std::vector<uint32_t>{kGreen, kRed}));
    EXPECT_EQ(mirrored->capInsets(), EdgeInsets(0, 0, 0, 1)) << "the caps follow the picture";
}

TEST_F(ImageTest, AStretchableImageKeepsItsCapsAndStretchesItsMiddle) {
    // 5 x 5 pixels at 1x: a 2-pixel red frame around a green centre pixel.
    auto raw = picture(5, 5, [](int x, int y) { return (x == 2 && y == 2) ? kGreen : kRed; });
    auto plain = Image::imageWithCGImage_scale_orientation(raw, 1, ImageOrientationUp);
    // The far caps are what remains beside a middle of one pixel: 5 - 2 - 1 = 2, both across and
    // down.
    auto stretchable = plain->stretchableImageWithLeftCapWidth_topCapHeight(2, 2);
    EXPECT_EQ(stretchable->capInsets(), EdgeInsets(2, 2, 2, 2));
    EXPECT_TRUE(stretchable->isStretchable());
    EXPECT_FALSE(plain->isStretchable());

    auto context = gfx::BitmapContext::create({20, 10}, 1);
    stretchable->drawInRect(*context, Rect(0, 0, 20, 10));
    gfx::Bitmap b = context->bitmap();
    EXPECT_EQ(b.premultiplied(1, 1), kRed) << "corner cap";
    EXPECT_EQ(b.premultiplied(18, 8), kRed) << "far corner cap";
    EXPECT_EQ(b.premultiplied(10, 5), kGreen) << "the middle is stretched";
    // The caps keep their 2 points, so the one green pixel fills x from 2 to 17 and y from 2 to 7.
    // This point and the next lie near the ends of that area and would be red if the whole picture
    // were scaled evenly.
    EXPECT_EQ(b.premultiplied(3, 5), kGreen);
    EXPECT_EQ(b.premultiplied(16, 7), kGreen);

    // Drawn with the clear operator it knocks the rectangle out.
    auto cleared = gfx::BitmapContext::create({4, 4}, 1);
    cleared->setFillColor(gfx::Color::black());
    cleared->fillRect({0, 0, 4, 4});
    // The image is opaque, so `Clear` removes all that lies under its 2 x 2 rectangle, whatever
    // its colours, and leaves the pixel at (3, 3) alone.
    plain->drawInRect_blendMode_alpha(*cleared, Rect(0, 0, 2, 2), gfx::CompositeOperator::Clear, 1);
    EXPECT_EQ(cleared->bitmap().alpha(1, 1), 0);
    EXPECT_EQ(cleared->bitmap().alpha(3, 3), 255);
}

TEST_F(ImageTest, ToolkitImagesAreDrawnOnceAndKept) {
    for (const char* name :
         {ToolkitImageTableNextArrow, ToolkitImageTableNextArrowSelected, ToolkitImageSectionListHeaderBackground,
          ToolkitImageDeleteButtonDark, ToolkitImageDeleteButtonDarkPressed}) {
        SCOPED_TRACE(name);
        base::RefPtr<Image> image = Image::toolkitImageNamed(name);
        ASSERT_TRUE(image);
        EXPECT_GT(image->size().width, 0);
        // `image` still holds the first result, so an equal address means that it was kept and not
        // drawn again.
        EXPECT_EQ(Image::toolkitImageNamed(name).get(), image.get());
    }
    EXPECT_TRUE(Image::toolkitImageNamed(ToolkitImageDeleteButtonDark)->isStretchable());
    EXPECT_FALSE(Image::toolkitImageNamed("tkNoSuchImage"));
}

class FontTest : public testing_support::KRTest {};

TEST_F(FontTest, MetricsComeFromTheGlyphsAndScaleWithTheSize) {
    auto f12 = Font::systemFontOfSize(12);
    auto f24 = Font::systemFontOfSize(24);
    EXPECT_GT(f12->ascender(), 0);
    EXPECT_LT(f12->descender(), 0);
    EXPECT_GT(f12->capHeight(), f12->xHeight());
    // The descender is negative, so subtracting it adds the part below the baseline.
    EXPECT_FLOAT_EQ(f12->lineHeight(), f12->ascender() - f12->descender() + f12->leading());
    EXPECT_NEAR(f24->ascender(), 2 * f12->ascender(), 0.01);
    EXPECT_NEAR(f24->sizeOfString("Kinroll").width, 2 * f12->sizeOfString("Kinroll").width, 0.05);
    EXPECT_GT(Font::boldSystemFontOfSize(12)->sizeOfString("Kinroll").width, f12->sizeOfString("Kinroll").width);
    EXPECT_EQ(f12->sizeOfString("").width, 0);

    // Zero as the number of lines means no limit. The text needs more than two lines at this
    // width, which gives the limit of 2 in the next call something to cut.
    Size wrapped = f12->sizeOfString_constrainedToWidth_numberOfLines("one two three four five six", 40, 0);
    EXPECT_LE(wrapped.width, 40);
    EXPECT_GT(wrapped.height, 2 * f12->lineHeight() - 0.5f);
    Size twoLines = f12->sizeOfString_constrainedToWidth_numberOfLines("one two three four five six", 40, 2);
    EXPECT_NEAR(twoLines.height, 2 * f12->lineHeight(), 0.5);
}

TEST_F(FontTest, ShrinkingToAWidthReportsTheSizeUsed) {
    auto font = Font::systemFontOfSize(12);
    const std::string text = "Appleseed";
    float full = font->sizeOfString(text).width;
    // One point more than the text needs keeps size 12. Ten twelfths of the width, with half a
    // point to spare, fits at about size 10. A quarter would need size 3, so shrinking stops at
    // the minimum of 8.
    struct Case {
        float width;
        float expectedSize;  // 0: strictly between 8 and 12
    } cases[] = {{full + 1, 12}, {full * 10 / 12 + 0.5f, 0}, {full / 4, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // No valid size, so a call that failed to report the size it used would fail the checks in
        // both branches.
        float used = -1;
        Size s = font->sizeOfString_minFontSize_actualFontSize_forWidth(text, 8, &used, c.width);
        if (c.expectedSize) EXPECT_EQ(used, c.expectedSize);
        else {
            EXPECT_GT(used, 8);
            EXPECT_LT(used, 12);
        }
        // In the last case the text at size 8 still takes about two thirds of its full width, yet
        // the returned width stays within the quarter given.
        EXPECT_LE(s.width, c.width + 0.01f);  // the layout works in 1/1024 points
    }
}

TEST_F(FontTest, PreferredFontsFollowTheContentSizeCategory) {
    struct Case {
        const char* category;
        float bodySize;
    } cases[] = {
        {ContentSizeCategoryExtraSmall, 14},
        {ContentSizeCategoryLarge, 17},
        {ContentSizeCategoryExtraExtraExtraLarge, 20},
        {ContentSizeCategoryAccessibilityMedium, 24},
        {ContentSizeCategoryAccessibilityExtraExtraExtraLarge, 40},
        {ContentSizeCategoryLarge, 17},
    };
    // Measurements are kept; each category's are its own (they scale with the size).
    const Size unit = Font::systemFontOfSize(1)->sizeOfString("Kinroll");
    const float unitLine = Font::systemFontOfSize(1)->lineHeight();
    // The large category comes twice. Its second turn follows the biggest one, so a size or
    // measurement wrongly kept from there would show.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category);
        Application::shared().setPreferredContentSizeCategory(c.category);
        base::Ref<Font> body = Font::preferredFontForTextStyle(FontTextStyleBody);
        EXPECT_EQ(body->pointSize(), c.bodySize);
        // The default size does not follow the category; it stays 17 while the preferred font goes
        // from 14 to 40.
        EXPECT_EQ(Font::defaultPointSizeForTextStyle(FontTextStyleBody), 17);
        // The reference was measured at size 1, so a rounding error in it grows with the size. The
        // tolerance grows along with it, up to 0.4 at size 40.
        EXPECT_NEAR(body->sizeOfString("Kinroll").width, unit.width * c.bodySize, 0.01f * c.bodySize);
        EXPECT_NEAR(body->lineHeight(), unitLine * c.bodySize, 0.01f * c.bodySize);
    }
    EXPECT_TRUE(Font::preferredFontForTextStyle(FontTextStyleHeadline)->isBold());
}

TEST_F(FontTest, LabelsMeasureTheirTextWithTheirFont) {
    auto label = Label::create();
    label->setFont(Font::systemFontOfSize(10));
    label->setText("A fairly long line of text for a label");
    label->setNumberOfLines(0);
    float lineHeight = label->font()->lineHeight();
    // A width of zero means no limit here, so the text stays on one line although the label allows
    // any number of them. `ceil` leaves room for heights rounded up to whole points.
    Size one = label->sizeThatFits(Size(0, 0));
    EXPECT_LE(one.height, std::ceil(lineHeight));
    Size narrow = label->sizeThatFits(Size(60, 1000));
    EXPECT_LE(narrow.width, 60);
    EXPECT_GT(narrow.height, 2 * lineHeight);
    Rect limited = label->textRectForBounds_limitedToNumberOfLines(Rect(5, 5, 60, 1000), 2);
    // The text rectangle starts at the origin of the bounds and is not centred in their height.
    EXPECT_EQ(limited.origin, Point(5, 5));
    EXPECT_LE(limited.size.height, std::ceil(2 * lineHeight));
}

TEST_F(FontTest, LineSpacingGoesBetweenTheLinesOnly) {
    auto label = Label::create();
    label->setFont(Font::systemFontOfSize(10));
    label->setNumberOfLines(0);
    struct Case {
        const char* text;
        int lines;
    } cases[] = {{"one", 1}, {"one\ntwo", 2}, {"one\ntwo\nthree\nfour", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        label->setText(c.text);
        // The label is used for every case and still has the 7 from the one before, so the spacing
        // must go back to zero before the plain measurement.
        label->setLineSpacing(0);
        const Size plain = label->sizeThatFits(Size(0, 0));
        label->setLineSpacing(7);
        const Size spaced = label->sizeThatFits(Size(0, 0));
        EXPECT_EQ(spaced.width, plain.width);
        // There is one gap fewer than there are lines: four lines add 7 * 3 = 21 points and a
        // single line adds none. The tolerance of 1 allows for rounded heights.
        EXPECT_NEAR(spaced.height - plain.height, 7 * (c.lines - 1), 1);
        EXPECT_NEAR(label->intrinsicContentSize().height, spaced.height, 0.01);
    }
    // Only a change asks for a redraw.
    const int redraws = label->needsDisplayCount();
    // The loop left the spacing at 7, so setting it again is no change and the count must stand
    // still.
    label->setLineSpacing(7);
    EXPECT_EQ(label->needsDisplayCount(), redraws);
    label->setLineSpacing(3);
    EXPECT_EQ(label->lineSpacing(), 3);
    EXPECT_EQ(label->needsDisplayCount(), redraws + 1);
}

}  // namespace
