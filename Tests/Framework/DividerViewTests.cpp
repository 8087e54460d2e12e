// Dividers and gradient separators: their lines and bands, and the pixels
// they draw.

#include "AppearanceTestSupport.h"

#include "KRDividerView.h"
#include "KRRepeatingGradientSeparatorView.h"
#include "Categories/Color+KRUIDefaultColors.h"

#include "Base/Log.h"
#include "Toolkit/Layer.h"
#include "Toolkit/TableViewCell.h"

using namespace appearance_testing;

namespace {

class DividerViewTest : public AppearanceTest {
protected:
    // One object per colour for the whole test. Passing red twice therefore passes the same
    // object, which matters because the views tested here compare colours by identity.
    base::Ref<tk::Color> red = tk::Color::redColor();
    base::Ref<tk::Color> blue = tk::Color::blueColor();
};

TEST_F(DividerViewTest, FitsItsLinesAndHoldsOnlyThoseItHasColoursFor) {
    // Each colour adds one point of thickness and the other dimension is taken from the offered 30
    // x 20. With both colours a horizontal divider fits {30, 2} and a vertical one {2, 20}; with
    // none the thickness is 0.
    struct Case {
        bool line, shadow, vertical;
        tk::Size fits;
        size_t subviews;
    } cases[] = {
        {false, false, false, {30, 0}, 0}, {false, false, true, {0, 20}, 0}, {true, false, false, {30, 1}, 1},
        {false, true, true, {1, 20}, 1},   {true, true, false, {30, 2}, 2},  {true, true, true, {2, 20}, 2},
    };
    for (const Case& c : cases) {
        base::Ref<KRDividerView> divider = KRDividerView::initWithFrame(tk::Rect{});
        divider->setVertical(c.vertical);
        if (c.line) divider->setDefaultColor(red);
        if (c.shadow) divider->setShadowColor(blue);
        EXPECT_EQ(divider->sizeThatFits(tk::Size{30, 20}), c.fits) << c.line << c.shadow << c.vertical;
        EXPECT_EQ(divider->subviews().size(), c.subviews);
        EXPECT_EQ(divider->line() != nullptr, c.line);
        EXPECT_EQ(divider->shadowLine() != nullptr, c.shadow);
    }
}

TEST_F(DividerViewTest, LayoutPutsTheShadowBesideTheLine) {
    // The shadow takes the last point of the thickness and the line the rest, but never less than
    // one point. At 3 wide the line gets 2 and the shadow starts at 2. At 1 wide the line still
    // gets 1, so the shadow starts at 1, just outside the divider.
    struct Case {
        bool vertical;
        tk::Size size;
        tk::Rect line, shadow;
    } cases[] = {
        {true, {1, 10}, tk::makeRect(0, 0, 1, 10), tk::makeRect(1, 0, 1, 10)},
        {true, {2, 10}, tk::makeRect(0, 0, 1, 10), tk::makeRect(1, 0, 1, 10)},
        {true, {3, 10}, tk::makeRect(0, 0, 2, 10), tk::makeRect(2, 0, 1, 10)},
        {false, {10, 1}, tk::makeRect(0, 0, 10, 1), tk::makeRect(0, 1, 10, 1)},
        {false, {10, 4}, tk::makeRect(0, 0, 10, 3), tk::makeRect(0, 3, 10, 1)},
    };
    for (const Case& c : cases) {
        // The origin of 5, 5 must not show up in the expected frames, which are in the divider's
        // own coordinates.
        base::Ref<KRDividerView> divider = KRDividerView::initWithFrame(tk::Rect{tk::Point{5, 5}, c.size});
        divider->setVertical(c.vertical);
        divider->setDefaultColor(red);
        divider->setShadowColor(blue);
        divider->layoutSubviews();
        EXPECT_EQ(divider->line()->frame(), c.line) << c.vertical << " " << c.size.width << "x" << c.size.height;
        EXPECT_EQ(divider->shadowLine()->frame(), c.shadow) << c.vertical << " " << c.size.width << "x" << c.size.height;
    }
}

TEST_F(DividerViewTest, SameColourKeepsTheLineAndNoneRemovesIt) {
    base::Ref<KRDividerView> divider = KRDividerView::initWithFrame(tk::Rect{});
    divider->setDefaultColor(red);
    // This reference keeps the line alive after the divider drops it, so that the retain count can
    // be checked at the end.
    base::RefPtr<KRSteadfastLineView> line = divider->line();
    // Blue serves as a marker: had the next call written the colour again, the line would be red.
    line->forceSetBackgroundColor(blue);
    divider->setDefaultColor(red);
    EXPECT_EQ(line->backgroundColor(), blue.ptr()) << "the same colour object is not set again";
    // Asks for red anew instead of passing the fixture's object. The line turning from blue to red
    // shows that this time the colour was written, into the line that was already there.
    divider->setDefaultColor(tk::Color::redColor());
    EXPECT_EQ(divider->line(), line.get()) << "a new colour reuses the line";
    EXPECT_EQ(render(KRColorRef(line->backgroundColor())), rgb(255, 0, 0));
    divider->setDefaultColor(nullptr);
    EXPECT_EQ(divider->line(), nullptr);
    EXPECT_TRUE(divider->subviews().empty());
    // The one remaining reference is the test's own.
    EXPECT_EQ(line->retainCount(), 1) << "the divider let the line go";
}

TEST_F(DividerViewTest, HighlightedCellClearsOnlyLinesThatDisappearOnHighlight) {
    for (bool disappears : {false, true}) {
        base::Ref<tk::TableViewCell> cell = tk::TableViewCell::initWithStyle_reuseIdentifier(0, "cell");
        // At 3 wide the line covers columns 0 and 1 and the shadow column 2, hence the pixels read
        // below at x = 0 and x = 2.
        base::Ref<KRDividerView> divider = KRDividerView::initWithFrame(tk::makeRect(0, 0, 3, 10));
        divider->setVertical(true);
        // Set before the colours, when no line exists yet, so the lines have to take the flag over
        // as they are created.
        divider->setDisappearsOnHighlight(disappears);
        divider->setDefaultColor(red);
        divider->setShadowColor(blue);
        divider->layoutSubviews();
        // The divider has to sit inside the cell, because it is the cell that gets highlighted,
        // not the divider.
        cell->contentView()->addSubview(divider.ptr());
        EXPECT_EQ(divider->line()->disappearsOnHighlight(), disappears);

        cell->setHighlighted(true);
        gfx::Bitmap bitmap = renderView(*divider);
        const gfx::Pixel lit = bitmap.pixel(0, 5), shadow = bitmap.pixel(2, 5);
        if (disappears) {
            EXPECT_EQ(lit.alpha, 0) << describe(lit);
            EXPECT_EQ(shadow.alpha, 0) << describe(shadow);
        } else {
            EXPECT_TRUE(near(lit, pixel(255, 0, 0))) << describe(lit);
            EXPECT_TRUE(near(shadow, pixel(0, 0, 255))) << describe(shadow);
        }
        // Ending the highlight must bring both colours back, whether or not they had been cleared.
        cell->setHighlighted(false);
        bitmap = renderView(*divider);
        EXPECT_TRUE(near(bitmap.pixel(0, 5), pixel(255, 0, 0))) << disappears;
        EXPECT_TRUE(near(bitmap.pixel(2, 5), pixel(0, 0, 255))) << disappears;
    }
}

TEST_F(DividerViewTest, DrawsItsLineAndShadowPixels) {
    base::Ref<KRDividerView> horizontal = KRDividerView::initWithFrame(tk::makeRect(0, 0, 8, 3));
    horizontal->setDefaultColor(red);
    horizontal->setShadowColor(blue);
    horizontal->layoutSubviews();
    // At scale 2 the 8 x 3 points become 16 x 6 pixels. The line is 2 points high and fills rows 0
    // to 3; the shadow is 1 point high and fills rows 4 and 5.
    gfx::Bitmap bitmap = renderView(*horizontal, 2);
    ASSERT_EQ(bitmap.width(), 16);
    for (int y = 0; y < 4; ++y) EXPECT_TRUE(near(bitmap.pixel(7, y), pixel(255, 0, 0))) << y;
    for (int y = 4; y < 6; ++y) EXPECT_TRUE(near(bitmap.pixel(7, y), pixel(0, 0, 255))) << y;
    // A divider without colours draws nothing.
    base::Ref<KRDividerView> empty = KRDividerView::initWithFrame(tk::makeRect(0, 0, 8, 3));
    EXPECT_EQ(renderView(*empty).pixel(4, 1).alpha, 0);
}

TEST_F(DividerViewTest, SteadfastLineIgnoresTheOrdinarySetterUnlessItDisappears) {
    base::Ref<KRSteadfastLineView> line = KRSteadfastLineView::initWithFrame(tk::Rect{});
    line->forceSetBackgroundColor(red);
    // The same call is made twice with different results: ignored here, and obeyed once the line
    // may disappear on highlight. That is why dividers colour their lines through
    // forceSetBackgroundColor.
    line->setBackgroundColor(blue);
    EXPECT_EQ(line->backgroundColor(), red.ptr());
    line->setDisappearsOnHighlight(true);
    line->setBackgroundColor(blue);
    EXPECT_EQ(line->backgroundColor(), blue.ptr());
}

TEST_F(DividerViewTest, HighlightingOnlyLeavesATrace) {
    // Logging has to be opened up before setHighlighted runs, or the message looked for below
    // might be filtered out.
    base::Log::setAcceptedLevel(7);
    base::Log::setConsoleMaximum(base::kKRLogFacility, 7);
    base::Log::setDiagnosticsEnabled(true);
    base::Ref<KRDividerView> divider = KRDividerView::initWithFrame(tk::makeRect(0, 0, 3, 10));
    divider->setDefaultColor(red);
    divider->setHighlighted(true);
    EXPECT_TRUE(logs().contains("set highlighted 1"));
    // Highlighting the divider directly leaves the line with the very same colour object.
    EXPECT_EQ(divider->line()->backgroundColor(), red.ptr());
}

// --- Gradient separator ---------------------------------------------------------------

class GradientSeparatorTest : public AppearanceTest {
protected:
    // Counts every sublayer, so it equals the number of bands only while the view adds no other
    // layers. The tests also rely on sublayer i being band i, counted from the top.
    static size_t bands(KRRepeatingGradientSeparatorView& view) { return view.layer()->sublayers().size(); }
};

TEST_F(GradientSeparatorTest, StartsClearToSeparatorGreyInStepsOf44) {
    base::Ref<KRRepeatingGradientSeparatorView> view = KRRepeatingGradientSeparatorView::initWithFrame(tk::Rect{});
    EXPECT_EQ(render(KRColorRef(view->startColor())), white(0, 0));
    // Compares pointers, so the default colour has to be one shared object and not an equal copy.
    EXPECT_EQ(view->endColor(), KRUIDefaultColors::cardCellSeparatorColor().get());
    EXPECT_EQ(view->step(), 44);
    const auto& colors = view->gradientColors();
    ASSERT_EQ(colors.size(), 2u);
    EXPECT_EQ(colors[0].ptr(), view->startColor());
    EXPECT_EQ(colors[1].ptr(), view->endColor());
}

TEST_F(GradientSeparatorTest, OneBandPerStepRoundedHalfToEven) {
    // The count is the height divided by 44, with exact halves going to the even number: 66 gives
    // 1.5 and so 2, 110 gives 2.5 and so 2, 154 gives 3.5 and so 4, and 22 gives 0.5 and so 0.
    struct Case {
        float height;
        size_t bands;
    } cases[] = {{44, 1}, {66, 2}, {110, 2}, {22, 0}, {88, 2}, {154, 4}, {10, 0}};
    for (const Case& c : cases) {
        base::Ref<KRRepeatingGradientSeparatorView> view =
            KRRepeatingGradientSeparatorView::initWithFrame(tk::makeRect(0, 0, 5, c.height));
        view->layoutSubviews();
        ASSERT_EQ(bands(*view), c.bands) << c.height;
        // Bands keep their full 44 points whatever the rounding did. At height 66 the second one
        // runs from 44 to 88, beyond the view, and at 110 the last 22 points stay uncovered.
        for (size_t i = 0; i < c.bands; ++i)
            EXPECT_EQ(view->layer()->sublayers()[i]->frame(), tk::makeRect(0, 44 * float(i), 5, 44)) << c.height;
    }
}

TEST_F(GradientSeparatorTest, GrowingKeepsTheBandsBuiltAtTheFirstLayout) {
    base::Ref<KRRepeatingGradientSeparatorView> view =
        KRRepeatingGradientSeparatorView::initWithFrame(tk::makeRect(0, 0, 5, 44));
    view->layoutSubviews();
    // A view first laid out at 88 has two bands, but this one was laid out at 44 and stays at one.
    // The frame must therefore have its final height before the first layout.
    view->setFrame(tk::makeRect(0, 0, 5, 88));
    view->layoutSubviews();
    EXPECT_EQ(bands(*view), 1u);
}

TEST_F(GradientSeparatorTest, ColourChangedAfterLayoutRecoloursTheBands) {
    base::Ref<KRRepeatingGradientSeparatorView> view =
        KRRepeatingGradientSeparatorView::initWithFrame(tk::makeRect(0, 0, 4, 88));
    // Two bands of 44 fill the 88 points, so rows 0 and 44 show the start colour and rows 43 and
    // 87 the end colour. The tolerance of 8 allows for edge rows that are already slightly mixed.
    view->setStartColor(tk::Color::redColor());
    view->setEndColor(tk::Color::blueColor());
    view->layoutSubviews();
    gfx::Bitmap before = renderView(*view);
    EXPECT_TRUE(near(before.pixel(2, 0), pixel(255, 0, 0), 8)) << describe(before.pixel(2, 0));
    EXPECT_TRUE(near(before.pixel(2, 87), pixel(0, 0, 255), 8)) << describe(before.pixel(2, 87));
    EXPECT_TRUE(near(before.pixel(2, 44), pixel(255, 0, 0), 8)) << "the second band starts over";

    base::RefPtr<tk::Color> green = tk::Color::greenColor();
    // No layoutSubviews call follows, so the new colour has to reach the two existing bands
    // without one from the test.
    view->setEndColor(green);
    EXPECT_EQ(view->gradientColors()[1].ptr(), green.get());
    gfx::Bitmap after = renderView(*view);
    EXPECT_EQ(bands(*view), 2u);
    EXPECT_TRUE(near(after.pixel(2, 43), pixel(0, 255, 0), 8)) << describe(after.pixel(2, 43));
    EXPECT_TRUE(near(after.pixel(2, 87), pixel(0, 255, 0), 8)) << describe(after.pixel(2, 87));
    // Halfway down a band the two colours are mixed.
    const gfx::Pixel middle = after.pixel(2, 22);
    // Row 22 is the middle of the first band, where an even mix has about 127 each of red and
    // green. The bound of 90 leaves room for rounding.
    EXPECT_GT(middle.red, 90);
    EXPECT_GT(middle.green, 90);
}

TEST_F(GradientSeparatorTest, SameColourObjectKeepsTheCachedPair) {
    base::Ref<KRRepeatingGradientSeparatorView> view = KRRepeatingGradientSeparatorView::initWithFrame(tk::Rect{});
    // Holding the old colour keeps its address from being reused, so the pointer comparison at the
    // end cannot match by chance.
    base::RefPtr<tk::Color> start = view->startColor();
    const tk::Color* cachedStart = view->gradientColors()[0].ptr();
    view->setStartColor(start);
    EXPECT_EQ(view->gradientColors()[0].ptr(), cachedStart);
    // This colour looks the same as the clear start colour but is another object, and the pair is
    // still replaced: identity decides, not the colour's value.
    view->setStartColor(tk::Color::clearColor());
    EXPECT_NE(view->gradientColors()[0].ptr(), cachedStart);
}

}  // namespace
