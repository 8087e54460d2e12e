// The keyboard adjuster, driven through a window: registered views, the inset
// change by the overlap with the keyboard and its timing, the row scroll on
// the next turn of the run loop, and forcing the keyboard while the automatic
// keyboard is off. Also the scroll-view and table-view steps it is made of.

#include "Categories/ScrollView+KRKeyboardAdjuster.h"
#include "Categories/TableView+KRKeyboardAdjuster.h"
#include "KRDateField.h"
#include "KRKeyboardAdjuster.h"
#include "KRPersonTableViewDataSource.h"

#include "Testing/ToolkitDriver.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/TextView.h"

#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using TableView_KRKeyboardAdjuster::
    kr_internalScrollToRowAtIndexPathRespectingCaretOfActiveTextView_atScrollPosition_animated;
using TableView_KRKeyboardAdjuster::kr_scrollToRowAtIndexPathRespectingCaretOfActiveTextView_atScrollPosition_animated;
using testing_support::ToolkitTest;

// Two distinct empty types are needed because a class cannot name the same direct base twice: when
// both conditionals below fall back, RowsOf inherits one of each.
struct NoDelegate {};
struct NoHeights {};
// The table's delegate too, and one answering row heights, unless the base already is one.
template <typename Base>
using TableDelegateFor =
    std::conditional_t<std::is_base_of_v<tk::TableViewDelegate, Base>, NoDelegate, tk::TableViewDelegate>;
// Inheriting an interface that Base already has would give RowsOf two copies of it, and the
// conversion of &rows to the delegate pointer in tableShowing would be ambiguous. Either way one
// base declares the height method, so the override in RowsOf compiles.
template <typename Base>
using RowHeightsFor =
    std::conditional_t<std::is_base_of_v<tk::TableViewDelegate::Opt_tableView_heightForRowAtIndexPath, Base>, NoHeights,
                       tk::TableViewDelegate::Opt_tableView_heightForRowAtIndexPath>;

// Rows of 44 points, or of a chosen height; one row holds a text field, one a tall text view.
template <typename Base> class RowsOf : public Base, public TableDelegateFor<Base>, public RowHeightsFor<Base> {
public:
    // Read afresh on each call, so a test deletes or restores rows by changing the count and
    // calling reloadData.
    int64_t tableView_numberOfRowsInSection(tk::TableView*, int64_t) override { return rows; }
    // The two special rows hand out the same stored cell every time, which keeps the field and the
    // text view that a test holds inside the table across reloads. Other rows come from the reuse
    // queue under "row", the identifier tableShowing registers.
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView* table, tk::IndexPath ip) override {
        if (ip.row == fieldRow) return fieldCell;
        if (ip.row == notesRow) return notesCell;
        return table->dequeueReusableCellWithIdentifier_forIndexPath("row", ip);
    }
    // The tall height equals that of the notes text view. With 44 points elsewhere row n starts at
    // 44 * n, so the offsets the tests expect can be worked out by hand: row 10 spans 440 to 484.
    float tableView_heightForRowAtIndexPath(tk::TableView*, tk::IndexPath ip) override {
        return ip.row == notesRow ? 800.0f : 44.0f;
    }
    // A notesRow of -1 matches no index path, so there is no tall row until a test picks one,
    // before the table loads.
    int64_t rows = 30, fieldRow = 10, notesRow = -1;
    base::Ref<tk::TableViewCell> fieldCell = tk::TableViewCell::initWithStyle_reuseIdentifier(0, "field");
    base::Ref<tk::TableViewCell> notesCell = tk::TableViewCell::initWithStyle_reuseIdentifier(0, "notes");
    base::Ref<tk::TextField> field = tk::TextField::initWithFrame(tk::makeRect(10, 5, 200, 30));
    base::Ref<tk::TextView> notes = tk::TextView::initWithFrame(tk::makeRect(0, 0, 320, 800));

protected:
    // The editors sit in the content views from the start, so editing one makes a view inside a
    // table cell the first responder, and the adjuster has to find the row from there.
    RowsOf() {
        fieldCell->contentView()->addSubview(field.ptr());
        notesCell->contentView()->addSubview(notes.ptr());
    }
};

// Brings only the data source, so RowsOf adds the delegate and the row heights. It also serves as
// the data source that is not a KRPersonTableViewDataSource.
class PlainSource : public base::Object, public tk::TableViewDataSource {};
class PlainRows final : public RowsOf<PlainSource> {};
// Derives from the person card's data source, the kind whose partly selected cell the adjuster
// looks at. The section count is fixed at one, so row 10 of section 0 is the same row as in
// PlainRows.
class CardRows final : public RowsOf<KRPersonTableViewDataSource> {
public:
    int64_t numberOfSectionsInTableView(tk::TableView*) override { return 1; }
};

class KRKeyboardAdjusterTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        root = tk::ViewController::create();
        driver().show(root.get());
        // All four announcements are observed without naming a sender; the callback then checks
        // that each one came from the shared adjuster.
        for (const char* name : {KRKeyboardAdjusterWillAdjustOnKeyboardWillShowNotification,
                                 KRKeyboardAdjusterDidAdjustOnKeyboardWillShowNotification,
                                 KRKeyboardAdjusterWillAdjustOnKeyboardWillHideNotification,
                                 KRKeyboardAdjusterDidAdjustOnKeyboardWillHideNotification})
            observers.push_back(
                base::NotificationCenter::defaultCenter().addObserver(name, nullptr, [this](const base::Notification& n) {
                    EXPECT_EQ(n.sender, &adjuster());
                    // Kept in the order of posting: after the first keyboard appearance posted[0]
                    // is the "will show" announcement, whose user info the tests read and post
                    // again.
                    posted.push_back({n.name, n.userInfo});
                }));
    }
    // The observer callbacks capture this and append to posted, so their tokens are let go before
    // the rest of the fixture is taken down.
    void TearDown() override {
        observers.clear();
        root = nullptr;
        ToolkitTest::TearDown();
    }
    static KRKeyboardAdjuster& adjuster() { return KRKeyboardAdjuster::sharedAdjuster(); }
    // A scroll view in the root view; the root view starts under the 20-point status bar.
    base::Ref<tk::ScrollView> scrollViewOfHeight(float height) {
        // A height of 548 ends exactly at the bottom of the 568-point screen (20 + 548), so a
        // 216-point keyboard covers 216 points of the view. Other heights shift the overlap by the
        // difference.
        base::Ref<tk::ScrollView> view = tk::ScrollView::initWithFrame(tk::makeRect(0, 0, 320, height));
        view->setContentSize(tk::Size{320, 2000});
        root->view()->addSubview(view.ptr());
        return view;
    }
    // The cell class and the data source must be in place before reloadData, because laying out
    // the table asks for cells and dequeues them by identifier.
    template <typename Rows> base::Ref<tk::TableView> tableShowing(Rows& rows) {
        base::Ref<tk::TableView> table =
            tk::TableView::initWithFrame_style(tk::makeRect(0, 0, 320, 548), tk::TableViewStylePlain);
        table->registerClass_forCellReuseIdentifier<tk::TableViewCell>("row");
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        root->view()->addSubview(table.ptr());
        table->reloadData();
        // Layout is forced so that the cells exist when a test taps at once. At 44 points a row,
        // row 10 lies within the first 548 points and its field can be reached.
        table->layoutIfNeeded();
        return table;
    }
    std::vector<std::string> postedNames() const {
        std::vector<std::string> names;
        for (auto& [name, info] : posted) names.push_back(name);
        return names;
    }
    // Covers the animations recorded since the recorder was last cleared, and checks on the way
    // that each starts from the current state, so a test asking for durations tests that too.
    static std::vector<double> animationDurations() {
        std::vector<double> durations;
        for (auto& e : testing_support::ToolkitDriver::events("animation")) {
            EXPECT_EQ(e.info.get("beginsFromCurrentState").asBoolean(), true);
            durations.push_back(*e.info.get("duration").asReal());
        }
        return durations;
    }
    // Lists only scrolls made by row. A scroll made by offset or rectangle does not appear here,
    // which is how the caret test tells the two apart.
    static std::vector<int64_t> scrolledRows() {
        std::vector<int64_t> rows;
        for (auto& e : testing_support::ToolkitDriver::events("table.scroll"))
            rows.push_back(*e.info.get("row").asInteger());
        return rows;
    }

    base::RefPtr<tk::ViewController> root;
    std::vector<base::ObserverToken> observers;
    std::vector<std::pair<std::string, base::Dictionary>> posted;
};

TEST_F(KRKeyboardAdjusterTest, AViewIsRegisteredOnceAndTheLastRemovalTurnsTheAdjusterOff) {
    base::Ref<tk::ScrollView> view = scrollViewOfHeight(548);
    base::Ref<tk::ScrollView> other = scrollViewOfHeight(100);
    EXPECT_FALSE(adjuster().active());
    // Adding null must be ignored entirely: it creates no record and does not turn the adjuster
    // on.
    adjuster().addScrollView(nullptr);
    EXPECT_FALSE(adjuster().active());

    adjuster().addScrollView(view.ptr());
    // The record's address is kept to show that adding the view a second time leaves the existing
    // record in place instead of replacing it, which would lose its adjustment.
    KRAdjusterRecord* record = adjuster().recordForScrollView(view.ptr());
    adjuster().addScrollView(view.ptr());
    EXPECT_TRUE(adjuster().active());
    EXPECT_EQ(adjuster().recordForScrollView(view.ptr()), record);
    EXPECT_FALSE(adjuster().containsScrollView(other.ptr()));
    EXPECT_FALSE(adjuster().containsScrollView(nullptr));
    // Records are the same when their views are.
    base::Ref<KRAdjusterRecord> twin = KRAdjusterRecord::initWithScrollView(*view);
    EXPECT_TRUE(twin->isEqual(record));
    // Equal records must have equal hashes, or a hashed collection could hold two records for one
    // view.
    EXPECT_EQ(twin->hash(), record->hash());
    EXPECT_FALSE(twin->isEqual(KRAdjusterRecord::initWithScrollView(*other).ptr()));

    // Removing a view that was never added, or null, must not count as the last removal: one view
    // is still registered, so the adjuster stays on.
    adjuster().removeScrollView(other.ptr());
    adjuster().removeScrollView(nullptr);
    EXPECT_TRUE(adjuster().active());
    adjuster().removeScrollView(view.ptr());
    EXPECT_FALSE(adjuster().active());
    EXPECT_FALSE(adjuster().containsScrollView(view.ptr()));
}

TEST_F(KRKeyboardAdjusterTest, TheBottomInsetsFollowTheOverlapWithTheKeyboardsTiming) {
    base::Ref<tk::ScrollView> view = scrollViewOfHeight(548);
    // Insets other than zero show that the overlap is added and not assigned: the bottom goes from
    // 10 to 10 + 216 = 226 while the top stays 5.
    view->setContentInset(tk::EdgeInsets{5, 0, 10, 0});
    // On screen the field spans 420 to 450, below the keyboard's top edge at 568 - 216 = 352.
    base::Ref<tk::TextField> field = tk::TextField::initWithFrame(tk::makeRect(10, 400, 200, 30));
    view->addSubview(field.ptr());
    adjuster().addScrollView(view.ptr());

    // The keyboard's 216 points cover the bottom of the view (which ends at the screen's bottom).
    driver().tap(*field);
    EXPECT_EQ(view->contentInset(), (tk::EdgeInsets{5, 0, 226, 0}));
    // The indicator insets started at zero, so they show the bare overlap, without the view's own
    // 10 points.
    EXPECT_EQ(view->scrollIndicatorInsets(), (tk::EdgeInsets{0, 0, 216, 0}));
    // The record holds the amount added, not the resulting inset. Hiding the keyboard subtracts
    // it, 226 - 216 = 10, and so gets back the view's own inset without storing it.
    EXPECT_EQ(adjuster().recordForScrollView(view.ptr())->adjustment(), 216);
    EXPECT_EQ(animationDurations(), (std::vector<double>{tk::Keyboard::kAnimationDuration}));
    EXPECT_EQ(postedNames(), (std::vector<std::string>{KRKeyboardAdjusterWillAdjustOnKeyboardWillShowNotification,
                                                       KRKeyboardAdjusterDidAdjustOnKeyboardWillShowNotification}));
    EXPECT_EQ(tk::rectFromValue(posted[0].second.get(tk::KeyboardFrameEndUserInfoKey)), tk::Keyboard::shared().frame());

    field->resignFirstResponder();
    EXPECT_EQ(view->contentInset(), (tk::EdgeInsets{5, 0, 10, 0}));
    EXPECT_EQ(view->scrollIndicatorInsets(), (tk::EdgeInsets{}));
    EXPECT_EQ(postedNames().back(), KRKeyboardAdjusterDidAdjustOnKeyboardWillHideNotification);

    // A keyboard that names no duration: 0.3 s.
    tk::Recorder::shared().clear();
    tk::Keyboard::shared().show(-1);
    EXPECT_EQ(animationDurations(), (std::vector<double>{0.3}));
    EXPECT_EQ(view->contentInset().bottom, 226);
}

TEST_F(KRKeyboardAdjusterTest, AnInactiveAdjusterOnlyAnnounces) {
    base::Ref<tk::ScrollView> view = scrollViewOfHeight(548);
    adjuster().addScrollView(view.ptr());
    // Must come after addScrollView, since registering the first view turns the adjuster on.
    adjuster().setActive(false);
    tk::Keyboard::shared().show();
    EXPECT_EQ(view->contentInset(), (tk::EdgeInsets{}));
    // The "will" and "did" announcements of the show are still posted, although no inset changes
    // between them.
    EXPECT_EQ(postedNames().size(), 2u);
}

TEST_F(KRKeyboardAdjusterTest, InsetsSetByHandCountAsAdjustmentAlreadyMade) {
    // 44 points longer than the screen: the keyboard covers 260 points of it.
    base::Ref<tk::ScrollView> manual = scrollViewOfHeight(592);
    base::Ref<tk::ScrollView> automatic = scrollViewOfHeight(548);
    adjuster().addScrollView(manual.ptr());
    // Force is needed because the view has not been adjusted by hand before. The second view is
    // registered only afterwards, so it does not receive these insets.
    adjuster().manuallyAdjustEdgeInsets_force(tk::EdgeInsets{0, 0, 100, 0}, true);
    adjuster().addScrollView(automatic.ptr());
    EXPECT_EQ(manual->contentInset().bottom, 100);
    EXPECT_TRUE(adjuster().recordForScrollView(manual.ptr())->manuallyAdjusted());

    // Unforced, only views adjusted by hand take the insets.
    adjuster().manuallyAdjustEdgeInsets_force(tk::EdgeInsets{0, 0, 100, 0}, false);
    EXPECT_EQ(automatic->contentInset(), (tk::EdgeInsets{}));

    tk::Keyboard::shared().show();
    // The view ends at 20 + 592 = 612 and the keyboard starts at 352, an overlap of 260. The 100
    // points set by hand count towards it, so 160 are added; ignoring them would give 360.
    EXPECT_EQ(manual->contentInset().bottom, 260);
    EXPECT_EQ(automatic->contentInset().bottom, 216);
    EXPECT_FALSE(adjuster().recordForScrollView(manual.ptr())->manuallyAdjusted());
    // Values unlike the current ones, so that insets applied by mistake would show. The keyboard's
    // own adjustment cleared the manual mark, and an unforced call now passes this view by.
    adjuster().manuallyAdjustEdgeInsets_force(tk::EdgeInsets{7, 0, 50, 0}, false);
    EXPECT_EQ(manual->contentInset().bottom, 260) << "adjusted by the keyboard since";
}

TEST_F(KRKeyboardAdjusterTest, AResetTakesEachViewsAdjustmentOff) {
    base::Ref<tk::ScrollView> view = scrollViewOfHeight(548);
    view->setContentInset(tk::EdgeInsets{0, 0, 10, 0});
    adjuster().addScrollView(view.ptr());
    adjuster().resetAdjustment();
    EXPECT_EQ(view->contentInset().bottom, 10) << "nothing while the keyboard is off screen";
    tk::Keyboard::shared().show();
    EXPECT_EQ(view->contentInset().bottom, 226);
    adjuster().resetAdjustment();
    EXPECT_EQ(view->contentInset().bottom, 10);
    EXPECT_EQ(view->scrollIndicatorInsets().bottom, 0);
    // Zeroing the recorded amount is what protects the later hide: were it still 216, hiding would
    // subtract it again and leave 10 - 216 = -206.
    EXPECT_EQ(adjuster().recordForScrollView(view.ptr())->adjustment(), 0);
    // Only the last duration is looked at, because the list still begins with the animation of the
    // keyboard's appearance. A reset has no keyboard notification to take its timing from.
    EXPECT_EQ(animationDurations().back(), 0.3);
    // The keyboard going now leaves nothing to take off.
    tk::Keyboard::shared().hide();
    EXPECT_EQ(view->contentInset().bottom, 10);
}

TEST_F(KRKeyboardAdjusterTest, TheFirstRespondersRowComesIntoViewOnTheNextTurn) {
    auto rows = base::adoptRef(new PlainRows);
    base::Ref<tk::TableView> table = tableShowing(*rows);
    adjuster().addScrollView(table.ptr());

    // Row 10 (440 to 484) is under the keyboard once it is up.
    driver().tap(*rows->field);
    EXPECT_EQ(table->contentInset().bottom, 216);
    // The inset is already in place but the scroll is not: it waits on the record's timer until
    // the run loop turns, so reading the offset earlier gives the old position.
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_TRUE(adjuster().recordForScrollView(table.ptr())->delayedScrollTimer());
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(scrolledRows(), (std::vector<int64_t>{10}));
    // With the keyboard up, 548 - 216 = 332 points are visible. Scrolling just far enough to show
    // the row's end at 484 gives an offset of 152.
    EXPECT_EQ(table->contentOffset().y, 484 - (548 - 216));
    EXPECT_FALSE(adjuster().recordForScrollView(table.ptr())->delayedScrollTimer());

    // The same keyboard again leaves the insets alone but brings the row back.
    table->setContentOffset(tk::Point{0, 0});
    // The saved user info carries the same keyboard frame, so the overlap is again 216 and equals
    // what the record already holds. No second animation is made, yet the row scroll is still
    // scheduled.
    base::NotificationCenter::defaultCenter().post(tk::KeyboardWillShowNotification, nullptr, posted[0].second);
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(animationDurations().size(), 1u);
    EXPECT_EQ(table->contentInset().bottom, 216);
    EXPECT_EQ(table->contentOffset().y, 484 - (548 - 216));
}

TEST_F(KRKeyboardAdjusterTest, ADeferredScrollGoesWithItsRowAndGivesWayToANewerOne) {
    auto rows = base::adoptRef(new PlainRows);
    base::Ref<tk::TableView> table = tableShowing(*rows);
    adjuster().addScrollView(table.ptr());
    // The keyboard has to be up first, because for a registered table a scroll requested while it
    // is off screen is dropped.
    tk::Keyboard::shared().show();
    tk::Recorder::shared().clear();

    kr_internalScrollToRowAtIndexPathRespectingCaretOfActiveTextView_atScrollPosition_animated(
        *table, tk::IndexPath{0, 20}, tk::TableViewScrollPositionNone, false);
    // The table shrinks between the request and the run loop's turn. Row 20 was valid when asked
    // for, so the index path has to be checked again when the timer fires, or the table would be
    // told to scroll to a row it lacks.
    rows->rows = 5;
    table->reloadData();
    base::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(scrolledRows().empty()) << "the row was deleted meanwhile";

    rows->rows = 30;
    table->reloadData();
    kr_scrollToRowAtIndexPathRespectingCaretOfActiveTextView_atScrollPosition_animated(
        *table, tk::IndexPath{0, 20}, tk::TableViewScrollPositionNone, false);
    // Made before the run loop turns, so it replaces the pending scroll to row 20. Both rows
    // exist, which leaves the newer request as the only reason for row 20 not to appear.
    kr_scrollToRowAtIndexPathRespectingCaretOfActiveTextView_atScrollPosition_animated(
        *table, tk::IndexPath{0, 25}, tk::TableViewScrollPositionTop, false);
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(scrolledRows(), (std::vector<int64_t>{25}));

    // Cancelled, or with the keyboard off screen, nothing scrolls.
    kr_scrollToRowAtIndexPathRespectingCaretOfActiveTextView_atScrollPosition_animated(
        *table, tk::IndexPath{0, 3}, tk::TableViewScrollPositionTop, false);
    // Drops the pending scroll to row 3 while the keyboard is still up, so the cancellation is
    // tested apart from the off-screen case that follows.
    adjuster().cancelDelayedAdjustmentsForView(table.ptr());
    tk::Keyboard::shared().hide();
    kr_scrollToRowAtIndexPathRespectingCaretOfActiveTextView_atScrollPosition_animated(
        *table, tk::IndexPath{0, 4}, tk::TableViewScrollPositionTop, false);
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(scrolledRows(), (std::vector<int64_t>{25}));

    // A table the adjuster does not know still gets its deferred scroll.
    adjuster().removeScrollView(table.ptr());
    kr_scrollToRowAtIndexPathRespectingCaretOfActiveTextView_atScrollPosition_animated(
        *table, tk::IndexPath{0, 4}, tk::TableViewScrollPositionTop, false);
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(scrolledRows(), (std::vector<int64_t>{25, 4}));
}

TEST_F(KRKeyboardAdjusterTest, ATextViewTallerThanWhatIsVisibleScrollsToItsCaret) {
    auto rows = base::adoptRef(new PlainRows);
    rows->notesRow = 3;  // 132 to 932
    std::string text;
    for (int i = 0; i < 25; ++i) text += "A line of the note\n";
    rows->notes->setText(text);
    base::Ref<tk::TableView> table = tableShowing(*rows);
    adjuster().addScrollView(table.ptr());

    // The row is 800 points high and only 332 are visible above the keyboard, so it can never be
    // shown whole and the caret decides where to scroll.
    ASSERT_TRUE(rows->notes->becomeFirstResponder());
    base::RunLoop::main().runUntilIdle();
    // The caret is converted to the table's coordinates because visibleContentRect is given in
    // them. Both are read after the run loop's turn, since the scroll is deferred.
    const tk::Rect caret = rows->notes->convertRect_toView(rows->notes->caretRectForSelection(), table.ptr());
    const tk::Rect visible = table->visibleContentRect();
    EXPECT_GT(table->contentOffset().y, 132) << "not the top of the row";
    EXPECT_TRUE(tk::rectContainsRect(visible, caret))
        << caret.minY() << " in " << visible.minY() << "..." << visible.maxY();
    // The caret is reached without a scroll by row, which could only line up an edge or the middle
    // of the tall row.
    EXPECT_TRUE(scrolledRows().empty());
}

TEST_F(KRKeyboardAdjusterTest, TheLegacyCardsPartlySelectedCellComesIntoViewWhenNothingIsEdited) {
    auto card = base::adoptRef(new CardRows);
    base::Ref<tk::TableView> table = tableShowing(*card);
    adjuster().addScrollView(table.ptr());
    // The cell belongs to row 10, which the keyboard will cover. No field is being edited, so this
    // cell is all the adjuster has to go by.
    card->setPartiallySelectedCell(card->fieldCell);
    tk::Keyboard::shared().show();
    // No turn of the run loop is needed here: unlike the row of a first responder, this one is
    // scrolled to while the keyboard's appearance is handled.
    EXPECT_EQ(scrolledRows(), (std::vector<int64_t>{10}));
    EXPECT_EQ(table->contentOffset().y, 484 - (548 - 216));

    // Any other data source: nothing to bring into view.
    auto plain = base::adoptRef(new PlainRows);
    table->setDataSource(plain.ptr());
    // Hiding first takes the adjustment off, so the next show is a full new appearance. The
    // recorder is not cleared, and the one scroll counted below is the earlier one.
    tk::Keyboard::shared().hide();
    tk::Keyboard::shared().show();
    EXPECT_EQ(scrolledRows().size(), 1u);
}

TEST_F(KRKeyboardAdjusterTest, WithTheAutomaticKeyboardOffEditingInsideARegisteredViewForcesIt) {
    // Set before the view is registered, because editing is watched only when registration finds
    // the automatic keyboard off.
    tk::Keyboard::shared().setAutomaticAppearanceEnabled(false);
    base::Ref<tk::ScrollView> view = scrollViewOfHeight(548);
    base::Ref<tk::TextField> inside = tk::TextField::initWithFrame(tk::makeRect(10, 10, 200, 30));
    base::Ref<tk::TextField> outside = tk::TextField::initWithFrame(tk::makeRect(10, 400, 200, 30));
    base::Ref<KRDateField> date = KRDateField::initWithFrame(tk::makeRect(10, 50, 200, 30));
    // Says yes to each question about beginning, ending and clearing, so the delegate never stops
    // the date field from taking or giving up the focus.
    struct Agreeing final : base::Object, KRDateFieldDelegate {
        void dateFieldDateDidChange(KRDateField*) override {}
        bool dateFieldShouldBeginEditing(KRDateField*) override { return true; }
        bool dateFieldShouldEndEditing(KRDateField*) override { return true; }
        void dateFieldDidEndEditing(KRDateField*) override {}
        void dateFieldDidBeginEditing(KRDateField*) override {}
        bool dateFieldShouldClear(KRDateField*) override { return true; }
    };
    auto agreeing = base::adoptRef(new Agreeing);
    date->setDelegate(agreeing.ptr());
    view->addSubview(inside.ptr());
    view->addSubview(date.ptr());
    // The field lies over the scroll view's area but is not inside it, which shows that the view
    // hierarchy decides and not the position. Added last, it is on top and receives the tap.
    root->view()->addSubview(outside.ptr());
    adjuster().addScrollView(view.ptr());
    EXPECT_TRUE(adjuster().shouldForceAutomaticKeyboardForView(view.ptr()));
    EXPECT_TRUE(adjuster().shouldForceAutomaticKeyboardForView(inside.ptr()));
    EXPECT_FALSE(adjuster().shouldForceAutomaticKeyboardForView(outside.ptr()));
    EXPECT_FALSE(adjuster().shouldForceAutomaticKeyboardForView(nullptr));

    const std::pair<tk::View*, bool> cases[] = {{inside.ptr(), true}, {date.ptr(), true}, {outside.ptr(), false}};
    for (auto [editor, forced] : cases) {
        SCOPED_TRACE(editor->className());
        tk::Recorder::shared().clear();
        driver().tap(*editor);
        // Without the focus on the tapped editor, the absence of a keyboard in the last case would
        // prove nothing.
        ASSERT_EQ(driver().firstResponder(), editor);
        EXPECT_EQ(tk::Keyboard::shared().isVisible(), forced);
        // These events mark a keyboard brought in by force. Clearing the recorder in each round
        // keeps the expected count at one or none.
        EXPECT_EQ(driver().events("keyboard.orderIn").size(), forced ? 1u : 0u);
        // A forced keyboard moves the insets like an automatic one. The zero for the outside field
        // also shows that the previous rounds took their 216 points off again.
        EXPECT_EQ(view->contentInset().bottom, forced ? 216 : 0);
        editor->resignFirstResponder();
        EXPECT_FALSE(tk::Keyboard::shared().isVisible());
        EXPECT_EQ(driver().events("keyboard.orderOut").size(), forced ? 1u : 0u);
    }
}

TEST_F(KRKeyboardAdjusterTest, WithTheAutomaticKeyboardOnNoEditingIsWatched) {
    base::Ref<tk::ScrollView> view = scrollViewOfHeight(548);
    base::Ref<tk::TextField> inside = tk::TextField::initWithFrame(tk::makeRect(10, 10, 200, 30));
    view->addSubview(inside.ptr());
    adjuster();  // made, and watching the keyboard
    // Counted only once the adjuster exists; otherwise its own keyboard observers would be part of
    // the difference.
    const size_t before = base::NotificationCenter::defaultCenter().observerCount();
    adjuster().addScrollView(view.ptr());
    EXPECT_EQ(base::NotificationCenter::defaultCenter().observerCount(), before);
    driver().tap(*inside);
    inside->resignFirstResponder();
    EXPECT_TRUE(driver().events("keyboard.orderIn").empty());
    EXPECT_TRUE(driver().events("keyboard.orderOut").empty());
}

TEST_F(KRKeyboardAdjusterTest, TheKeyboardIsActiveWhenItMeetsTheKeyWindow) {
    EXPECT_FALSE(KRKeyboardIsActiveAndIntesectsScreen());
    tk::Keyboard::shared().show();
    EXPECT_TRUE(KRKeyboardIsActiveAndIntesectsScreen());
    {
        // This window spans 2000 to 2568 and the keyboard ends at 568, so they cannot meet
        // although the keyboard is up.
        base::Ref<tk::Window> away = tk::Window::initWithFrame(tk::makeRect(0, 2000, 320, 568));
        away->makeKeyWindow();
        EXPECT_FALSE(KRKeyboardIsActiveAndIntesectsScreen());
    }
    // Leaving the block destroyed the window, and no other one became key. The keyboard is still
    // up, so the answer below is false for want of a key window.
    EXPECT_EQ(tk::Window::keyWindow(), nullptr);
    EXPECT_FALSE(KRKeyboardIsActiveAndIntesectsScreen());
    // Makes the fixture's own window key again before teardown.
    window().makeKeyWindow();
}

}  // namespace

// A host screen as a person uses it: a table of fields registered with the
// adjuster, insets set by hand first, then a field tapped and the keyboard
// put away again.
TEST_F(KRKeyboardAdjusterTest, AHostTableFollowsTheKeyboardFromAManualAdjustmentAndBack) {
    auto rows = base::adoptRef(new PlainRows);
    base::Ref<tk::TableView> table = tableShowing(*rows);
    adjuster().addScrollView(table.ptr());
    // Forced because the table has not been adjusted by hand yet. Of the 216 points the keyboard
    // needs, only 216 - 50 = 166 are then left to add.
    adjuster().manuallyAdjustEdgeInsets_force(tk::EdgeInsets{0, 0, 50, 0}, true);

    driver().tap(*rows->field);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(tk::rectFromValue(posted[0].second.get(tk::KeyboardFrameEndUserInfoKey)), tk::Keyboard::shared().frame());
    EXPECT_EQ(animationDurations(), (std::vector<double>{tk::Keyboard::kAnimationDuration}));
    EXPECT_EQ(table->contentInset().bottom, 216) << "the hand-set 50 points count as already made";
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(scrolledRows(), (std::vector<int64_t>{10}));
    EXPECT_EQ(table->contentOffset().y, 484 - (548 - 216)) << "the edited row ends above the keyboard";

    rows->field->resignFirstResponder();
    // The 50 points go as well, giving zero and not 50: once counted as adjustment they are part
    // of the 216 that hiding takes off.
    EXPECT_EQ(table->contentInset().bottom, 0);
    EXPECT_EQ(table->scrollIndicatorInsets().bottom, 0);
}
