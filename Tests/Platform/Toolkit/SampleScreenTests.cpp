// A small screen driven the way the framework drives the toolkit: a
// navigation controller over a table of 1,000 rows, and a detail controller
// with text fields and an action sheet.

#include "Testing/ToolkitDriver.h"

#include "Base/NotificationCenter.h"
#include "Toolkit/Device.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/TableViewController.h"

namespace {

using testing_support::ToolkitTest;

// Runs a list-and-detail screen in a test window and checks what the toolkit tells its data source
// and delegates, and when. The fixture shows the list inside a navigation controller; tapping a
// row makes the list push a new detail controller, which other tests use as text field and action
// sheet delegate. The classes log the calls they get in vectors and counters, which the tests
// compare. Transitions and completions need the clock or the run loop, so many checks come in
// pairs, before and after settle, advanceBy or runUntilIdle. The cell counts are statics that the
// fixture clears before each test.
class CountingCell final : public tk::TableViewCell {
public:
    // The table gets its cells through the factory registered by the list, so made goes up once
    // for each cell built, not once for each row shown.
    static base::Ref<tk::TableViewCell> initWithStyle_reuseIdentifier(int style, const std::string& id) {
        ++made;
        return base::adoptRef(new CountingCell(style, id));
    }
    // Counts cells that are handed out again instead of being built; the base call keeps the
    // toolkit's own reset in place.
    void prepareForReuse() override {
        tk::TableViewCell::prepareForReuse();
        ++reused;
    }
    // Static because the table creates the cells and the tests hold none of them; SetUp zeroes
    // both, or the counts of one test would run on into the next.
    static inline int made = 0;
    static inline int reused = 0;

private:
    CountingCell(int style, const std::string& id) : tk::TableViewCell(style, id) {}
};

class DetailController final
    : public tk::ViewController,
      public tk::TextFieldDelegate,
      public tk::TextFieldDelegate::Opt_textField_shouldChangeCharactersInRange_replacementString,
      public tk::ActionSheetDelegate,
      public tk::ActionSheetDelegate::Opt_actionSheet_clickedButtonAtIndex,
      public tk::ActionSheetDelegate::Opt_actionSheet_willDismissWithButtonIndex,
      public tk::ActionSheetDelegate::Opt_actionSheet_didDismissWithButtonIndex {
public:
    static base::Ref<DetailController> create() { return base::adoptRef(new DetailController); }

    // Only the phone field gets a delegate, so the digit filter below is not asked about text
    // typed into the name field.
    void viewDidLoad() override {
        name = tk::TextField::initWithFrame(tk::makeRect(10, 60, 300, 30));
        name->setPlaceholder("Name");
        phone = tk::TextField::initWithFrame(tk::makeRect(10, 100, 300, 30));
        phone->setPlaceholder("Phone");
        phone->setDelegate(this);
        view()->addSubview(name.get());
        view()->addSubview(phone.get());
    }
    void viewWillAppear(bool) override { calls.push_back("willAppear"); }
    void viewDidAppear(bool) override { calls.push_back("didAppear"); }

    // Only digits go into the phone field.
    bool textField_shouldChangeCharactersInRange_replacementString(tk::TextField*, base::Range,
                                                                   const std::string& text) override {
        // npos means that no character outside 0-9 was found: "1" passes, "a" is refused, and an
        // empty string passes as well.
        return text.find_first_not_of("0123456789") == std::string::npos;
    }

    void actionSheet_clickedButtonAtIndex(tk::ActionSheet*, int64_t i) override {
        calls.push_back("clicked " + std::to_string(i));
    }
    void actionSheet_willDismissWithButtonIndex(tk::ActionSheet*, int64_t i) override {
        calls.push_back("will " + std::to_string(i));
    }
    void actionSheet_didDismissWithButtonIndex(tk::ActionSheet*, int64_t i) override {
        calls.push_back("did " + std::to_string(i));
    }

    // Null until viewDidLoad has run.
    base::RefPtr<tk::TextField> name, phone;
    // Appearance and action sheet calls share this one log, in order of arrival, so a test that
    // wants the sheet calls alone clears it first.
    std::vector<std::string> calls;
};

class ListController final : public tk::TableViewController,
                             public tk::TableViewDataSource,
                             public tk::TableViewDelegate,
                             public tk::TableViewDelegate::Opt_tableView_didSelectRowAtIndexPath {
public:
    static base::Ref<ListController> create() { return base::adoptRef(new ListController); }

    int64_t tableView_numberOfRowsInSection(tk::TableView*, int64_t) override { return rows; }
    // Logs the row, then takes a cell through the "row" identifier. The text has to be set on
    // every call, because a reused cell last served another row.
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView* table, tk::IndexPath ip) override {
        asked.push_back(ip.row);
        auto cell = table->dequeueReusableCellWithIdentifier_forIndexPath("row", ip);
        cell->textLabel()->setText("Row " + std::to_string(ip.row));
        return cell;
    }
    void tableView_didSelectRowAtIndexPath(tk::TableView*, tk::IndexPath ip) override {
        auto detail = DetailController::create();
        detail->setTitle("Row " + std::to_string(ip.row));
        lastDetail = detail.ptr();
        // The completion holds a bare this and runs after the transition, so the list must live
        // until then; the fixture's reference to it sees to that.
        navigationController()->pushViewController_animated_completion(detail.ptr(), true, [this] { ++pushesCompleted; });
    }

    // The count the data source reports, whatever the section. Changing it without a matching
    // insertion or deletion makes the table's next batch update raise, which one test relies on.
    int64_t rows = 1000;
    std::vector<int64_t> asked;
    int pushesCompleted = 0;
    // Does not own the controller. The reference made in the select handler ends there, and after
    // that the navigation stack keeps the controller alive, so read this only while the detail is
    // still pushed.
    DetailController* lastDetail = nullptr;

private:
    ListController() : tk::TableViewController(tk::TableViewStylePlain) {}
    // The registration has to come before the first row is asked for, since the dequeue call finds
    // its factory by this identifier.
    void viewDidLoad() override {
        tableView()->registerCellFactory_forCellReuseIdentifier(
            [](const std::string& id) { return CountingCell::initWithStyle_reuseIdentifier(0, id); }, "row");
    }
};

class SampleScreenTest : public ToolkitTest {
protected:
    // The counts are zeroed before the screen is shown, because showing it lays the table out and
    // makes the first cells.
    void SetUp() override {
        ToolkitTest::SetUp();
        CountingCell::made = CountingCell::reused = 0;
        list = ListController::create();
        nav = tk::NavigationController::initWithRootViewController(list.get());
        driver().show(nav.get());
    }
    // Goes in the reverse order of SetUp, so that the fixture's references to the screen are gone
    // before the base class tears down.
    void TearDown() override {
        nav = nullptr;
        list = nullptr;
        ToolkitTest::TearDown();
    }
    tk::TableView* table() { return list->tableView(); }
    // Taps row 3 and lets the push finish, so the returned controller has loaded its fields and
    // its log already holds willAppear and didAppear.
    DetailController* pushDetail() {
        table()->tapRowAtIndexPath(tk::IndexPath{0, 3});
        driver().settle();
        return list->lastDetail;
    }

    base::RefPtr<ListController> list;
    base::RefPtr<tk::NavigationController> nav;
};

TEST_F(SampleScreenTest, OnlyVisibleRowsAreAskedForAndScrolledOutCellsAreReused) {
    // 568 - 20 (status bar) - 44 (bar) = 504 points: rows 0-11 and part of none more.
    ASSERT_EQ(table()->bounds().size.height, 504);
    // 504 / 44 is about 11.45: eleven rows fit whole and row 11 shows its top 20 points, which
    // makes 12 rows and 12 cells.
    EXPECT_EQ(list->asked, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(CountingCell::made, 12);

    // Forgets the rows of the first layout, so that front, back and size below describe the jump
    // alone.
    list->asked.clear();
    table()->beginDragging();
    // One step over 500 rows: those from 12 to 499 are at no time in view, so the table must not
    // ask for them.
    table()->setContentOffset(tk::Point{0, 44 * 500 + 22});
    // The viewport is 22022-22526: row 500 (half shown) to row 511 (two points cut off).
    EXPECT_EQ(list->asked.front(), 500);
    EXPECT_EQ(list->asked.back(), 511);
    EXPECT_EQ(list->asked.size(), 12u);
    EXPECT_EQ(CountingCell::made, 12) << "cells that scrolled out must serve the new rows";
    // None of rows 0 to 11 is still in view, so each of the 12 cells goes through prepareForReuse
    // once.
    EXPECT_EQ(CountingCell::reused, 12);
    EXPECT_EQ(table()->visibleCells().size(), 12u);
    // A row out of view has no cell; the lookup answers null and does not make one.
    EXPECT_EQ(table()->cellForRowAtIndexPath(tk::IndexPath{0, 3}), nullptr);
    EXPECT_EQ(table()->cellForRowAtIndexPath(tk::IndexPath{0, 500})->textLabel()->text(), "Row 500");
    // 1000 rows of 44 points: the content covers all rows, not just those that have cells.
    EXPECT_FLOAT_EQ(table()->contentSize().height, 44000);
}

TEST_F(SampleScreenTest, TappingARowPushesTheDetailAndTheCompletionFiresAfterTheTransition) {
    table()->tapRowAtIndexPath(tk::IndexPath{0, 3});
    DetailController* detail = list->lastDetail;
    ASSERT_TRUE(detail);
    // The stack changes as soon as the push starts, before the animation has run.
    EXPECT_EQ(nav->topViewController(), detail);
    // Halfway through the push: willAppear has come, while didAppear and the completion wait until
    // the clock has moved on by the transition's duration.
    EXPECT_EQ(detail->calls, std::vector<std::string>{"willAppear"});
    EXPECT_EQ(list->pushesCompleted, 0);
    advanceBy(tk::kNavigationTransitionDuration);
    EXPECT_EQ(detail->calls, (std::vector<std::string>{"willAppear", "didAppear"}));
    EXPECT_EQ(list->pushesCompleted, 1);
    EXPECT_EQ(list->appearance(), tk::ViewController::Appearance::Disappeared);
    // The value a push leaves; after the pop below it is 2.
    EXPECT_EQ(nav->lastOperation(), 1);
    auto pushes = driver().events("navigation.push");
    ASSERT_EQ(pushes.size(), 1u);
    // The event names the stack by class, from the root to the top.
    EXPECT_EQ(pushes[0].info.get("stack"), base::Value(base::Array{"ListController", "DetailController"}));
    ASSERT_TRUE(driver().recorder().last("table.select"));
    EXPECT_EQ(driver().recorder().last("table.select")->info.get("row"), base::Value(3));

    // Popping without animation still completes through the run loop.
    int popped = 0;
    nav->popViewControllerAnimated_completion(false, [&] { ++popped; });
    EXPECT_EQ(popped, 0);
    runUntilIdle();
    EXPECT_EQ(popped, 1);
    EXPECT_EQ(nav->lastOperation(), 2);
    EXPECT_EQ(list->appearance(), tk::ViewController::Appearance::Appeared);
}

TEST_F(SampleScreenTest, TypingAsksTheDelegateForEachCharacterAndTheVetoedOneIsLeftOut) {
    DetailController* detail = pushDetail();
    ASSERT_TRUE(detail);
    std::vector<tk::Rect> keyboardFrames;
    int changes = 0;
    auto& center = base::NotificationCenter::defaultCenter();
    // No sender is given here, so the keyboard's notification is heard whoever posts it. The
    // observer below is tied to the phone field, so edits to the name field do not count as
    // changes.
    auto shown = center.addObserver(tk::KeyboardWillShowNotification, nullptr, [&](const base::Notification& n) {
        // The result is dereferenced unchecked: the notification has to carry a rectangle under
        // this key.
        keyboardFrames.push_back(*tk::rectFromValue(n.userInfo.get(tk::KeyboardFrameEndUserInfoKey)));
    });
    auto changed = center.addObserver(tk::TextFieldTextDidChangeNotification, detail->phone.get(),
                                      [&](const base::Notification&) { ++changes; });

    EXPECT_EQ(driver().tap(*detail->phone), detail->phone.get());
    EXPECT_EQ(driver().firstResponder(), detail->phone.get());
    EXPECT_TRUE(detail->phone->isEditing());
    ASSERT_EQ(keyboardFrames.size(), 1u);
    // The keyboard sits at the bottom of the 568-point screen: 568 - 216 = 352.
    EXPECT_EQ(keyboardFrames[0], tk::makeRect(0, 352, 320, 216)) << "screen coordinates";

    // Four characters are offered and the delegate refuses "a", so type returns 3 and three change
    // notifications are posted.
    EXPECT_EQ(driver().type("12a3"), 3u);
    EXPECT_EQ(detail->phone->text(), "123");
    EXPECT_EQ(changes, 3);

    // Touching the other field moves the first responder; the keyboard stays.
    driver().tap(*detail->name);
    EXPECT_EQ(driver().firstResponder(), detail->name.get());
    EXPECT_FALSE(detail->phone->isEditing());
    EXPECT_EQ(keyboardFrames.size(), 1u);
    // The last two bytes are one character, é in UTF-8. The name field has no delegate, so letters
    // are let through.
    driver().type("a\xC3\xA9");
    EXPECT_EQ(detail->name->text(), "a\xC3\xA9");
    // Sent to the view that contains both fields, so the caller need not know which of them is
    // being edited.
    detail->view()->endEditing(true);
    EXPECT_FALSE(tk::Keyboard::shared().isVisible());
    // phone, none (while moving), name, none.
    EXPECT_EQ(driver().events("firstResponder").size(), 4u);
}

TEST_F(SampleScreenTest, ABatchUpdateWithAWrongRowCountRaises) {
    // The data source now reports 1001 rows while the table still holds 1000. Nothing in the block
    // adds a row, and 1000 + 0 - 0 is not 1001, so the update raises.
    list->rows = 1001;
    EXPECT_ASSERTION(
        {
            table()->beginUpdates();
            table()->endUpdates();
            table()->insertRowsAtIndexPaths_withRowAnimation({}, tk::TableViewRowAnimationFade);
            table()->reloadRowsAtIndexPaths_withRowAnimation({tk::IndexPath{0, 0}}, tk::TableViewRowAnimationFade);
        },
        "Invalid batch update: invalid number of rows in section 0. There are 1001 rows after the update; there must be "
        "1000 (1000 before, 0 inserted, 0 deleted)");

    // A matching batch: delete row 1 (old index), insert rows 0 and 2 (new indexes).
    table()->setContentOffset(tk::Point{0, 0});
    // Noted before the batch to follow one cell through it. Deleting old row 1 moves row 5 to 4,
    // and the new rows 0 and 2 ahead of it then move it to 6. The count becomes 1000 - 1 + 2 =
    // 1001, which the data source already reports.
    tk::TableViewCell* cellOfRow5 = table()->cellForRowAtIndexPath(tk::IndexPath{0, 5});
    table()->beginUpdates();
    table()->deleteRowsAtIndexPaths_withRowAnimation({tk::IndexPath{0, 1}}, tk::TableViewRowAnimationFade);
    table()->insertRowsAtIndexPaths_withRowAnimation({tk::IndexPath{0, 0}, tk::IndexPath{0, 2}},
                                                     tk::TableViewRowAnimationFade);
    table()->endUpdates();
    EXPECT_EQ(table()->numberOfRowsInSection(0), 1001);
    EXPECT_EQ(table()->cellForRowAtIndexPath(tk::IndexPath{0, 6}), cellOfRow5) << "row 5 moved to 6 and kept its cell";
    // Just the batch that went through is recorded, not the attempt that raised.
    EXPECT_EQ(driver().recorder().count("table.batch"), 1u);

    struct Case {
        const char* name;
        std::function<void(tk::TableView*)> update;
        const char* message;
    };
    // Both cases start from the one section of 1001 rows left by the good batch. Its last row is
    // 1000, so 1001 is the first that does not exist. Inserting a section calls for 1 + 1 = 2, but
    // the data source still answers with 1.
    const Case cases[] = {
        {"delete past the end",
         [](tk::TableView* t) {
             t->deleteRowsAtIndexPaths_withRowAnimation({tk::IndexPath{0, 1001}}, tk::TableViewRowAnimationNone);
         },
         "Invalid batch update: attempt to delete row 1001 of section 0, which does not exist"},
        {"section count",
         [](tk::TableView* t) { t->insertSections_withRowAnimation({1}, tk::TableViewRowAnimationNone); },
         "Invalid batch update: invalid number of sections. There are 1 sections after the update; there must be 2 (1 "
         "before, 1 inserted, 0 deleted)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_ASSERTION(c.update(table()), c.message);
    }
}

TEST_F(SampleScreenTest, AProgrammaticSheetDismissalReportsNoButton) {
    DetailController* detail = pushDetail();
    auto sheet = tk::ActionSheet::initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
        "Delete?", detail, "Cancel", "Delete", {"Share"});
    // Buttons are numbered in the order the show event lists them: Delete 0, Share 1, Cancel 2.
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);
    sheet->showInView(detail->view());
    auto shown = driver().recorder().last("actionSheet.show");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->info.get("buttons"), base::Value(base::Array{"Delete", "Share", "Cancel"}));

    // Drops the willAppear and didAppear that pushDetail left in the log.
    detail->calls.clear();
    // A tap reports clicked, will and did, in that order. Both the run loop and the clock are
    // driven before the log is read, so that the dismissal has time to finish.
    sheet->tapButtonAtIndex(1);
    runUntilIdle();
    advanceBy(0.3);
    EXPECT_EQ(detail->calls, (std::vector<std::string>{"clicked 1", "will 1", "did 1"}));

    detail->calls.clear();
    sheet->showInView(detail->view());
    // Index 2 is Cancel, but nobody touched it, so no clicked call comes; will and did still carry
    // the index given here.
    sheet->dismissWithClickedButtonIndex_animated(2, false);
    runUntilIdle();
    EXPECT_EQ(detail->calls, (std::vector<std::string>{"will 2", "did 2"}));
}

TEST_F(SampleScreenTest, ASheetFromARectKeepsItsPermittedArrowDirections) {
    // Has to be set before the sheet is shown: with the tablet idiom a sheet shown from a
    // rectangle goes into a popover, and so has arrow directions.
    tk::Device::current().setUserInterfaceIdiom(tk::UserInterfaceIdiomTablet);
    DetailController* detail = pushDetail();
    auto sheet = tk::ActionSheet::initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
        "", detail, "Cancel", "", {"Share"});
    EXPECT_EQ(sheet->delegate(), detail);
    struct Case {
        bool withDirections;
        unsigned directions;
    } cases[] = {{true, tk::PopoverArrowDirectionUp | tk::PopoverArrowDirectionDown}, {false, 15}};
    // The same sheet is shown twice. The second call names no directions and must end with 15, not
    // with the up and down kept from the first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directions);
        if (c.withDirections)
            sheet->showFromRect_inView_permittedArrowDirections_animated(tk::makeRect(0, 0, 10, 10), detail->view(),
                                                                         c.directions, false);
        else sheet->showFromRect_inView_animated(tk::makeRect(0, 0, 10, 10), detail->view(), false);
        EXPECT_TRUE(sheet->isInPopover());
        EXPECT_EQ(sheet->arrowDirections(), c.directions);
        auto shown = driver().recorder().last("actionSheet.show");
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->info.get("directions"), base::Value(int64_t(c.directions)));
        // Takes the sheet down without animation, so that the next case can show it afresh.
        sheet->dismissWithClickedButtonIndex_animated(sheet->cancelButtonIndex(), false);
    }
    runUntilIdle();
}

// Answers the question with allow and counts questions apart from dismissals, so a refusal shows
// as asked going up while dismissed stays the same.
class PopoverDelegate final : public base::Object,
                              public tk::PopoverControllerDelegate,
                              public tk::PopoverControllerDelegate::Opt_popoverControllerShouldDismissPopover,
                              public tk::PopoverControllerDelegate::Opt_popoverControllerDidDismissPopover {
public:
    bool popoverControllerShouldDismissPopover(tk::PopoverController*) override {
        ++asked;
        return allow;
    }
    void popoverControllerDidDismissPopover(tk::PopoverController*) override { ++dismissed; }
    bool allow = true;
    int asked = 0, dismissed = 0;
};

TEST_F(SampleScreenTest, PopoversTellTheDelegateOnlyAboutTheUsersDismissal) {
    auto delegate = base::makeRef<PopoverDelegate>();
    auto content = tk::ViewController::create();
    auto popover = tk::PopoverController::initWithContentViewController(content.ptr());
    popover->setDelegate(delegate.ptr());
    popover->presentPopoverFromRect_inView_permittedArrowDirections_animated(tk::makeRect(10, 10, 20, 20), table(), 12,
                                                                             true);
    ASSERT_TRUE(popover->isPopoverVisible());
    // The table starts below the status bar (20) and the bar (44), so y becomes 10 + 64 = 74 while
    // x stays 10.
    EXPECT_EQ(popover->anchorRect(), tk::makeRect(10, 74, 20, 20)) << "window coordinates";

    // A dismissal made by code neither asks the delegate nor tells it, even after the animation
    // has ended.
    popover->dismissPopoverAnimated(true);
    driver().settle();
    EXPECT_EQ(delegate->asked, 0);
    EXPECT_EQ(delegate->dismissed, 0);

    popover->presentPopoverFromRect_inView_permittedArrowDirections_animated(tk::makeRect(0, 0, 1, 1), table(), 15,
                                                                             false);
    // Two taps outside, the first refused and the second allowed: asked ends at 2 and dismissed at
    // 1.
    delegate->allow = false;
    EXPECT_FALSE(popover->userTapOutside());
    EXPECT_TRUE(popover->isPopoverVisible());
    delegate->allow = true;
    EXPECT_TRUE(popover->userTapOutside());
    driver().settle();
    EXPECT_EQ(delegate->asked, 2);
    EXPECT_EQ(delegate->dismissed, 1);

    // A view in no window cannot anchor a popover.
    auto loose = tk::View::create();
    // The call does not raise; the popover simply stays hidden.
    popover->presentPopoverFromRect_inView_permittedArrowDirections_animated(tk::Rect{}, loose.ptr(), 15, false);
    EXPECT_FALSE(popover->isPopoverVisible());
}

TEST_F(SampleScreenTest, TheTreeDumpShowsClassesFramesAndTexts) {
    // In the label's frame below, y is (44 - 20) / 2 = 12 and the width is 320 - 2 * 15 = 290.
    std::string dump = driver().dump();
    EXPECT_NE(dump.find("Window (0 0; 320 568)"), std::string::npos) << dump;
    // A shown cell places its text label by its style: 15 in, centred on the 44-point row.
    EXPECT_NE(dump.find("Label (15 12; 290 20) noInteraction text='Row 2'"), std::string::npos) << dump;
    // The text is set on a label inside the cell, yet the lookup answers with the cell around it.
    EXPECT_EQ(driver().viewWithText("Row 4"), table()->cellForRowAtIndexPath(tk::IndexPath{0, 4}));
    EXPECT_EQ(driver().viewsOfClass("CountingCell").size(), 12u);
}

}  // namespace
