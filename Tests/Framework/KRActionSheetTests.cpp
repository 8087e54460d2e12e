// The tagged action sheet, the dismissal relay, the picker row styling and
// the translucent navigation controller.

#include "KRActionSheet.h"
#include "KRActionSheetDelegate.h"
#include "KRStyleProvider.h"
#include "KRTableViewHelper.h"
#include "KRTranslucentNavigationController.h"

#include "Base/RunLoop.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/TableViewController.h"

namespace {

using testing_support::ToolkitTest;

class KRActionSheetTests : public ToolkitTest {};

// Hears which button dismissed a sheet, through the relay.
class SheetOwner : public base::Object {
public:
    static base::Ref<SheetOwner> create() { return base::adoptRef(new SheetOwner); }
    // The relay hands over the toolkit's base type, so the tag is looked up through a cast while
    // the sheet is still at hand. A sheet of another class gives 0, which stays apart from the -1
    // of an untagged button.
    void sheetDismissed(tk::ActionSheet* sheet, int64_t index) {
        auto* tagged = dynamic_cast<KRActionSheet*>(sheet);
        dismissals.push_back({index, tagged ? tagged->kr_tagAtIndex(index) : 0});
    }
    std::vector<std::pair<int64_t, int32_t>> dismissals;
};

TEST_F(KRActionSheetTests, EveryButtonKeepsItsTagsAndButtonsTheToolkitAddsCarryMinusOne) {
    auto sheet = KRActionSheet::init();
    int first = 1, second = 2;
    EXPECT_EQ(sheet->kr_addButtonWithTitle_tag("Call", 7), 0);
    EXPECT_EQ(sheet->kr_addButtonWithTitle_tag_tag2("Message", 8, 80), 1);
    EXPECT_EQ(sheet->kr_addButtonWithTitle_label_tag_tag2_tag3_tag4("Mail", "home", 9, 90, &first, &second), 2);
    // Cancel goes in through the toolkit's own method and takes index 3 in the middle of the
    // tagged buttons. The tags that follow must stay in step with it: Map gets index 4 and still
    // answers 10, not the values of a neighbour.
    sheet->setCancelButtonIndex(sheet->addButtonWithTitle("Cancel"));
    EXPECT_EQ(sheet->kr_addButtonWithTitle_label_tag_tag2_tag3("Map", "work", 10, 100, &second), 4);
    EXPECT_EQ(sheet->kr_addButtonWithTitle_label_tag("Share", "card", 11), 5);
    EXPECT_EQ(sheet->kr_addButtonWithTitle_label_tag_tag2("Copy", "", 12, 120), 6);

    struct Expected {
        std::string title;
        int32_t tag, tag2;
        void *tag3, *tag4;
    } expected[] = {
        {"Call", 7, 0, nullptr, nullptr},    {"Message", 8, 80, nullptr, nullptr}, {"Mail", 9, 90, &first, &second},
        {"Cancel", -1, 0, nullptr, nullptr}, {"Map", 10, 100, &second, nullptr},   {"Share", 11, 0, nullptr, nullptr},
        {"Copy", 12, 120, nullptr, nullptr},
    };
    // Has to be an ASSERT: the loop below runs to the sheet's own count and would read past the
    // array if there were more buttons than expected.
    ASSERT_EQ(sheet->numberOfButtons(), int64_t(std::size(expected)));
    for (int64_t i = 0; i < sheet->numberOfButtons(); ++i) {
        SCOPED_TRACE(i);
        const auto& e = expected[i];
        EXPECT_EQ(sheet->buttonTitleAtIndex(i), e.title);
        EXPECT_EQ(sheet->kr_tagAtIndex(i), e.tag);
        EXPECT_EQ(sheet->kr_tag2AtIndex(i), e.tag2);
        EXPECT_EQ(sheet->kr_tag3AtIndex(i), e.tag3);
        EXPECT_EQ(sheet->kr_tag4AtIndex(i), e.tag4);
    }
    // An index of no button answers the tags of none.
    for (int64_t outside : {int64_t(-1), sheet->numberOfButtons(), int64_t(100)}) {
        // The three indexes lie below the range, one past the last button (7) and far beyond it.
        SCOPED_TRACE(outside);
        EXPECT_EQ(sheet->kr_tagAtIndex(outside), -1);
        EXPECT_EQ(sheet->kr_tag2AtIndex(outside), 0);
        EXPECT_EQ(sheet->kr_tag3AtIndex(outside), nullptr);
        EXPECT_EQ(sheet->kr_tag4AtIndex(outside), nullptr);
    }
}

TEST_F(KRActionSheetTests, ATappedButtonIsFoundByItsTagThroughTheRelay) {
    auto owner = SheetOwner::create();
    // Owner, relay and sheet are held by the test itself. Neither the sheet nor the relay retains
    // what it points to, so all three have to live until the last settle.
    auto relay =
        KRActionSheetDelegate::initWithActionSheetTarget_action(owner.ptr(), KR_SHEET_ACTION(SheetOwner, sheetDismissed));
    auto sheet = KRActionSheet::init();
    sheet->setDelegate(relay.ptr());
    sheet->kr_addButtonWithTitle_tag("Home", 42);
    sheet->kr_addButtonWithTitle_tag("Work", 43);
    sheet->setCancelButtonIndex(sheet->addButtonWithTitle("Cancel"));
    int context = 0;
    sheet->setKr_context(&context);

    sheet->showInView(&window());
    sheet->tapButtonAtIndex(1);
    EXPECT_TRUE(owner->dismissals.empty()) << "the dismissal is reported once the sheet has gone";
    driver().settle();
    ASSERT_EQ(owner->dismissals.size(), 1u);
    EXPECT_EQ(owner->dismissals[0], std::make_pair(int64_t(1), int32_t(43)));
    EXPECT_EQ(sheet->kr_context(), &context);

    // The same sheet is shown again and the owner keeps adding to its list, so each round is
    // checked at the next position. Cancel was added third and untagged, hence index 2 with tag
    // -1.
    sheet->showInView(&window());
    sheet->tapButtonAtIndex(sheet->cancelButtonIndex());
    driver().settle();
    ASSERT_EQ(owner->dismissals.size(), 2u);
    EXPECT_EQ(owner->dismissals[1], std::make_pair(int64_t(2), int32_t(-1)));

    // Dismissed without a button: the owner looks up the tag of -1 and finds none.
    sheet->showInView(&window());
    sheet->dismissWithClickedButtonIndex_animated(-1, false);
    driver().settle();
    ASSERT_EQ(owner->dismissals.size(), 3u);
    EXPECT_EQ(owner->dismissals[2], std::make_pair(int64_t(-1), int32_t(-1)));
    EXPECT_EQ(relay->retainCount(), 1) << "the sheet does not keep its delegate";
    EXPECT_EQ(owner->retainCount(), 1) << "the relay does not keep its target";
}

TEST_F(KRActionSheetTests, MisuseIsRefusedBeforeAnythingIsMade) {
    // This constructor takes its button titles all at once, with no place for tags; it has to stop
    // with an assertion.
    EXPECT_ASSERTION(KRActionSheet::initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
                         "Title", nullptr, "Cancel", "", {"One"}),
                     "this ctor not supported in KRActionSheet");

    // A tk::View is no SheetOwner and so cannot answer sheetDismissed. It is made before the
    // objects are counted, otherwise it would itself look like a leftover of the refused call.
    auto stranger = tk::View::create();
    size_t before = base::Object::liveObjectCount();
    EXPECT_ASSERTION(KRActionSheetDelegate::initWithActionSheetTarget_action(stranger.ptr(),
                                                                             KR_SHEET_ACTION(SheetOwner, sheetDismissed)),
                     "Target View must implement the selector sheetDismissed");
    EXPECT_EQ(base::Object::liveObjectCount(), before) << "no relay was made";
}

TEST_F(KRActionSheetTests, TheRelayForgetsATargetThatHasGone) {
    // Held in a RefPtr, which can be cleared, since the owner has to go in the middle of the test.
    base::RefPtr<SheetOwner> owner = SheetOwner::create();
    auto relay =
        KRActionSheetDelegate::initWithActionSheetTarget_action(owner.get(), KR_SHEET_ACTION(SheetOwner, sheetDismissed));
    auto sheet = KRActionSheet::init();
    sheet->setDelegate(relay.ptr());
    sheet->kr_addButtonWithTitle_tag("Only", 1);
    sheet->showInView(&window());
    sheet->tapButtonAtIndex(0);
    // The last reference is dropped between the tap and the settling, so the dismissal comes when
    // its target is already destroyed. The relay must then answer an empty target rather than a
    // dangling one.
    owner = nullptr;
    driver().settle();
    EXPECT_FALSE(relay->target());
}

// A one-section table of three rows for the picker row styling.
class PickerRows : public tk::TableViewController, public tk::TableViewDataSource {
public:
    static base::Ref<PickerRows> create() { return base::adoptRef(new PickerRows); }
    int64_t tableView_numberOfRowsInSection(tk::TableView*, int64_t) override { return 3; }
    // A new cell is built on each call; nothing is dequeued, although a reuse identifier is given.
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView*, tk::IndexPath path) override {
        auto cell = tk::TableViewCell::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, "row");
        cell->textLabel()->setText("Row " + std::to_string(path.row));
        return cell;
    }

protected:
    PickerRows() : tk::TableViewController(tk::TableViewStylePlain) {}
};

TEST_F(KRActionSheetTests, PickerRowsShowTheSelectionAndGoBackToTheValueColour) {
    auto provider = KRStyleProvider::defaultStyleProvider();
    auto rows = PickerRows::create();
    // The table is shown first because the checks below dereference the cell of a row.
    driver().show(rows.ptr());
    tk::TableView* table = rows->tableView();
    tk::IndexPath second{0, 1};

    // Counted beforehand because the recorder is shared and showing the table may already have
    // left events in it.
    auto before = tk::Recorder::shared().events("table.scroll").size();
    KRTableViewHelper::syncTableView_withIndexPath_animated_styleProvider(table, std::nullopt, true, provider.ptr());
    EXPECT_EQ(tk::Recorder::shared().events("table.scroll").size(), before) << "no index path leaves the table be";
    EXPECT_EQ(table->cellForRowAtIndexPath(second)->accessoryType(), tk::TableViewCellAccessoryNone);

    // Selected directly, without scrolling, so that the later check of indexPathForSelectedRow can
    // tell that the helper took the selection away.
    table->selectRowAtIndexPath_animated_scrollPosition(second, false, tk::TableViewScrollPositionNone);
    KRTableViewHelper::syncTableView_withIndexPath_animated_styleProvider(table, second, false, provider.ptr());
    tk::TableViewCell* cell = table->cellForRowAtIndexPath(second);
    EXPECT_EQ(cell->accessoryType(), tk::TableViewCellAccessoryCheckmark);
    EXPECT_TRUE(cell->textLabel()->textColor()->isEqual(
        tk::Color::colorWithRed_green_blue_alpha(50 / 255.0f, 79 / 255.0f, 133 / 255.0f, 1).ptr()));
    EXPECT_FALSE(table->indexPathForSelectedRow()) << "the row is deselected";

    // The cell still has its checkmark and blue text here, so both have to be actively undone: the
    // accessory goes and the text returns to the provider's value colour.
    KRTableViewHelper::prepareCell_asSelectedCell_styleProvider(cell, false, provider.ptr());
    EXPECT_EQ(cell->accessoryType(), tk::TableViewCellAccessoryNone);
    EXPECT_TRUE(cell->textLabel()->textColor()->isEqual(provider->cardValueTextColor().get()));
    // A null cell has to be accepted without a crash; there is nothing else to check.
    KRTableViewHelper::prepareCell_asSelectedCell_styleProvider(nullptr, true, provider.ptr());
}

TEST_F(KRActionSheetTests, TheOverlayLabelIsCentredBoldGreyOnClear) {
    auto label = KRTableViewHelper::newOverlayLabel();
    EXPECT_EQ(label->textAlignment(), tk::TextAlignmentCenter);
    EXPECT_TRUE(label->font()->isEqual(tk::Font::boldSystemFontOfSize(20).ptr()));
    EXPECT_TRUE(label->textColor()->isEqual(tk::Color::colorWithWhite_alpha(0.48f, 1).ptr()));
    EXPECT_TRUE(label->backgroundColor()->isEqual(tk::Color::clearColor().ptr()));
    EXPECT_EQ(label->autoresizingMask() & tk::ViewAutoresizingFlexibleWidth, tk::ViewAutoresizingFlexibleWidth);
    EXPECT_EQ(label->retainCount(), 1);
}

TEST_F(KRActionSheetTests, TheTranslucentControllerInsetsItsContentWhileOverriding) {
    auto nav = KRTranslucentNavigationController::initWithRootViewController(tk::ViewController::create().ptr());
    EXPECT_FALSE(nav->overridesNavigationBarInset());
    // Off by default. It is switched on before the controller is shown, so the first layout
    // already has it.
    nav->setOverridesNavigationBarInset(true);
    auto provider = KRStyleProvider::defaultStyleProvider();
    nav->setStyleProvider(provider);
    driver().show(nav.ptr());
    EXPECT_TRUE(nav->navigationBarShouldInsetContentOfViewController(nav->topViewController()));
    // The inset shows in the layout itself: the root view starts 44 points down instead of at 0.
    EXPECT_EQ(nav->topViewController()->view()->frame().origin.y, 44);
    EXPECT_EQ(nav->styleProvider(), provider.ptr());
}

}  // namespace
