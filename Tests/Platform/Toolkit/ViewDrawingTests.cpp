// What views draw through the drawing layer: a label's text where its
// alignment puts it (a right-to-left text on its own side), greyed
// placeholders, emoji in colour, the navigation bar's title and a scrolled
// table's rows where the offset moves them.

#include "Testing/TestEnvironment.h"
#include "Toolkit/Color.h"
#include "Toolkit/GraphicsContext.h"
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

}  // namespace
