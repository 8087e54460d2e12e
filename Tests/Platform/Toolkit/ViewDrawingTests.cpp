// What views draw through the drawing layer: a label's text where its
// alignment puts it (a right-to-left text on its own side), its attributed
// runs each in its own font and colour, greyed
// placeholders, emoji in colour, the navigation bar's title, a scrolled
// table's rows where the offset moves them and an image where its view's content mode puts it.

#include "Testing/TestEnvironment.h"
#include "Toolkit/Color.h"
#include "Drawing/Bitmap.h"
#include "Toolkit/GraphicsContext.h"
#include "Toolkit/ImageView.h"
#include "Toolkit/Label.h"
#include "Toolkit/TableView.h"
#include "Toolkit/TableViewCell.h"
#include "Toolkit/TextField.h"

#include <gtest/gtest.h>

namespace {

using namespace tk;

class ViewDrawingTest : public testing_support::KRTest {};

// The columns of the bitmap that hold ink (any pixel not transparent).
struct Ink {
    int left = -1, right = -1, top = -1, bottom = -1;
    bool coloured = false;  // a pixel whose channels differ: not black, white or grey
    uint8_t darkest = 255;
};

Ink inkOf(const gfx::Bitmap& b) {
    Ink ink;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const gfx::Pixel p = b.pixel(x, y);
            if (p.alpha < 128) continue;
            if (ink.left < 0 || x < ink.left) ink.left = x;
            ink.right = std::max(ink.right, x);
            if (ink.top < 0) ink.top = y;
            ink.bottom = y;
            ink.darkest = std::min(ink.darkest, std::max({p.red, p.green, p.blue}));
            if (std::abs(int(p.red) - int(p.blue)) > 60 || std::abs(int(p.green) - int(p.blue)) > 60) ink.coloured = true;
        }
    return ink;
}

TEST_F(ViewDrawingTest, ALabelDrawsItsTextWhereItsAlignmentAndDirectionPutIt) {
    struct Case {
        const char* name;
        const char* text;
        TextAlignment alignment;
        bool onTheRight;
    } cases[] = {
        {"left", "Ada", TextAlignmentLeft, false},
        {"right", "Ada", TextAlignmentRight, true},
        {"natural, left to right", "Ada", TextAlignmentNatural, false},
        {"natural, right to left", "\u05D3\u05D5\u05D3", TextAlignmentNatural, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto label = Label::initWithFrame(Rect(0, 0, 200, 30));
        label->setText(c.text);
        label->setTextAlignment(c.alignment);
        const Ink ink = inkOf(renderViewHierarchy(*label));
        ASSERT_GE(ink.left, 0) << "the text is drawn";
        EXPECT_EQ(ink.right > 150, c.onTheRight);
        EXPECT_EQ(ink.left < 50, !c.onTheRight);
        // Centred vertically on the bounds.
        EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 15, 4);
        EXPECT_LT(ink.darkest, 60) << "black by default";
    }
}

TEST_F(ViewDrawingTest, AFieldGreysItsPlaceholderAndEmojiComeInColour) {
    auto field = TextField::initWithFrame(Rect(0, 0, 200, 30));
    field->setPlaceholder("Search");
    const Ink placeholder = inkOf(renderViewHierarchy(*field));
    ASSERT_GE(placeholder.left, 0);
    EXPECT_GT(placeholder.darkest, 120) << "the placeholder is grey";
    field->setText("Ana");
    EXPECT_LT(inkOf(renderViewHierarchy(*field)).darkest, 60) << "text is black";

    auto label = Label::initWithFrame(Rect(0, 0, 200, 30));
    label->setText("\U0001F33B");
    const Ink emoji = inkOf(renderViewHierarchy(*label, 2));
    ASSERT_GE(emoji.left, 0);
    EXPECT_TRUE(emoji.coloured) << "from the colour emoji font";
}

// The columns holding ink of mostly red or mostly blue.
struct RunColumns {
    int redLeft = -1, redRight = -1, blueLeft = -1, blueRight = -1;
    bool dark = false;
};

RunColumns runColumnsOf(const gfx::Bitmap& b) {
    RunColumns c;
    auto extend = [](int& left, int& right, int x) {
        if (left < 0 || x < left) left = x;
        right = std::max(right, x);
    };
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const gfx::Pixel p = b.pixel(x, y);
            if (p.alpha < 160) continue;
            if (p.red > 160 && p.blue < 100) extend(c.redLeft, c.redRight, x);
            if (p.blue > 160 && p.red < 100) extend(c.blueLeft, c.blueRight, x);
            if (std::max({p.red, p.green, p.blue}) < 60) c.dark = true;
        }
    return c;
}

TEST_F(ViewDrawingTest, AttributedTextDrawsEachRunInItsOwnFontAndColourUntilPlainTextReplacesIt) {
    auto label = Label::initWithFrame(Rect(0, 0, 300, 30));
    label->setAttributedText(
        {{"Ada ", nullptr, Color::redColor()}, {"Lovelace", Font::boldSystemFontOfSize(17), Color::blueColor()}});
    EXPECT_EQ(label->text(), "Ada Lovelace");
    const RunColumns runs = runColumnsOf(renderViewHierarchy(*label));
    ASSERT_GE(runs.redLeft, 0);
    ASSERT_GE(runs.blueLeft, 0);
    EXPECT_LT(runs.redRight, runs.blueLeft) << "the red run reads first";
    EXPECT_FALSE(runs.dark);

    // The bold run is measured in its own font: wider than the same text in the label's.
    auto plain = Label::initWithFrame(Rect(0, 0, 300, 30));
    plain->setText("Ada Lovelace");
    EXPECT_GT(label->intrinsicContentSize().width, plain->intrinsicContentSize().width);

    // A run without a colour takes the label's; highlighting recolours every run.
    label->setAttributedText({{"Ada ", nullptr, nullptr}, {"Lovelace", nullptr, Color::blueColor()}});
    label->setTextColor(Color::redColor());
    const RunColumns labelColour = runColumnsOf(renderViewHierarchy(*label));
    EXPECT_GE(labelColour.redLeft, 0);
    EXPECT_LT(labelColour.redRight, labelColour.blueLeft);
    label->setHighlightedTextColor(Color::blackColor());
    label->setHighlighted(true);
    const RunColumns highlighted = runColumnsOf(renderViewHierarchy(*label));
    EXPECT_LT(highlighted.redLeft, 0) << "no red";
    EXPECT_LT(highlighted.blueLeft, 0) << "no blue";
    EXPECT_TRUE(highlighted.dark);

    // Plain text, even the same text, lets the runs go.
    label->setHighlighted(false);
    label->setText("Ada Lovelace");
    EXPECT_TRUE(label->attributedText().empty());
    const RunColumns after = runColumnsOf(renderViewHierarchy(*label));
    EXPECT_GE(after.redLeft, 0) << "all in the label's colour";
    EXPECT_LT(after.blueLeft, 0);
}

class Numbered final : public base::Object, public TableViewDataSource {
public:
    int64_t tableView_numberOfRowsInSection(TableView*, int64_t) override { return 20; }
    base::RefPtr<TableViewCell> tableView_cellForRowAtIndexPath(TableView*, IndexPath ip) override {
        auto cell = TableViewCell::initWithStyle_reuseIdentifier(TableViewCellStyleDefault, "row");
        // Row 5 alone is red.
        if (ip.row == 5) cell->setBackgroundColor(Color::redColor());
        return cell;
    }
};

TEST_F(ViewDrawingTest, AScrolledTableDrawsItsRowsWhereTheOffsetMovesThem) {
    auto rows = base::makeRef<Numbered>();
    auto table = TableView::initWithFrame_style(Rect(0, 0, 320, 200), TableViewStylePlain);
    table->setDataSource(rows.ptr());
    table->layoutIfNeeded();
    table->setContentOffset(Point(0, 200));  // row 5 (220 to 264) now 20 to 64 on the screen
    table->layoutIfNeeded();
    const gfx::Bitmap b = renderViewHierarchy(*table);
    EXPECT_EQ(b.pixel(160, 40), (gfx::Pixel{255, 0, 0, 255}));
    EXPECT_EQ(b.pixel(160, 100), (gfx::Pixel{255, 255, 255, 255})) << "a white row";
    EXPECT_EQ(b.height(), 200) << "nothing drawn outside the table";
}

TEST_F(ViewDrawingTest, AnImageViewDrawsItsImageWhereItsContentModePutsIt) {
    base::Ref<gfx::BitmapContext> square = *gfx::BitmapContext::create(gfx::Size{10, 10}, 1);
    square->fillRect(makeRect(0, 0, 10, 10));
    base::Ref<ImageView> view = ImageView::initWithFrame(makeRect(0, 0, 40, 20));
    view->setOpaque(false);
    view->setImage(Image::imageWithCGImage_scale_orientation(square->makeImage(), 1, ImageOrientationUp));
    const Ink filled = inkOf(renderViewHierarchy(*view));
    EXPECT_EQ(std::vector<int>({filled.left, filled.right, filled.top, filled.bottom}), std::vector<int>({0, 39, 0, 19}));
    // Unscaled against the left edge, centred from top to bottom.
    view->setContentMode(ViewContentModeLeft);
    const Ink left = inkOf(renderViewHierarchy(*view));
    EXPECT_EQ(std::vector<int>({left.left, left.right, left.top, left.bottom}), std::vector<int>({0, 9, 5, 14}));
}

}  // namespace
