// Taps by position, as a finger gives them: hit testing finds the deepest
// shown view that takes touches, and a tap on a row, a field, a button or a
// bar button item does what a tap on it does.

#include "Testing/ToolkitDriver.h"
#include "Toolkit/BarButtonItemView.h"
#include "Toolkit/Button.h"
#include "Toolkit/Label.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/TableView.h"
#include "Toolkit/TableViewCell.h"
#include "Toolkit/TextField.h"
#include "Toolkit/ViewController.h"

#include <gtest/gtest.h>

namespace {

using namespace tk;

class Rows final : public base::Object,
                   public TableViewDataSource,
                   public TableViewDelegate,
                   public TableViewDelegate::Opt_tableView_didSelectRowAtIndexPath {
public:
    int64_t tableView_numberOfRowsInSection(TableView*, int64_t) override { return 3; }
    base::RefPtr<TableViewCell> tableView_cellForRowAtIndexPath(TableView*, IndexPath ip) override {
        // A new cell is made on each call instead of being dequeued, so this table needs no
        // registered class.
        auto cell = TableViewCell::initWithStyle_reuseIdentifier(TableViewCellStyleDefault, "row");
        cell->textLabel()->setText("Row " + std::to_string(ip.row));
        return cell;
    }
    // Kept in order and with repeats, so a test can check both which row was chosen and that a
    // later tap added nothing.
    void tableView_didSelectRowAtIndexPath(TableView*, IndexPath ip) override { selected.push_back(ip.row); }
    std::vector<int64_t> selected;
};

class Taps final : public base::Object {
public:
    // Stands as the target of both the button and the bar button item. It takes the sender, as the
    // action signature wants, and ignores it.
    void tapped(base::Object*) { ++count; }
    int count = 0;
};

class TapByPositionTest : public testing_support::ToolkitTest {};

TEST_F(TapByPositionTest, TheDeepestShownViewThatTakesTouchesGetsTheTap) {
    auto root = ViewController::create();
    driver().show(root.get());
    View* screen = root->view();
    auto panel = View::initWithFrame(Rect(0, 100, 200, 100));
    auto button = Button::buttonWithType(ButtonTypeSystem);
    // In the panel's coordinates. With the panel at 0, 100 the button covers 10 to 90 across and
    // 110 to 150 down in the screen's view.
    button->setFrame(Rect(10, 10, 80, 40));
    button->setTitle_forState("Go", ControlStateNormal);
    auto taps = base::makeRef<Taps>();
    button->addTarget_action_forControlEvents(taps.ptr(), TK_SELECTOR(Taps, tapped), ControlEventTouchUpInside);
    auto hidden = View::initWithFrame(Rect(0, 0, 200, 100));
    hidden->setHidden(true);
    // The order matters: the hidden view is added after the button and covers the whole panel, so
    // it would take the taps if hit testing didn't pass over hidden views.
    panel->addSubview(button.ptr());
    panel->addSubview(hidden.ptr());  // in front, but not shown
    screen->addSubview(panel.ptr());

    struct Case {
        const char* name;
        Point point;
        View* expected;
        // The running total after the tap, not the taps of this case. The third case still expects
        // 2 because a tap on the panel adds none.
        int taps;
    } cases[] = {
        {"the button, under a hidden view", {50, 130}, button.ptr(), 1},
        {"the button's title takes no touches: the button does", {50, 120}, button.ptr(), 2},
        {"beside the button, the panel", {150, 180}, panel.ptr(), 2},
    };
    // Points of the screen's view, in the window.
    auto at = [&](Point p) { return screen->convertPoint_toView(p, nullptr); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(driver().tapAt(at(c.point)), c.expected);
        EXPECT_EQ(taps->count, c.taps);
    }
    // The same point that reached the button in the first case now reaches the panel behind it,
    // and the count stays at 2.
    button->setEnabled(false);
    EXPECT_EQ(driver().tapAt(at({50, 130})), panel.ptr()) << "a disabled control lets the tap through";
    EXPECT_EQ(taps->count, 2);
}

TEST_F(TapByPositionTest, ATapOnARowOrAFieldDoesWhatATapDoes) {
    auto root = ViewController::create();
    driver().show(root.get());
    auto rows = base::makeRef<Rows>();
    auto table = TableView::initWithFrame_style(Rect(0, 60, 320, 200), TableViewStylePlain);
    table->setDataSource(rows.ptr());
    table->setDelegate(rows.ptr());
    auto field = TextField::initWithFrame(Rect(10, 10, 300, 30));
    // The clear button is there only during editing, so the test first taps into the field and
    // types before it goes for the button.
    field->setClearButtonMode(TextFieldViewModeWhileEditing);
    root->view()->addSubview(table.ptr());
    root->view()->addSubview(field.ptr());
    // Lays the rows out before the first tap, so that there are cells to hit.
    table->layoutIfNeeded();

    auto at = [&](Point p) { return root->view()->convertPoint_toView(p, nullptr); };
    // The second row is 44 to 88 in the table, 104 to 148 in the screen's view.
    driver().tapAt(at({160, 120}));
    // 120 in the screen's view is 60 in the table, which lies in row 1, from 44 to 88.
    EXPECT_EQ(rows->selected, std::vector<int64_t>{1});
    ASSERT_TRUE(table->indexPathForSelectedRow());
    EXPECT_EQ(table->indexPathForSelectedRow()->row, 1);
    // 230 is 170 in the table: past the three rows, which end at 132, but still inside its height
    // of 200. The tap hits the table and selects nothing.
    driver().tapAt(at({160, 230}));  // below the last row: nothing
    EXPECT_EQ(rows->selected.size(), 1u);

    driver().tapAt(at({100, 25}));
    EXPECT_EQ(driver().firstResponder(), field.ptr());
    // The typed text goes to whatever is first responder, so this depends on the tap before it
    // having started editing.
    EXPECT_EQ(driver().type("Ada"), 3u);
    EXPECT_EQ(field->text(), "Ada");
    // Its clear button sits at the trailing end while it edits.
    const Rect clear = field->clearButtonRectForBounds(field->bounds());
    // The rectangle is in the field's own coordinates, so its middle is converted to the window
    // before the tap.
    driver().tapAt(field->convertPoint_toView(Point(clear.midX(), clear.midY()), nullptr));
    EXPECT_EQ(field->text(), "");
}

TEST_F(TapByPositionTest, BarButtonItemsAreViewsInTheBarAndTheBackButtonPops) {
    auto first = ViewController::create();
    first->navigationItem()->setTitle("People");
    auto taps = base::makeRef<Taps>();
    first->navigationItem()->setRightBarButtonItem(BarButtonItem::initWithBarButtonSystemItem_target_action(
        BarButtonSystemItemAdd, taps.ptr(), TK_SELECTOR(Taps, tapped)));
    auto navigation = NavigationController::initWithRootViewController(first.get());
    driver().show(navigation.ptr());

    // The item is found by the text it shows. The cast gives null if that view is of another kind,
    // and the check below stops the test before it is used.
    auto* add = dynamic_cast<BarButtonItemView*>(driver().viewWithText("+"));
    ASSERT_TRUE(add);
    EXPECT_TRUE(add->isDescendantOfView(navigation->navigationBar()));
    EXPECT_EQ(add->item(), first->navigationItem()->rightBarButtonItem());
    // The position is read from the view itself, so the tap lands on the item wherever the bar has
    // placed it.
    const Rect where = add->convertRect_toView(add->bounds(), nullptr);
    EXPECT_GT(where.minX(), 200) << "on the right of the bar";
    driver().tapAt(Point(where.midX(), where.midY()));
    EXPECT_EQ(taps->count, 1);

    // A pushed screen gets a back button named after the one below it, and a tap on it pops.
    auto second = ViewController::create();
    navigation->pushViewController_animated(second.get(), false);
    // Lets the push finish, so that the bar already shows the second screen's items when the back
    // button is looked up.
    driver().settle();
    // The label is a single left angle quote and the title of the screen below, "People", which
    // was set on the first navigation item above.
    View* back = driver().viewWithText("\u2039 People");
    ASSERT_TRUE(back);
    EXPECT_FALSE(driver().viewWithText("+")) << "the first screen's items went with it";
    driver().tap(*back);
    driver().settle();
    EXPECT_EQ(navigation->topViewController(), first.get());
}

}  // namespace
