/*
 * Draws into small off-screen bitmaps and reads single pixels back to check sizing, compositing,
 * clipping, images, paths, strokes, gradients, text and encoding. A test makes a context, sets
 * state such as a colour, an operator or a clip, draws, and then takes a Bitmap whose pixels are
 * addressed in device pixels or, through pixelAtPoint, in points. State has to be set before the
 * drawing it should affect, and a clip made after saveGState lasts until restoreGState. Flat areas
 * are compared exactly, while blended, gradient and JPEG values are given a small tolerance.
 */
#include "Drawing/BitmapContext.h"

#include "Testing/TestEnvironment.h"

#include <cmath>
#include <utility>
#include <vector>

using namespace gfx;

namespace {

const Color kRed(1, 0, 0, 1);
// Components are straight, not multiplied by alpha: copied onto a bitmap, this reads back as about
// {0, 0, 255, 128}, since 0.5 x 255 = 127.5.
const Color kHalfBlue(0, 0, 1, 0.5f);

// The side is in points, so the bitmap has side x scale pixels each way. create can return null,
// so the result is asserted before it is dereferenced, and the returned Ref holds its own
// reference once the local pointer goes away.
Ref<BitmapContext> makeContext(float side, float scale = 1) {
    RefPtr<BitmapContext> context = BitmapContext::create(Size(side, side), scale);
    KR_ASSERT(context, "test context");
    return Ref<BitmapContext>(*context);
}

// An image of w x h pixels whose left half is opaque black and right half transparent.
Ref<Image> leftHalfImage(int w, int h) {
    // Only the left half is written, as a new bitmap is transparent already. With an odd width, w
    // / 2 rounds down and the middle column stays transparent.
    Bitmap bitmap(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x) bitmap.setPremultiplied(x, y, 0xFF000000u);
    return Image::createWithBitmap(bitmap);
}

// Coordinates are device pixels, collected row by row. The default of 255 takes only pixels that
// are covered completely; a lower limit lets in the partly covered ones along smoothed edges, and
// 1 finds every trace of paint.
std::vector<std::pair<int, int>> opaquePixels(const Bitmap& bitmap, int minimumAlpha = 255) {
    std::vector<std::pair<int, int>> found;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if (bitmap.alpha(x, y) >= minimumAlpha) found.emplace_back(x, y);
    return found;
}

}  // namespace

class BitmapContextTests : public testing_support::KRTest {};

TEST_F(BitmapContextTests, SizeIsPointsTimesScaleRoundedUpAndStartsTransparent) {
    // The width is 10.25 x 2 = 20.5, rounded up to 21 pixels; the height is exactly 3 x 2 = 6.
    RefPtr<BitmapContext> context = BitmapContext::create(Size(10.25f, 3), 2);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->pixelWidth(), 21);
    EXPECT_EQ(context->pixelHeight(), 6);
    Bitmap bitmap = context->bitmap();
    EXPECT_EQ(bitmap.scale(), 2);
    // The last pixel of the last row lies in the column gained by rounding up, so it must exist
    // and be cleared like the rest.
    EXPECT_EQ(bitmap.pixel(20, 5), Pixel());

    // An unusable size is an ordinary failure that returns null: zero, negative, or too large, as
    // with 10000 x 2 = 20000 pixels across. A scale of zero and an unbalanced restore count as
    // programming errors and assert instead.
    EXPECT_FALSE(BitmapContext::create(Size(0, 10), 1));
    EXPECT_FALSE(BitmapContext::create(Size(10, -1), 1));
    EXPECT_FALSE(BitmapContext::create(Size(10000, 10), 2));
    EXPECT_ASSERTION(BitmapContext::create(Size(10, 10), 0), "a bitmap context needs a positive scale");
    EXPECT_ASSERTION(context->restoreGState(), "restoreGState without a matching saveGState");
}

TEST_F(BitmapContextTests, CompositingOperatorsAffectOnlyTheShape) {
    // An opaque red square; then a disc in the middle with each operator.
    struct Case {
        CompositeOperator op;
        Color fill;
        // Expected straight colour at the disc's centre. SourceOver mixes half blue with half of
        // the red and stays opaque. Clear ignores the fill, and Copy replaces the red along with
        // its alpha. DestinationOut keeps 1 - 0.5 of the red's alpha, giving 127, while its
        // straight red stays at 255.
        Pixel inside;
    } cases[] = {
        {CompositeOperator::SourceOver, kHalfBlue, {128, 0, 127, 255}},
        {CompositeOperator::Clear, kHalfBlue, {0, 0, 0, 0}},
        {CompositeOperator::Copy, kHalfBlue, {0, 0, 255, 128}},
        {CompositeOperator::DestinationOut, kHalfBlue, {255, 0, 0, 127}},
    };
    for (const Case& c : cases) {
        // Each operator gets a fresh context, since the erasing ones would leave nothing for the
        // next case to act on.
        Ref<BitmapContext> context = makeContext(20);
        context->setFillColor(kRed);
        context->fillRect(Rect(0, 0, 20, 20));
        context->setCompositeOperator(c.op);
        context->setFillColor(c.fill);
        // The disc reaches from 4 to 16 on both axes, so (10, 10) is well inside it and (1, 1)
        // well outside, both clear of the smoothed edge.
        context->fillPath(Path::ellipseInRect(Rect(4, 4, 12, 12)));
        Bitmap bitmap = context->bitmap();
        Pixel inside = bitmap.pixel(10, 10);
        // Half of 255 may round to 127 or 128, hence the tolerance of 1. Green is zero in every
        // case and is not compared.
        EXPECT_NEAR(inside.red, c.inside.red, 1) << int(c.op);
        EXPECT_NEAR(inside.blue, c.inside.blue, 1) << int(c.op);
        EXPECT_NEAR(inside.alpha, c.inside.alpha, 1) << int(c.op);
        // This is exact because Copy and Clear must leave the surroundings alone instead of wiping
        // the whole bitmap.
        EXPECT_EQ(bitmap.pixel(1, 1), (Pixel{255, 0, 0, 255})) << int(c.op);  // outside the disc
    }
}

TEST_F(BitmapContextTests, TextDrawnWithTheClearOperatorErasesItsGlyphs) {
    for (float scale : {1.0f, 2.0f}) {
        Font font = Font::boldSystem(24);
        Point origin(6, 4);
        // Where the glyphs cover pixels fully, drawn normally.
        Ref<BitmapContext> reference = makeContext(40, scale);
        reference->drawText("A", origin, font, Color::black());
        // Only fully covered pixels are kept: on a partly covered edge pixel, clearing leaves some
        // of the disc behind, so a zero alpha could not be demanded there.
        std::vector<std::pair<int, int>> glyph = opaquePixels(reference->bitmap());
        // Guards against an empty list, with which the loop below would pass without checking
        // anything. The pixel count grows with the square of the scale: more than 20 at scale 1,
        // more than 80 at scale 2.
        ASSERT_GT(glyph.size(), size_t(20 * scale * scale));

        // A knocked-out initial in an opaque disc.
        Ref<BitmapContext> context = makeContext(40, scale);
        context->clipToPath(Path::ellipseInRect(Rect(0, 0, 40, 40)));
        context->setFillColor(Color(199 / 255.0f, 199 / 255.0f, 204 / 255.0f, 1));
        context->fillRect(Rect(0, 0, 40, 40));
        context->setCompositeOperator(CompositeOperator::Clear);
        // Same letter, origin and font as the reference, so the glyph pixels line up. The white
        // has no influence, because Clear removes what is there whatever the colour.
        context->drawText("A", origin, font, Color::white());
        Bitmap bitmap = context->bitmap();
        for (auto [x, y] : glyph) ASSERT_EQ(bitmap.alpha(x, y), 0) << x << "," << y << " at scale " << scale;
        EXPECT_EQ(bitmap.pixelAtPoint(Point(20, 38)).alpha, 255);  // disc, below the letter
        EXPECT_EQ(bitmap.pixel(0, 0).alpha, 0);                    // outside the disc
    }
}

TEST_F(BitmapContextTests, ClipsToPathsUntilTheStateIsRestored) {
    Ref<BitmapContext> context = makeContext(20);
    // Saved before the clip and the colour are set, so that the restore below undoes both.
    context->saveGState();
    context->clipToPath(Path::ellipseInRect(Rect(0, 0, 20, 20)));
    context->setFillColor(kRed);
    context->fillRect(Rect(0, 0, 20, 20));
    context->restoreGState();
    Bitmap clipped = context->bitmap();
    EXPECT_EQ(clipped.pixel(10, 10).alpha, 255);
    EXPECT_EQ(clipped.pixel(0, 0).alpha, 0);
    // The corner pixel's centre is about 13.4 from the disc's centre, beyond the radius of 10.
    EXPECT_EQ(clipped.pixel(19, 19).alpha, 0);

    // The fill colour was part of the restored state; the clip is gone.
    EXPECT_EQ(context->fillColor(), Color::black());
    // Covers the corner that the clip kept empty, so an opaque pixel there proves that the clip is
    // gone.
    context->fillRect(Rect(0, 0, 2, 2));
    EXPECT_EQ(context->bitmap().pixel(0, 0), (Pixel{0, 0, 0, 255}));
}

TEST_F(BitmapContextTests, ClipsToAnImageMaskForEveryOperator) {
    // The mask's left half is opaque; it is laid over (4, 4, 12, 12).
    Ref<Image> mask = leftHalfImage(8, 8);
    for (CompositeOperator op : {CompositeOperator::SourceOver, CompositeOperator::Copy, CompositeOperator::Clear}) {
        Ref<BitmapContext> context = makeContext(20);
        context->setFillColor(Color::white());
        context->fillRect(Rect(0, 0, 20, 20));
        context->saveGState();
        // The 8 x 8 mask is stretched over 12 x 12 points: its opaque half covers x from 4 to 10,
        // its transparent half x from 10 to 16. Alpha decides what passes; the mask's black colour
        // never shows up in the result.
        context->clipToMask(Rect(4, 4, 12, 12), *mask);
        context->setCompositeOperator(op);
        context->setFillColor(kRed);
        // The fill covers the whole bitmap, so only the mask limits it. Copy and Clear are the
        // telling cases, as they would destroy the white wherever the mask failed to hold them
        // back.
        context->fillRect(Rect(0, 0, 20, 20));
        context->restoreGState();
        Bitmap bitmap = context->bitmap();
        // Clear leaves a transparent pixel; the other two leave plain red, because the fill is
        // opaque.
        Pixel changed = op == CompositeOperator::Clear ? Pixel() : Pixel{255, 0, 0, 255};
        EXPECT_EQ(bitmap.pixel(6, 10), changed) << int(op);                       // under the opaque half
        EXPECT_EQ(bitmap.pixel(13, 10), (Pixel{255, 255, 255, 255})) << int(op);  // transparent half
        EXPECT_EQ(bitmap.pixel(1, 10), (Pixel{255, 255, 255, 255})) << int(op);   // outside the rectangle
        // The column is under the opaque half, but the mask rectangle ends at y = 16, so row 18 is
        // out of its reach.
        EXPECT_EQ(bitmap.pixel(6, 18), (Pixel{255, 255, 255, 255})) << int(op);
    }
}

TEST_F(BitmapContextTests, ImageMaskAndPathClipsIntersectAndLiftTogether) {
    Ref<BitmapContext> context = makeContext(20, 2);
    context->saveGState();
    context->clipToRect(Rect(0, 0, 20, 10));                          // top half
    // The opaque half spans x from 0 to 10. Together with the clip to y below 10, only the
    // top-left 10 x 10 points remain paintable.
    context->clipToMask(Rect(0, 0, 20, 20), *leftHalfImage(20, 20));  // left half
    context->setFillColor(kRed);
    context->fillRect(Rect(0, 0, 20, 20));
    // One restore removes both clips, as both were added after the same save.
    context->restoreGState();
    context->setFillColor(Color::black());
    context->fillRect(Rect(15, 15, 5, 5));  // after restoring, nothing clips
    Bitmap bitmap = context->bitmap();
    EXPECT_EQ(bitmap.pixelAtPoint(Point(5, 5)), (Pixel{255, 0, 0, 255}));
    // This point passes the rectangle but not the mask, and the next one passes the mask but not
    // the rectangle. Either would turn red if the second clip replaced the first.
    EXPECT_EQ(bitmap.pixelAtPoint(Point(15, 5)).alpha, 0);
    EXPECT_EQ(bitmap.pixelAtPoint(Point(5, 15)).alpha, 0);
    EXPECT_EQ(bitmap.pixelAtPoint(Point(17, 17)), (Pixel{0, 0, 0, 255}));
}

TEST_F(BitmapContextTests, ImagesAreDrawnStretchedUprightWithTheOperator) {
    // A 2 x 2 image: top row red, bottom row transparent.
    Bitmap source(2, 2);
    source.setPremultiplied(0, 0, 0xFFFF0000u);
    source.setPremultiplied(1, 0, 0xFFFF0000u);
    // The bottom row is never written and so stays transparent.
    Ref<Image> image = Image::createWithBitmap(source);

    Ref<BitmapContext> context = makeContext(20);
    // Each source pixel grows to 10 x 10 points and the two rows meet at y = 10. The samples keep
    // away from that seam, where smoothing could mix red with transparent.
    context->drawImage(*image, Rect(0, 0, 20, 20));
    Bitmap drawn = context->bitmap();
    EXPECT_EQ(drawn.pixel(10, 1), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(drawn.pixel(0, 0), (Pixel{255, 0, 0, 255}));  // the edge does not fade
    EXPECT_EQ(drawn.pixel(10, 18).alpha, 0);

    // Destination-out erases a blue disc where the image is opaque.
    Ref<BitmapContext> knockout = makeContext(20);
    knockout->setCompositeOperator(CompositeOperator::Copy);
    knockout->setFillColor(Color(0, 0, 1, 1));
    knockout->fillPath(Path::ellipseInRect(Rect(0, 0, 20, 20)));
    // Only the image's alpha counts for this operator: its red must not appear, neither in the
    // erased upper half nor in the lower half, which has to remain pure blue.
    knockout->setCompositeOperator(CompositeOperator::DestinationOut);
    knockout->drawImage(*image, Rect(0, 0, 20, 20));
    Bitmap erased = knockout->bitmap();
    EXPECT_EQ(erased.pixel(10, 3).alpha, 0);
    EXPECT_EQ(erased.pixel(10, 16), (Pixel{0, 0, 255, 255}));
}

TEST_F(BitmapContextTests, PathsFollowTheDownwardYAxis) {
    // A clockwise arc from 0 to pi passes through the bottom of the bitmap.
    Ref<BitmapContext> context = makeContext(20);
    Path half;
    // With y pointing down, angles grow clockwise on screen, so the arc runs from (20, 10) through
    // (10, 20) to (0, 10). Closing it along the diameter leaves the lower half disc, which holds
    // (10, 15) but not its mirror image (10, 5).
    half.addArc(Point(10, 10), 10, 0, float(M_PI), true);
    half.closeSubpath();
    context->fillPath(half);
    Bitmap arc = context->bitmap();
    EXPECT_EQ(arc.pixel(10, 15).alpha, 255);
    EXPECT_EQ(arc.pixel(10, 5).alpha, 0);

    // Only the top-left corner rounded.
    Ref<BitmapContext> rounded = makeContext(20);
    // The corner's arc is centred on (8, 8). The centre of pixel (0, 0) is about 10.6 away from
    // it, more than the radius of 8, so that pixel stays empty while the three square corners are
    // filled.
    rounded->fillPath(Path::roundedRect(Rect(0, 0, 20, 20), 8, RectCornerTopLeft));
    Bitmap corners = rounded->bitmap();
    EXPECT_EQ(corners.pixel(0, 0).alpha, 0);
    EXPECT_EQ(corners.pixel(19, 0).alpha, 255);
    EXPECT_EQ(corners.pixel(0, 19).alpha, 255);
    EXPECT_EQ(corners.pixel(19, 19).alpha, 255);
    // A radius of 50 is far more than a height of 10 can hold; the path must still fit the
    // rectangle.
    EXPECT_EQ(Path::roundedRect(Rect(0, 0, 20, 10), 50).bounds(), Rect(0, 0, 20, 10));
}

TEST_F(BitmapContextTests, StrokesTransformsAndAlpha) {
    Ref<BitmapContext> context = makeContext(20, 2);
    context->translateBy(10, 0);
    // The scale acts inside the translated space, so x becomes 2x + 10. In the other order, the
    // offset would be doubled as well.
    context->scaleBy(2, 1);
    EXPECT_EQ(context->ctm(), AffineTransform(2, 0, 0, 1, 10, 0));
    context->setAlpha(0.5f);
    context->fillRect(Rect(0, 0, 2, 2));  // points (10, 0)-(14, 2)
    // Put back to 1 so that the frame is stroked opaque; the alpha would otherwise apply to it
    // too.
    context->setAlpha(1);
    context->setLineWidth(2);
    context->setStrokeColor(kRed);
    context->strokePath(Path::rect(Rect(0, 10, 4, 8)));  // a frame from x 10 to 18
    Bitmap bitmap = context->bitmap();
    EXPECT_NEAR(bitmap.pixelAtPoint(Point(12, 1)).alpha, 128, 1);
    EXPECT_EQ(bitmap.pixelAtPoint(Point(9, 1)).alpha, 0);
    // The frame's left edge is centred on 2 x 0 + 10 = 10, so x = 10.2 falls within the stroke.
    EXPECT_EQ(bitmap.pixelAtPoint(Point(10.2f, 14)), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(bitmap.pixelAtPoint(Point(14, 14)).alpha, 0);  // inside the frame
}

TEST_F(BitmapContextTests, GradientsPaintTheClipBetweenTheirEnds) {
    Ref<BitmapContext> context = makeContext(100);
    context->drawLinearGradient(Gradient::twoColor(Color::black(), Color::white()), Point(0, 0), Point(50, 0));
    Bitmap linear = context->bitmap();
    EXPECT_LT(linear.pixel(0, 5).red, 5);
    // The centre of pixel 25 is at 25.5 of 50, which gives about 130; the tolerance of 4 allows
    // for that half-pixel offset.
    EXPECT_NEAR(linear.pixel(25, 5).red, 128, 4);
    EXPECT_GT(linear.pixel(49, 5).red, 250);
    EXPECT_EQ(linear.pixel(75, 5).alpha, 0);  // past the end, not extended

    Ref<BitmapContext> padded = makeContext(100);
    padded->clipToRect(Rect(0, 0, 100, 50));
    // The final true carries the end colours on past the circles: (0, 0) is about 70 from the
    // centre, far beyond the radius of 20, and still turns blue.
    padded->drawRadialGradient(Gradient::twoColor(kRed, Color(0, 0, 1, 1)), Point(50, 50), 0, Point(50, 50), 20, true);
    Bitmap radial = padded->bitmap();
    EXPECT_GT(radial.pixel(50, 49).red, 240);
    EXPECT_EQ(radial.pixel(0, 0), (Pixel{0, 0, 255, 255}));
    // Only 10 from the centre, this point would be painted by the gradient, but the clip ends at y
    // = 50.
    EXPECT_EQ(radial.pixel(50, 60).alpha, 0);  // clipped
}

TEST_F(BitmapContextTests, TextInARectangleIsAlignedAndClipped) {
    Font font = Font::system(12);
    Size size = measureText("Hi", font);
    Ref<BitmapContext> context = makeContext(100);
    TextStyle centred;
    centred.alignment = TextAlignment::Center;
    context->drawTextInRect("Hi", Rect(0, 0, 100, 100), font, Color::black(), centred);
    Bitmap bitmap = context->bitmap();
    // Starting values are the wrong way round so that the first pixel found sets both. If none is
    // found, right stays at -1 and the assertion below stops the test.
    int left = 100, right = -1;
    for (auto [x, y] : opaquePixels(bitmap, 128)) {
        left = std::min(left, x);
        right = std::max(right, x);
    }
    ASSERT_GE(right, 0);
    // right is the last inked column, so the ink ends at right + 1. Columns 45 to 54, for example,
    // give (45 + 54 + 1) / 2 = 50.
    EXPECT_NEAR((left + right + 1) / 2.0, 50, 2);
    EXPECT_LE(right - left + 1, std::ceil(size.width));

    Ref<BitmapContext> cut = makeContext(100);
    cut->drawTextInRect("Hi", Rect(0, 0, 100, 5), Font::system(40), Color::black());
    // A limit of 1 catches even the faintest spill below the rectangle, which is much too low for
    // 40 point text.
    for (auto [x, y] : opaquePixels(cut->bitmap(), 1)) ASSERT_LT(y, 5);
}

TEST_F(BitmapContextTests, EncodesAsPNGAndJPEG) {
    // At scale 2 this is 16 x 16 pixels, with the orange in rows 0 to 7 and the half-transparent
    // blue in rows 8 to 15.
    Ref<BitmapContext> context = makeContext(8, 2);
    context->setFillColor(Color(1, 0.5f, 0, 1));
    context->fillRect(Rect(0, 0, 8, 4));
    context->setFillColor(Color(0, 0, 1, 0.5f));
    context->fillRect(Rect(0, 4, 8, 4));

    RefPtr<Image> png = Image::createWithData(context->pngData());
    ASSERT_TRUE(png);
    EXPECT_EQ(png->pixelWidth(), 16);
    // PNG loses nothing, so every word must match, those of the half-transparent area included.
    EXPECT_EQ(png->bitmap().words(), context->bitmap().words());

    RefPtr<Image> jpeg = Image::createWithData(context->jpegData(0.8f));
    ASSERT_TRUE(jpeg);
    Bitmap decoded = jpeg->bitmap();
    // JPEG is lossy, so the samples are taken inside flat areas, away from the colour edge at row
    // 8, and compared with some slack.
    EXPECT_NEAR(decoded.pixel(4, 2).red, 255, 4);
    EXPECT_NEAR(decoded.pixel(4, 2).green, 128, 6);
    EXPECT_EQ(decoded.pixel(4, 12).alpha, 255);
    EXPECT_NEAR(decoded.pixel(4, 12).blue, 128, 6);  // half blue over black
}
