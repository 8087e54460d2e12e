// A table's header view set (or resized and set again) after the table was
// laid out moves the rows it shows below it at once, without a reload.

#include "Testing/TestEnvironment.h"
#include "Toolkit/TableView.h"
#include "Toolkit/TableViewCell.h"

#include <gtest/gtest.h>

namespace {

using namespace tk;

// Checks that a plain table moves its shown rows and its content end at once when a header or
// footer is set or given a new height. The data source has four rows of 44 points and counts the
// cells it makes, so a reload would show as a higher count. Each test lays the table out before
// the change it is about, because the cells that must move have to exist by then.
class FourRows final : public base::Object, public TableViewDataSource {
public:
    int64_t tableView_numberOfRowsInSection(TableView*, int64_t) override { return 4; }
    base::RefPtr<TableViewCell> tableView_cellForRowAtIndexPath(TableView*, IndexPath) override {
        ++made;
        return TableViewCell::initWithStyle_reuseIdentifier(TableViewCellStyleDefault, "row");
    }
    int made = 0;
};

class TableHeaderViewTest : public testing_support::KRTest {};

TEST_F(TableHeaderViewTest, AHeaderSetAfterALayoutMovesTheShownRowsBelowIt) {
    auto rows = base::makeRef<FourRows>();
    auto table = TableView::initWithFrame_style(Rect(0, 0, 320, 400), TableViewStylePlain);
    table->setDataSource(rows.ptr());
    table->layoutIfNeeded();
    ASSERT_EQ(table->cellForRowAtIndexPath({0, 0})->frame().minY(), 0);
    // Taken after the first layout, so any later rise would mean that cells were made again.
    const int made = rows->made;

    // The second header is lower than the first, so rows must move up as well as down: row 2 goes
    // to 96 + 88 = 184, then to 40 + 88 = 128.
    for (float height : {96.0f, 40.0f}) {
        SCOPED_TRACE(height);
        table->setTableHeaderView(View::initWithFrame(Rect(0, 0, 320, height)));
        for (int64_t r = 0; r < 4; ++r)
            EXPECT_EQ(table->cellForRowAtIndexPath({0, r})->frame().minY(), height + 44 * float(r));
        EXPECT_EQ(table->contentSize().height, height + 4 * 44);
    }
    EXPECT_EQ(rows->made, made) << "the shown cells moved; none was made again";
}

TEST_F(TableHeaderViewTest, ANewHeightOfTheHeaderOrFooterMovesTheRowsAndTheContentEnd) {
    auto rows = base::makeRef<FourRows>();
    auto table = TableView::initWithFrame_style(Rect(0, 0, 320, 400), TableViewStylePlain);
    table->setDataSource(rows.ptr());
    // Without views there is nothing to resize.
    table->setTableHeaderViewHeight(50);
    table->setTableFooterViewHeight(50);
    EXPECT_EQ(table->tableHeaderView(), nullptr);
    table->setTableHeaderView(View::initWithFrame(Rect(0, 0, 320, 10)));
    table->setTableFooterView(View::initWithFrame(Rect(0, 0, 320, 20)));
    table->layoutIfNeeded();

    table->setTableHeaderViewHeight(70);
    EXPECT_EQ(table->tableHeaderView()->frame(), Rect(0, 0, 320, 70));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->frame().minY(), 70);
    table->setTableFooterViewHeight(35);
    // The footer starts where the rows end, at 70 + 176 = 246, and with its 35 points the content
    // ends at 281.
    EXPECT_EQ(table->tableFooterView()->frame(), Rect(0, 70 + 4 * 44, 320, 35));
    EXPECT_EQ(table->contentSize().height, 70 + 4 * 44 + 35);
}

}  // namespace
