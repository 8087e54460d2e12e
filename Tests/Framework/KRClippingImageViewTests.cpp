// The clipping image view: its mask, its opacity and redraws, and where its
// label lines and their bevels land.

#include "AppearanceTestSupport.h"
#include "PictureFixtures.h"

#include "KRClippingImageView.h"
#include "KRStyleProvider.h"

#include "Toolkit/Font.h"

#include <algorithm>
#include <cmath>

using namespace appearance_testing;
using picture_fixtures::pictureOf;

namespace {

// Label in blue over a red bevel, with a chosen frame border.
class LabelColours : public KRStyleProvider {
public:
    static base::Ref<LabelColours> create(float border) { return base::adoptRef(new LabelColours(border)); }
    KRColorRef cardClippingImageLabelColor() override { return tk::Color::blueColor(); }
    KRColorRef cardClippingImageLabelBevelColor() override { return tk::Color::redColor(); }
    // The border is chosen by each test because it moves the label: the lines are centred in the
    // height left after taking it off.
    float cardPhotoFrameBorderSize() override { return m_border; }

private:
    explicit LabelColours(float border) : m_border(border) {}
    float m_border;
};

// Rows and columns of a bitmap where one colour clearly dominates.
struct Ink {
    // Minus one marks a search that found nothing. The four edges are inclusive pixel positions,
    // so a single pixel has top equal to bottom and left equal to right.
    int top = -1, bottom = -1, left = -1, right = -1;
    bool empty() const { return top < 0; }
    // Right is inclusive, hence the added one: columns 10 to 19 give (10 + 19 + 1) / 2 = 15, the
    // middle of ten columns.
    float centreX() const { return (left + right + 1) / 2.0f; }
};
enum class Hue { Blue, Red };
bool dominated(const gfx::Pixel& p, Hue hue) {
    // The colour must exceed the stronger of the other two channels by more than 100. White gives
    // 0 and is never ink; a half-blended blue of (128, 128, 255) gives 127 and counts; a faint
    // edge of (200, 200, 255) gives 55 and does not.
    return hue == Hue::Blue ? p.blue - std::max(p.red, p.green) > 100 : p.red - std::max(p.green, p.blue) > 100;
}
// Searches the rows from fromRow up to but not including toRow, cut to the bitmap, so callers may
// pass a range that runs past its edges.
Ink inkIn(const gfx::Bitmap& bitmap, Hue hue, int fromRow, int toRow) {
    Ink ink;
    for (int y = std::max(fromRow, 0); y < std::min(toRow, bitmap.height()); ++y)
        for (int x = 0; x < bitmap.width(); ++x) {
            if (!dominated(bitmap.pixel(x, y), hue)) continue;
            // The first hit sets all four edges. Rows are visited downwards, so bottom can simply
            // be overwritten, while left and right need a minimum and maximum.
            if (ink.empty()) ink = Ink{y, y, x, x};
            ink.bottom = y;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
        }
    return ink;
}

class KRClippingImageViewTest : public AppearanceTest {
protected:
    // The view takes its size from this image, which is where the height of 80 and the centre
    // column of 80 in the label tests come from.
    base::Ref<tk::Image> white = pictureOf(160, 80, gfx::Color(1, 1, 1, 1));
};

TEST_F(KRClippingImageViewTest, IsFramedToItsImage) {
    EXPECT_EQ(KRClippingImageView::initWithImage(pictureOf(30, 12, gfx::Color::black()))->frame(),
              tk::makeRect(0, 0, 30, 12));
    EXPECT_EQ(KRClippingImageView::initWithImage(nullptr)->frame(), tk::Rect{});
}

TEST_F(KRClippingImageViewTest, MaskCutsTheImageAndItsAbsenceMakesTheViewOpaque) {
    base::Ref<KRClippingImageView> view = KRClippingImageView::initWithImage(pictureOf(20, 20, gfx::Color(1, 0, 0, 1)));
    EXPECT_TRUE(view->isOpaque());
    // Just the left ten columns of the mask are painted, so column 3 keeps the red image and
    // column 15 becomes transparent. A mask also ends the view's claim to be opaque.
    view->setClippingImage(pictureOf(20, 20, gfx::Color::black(), tk::makeRect(0, 0, 10, 20)));
    EXPECT_FALSE(view->isOpaque());
    gfx::Bitmap bitmap = renderView(*view);
    EXPECT_TRUE(near(bitmap.pixel(3, 10), pixel(255, 0, 0))) << describe(bitmap.pixel(3, 10));
    EXPECT_EQ(bitmap.pixel(15, 10).alpha, 0) << "outside the mask";

    view->setClippingImage(nullptr);
    EXPECT_TRUE(view->isOpaque());
    bitmap = renderView(*view);
    EXPECT_TRUE(near(bitmap.pixel(15, 10), pixel(255, 0, 0))) << describe(bitmap.pixel(15, 10));
}

TEST_F(KRClippingImageViewTest, MaskIsStretchedOverTheBounds) {
    base::Ref<KRClippingImageView> view = KRClippingImageView::initWithImage(pictureOf(40, 40, gfx::Color(0, 1, 0, 1)));
    // The painted 2 x 2 corner of a 4 x 4 mask grows tenfold over the 40 x 40 view and covers 20 x
    // 20. Point (8, 8) lies inside it; an unstretched mask would have left that point empty.
    view->setClippingImage(pictureOf(4, 4, gfx::Color::black(), tk::makeRect(0, 0, 2, 2)));
    const gfx::Bitmap bitmap = renderView(*view);
    EXPECT_TRUE(near(bitmap.pixel(8, 8), pixel(0, 255, 0))) << describe(bitmap.pixel(8, 8));
    EXPECT_EQ(bitmap.pixel(32, 8).alpha, 0);
    EXPECT_EQ(bitmap.pixel(8, 32).alpha, 0);
}

TEST_F(KRClippingImageViewTest, RedrawsOnlyForADifferentImageOrMask) {
    base::Ref<tk::Image> mask = pictureOf(4, 4, gfx::Color::black());
    base::Ref<KRClippingImageView> view = KRClippingImageView::initWithImage(white);
    // Counts are taken relative to this one, since creating the view may already have asked for
    // redraws.
    const int before = view->needsDisplayCount();
    view->setImage(white);
    view->setClippingImage(nullptr);
    EXPECT_EQ(view->needsDisplayCount(), before) << "the same objects again";
    view->setClippingImage(mask);
    view->setClippingImage(mask);
    EXPECT_EQ(view->needsDisplayCount(), before + 1);
    // Images are compared as objects and not by their pixels, so an equal picture in a new object
    // still costs a redraw.
    view->setImage(pictureOf(160, 80, gfx::Color(1, 1, 1, 1)));
    EXPECT_EQ(view->needsDisplayCount(), before + 2) << "an equal picture in a new object";
    EXPECT_FALSE(view->isOpaque());
    view->setLabel("A");
    EXPECT_EQ(view->needsDisplayCount(), before + 3);
}

// Empty lines are kept, also the one after a final line feed, so "a\n\nb\n" gives four lines. A
// carriage return is not a separator and stays at the end of its line.
TEST_F(KRClippingImageViewTest, LabelIsSplitAtLineFeeds) {
    struct Case {
        std::optional<std::string> label;
        std::vector<std::string> lines;
    } cases[] = {
        {std::nullopt, {}},
        {"Add Photo", {"Add Photo"}},
        {"Add\nPhoto", {"Add", "Photo"}},
        {"a\n\nb\n", {"a", "", "b", ""}},
        {"one\r\ntwo", {"one\r", "two"}},
    };
    base::Ref<KRClippingImageView> view = KRClippingImageView::initWithImage(white);
    for (const Case& c : cases) {
        view->setLabel(c.label);
        EXPECT_EQ(view->labelLines(), c.lines) << c.label.value_or("(none)");
    }
}

TEST_F(KRClippingImageViewTest, DrawsNothingWithoutAnImage) {
    base::Ref<KRClippingImageView> view = KRClippingImageView::initWithImage(white);
    // Style provider and label are both in place, so the missing image is the one reason left for
    // an empty bitmap.
    view->setStyleProvider(LabelColours::create(0));
    view->setLabel("Add\nPhoto");
    view->setImage(nullptr);
    const gfx::Bitmap bitmap = renderView(*view);
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x) ASSERT_EQ(bitmap.alpha(x, y), 0) << x << "," << y;
}

TEST_F(KRClippingImageViewTest, LabelLinesAreCentredWithABevelOnePointLower) {
    struct Case {
        const char* label;
        std::vector<std::string> lines;
        float border;
    } cases[] = {
        {"Photo", {"Photo"}, 0},
        {"Add\nPhoto", {"Add", "Photo"}, 0},
        {"Add\nPhoto", {"Add", "Photo"}, 12},
        {"W\nii\nMMMM", {"W", "ii", "MMMM"}, 6},
    };
    // The expected rows are worked out from this font, so it has to match the one the view draws
    // with, in weight and size.
    const base::Ref<tk::Font> font = tk::Font::boldSystemFontOfSize(13);
    const float lineHeight = font->lineHeight();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " border " + std::to_string(c.border));
        base::Ref<KRClippingImageView> view = KRClippingImageView::initWithImage(white);
        view->setStyleProvider(LabelColours::create(c.border));
        view->setLabel(std::string(c.label));
        const gfx::Bitmap bitmap = renderView(*view);

        // The block of lines is centred in the height less the border. With two lines, a border of
        // 12 and a line height of, say, 16, the top is (80 - 32 - 12) / 2 = 18, which is 6 higher
        // than without the border.
        float top = (80 - float(c.lines.size()) * lineHeight - c.border) / 2;
        for (const std::string& line : c.lines) {
            ASSERT_FLOAT_EQ(font->sizeOfString(line).height, lineHeight);
            // Rounding outwards takes in rows that a line covers in part. The bevel search goes
            // one row further, because the bevel lies one point lower.
            const int from = int(std::floor(top)), to = int(std::ceil(top + lineHeight));
            const Ink label = inkIn(bitmap, Hue::Blue, from, to);
            const Ink bevel = inkIn(bitmap, Hue::Red, from, to + 1);
            ASSERT_FALSE(label.empty()) << line;
            ASSERT_FALSE(bevel.empty()) << line;
            EXPECT_EQ(bevel.bottom, label.bottom + 1) << line << ": the bevel shows one point below";
            // The label is drawn over its bevel, so red shows where blue does not cover it and
            // cannot begin above the label.
            EXPECT_GE(bevel.top, label.top) << line;
            EXPECT_NEAR(label.centreX(), 80, 1.5) << line;
            EXPECT_LE(std::abs(bevel.left - label.left), 1) << line << ": the bevel is not moved sideways";
            top += lineHeight;
        }
        // By now top has moved past the last line, so the start of the first line is worked out
        // afresh.
        EXPECT_TRUE(inkIn(bitmap, Hue::Blue, 0, int(std::floor((80 - float(c.lines.size()) * lineHeight - c.border) / 2)))
                        .empty())
            << "nothing above the first line";
        // Here the moved top is the end of the last line; one more row is allowed for the bevel.
        EXPECT_TRUE(inkIn(bitmap, Hue::Red, int(std::ceil(top)) + 1, 80).empty()) << "nothing below the last bevel";
    }
}

TEST_F(KRClippingImageViewTest, LabelNeedsAStyleProvider) {
    base::Ref<KRClippingImageView> view = KRClippingImageView::initWithImage(white);
    view->setLabel("Photo");
    const gfx::Bitmap bitmap = renderView(*view);
    // Without a provider there are no label colours, so the label is left out and the white image
    // is drawn as usual.
    EXPECT_TRUE(inkIn(bitmap, Hue::Blue, 0, 80).empty());
    EXPECT_TRUE(near(bitmap.pixel(80, 40), pixel(255, 255, 255))) << "the image alone";
}

}  // namespace
