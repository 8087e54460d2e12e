// The view under the legacy card table: its height and layout in display and
// editing, the delete-card action it owns, the attribution line and the
// host's accessory view.

#include "KRPersonTableFooterView.h"

#include "TableActionFixtures.h"

#include "KRStyleProvider.h"

#include "Testing/ToolkitDriver.h"

#include <gtest/gtest.h>

namespace {

using namespace table_action_fixtures;

// Sets up the footer through its public setters and checks the heights, frames and alpha that
// follow, together with the operations that taps set off. The helper layOut() asks the footer for
// its height at a width of 320, gives it that frame and forces a layout, so frames are read after
// calling it. Taps on the delete button end in the host's log, and those on the attribution line
// in the counter of AttributionTarget. Editing mode, delete action, attribution and accessory view
// together decide the height.
class AttributionTarget : public base::Object {
public:
    void attributionTapped(base::Object*) { ++taps; }
    int taps = 0;
};

class KRPersonTableFooterViewTests : public testing_support::ToolkitTest {
protected:
    void SetUp() override {
        testing_support::ToolkitTest::SetUp();
        host = base::makeRef<Host>();
        footer = KRPersonTableFooterView::initWithFrame(tk::Rect(0, 0, 320, 0));
        window().addSubview(footer.get());
    }
    void releaseTestObjects() override {
        footer = nullptr;
        host = nullptr;
    }
    void setDeleteAction() {
        footer->setDeleteActionWithTitle_target_selector_animated("Delete Contact", host.get(), share(), false);
    }
    void setAttribution() {
        // The null target and empty selector suffice because the layout cases look only at the
        // button's presence and frame and never tap it.
        footer->setAttribution_enabled_target_action(std::string("From the directory"), true, nullptr, tk::Selector());
    }
    // The footer as tall as it asks to be, laid out.
    float layOut() {
        const float height = footer->sizeThatFits(tk::Size{320, 0}).height;
        footer->setFrame(tk::Rect(0, 0, 320, height));
        // Asked for explicitly, since a frame equal to the old one, such as height 0 again, need
        // not mark the view as needing layout, and layoutIfNeeded() would then do nothing.
        footer->setNeedsLayout();
        footer->layoutIfNeeded();
        return height;
    }

    base::RefPtr<Host> host;
    base::RefPtr<KRPersonTableFooterView> footer;
};

// With the base provider: delete button 44 high, insets (0, 9, 15, 9); rows
// 44 high; a horizontal cell inset of 9; accessory views 15 below.
TEST_F(KRPersonTableFooterViewTests, LayoutInDisplayAndEditing) {
    using R = tk::Rect;
    // Heights are written as sums of their parts. For "editing, everything": 44 delete button + 15
    // bottom inset + 44 attribution row + 30 accessory + 15 gap = 148, with the attribution at 44
    // and the accessory at 44 + 44 + 15 = 103. In display the delete action adds nothing, so
    // "display, everything" is 44 + 30 + 15 = 89 and the accessory starts at 59.
    const struct {
        const char* name;
        bool editing;
        bool deleteAction;
        bool attribution;
        bool accessory;
        float height;
        // Empty means that no attribution button may exist at all.
        std::optional<R> attributionFrame;
        std::optional<R> accessoryFrame;
    } cases[] = {
        {"display, nothing", false, false, false, false, 0, {}, {}},
        {"display, everything", false, true, true, true, 44 + 30 + 15, R(0, 0, 302, 44), R(0, 59, 320, 30)},
        {"display, accessory only", false, true, false, true, 45, {}, R(0, 15, 320, 30)},
        {"editing, everything", true, true, true, true, 44 + 15 + 44 + 30 + 15, R(0, 44, 302, 44), R(0, 103, 320, 30)},
        {"editing, delete only", true, true, false, false, 59, {}, {}},
        {"editing, delete and accessory", true, true, false, true, 59 + 45, {}, R(0, 59, 320, 30)},
        {"editing without delete action", true, false, true, false, 44, R(0, 0, 302, 44), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new footer for each row, so no action, attribution or editing flag carries over.
        footer->removeFromSuperview();
        footer = KRPersonTableFooterView::initWithFrame(tk::Rect(0, 0, 320, 0));
        window().addSubview(footer.get());
        // Editing is switched on before the delete action arrives, so setting the action has to
        // respect a mode that is already active.
        footer->setEditing(c.editing);
        if (c.deleteAction) setDeleteAction();
        if (c.attribution) setAttribution();
        // Only the height of 30 survives: layout stretches the width from 100 to the footer's 320.
        base::Ref<tk::View> accessory = tk::View::initWithFrame(tk::Rect(0, 0, 100, 30));
        if (c.accessory) footer->setAccessoryView(accessory.ptr());

        EXPECT_EQ(layOut(), c.height);
        if (c.deleteAction) {
            // In display the delete view exists but is fully transparent, and it takes up no
            // height.
            EXPECT_EQ(footer->deleteView()->alpha(), c.editing ? 1 : 0);
            if (c.editing) {
                EXPECT_EQ(footer->deleteView()->frame(), R(9, 0, 302, 44));
                // In the delete view's own coordinates, hence origin 0: the button fills the view,
                // which is 320 - 9 - 9 = 302 wide.
                EXPECT_EQ(footer->deleteAction()->existingButton()->frame(), R(0, 0, 302, 44));
            }
        }
        EXPECT_EQ(bool(footer->attributionButton()), bool(c.attributionFrame));
        if (c.attributionFrame) {
            EXPECT_EQ(footer->attributionButton()->frame(), *c.attributionFrame);
        }
        if (c.accessoryFrame) {
            EXPECT_EQ(accessory->frame(), *c.accessoryFrame);
        }
    }
}

// Both frames take 9 off each side, so a width of 400 leaves 382. At width 10 the two differ: the
// delete frame goes negative, 10 - 18 = -8, while the attribution width stops at 0.
TEST_F(KRPersonTableFooterViewTests, GeometryFollowsTheProvidersFigures) {
    footer->setFrame(tk::Rect(0, 0, 10, 0));
    EXPECT_EQ(footer->deleteViewFrame(), tk::Rect(9, 0, -8, 44));
    EXPECT_EQ(footer->attributionFrame(), tk::Rect(9, 0, 0, 44));
    footer->setFrame(tk::Rect(0, 0, 400, 0));
    EXPECT_EQ(footer->deleteViewFrame(), tk::Rect(9, 0, 382, 44));
    EXPECT_EQ(footer->attributionFrame(), tk::Rect(9, 0, 382, 44));
}

TEST_F(KRPersonTableFooterViewTests, DeleteActionRunsTheHostsOperationAndCanBeReplacedOrRemoved) {
    footer->setStyleProvider(KRStyleProvider::defaultStyleProvider());
    footer->setEditing(true);
    setDeleteAction();
    // Keeps the first action alive after it is replaced, so that its cleared delegate can still be
    // checked.
    base::RefPtr<KRPersonTableAction> first = footer->deleteAction();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->style(), kKRPersonTableActionStyleDelete);
    EXPECT_EQ(first->property(), -1);
    EXPECT_EQ(first->delegate(), footer.get());
    // The footer is the action's delegate, and the action gets its style provider through it.
    EXPECT_EQ(first->styleProvider(), footer->styleProvider());
    // The button needs its frame before a tap can reach it.
    layOut();
    tk::Button* button = first->existingButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->superview(), footer->deleteView());
    driver().tap(*button);
    ASSERT_EQ(host->log->size(), 1u);
    // The property is -1, so the tap runs the operation at once with the action as sender.
    EXPECT_EQ(host->log->front().sender, first.get());

    // Replaced with animation, yet everything below is read straight after the call: the old
    // action has lost its delegate, the old button is out of the view, and the new button is
    // already its single subview.
    footer->setDeleteActionWithTitle_target_selector_animated("Delete Card", host.get(), share(), true);
    EXPECT_NE(footer->deleteAction(), first.get());
    EXPECT_FALSE(first->delegate());
    EXPECT_FALSE(button->superview());
    EXPECT_EQ(footer->deleteView()->subviews().size(), 1u);
    EXPECT_EQ(footer->deleteAction()->existingButton()->titleForState(tk::ControlStateNormal), "Delete Card");

    base::RefPtr<KRPersonTableAction> second = footer->deleteAction();
    footer->removeDeleteAction();
    EXPECT_FALSE(footer->deleteAction());
    EXPECT_FALSE(second->delegate());
    EXPECT_TRUE(footer->deleteView()->subviews().empty());
    // Only the test's reference remains, so the footer has let go of the removed action.
    EXPECT_EQ(second->retainCount(), 1);
    // Without a delete action the editing footer has no delete area.
    EXPECT_EQ(layOut(), 0);
}

// setEditing() touches the views only when the flag changes, and setTableEditing() writes the flag
// without touching them. The two can therefore disagree for a while, as the steps below show.
TEST_F(KRPersonTableFooterViewTests, EditingShowsTheDeleteViewAndTableEditingOnlySetsTheFlag) {
    setDeleteAction();
    EXPECT_EQ(footer->deleteView()->alpha(), 0);
    footer->setEditing_animated(true, true);
    EXPECT_TRUE(footer->isEditing());
    EXPECT_EQ(footer->deleteView()->alpha(), 1);
    footer->setTableEditing(false);
    EXPECT_FALSE(footer->isEditing());
    // The flag is now false but the delete view is still visible, since only the flag was written.
    EXPECT_EQ(footer->deleteView()->alpha(), 1);
    footer->setEditing(false);
    EXPECT_EQ(footer->deleteView()->alpha(), 1);  // no change of the flag, views left alone
    // Going to true and back makes a real change of the flag, which finally hides the view.
    footer->setEditing(true);
    footer->setEditing(false);
    EXPECT_EQ(footer->deleteView()->alpha(), 0);
}

TEST_F(KRPersonTableFooterViewTests, AttributionShowsTextAndSendsOnlyWhenEnabled) {
    base::Ref<AttributionTarget> target = base::makeRef<AttributionTarget>();
    EXPECT_FALSE(footer->attribution());
    EXPECT_FALSE(footer->isAttributionEnabled());
    footer->setAttribution_enabled_target_action(std::string("Shared by the directory"), true, target.ptr(),
                                                 TK_SELECTOR(AttributionTarget, attributionTapped));
    tk::Button* button = footer->attributionButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(footer->attribution(), std::optional<std::string>("Shared by the directory"));
    EXPECT_TRUE(footer->isAttributionEnabled());
    EXPECT_EQ(button->titleLabel()->font()->pointSize(), 15);
    // Zero means no limit, so a long attribution can wrap over several lines.
    EXPECT_EQ(button->titleLabel()->numberOfLines(), 0);
    EXPECT_EQ(button->autoresizingMask(), unsigned(tk::ViewAutoresizingFlexibleWidth));
    // The colours are the same in all three states, so a disabled attribution does not look
    // dimmed.
    for (unsigned state :
         {unsigned(tk::ControlStateNormal), unsigned(tk::ControlStateHighlighted), unsigned(tk::ControlStateDisabled)}) {
        EXPECT_TRUE(button->titleColorForState(state)->isEqual(
            tk::Color::colorWithRed_green_blue_alpha(31.0f / 255, 40.0f / 255, 57.0f / 255, 1).ptr()));
        EXPECT_TRUE(button->titleShadowColorForState(state)->isEqual(tk::Color::whiteColor().ptr()));
    }
    layOut();
    driver().tap(*button);
    EXPECT_EQ(target->taps, 1);

    // Disabled, the same button shows the new text and sends nothing.
    footer->setAttribution_enabled_target_action(std::string("Directory"), false, target.ptr(),
                                                 TK_SELECTOR(AttributionTarget, attributionTapped));
    EXPECT_EQ(footer->attributionButton(), button);
    EXPECT_EQ(footer->attribution(), std::optional<std::string>("Directory"));
    EXPECT_FALSE(footer->isAttributionEnabled());
    // Sent straight to the button instead of tapped, so the count staying at 1 does not depend on
    // how touches are delivered.
    button->sendActionsForControlEvents(tk::ControlEventTouchUpInside);
    EXPECT_EQ(target->taps, 1);

    // Missing text removes the button whatever the enabled flag and target say, and the height
    // falls back to 0.
    footer->setAttribution_enabled_target_action(std::nullopt, true, target.ptr(),
                                                 TK_SELECTOR(AttributionTarget, attributionTapped));
    EXPECT_FALSE(footer->attributionButton());
    EXPECT_FALSE(footer->attribution());
    EXPECT_EQ(layOut(), 0);
}

TEST_F(KRPersonTableFooterViewTests, AccessoryViewReplacesTheOldOne) {
    base::Ref<tk::View> first = tk::View::initWithFrame(tk::Rect(0, 0, 10, 20));
    base::Ref<tk::View> second = tk::View::initWithFrame(tk::Rect(0, 0, 10, 40));
    footer->setAccessoryView(first.ptr());
    footer->setAccessoryView(second.ptr());
    EXPECT_FALSE(first->superview());
    EXPECT_EQ(second->superview(), footer.get());
    EXPECT_EQ(footer->accessoryView().get(), second.ptr());
    // 15 gap + 40 for the second view; the first view's 20 no longer counts.
    EXPECT_EQ(layOut(), 55);
    footer->setAccessoryView(nullptr);
    EXPECT_FALSE(second->superview());
    // With no accessory the gap of 15 goes too, not just the view's own height.
    EXPECT_EQ(layOut(), 0);
}

}  // namespace
