// The legacy card's edited row through the headless toolkit: the keyboard
// held and the focus given back across a reload of the edited row, the
// fallbacks when the pinned row is gone, and the table's insets around the
// keyboard (shown, hidden, in a popover, while the controller slides out).

#include "KRPersonTableViewDataSource.h"

#include "KRMultiCell.h"
#include "KRStyleProvider.h"
#include "RecordingDataSourceDelegate.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Categories/View+KRUIViewIndexPathDrillDown.h"
#include "Services/DeviceCapabilities.h"
#include "Testing/DatabaseTest.h"
#include "Testing/TestEnvironment.h"
#include "Testing/ToolkitDriver.h"
#include "Testing/WindowHarness.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/ViewController.h"
#include "Toolkit/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using base::Ref;
using base::RefPtr;
using base::Value;
using Source = KRPersonTableViewDataSource;
using data_source_fixtures::RecordingDataSourceDelegate;

// Builds an edit-mode card of one seeded person in a real window, so that the tests can follow the
// first responder, the shared keyboard and the table's insets. Each test calls editCard first: it
// fills source, delegate, root, table and the phone section index that rowAt and the index paths
// below depend on.
class KRPersonTableViewDataSourceFocusTest : public testing_support::WindowTest<testing_support::DatabaseHandleTest> {
public:
    void SetUp() override {
        WindowTest::SetUp();
        auto& capabilities = svc::Capabilities::standIn();
        capabilities.set(svc::capability::kAnyTelephony, true);
        capabilities.set(svc::capability::kCellularTelephony, true);
        capabilities.set(svc::capability::kVibrator, false);
    }
    // The source lets go of the table before either is dropped. The null check matters because the
    // fallback test calls this itself at the end of each round, and a later call then finds source
    // already empty.
    void releaseTestObjects() override {
        if (source) source->setTableView(nullptr);
        table = nullptr;
        root = nullptr;
        source = nullptr;
        delegate = nullptr;
    }
    // Each text becomes one entry under the home label, in the order given, so the position in the
    // list is also the row number the tests use: "+1 415 555 0101" is row 1.
    static Value strings(const std::vector<std::string>& texts) {
        auto values = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
        for (const auto& text : texts) KRMultiValueAddValueAndLabel(values.ptr(), Value(text), kKRHomeLabel, nullptr);
        return Value(RefPtr<base::Object>(values.ptr()));
    }
    // A card of three numbers in edit mode, in a table of the given height at the top of the screen.
    void editCard(float height = 4000) {
        Ref<KRUIPerson> person = *KRUIPerson::initWithKRPerson(KRTestSeedPerson(
            kinroll.get(), nullptr,
            {{kKRPersonFirstNameProperty, Value("Ada")},
             {kKRPersonPhoneProperty, strings({"+1 415 555 0100", "+1 415 555 0101", "+1 415 555 0102"})}}));
        source = Source::init();
        source->setKinroll(kinroll.get());
        source->setStyleProvider(KRStyleProvider::defaultStyleProvider());
        source->setPeople({person});
        // The UI refresh is off because there is no table yet; the groups are read by
        // resetPropertyGroupStores once the people, properties and flags are in place.
        source->setDisplayedProperties_andRefreshUI(KRPropertyList{kKRPersonPhoneProperty}, false);
        source->setAllowsSounds(false);
        source->setAllowsEditing(true);
        delegate = RecordingDataSourceDelegate::make();
        // The source does not retain its delegate, so the fixture's own reference is what keeps it
        // alive during the test.
        source->setDelegate(delegate.get());
        source->resetPropertyGroupStores();
        root = tk::ViewController::create();
        // The controller goes on screen before the table is added, because focused() finds the
        // first responder through the table's window.
        driver->show(root.get());
        // The default height of 4000 leaves room for a cell for each row at once. A test passes a
        // small height when it needs a row without a cell, or 400 when the table's end should lie
        // just under the keyboard.
        table = tk::TableView::initWithFrame_style(tk::makeRect(0, 0, 320, height), tk::TableViewStyleGrouped);
        root->view()->addSubview(table.get());
        source->setTableView(table);
        table->reloadData();
        table->layoutIfNeeded();
        // The table is loaded in display mode first and then switched to editing without
        // animation; the layout after it creates the edit-mode cells that rowAt looks up.
        source->setEditing_animated(true, false);
        table->layoutIfNeeded();
        // Sections are numbered separately for the two modes, so the index is looked up among the
        // editing groups and holds just while the card is in edit mode.
        phone = source->sectionIndexForProperty_propertyGroupContext_withPropertyGroups_whenEditing(
            kKRPersonPhoneProperty, 0, *source->propertyGroupsForEditing(true), true);
    }
    // Null when the row has no cell at the moment or the cell is of another class. A reload may
    // put another cell in the row, so the tests ask again instead of keeping the result.
    KRMultiCellContentView* rowAt(int64_t row) {
        auto* cell = dynamic_cast<KRMultiCell*>(table->cellForRowAtIndexPath({phone, row}));
        return cell ? cell->multiCellContentView() : nullptr;
    }
    // Null when the table is in no window, when nothing is first responder, or when the first
    // responder is not a view.
    tk::View* focused() {
        tk::Window* window = table->window();
        return window ? dynamic_cast<tk::View*>(window->firstResponder()) : nullptr;
    }
    // The first responder is normally a field somewhere inside the row, so a descendant counts as
    // well as the row itself. A null row is never focused, which makes a missing cell fail the
    // expectation.
    bool isFocused(KRMultiCellContentView* row) {
        tk::View* view = focused();
        return row && view && (view == row || view->isDescendantOfView(row));
    }
    // Measured in window coordinates because the tests compare it with keyboard frames, whose
    // origin is not the table's own.
    float tableBottomInWindow() { return tk::maxY(table->convertRect_toView(table->bounds(), table->window())); }
    // A keyboard notice with its end frame, as the keyboard posts it.
    static base::Dictionary keyboardInfo(const tk::Rect& end) {
        return base::Dictionary{{tk::KeyboardFrameEndUserInfoKey, tk::valueWithRect(end)},
                                {tk::KeyboardAnimationDurationUserInfoKey, 0.25}};
    }

    RefPtr<Source> source;
    RefPtr<RecordingDataSourceDelegate> delegate;
    RefPtr<tk::ViewController> root;
    RefPtr<tk::TableView> table;
    // Section of the phone numbers in edit mode, set by editCard.
    int64_t phone = 0;
};

// ---- The edited row and pinning

TEST_F(KRPersonTableViewDataSourceFocusTest, a_pinned_field_keeps_the_keyboard_and_the_focus_across_its_rows_reload) {
    editCard();
    // Held by reference so that the old content view outlives the reload below, even if the table
    // gives the row another cell.
    RefPtr<KRMultiCellContentView> edited = rowAt(1);
    ASSERT_TRUE(edited);
    source->setLastActiveMultiCellContentView(edited);
    EXPECT_EQ(source->lastActiveMultiCellIndexPath(), (tk::IndexPath{phone, 1}));
    ASSERT_TRUE(isFocused(edited.get()));
    tk::Keyboard& keyboard = tk::Keyboard::shared();
    ASSERT_TRUE(keyboard.isVisible());
    // The focused field is remembered as a path of subview indexes from the row, not as a pointer:
    // after the reload the same place may be taken by a different view object.
    const std::vector<size_t> place = KRUIViewIndexPathDrillDown::krIndexPathOfSubview(*edited, *focused());

    // Pinning moves the active row into the pinning index path and clears the active view, so from
    // here until endPinning the row is known by its path alone.
    source->beginPinning();
    ASSERT_TRUE(source->isPinning());
    EXPECT_EQ(source->pinningMultiCellIndexPath(), (tk::IndexPath{phone, 1}));
    EXPECT_FALSE(source->lastActiveMultiCellContentView());
    // The row is reloaded under the field: the keyboard stays up meanwhile.
    table->reloadRowsAtIndexPaths_withRowAnimation({{phone, 1}}, tk::TableViewRowAnimationNone);
    table->layoutIfNeeded();
    EXPECT_TRUE(keyboard.isVisible());

    source->endPinning();
    EXPECT_FALSE(source->isPinning());
    EXPECT_TRUE(isFocused(rowAt(1)));
    // The same place inside the row has the focus again.
    ASSERT_TRUE(focused());
    EXPECT_EQ(KRUIViewIndexPathDrillDown::krIndexPathOfSubview(*rowAt(1), *focused()), place);
    EXPECT_TRUE(keyboard.isVisible());
}

// When endPinning cannot find a cell at the pinned path it focuses the alternate row if one was
// set, and otherwise ends with no active row. Both ways clear the alternate.
TEST_F(KRPersonTableViewDataSourceFocusTest, ending_pinning_falls_back_to_the_alternate_row_else_cancels) {
    for (bool alternate : {true, false}) {
        SCOPED_TRACE(alternate ? "with an alternate row" : "without one");
        editCard();
        source->setLastActiveMultiCellContentView(rowAt(0));
        source->beginPinning();
        ASSERT_TRUE(source->isPinning());
        if (alternate) source->setPinningMultiCellContentViewAlternate(rowAt(2));
        // The pinned row is out of the table's rows.
        source->setPinningMultiCellIndexPath(tk::IndexPath{phone, 99});
        source->endPinning();
        EXPECT_FALSE(source->isPinning());
        if (alternate) {
            EXPECT_TRUE(isFocused(rowAt(2)));
        } else {
            EXPECT_FALSE(source->lastActiveMultiCellContentView());
        }
        EXPECT_FALSE(source->pinningMultiCellContentViewAlternate());
        releaseTestObjects();
        // The keyboard is shared by the whole process; the reset keeps the first round's visible
        // keyboard out of the second.
        tk::Keyboard::shared().reset();
    }
}

// A lock makes endPinning do nothing, while cancelPinning goes through it and clears the lock too.
// With automatic appearance off, the cancel itself has to take the keyboard down.
TEST_F(KRPersonTableViewDataSourceFocusTest, cancelling_while_the_keyboard_is_not_automatic_orders_it_out) {
    editCard();
    tk::Keyboard& keyboard = tk::Keyboard::shared();
    source->setLastActiveMultiCellContentView(rowAt(0));
    ASSERT_TRUE(keyboard.isVisible());
    source->beginPinning();
    // The pinned field is first responder again, and the keyboard does not follow it by itself.
    rowAt(0)->becomeFirstResponder();
    keyboard.setAutomaticAppearanceEnabled(false);
    source->setPinningLocked(true);
    source->endPinning();
    EXPECT_TRUE(source->isPinning()) << "a locked pinning does not end";
    source->cancelPinning();
    EXPECT_FALSE(source->isPinning());
    EXPECT_FALSE(source->isPinningLocked());
    EXPECT_FALSE(keyboard.isVisible());
    // Puts the shared keyboard's setting back for later tests. The assertions that could leave the
    // test early all come before it was switched off.
    keyboard.setAutomaticAppearanceEnabled(true);
}

TEST_F(KRPersonTableViewDataSourceFocusTest, a_row_scrolled_to_before_its_cell_exists_is_focused_when_it_shows) {
    // At a height of 30 the third row is outside the visible part and has no cell, which the
    // assertion below confirms.
    editCard(30);
    const tk::IndexPath last{phone, 2};
    ASSERT_FALSE(table->cellForRowAtIndexPath(last));
    // The row is named by index path because there is no content view to pass yet.
    source->setLastActiveMultiCellIndexPath(last);
    source->scrollToLastActiveEntryFieldAnimated(true);
    // True means the focus is still waiting for the cell, false that nothing is left to wait for.
    // Either is accepted here, since the scroll may already have laid the row out.
    if (!source->attemptDelayedBecomeFirstResponder()) {
        // The scroll brought the cell in at once.
        EXPECT_TRUE(isFocused(rowAt(2)));
        return;
    }
    // Puts the top of the last row at the top of the table; the layout then creates its cell, and
    // that alone must hand it the pending focus.
    table->setContentOffset(tk::Point{0, table->rectForRowAtIndexPath(last).origin.y});
    table->layoutIfNeeded();
    EXPECT_TRUE(isFocused(rowAt(2)));
    EXPECT_FALSE(source->attemptDelayedBecomeFirstResponder());
    EXPECT_EQ(source->lastActiveMultiCellContentView(), rowAt(2));
}

// ---- Keyboard insets

TEST_F(KRPersonTableViewDataSourceFocusTest, the_bottom_inset_is_the_keyboards_overlap_and_none_in_a_popover) {
    editCard(400);
    const tk::Rect keyboard = tk::makeRect(0, 300, 320, 216);
    // The part of the table below the keyboard's top edge is under it.
    const float overlap = tableBottomInWindow() - 300;
    // Guards the premise: with no overlap the expectations below would hold for an inset of 0 and
    // prove nothing. A table ending at 400 in the window would give 400 - 300 = 100.
    ASSERT_GT(overlap, 0);
    const base::Dictionary over = keyboardInfo(keyboard);
    source->adjustTableViewForKeyboardInfo_animated(&over, true);
    EXPECT_FLOAT_EQ(table->contentInset().bottom, overlap);
    EXPECT_FLOAT_EQ(table->scrollIndicatorInsets().bottom, overlap);
    // A keyboard that hides ends below the table.
    const base::Dictionary hidden = keyboardInfo(tk::makeRect(0, 700, 320, 216));
    // The frame starts at 700, beyond the table's end, so the difference is negative and the inset
    // must stop at 0.
    source->adjustTableViewForKeyboardInfo_animated(&hidden, true);
    EXPECT_FLOAT_EQ(table->contentInset().bottom, 0);

    // Through the keyboard's own notices.
    rowAt(0)->becomeFirstResponder();
    ASSERT_TRUE(tk::Keyboard::shared().isVisible());
    const float expected = std::max(0.0f, tableBottomInWindow() - tk::Keyboard::shared().frame().origin.y);
    EXPECT_FLOAT_EQ(table->contentInset().bottom, expected);

    delegate->answers["personTableViewDataSourceIsInPopover"] = true;
    const base::Dictionary shown = keyboardInfo(keyboard);
    // Clears the inset left by the notice before, so that the 0 below shows what the popover call
    // itself sets.
    table->setContentInset(tk::EdgeInsets{});
    source->adjustTableViewForKeyboardInfo_animated(&shown, false);
    EXPECT_FLOAT_EQ(table->contentInset().bottom, 0);
}

TEST_F(KRPersonTableViewDataSourceFocusTest, a_notice_held_while_sliding_out_gives_way_to_a_newer_one) {
    editCard(400);
    const base::Dictionary shown = keyboardInfo(tk::makeRect(0, 300, 320, 216));
    const base::Dictionary hidden = keyboardInfo(tk::makeRect(0, 700, 320, 216));
    source->setViewControllerWillSlideOut(true);
    source->adjustTableViewForKeyboardInfo_animated(&shown, true);
    EXPECT_FLOAT_EQ(table->contentInset().bottom, 0) << "nothing changes while the controller slides out";
    // The notice is kept, not lost: cachedKeyboardInfo holds it until the next adjustment after
    // the slide.
    ASSERT_TRUE(source->cachedKeyboardInfo());
    source->setViewControllerWillSlideOut(false);

    // The hide that follows is applied as it is: no keyboard-sized inset stays.
    source->adjustTableViewForKeyboardInfo_animated(&hidden, true);
    EXPECT_FLOAT_EQ(table->contentInset().bottom, 0);
    EXPECT_FALSE(source->cachedKeyboardInfo());

    // Without a newer notice the held one is applied.
    source->setViewControllerWillSlideOut(true);
    source->adjustTableViewForKeyboardInfo_animated(&shown, true);
    source->setViewControllerWillSlideOut(false);
    // A null info means there is no newer notice, so the held one is used and then dropped. Its
    // top edge at 300 gives the same overlap as a direct call would.
    source->adjustTableViewForKeyboardInfo_animated(nullptr, false);
    EXPECT_FLOAT_EQ(table->contentInset().bottom, tableBottomInWindow() - 300);
    EXPECT_FALSE(source->cachedKeyboardInfo());
}

}  // namespace
