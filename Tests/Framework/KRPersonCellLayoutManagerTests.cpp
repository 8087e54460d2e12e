// The legacy card's cell layout manager: the width left to a row view in
// every editing state, the card insets on the cells' rectangles, the delete
// button on the visible part of a tall row and the row's notices of the
// delete button, also through a table a row is swiped in.

#include "PersonCellFixtures.h"

#include "KRPersonCellLayoutManager.h"
#include "KRPersonTableViewDataSource.h"

#include "Testing/ToolkitDriver.h"
#include "Toolkit/TableView.h"
#include "Toolkit/Window.h"

#include <string>
#include <vector>

using namespace person_cell_testing;

namespace {

// Hears the row's notices.
class NoticeRecorder final : public RowRecorder {
public:
    static base::Ref<NoticeRecorder> create() { return base::adoptRef(new NoticeRecorder); }
    // The sender is compared with row, and a mismatch is written down in other words, so comparing
    // heard with "show" checks both the kind of notice and which row sent it.
    void multiCellContentViewWillShowDeleteConfirmation(KRMultiCellContentView* view) override {
        heard.push_back(view == row ? "show" : "show from another row");
    }
    void multiCellContentViewWillHideDeleteConfirmation(KRMultiCellContentView* view) override {
        heard.push_back(view == row ? "hide" : "hide from another row");
    }
    KRMultiCellContentView* row = nullptr;
};

// The card's data source as the layout manager sees it: its edit mode, and
// the manager's delegate. It shows one value row per name, each a multi cell
// with the manager installed, and lets rows be swiped to delete.
class CardRows final : public KRPersonTableViewDataSource {
public:
    static base::Ref<CardRows> create() { return base::adoptRef(new CardRows); }

    int64_t numberOfSectionsInTableView(tk::TableView*) override { return 1; }
    int64_t tableView_numberOfRowsInSection(tk::TableView*, int64_t) override { return rows; }
    float tableView_heightForRowAtIndexPath(tk::TableView*, tk::IndexPath) override { return 44; }
    // Makes a fresh cell on each call and takes none from the table for reuse. The layout manager
    // and the row with its delegate are in place before the cell is handed out, so the row can
    // report as soon as a swipe changes the cell's state.
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView*, tk::IndexPath) override {
        base::Ref<KRMultiCell> cell = KRMultiCell::initWithStyle_reuseIdentifier(0, "KRMultiCellContentView");
        cell->setLayoutManager(manager.ptr());
        base::Ref<KRMultiCellContentView> row = KRMultiCellContentView::initWithFrame(tk::Rect());
        row->setUpdateDelegate(recorder.ptr());
        // The recorder remembers one row, the last one made. That fits the default of one row;
        // with rows at 2, notices from the first row made would be recorded as coming from another
        // row.
        recorder->row = row.ptr();
        cell->setMultiCellContentView(row.ptr());
        return cell.ptr();
    }
    void tableView_commitEditingStyle_forRowAtIndexPath(tk::TableView*, tk::TableViewCellEditingStyle,
                                                        tk::IndexPath) override {}
    bool tableView_canEditRowAtIndexPath(tk::TableView*, tk::IndexPath) override { return true; }
    tk::TableViewCellEditingStyle tableView_editingStyleForRowAtIndexPath(tk::TableView*, tk::IndexPath) override {
        return tk::TableViewCellEditingStyleDelete;
    }
    void tableView_willBeginEditingRowAtIndexPath(tk::TableView*, tk::IndexPath) override {}
    void tableView_didEndEditingRowAtIndexPath(tk::TableView*, tk::IndexPath) override {}
    bool personCellLayoutManager_isCellInFullEditMode(KRPersonCellLayoutManager* asker, tk::TableViewCell*) override {
        EXPECT_EQ(asker, manager.ptr());
        return full;
    }

    bool full = false;
    int64_t rows = 1;
    base::Ref<KRPersonCellLayoutManager> manager = KRPersonCellLayoutManager::init();
    base::Ref<NoticeRecorder> recorder = NoticeRecorder::create();

private:
    CardRows() {
        manager->setDelegate(this);
        manager->setStyleProvider(RowStyle::create());
    }
};

// A data source that is not the card's.
class OtherRows final : public base::Object, public tk::TableViewDataSource {
public:
    static base::Ref<OtherRows> create() { return base::adoptRef(new OtherRows); }
    int64_t tableView_numberOfRowsInSection(tk::TableView*, int64_t) override { return 0; }
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView*, tk::IndexPath) override {
        return nullptr;
    }
};

class PersonCellLayoutManagerTest : public testing_support::ToolkitTest {
protected:
    void SetUp() override {
        testing_support::ToolkitTest::SetUp();
        card = CardRows::create();
    }
    void releaseTestObjects() override { card = nullptr; }
    // The cell comes without a row and without a layout manager, so a test decides when each goes
    // in. The default height of 44 is one row in display.
    base::Ref<KRMultiCell> makeCell(float height = 44) {
        base::Ref<KRMultiCell> cell = KRMultiCell::initWithStyle_reuseIdentifier(0, "KRMultiCellContentView");
        cell->setFrame(tk::makeRect(0, 0, 320, height));
        return cell;
    }
    base::RefPtr<CardRows> card;
};

TEST_F(PersonCellLayoutManagerTest, ContentWidthInEveryEditingState) {
    // Table 320 wide; card insets 9 + 9 in display, 10 + 12 while editing, and 20 besides.
    struct Case {
        const char* name;
        bool full, editing, deleting;
        tk::Rect accessory;
        float width;
    };
    // From 320 come off 20 and the insets: 320 - 20 - 18 = 282, or 278 with 22 while editing. An
    // accessory costs its right edge plus 10, so one ending at 30 leaves 242 and one ending at 35
    // leaves 237, while one ending at 0 costs nothing. Full editing takes 33 more, 278 - 33 = 245,
    // and the delete button 75, 245 - 75 = 170.
    const Case cases[] = {
        {"display", false, false, false, {}, 282},
        {"accessory ending at 0", false, false, false, {-30, 0, 30, 44}, 282},
        {"30-point accessory", false, false, false, {0, 0, 30, 44}, 242},
        {"accessory ending at 35", false, false, false, {5, 0, 30, 44}, 237},
        {"editing insets", false, true, false, {}, 278},
        {"full editing", true, true, false, {}, 245},
        {"full editing with accessory", true, true, false, {0, 0, 30, 44}, 205},
        {"full editing with delete button", true, true, true, {}, 170},
        // The delete button takes the accessory's place.
        {"swiped row", false, false, true, {0, 0, 30, 44}, 207},
    };
    base::Ref<tk::TableView> table =
        tk::TableView::initWithFrame_style(tk::makeRect(0, 0, 320, 480), tk::TableViewStylePlain);
    table->setDataSource(card.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        card->full = c.full;
        card->setEditing(c.full);
        EXPECT_EQ(
            card->manager->widthForCellContentViewInTableView_whenEditing_isShowingDeleteConfirmation_accessoryViewBounds(
                table.ptr(), c.editing, c.deleting, c.accessory),
            c.width);
    }
    // Only the card's data source has a full edit mode.
    base::Ref<OtherRows> other = OtherRows::create();
    table->setDataSource(other.ptr());
    EXPECT_EQ(
        card->manager->widthForCellContentViewInTableView_whenEditing_isShowingDeleteConfirmation_accessoryViewBounds(
            table.ptr(), true, false, {}),
        278);
}

TEST_F(PersonCellLayoutManagerTest, CellRectanglesTakeTheInsetsOfTheNewEditingState) {
    base::Ref<KRMultiCell> cell = makeCell();
    // The editing accessory narrows the toolkit's content rectangle while editing only.
    cell->setEditingAccessoryType(tk::TableViewCellAccessoryDisclosureIndicator);
    KRPersonCellLayoutManager& manager = *card->manager;
    // In display the insets are 9 on each side and 1 above and below: 320 - 18 = 302 and 44 - 2 =
    // 42. While editing they are 10 and 12 at the sides, 2 above and 3 below, which gives 298 by
    // 39. The flag passed in picks the set, since the cell itself is not editing yet in these
    // calls.
    EXPECT_EQ(text(manager.backgroundStartingRectForCell_forNewEditingState(cell.ptr(), false)), text({9, 1, 302, 42}));
    EXPECT_EQ(text(manager.backgroundEndingRectForCell_forNewEditingState(cell.ptr(), true)), text({10, 2, 298, 39}));
    EXPECT_EQ(text(manager.contentStartingRectForCell_forNewEditingState(cell.ptr(), true)), text({10, 2, 298, 39}));
    // The ending rectangle for editing already leaves 30 points for the editing accessory, 298 -
    // 30 = 268, while the starting rectangle above keeps the full 298, because the cell begins the
    // change without that accessory.
    EXPECT_EQ(text(manager.contentEndingRectForCell_forNewEditingState(cell.ptr(), true)), text({10, 2, 268, 39}));
    EXPECT_EQ(text(manager.contentEndingRectForCell_forNewEditingState(cell.ptr(), false)), text({9, 1, 302, 42}));

    // Installed, they place the cell's content view, and the row fills it.
    base::Ref<KRMultiCellContentView> row = KRMultiCellContentView::initWithFrame(tk::Rect());
    cell->setMultiCellContentView(row.ptr());
    cell->setLayoutManager(card->manager.ptr());
    cell->layoutIfNeeded();
    EXPECT_EQ(text(cell->contentView()->frame()), text({9, 1, 302, 42}));
    cell->setEditing_animated(true, true);
    cell->layoutIfNeeded();
    EXPECT_EQ(text(cell->contentView()->frame()), text({10, 2, 268, 39}));
    EXPECT_EQ(text(row->frame()), text({0, 0, 268, 39}));
}

TEST_F(PersonCellLayoutManagerTest, DeleteButtonSitsOnTheVisiblePartOfATallRow) {
    // The toolkit puts the button at x 250, 63 x 32, centred on the row; the
    // manager moves it left by the card's right inset (9, or 12 in full edit mode).
    struct Case {
        const char* name;
        bool full, editing, inScroller;
        float y, height, offset, insetTop;
        tk::Rect button;
    };
    // Centring gives y as half of the height less 32: 6 for 44, 28 for 88, 50 for 132. A tall
    // row's button instead fills the part in view: at y 100 in a scroller 200 high, 100 points
    // show, so it runs from 0 to 100; with 66 points scrolled off or under the inset it starts at
    // 66 and is 66 high. A tall row wholly out of sight, or in no scroll view, keeps the centred
    // button.
    const Case cases[] = {
        {"one row", false, false, true, 0, 44, 0, 0, {241, 6, 63, 32}},
        {"one row in full edit mode", true, true, true, 0, 44, 0, 0, {238, 6, 63, 32}},
        {"tall row in view", false, false, true, 20, 132, 0, 0, {241, 50, 63, 32}},
        {"tall row half below the view", false, false, true, 100, 132, 0, 0, {241, 0, 63, 100}},
        {"tall row scrolled half out", false, false, true, 0, 132, 66, 0, {241, 66, 63, 66}},
        {"tall row under the top inset", false, false, true, 0, 132, 0, 66, {241, 66, 63, 66}},
        {"tall row out of sight", false, false, true, 300, 132, 0, 0, {241, 50, 63, 32}},
        {"tall row in no scroll view", false, false, false, 100, 132, 0, 0, {241, 50, 63, 32}},
        // Twice the row height is not tall: 88 in display, 100 (rows of 50) while editing.
        {"two rows", false, false, true, 150, 88, 0, 0, {241, 28, 63, 32}},
        {"editing rows of 50", false, true, true, 150, 96, 0, 0, {241, 32, 63, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        card->full = c.full;
        base::Ref<tk::ScrollView> scroller = tk::ScrollView::initWithFrame(tk::makeRect(0, 0, 320, 200));
        base::Ref<tk::View> holder = tk::View::initWithFrame(tk::makeRect(0, 0, 320, 600));
        scroller->addSubview(holder.ptr());
        base::Ref<KRMultiCell> cell = makeCell();
        if (c.inScroller) holder->addSubview(cell.ptr());
        cell->setFrame(tk::makeRect(0, c.y, 320, c.height));
        // Editing the cell raises the limit for a tall row from 88 to 100, so a row of 96 keeps
        // its centred button. It does not change the right inset, which follows full: x stays 241
        // in that case.
        cell->setEditing_animated(c.editing, false);
        scroller->setContentInset(tk::EdgeInsets{c.insetTop, 0, 0, 0});
        scroller->setContentOffset(tk::Point(0, c.offset));
        EXPECT_EQ(text(card->manager->deleteConfirmationRectForCell(cell.ptr())), text(c.button));
        // The check above asked the manager directly, while the cell had no layout manager. With
        // the manager installed the cell must give the same rectangle, so the shift to the left is
        // applied once and not twice.
        cell->setLayoutManager(card->manager.ptr());
        EXPECT_EQ(text(cell->deleteConfirmationRect()), text(c.button));
    }
}

TEST_F(PersonCellLayoutManagerTest, RowHearsOnlyTheDeleteButtonComingAndGoing) {
    struct Case {
        unsigned from, to;
        std::vector<std::string> heard;
    };
    // The notices follow the bit of value 2 alone. From 1 to 3 it comes on and the row hears
    // "show", from 3 to 1 it goes off, and from 3 to 2 it stays on, so nothing is heard although
    // the state changes.
    const Case cases[] = {
        {0, 2, {"show"}}, {2, 0, {"hide"}}, {1, 3, {"show"}}, {3, 1, {"hide"}}, {0, 1, {}}, {3, 2, {}}, {2, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(base::format("%@ to %@", c.from, c.to));
        base::Ref<KRMultiCell> cell = makeCell();
        // The starting state is reached before the row and the manager are in place, so this first
        // change sends the row nothing.
        cell->transitionToState(c.from);
        base::Ref<KRMultiCellContentView> row = KRMultiCellContentView::initWithFrame(tk::Rect());
        cell->setMultiCellContentView(row.ptr());
        row->setUpdateDelegate(card->recorder.ptr());
        card->recorder->row = row.ptr();
        card->recorder->heard.clear();
        cell->setLayoutManager(card->manager.ptr());
        cell->transitionToState(c.to);
        EXPECT_EQ(card->recorder->heard, c.heard);
        EXPECT_EQ(cell->stateMask(), c.to);
    }
    // A cell without a row, and a row without a delegate, change state quietly.
    base::Ref<KRMultiCell> bare = makeCell();
    bare->setLayoutManager(card->manager.ptr());
    // This change and the one back to 0 both switch the bit of value 2, so there is a notice to
    // give each time: first there is no row to take it, then a row with no delegate. The state
    // must still arrive at 0.
    bare->transitionToState(2);
    base::Ref<KRMultiCellContentView> row = KRMultiCellContentView::initWithFrame(tk::Rect());
    bare->setMultiCellContentView(row.ptr());
    bare->transitionToState(0);
    EXPECT_EQ(bare->stateMask(), 0u);
}

TEST_F(PersonCellLayoutManagerTest, SwipingARowInATableTellsTheRow) {
    base::Ref<tk::TableView> table =
        tk::TableView::initWithFrame_style(tk::makeRect(0, 0, 320, 400), tk::TableViewStylePlain);
    table->setDataSource(card.get());
    window().addSubview(table.ptr());
    table->layoutIfNeeded();
    ASSERT_TRUE(table->swipeToDeleteRowAtIndexPath({0, 0}));
    EXPECT_EQ(card->recorder->heard, std::vector<std::string>{"show"});
    auto* cell = dynamic_cast<KRMultiCell*>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    // The content makes room for the delete button: 320 less 77 for the button, inset by 9 and 9.
    cell->layoutIfNeeded();
    // The button takes 77 points from the content here, whereas the width worked out for a row
    // view takes off 75 for it, so neither expectation can be derived from the other. The height
    // is 44 less 1 above and 1 below.
    EXPECT_EQ(text(cell->contentView()->frame()), text({9, 1, 225, 42}));
    ASSERT_TRUE(table->tapDeleteConfirmationButton());
    EXPECT_EQ(card->recorder->heard, (std::vector<std::string>{"show", "hide"}));
    table->removeFromSuperview();
}

TEST_F(PersonCellLayoutManagerTest, OnlyMultiCellsAreLaidOut) {
    base::Ref<KRMultiCell> multi = makeCell();
    EXPECT_EQ(KRPersonCellLayoutManager::cellAsMultiCell(multi.ptr()), multi.ptr());
    EXPECT_EQ(KRPersonCellLayoutManager::cellAsMultiCell(nullptr), nullptr);
    base::Ref<tk::TableViewCell> plain = tk::TableViewCell::initWithStyle_reuseIdentifier(0, "plain");
    // A null cell passes through as null, but a cell of another class is an assertion and not a
    // null result, so callers cannot use this to test a cell's class.
    EXPECT_ASSERTION(KRPersonCellLayoutManager::cellAsMultiCell(plain.ptr()), "expected multi cell");
    // The same check is made when a cell with this manager changes state, so installing the
    // manager on a plain cell goes unnoticed until then.
    plain->setLayoutManager(card->manager.ptr());
    EXPECT_ASSERTION(plain->transitionToState(2), "expected multi cell");
}

}  // namespace
