/*
 * Checks how a contact card cell sets up its separator, margins and tap answers, and how editing
 * and display change them. Switching to editing narrows the left margin and turns off the default
 * tap action; layoutSubviews() then turns margins, layout direction and editing state into frames
 * for the separator and text label. A cell marked as displayed turns down layout requests until
 * the mark is removed.
 */
#include "KPUIContact/KRContactCell.h"

#include "Categories/Color+KRUIDefaultColors.h"
#include "KPUIContact/KRCardGroupItem.h"
#include "KRPixelAlignment.h"

#include "Testing/TestEnvironment.h"
#include "Toolkit/Color.h"

namespace {

using base::Ref;

class KRContactCellTests : public testing_support::KRTest {
protected:
    static Ref<KRContactCell> cell() { return KRContactCell::initWithStyle_reuseIdentifier(0, "KRContactCell"); }
};

TEST_F(KRContactCellTests, StartsWithAVisibleSeparatorInTheCardColourAndTheDisplayMargins) {
    Ref<KRContactCell> c = cell();
    EXPECT_EQ(c->separatorView()->superview(), c->contentView());
    EXPECT_FALSE(c->separatorView()->isHidden());
    // A new cell's flag is false while its line is visible; the two agree once setShowSeparator()
    // has been called.
    EXPECT_FALSE(c->showSeparator());
    EXPECT_TRUE(
        tk::colorsEqual(c->separatorView()->backgroundColor(), KRUIDefaultColors::cardCellSeparatorColor().get()));
    EXPECT_EQ(c->leftContentMargin(), 35);
    EXPECT_EQ(c->rightContentMargin(), 0);
    EXPECT_FALSE(c->hasBeenDisplayed());

    c->setShowSeparator(false);
    EXPECT_TRUE(c->separatorView()->isHidden());
    c->setShowSeparator(true);
    EXPECT_FALSE(c->separatorView()->isHidden());
    c->setContactSeparatorColor(tk::Color::redColor());
    EXPECT_TRUE(tk::colorsEqual(c->separatorView()->backgroundColor(), tk::Color::redColor().ptr()));
}

TEST_F(KRContactCellTests, TapHooksPerformTheDefaultActionOnlyOutsideEditing) {
    Ref<KRContactCell> c = cell();
    EXPECT_TRUE(c->shouldPerformDefaultAction());
    EXPECT_TRUE(c->shouldPerformAccessoryAction());
    c->setEditing_animated(true, false);
    EXPECT_FALSE(c->shouldPerformDefaultAction());
    EXPECT_TRUE(c->shouldPerformAccessoryAction());
}

TEST_F(KRContactCellTests, EnteringEditingNarrowsTheLeftMarginAndAsksForConstraints) {
    Ref<KRContactCell> c = cell();
    // Run once first, so that needsUpdateConstraints() below speaks for the switch to editing and
    // not for a new cell's starting state.
    c->updateConstraints();
    c->setEditing_animated(true, false);
    EXPECT_EQ(c->leftContentMargin(), 8);
    EXPECT_TRUE(c->needsUpdateConstraints());
    // 20 differs from both the display margin 35 and the editing margin 8, so ending editing can
    // be seen to restore neither.
    c->setLeftContentMargin(20);
    c->setEditing_animated(false, false);
    EXPECT_EQ(c->leftContentMargin(), 20) << "leaving editing keeps the margin";
}

TEST_F(KRContactCellTests, LayoutPlacesTheSeparatorAndTextLabelWithinTheMargins) {
    struct Case {
        const char* name;
        bool editing, rightToLeft;
        tk::Rect separator;
        float labelX, labelWidth;
    };
    Ref<KRContactCell> probe = cell();
    const float h = KRUIRoundToViewScale(0.5f, probe.ptr());
    // With a right margin of 10 the displayed separator is 320 - 35 - 10 = 275 wide, and the label
    // 15 less, 260. Right to left, the separator starts at 10 while the label stays at 35. In
    // editing, the separator starts at 8 and is a full 320 wide, and the label keeps the width of
    // 100 it was given.
    const Case cases[] = {
        {"display", false, false, tk::makeRect(35, 44 - h, 320 - 35 - 10, h), 35, 320 - 35 - 10 - 15},
        {"display, right to left", false, true, tk::makeRect(10, 44 - h, 320 - 35 - 10, h), 35, 320 - 35 - 10 - 15},
        {"editing", true, false, tk::makeRect(8, 44 - h, 320, h), 8, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<KRContactCell> subject = cell();
        subject->setRightContentMargin(10);
        if (c.rightToLeft) subject->setSemanticLayoutDirection(tk::UserInterfaceLayoutDirectionRightToLeft);
        if (c.editing) subject->setEditing_animated(true, false);
        subject->textLabel()->setFrame(tk::makeRect(0, 6, 100, 20));
        // Added last, this view lies in front of the separator until layout brings the separator
        // forward again.
        subject->contentView()->addSubview(tk::View::initWithFrame(tk::Rect{}).ptr());
        subject->layoutSubviews();

        EXPECT_EQ(subject->separatorView()->frame(), c.separator);
        const tk::Rect label = subject->textLabel()->frame();
        EXPECT_EQ(label, KRUIPixelAlignedRect(tk::makeRect(c.labelX, 6, c.labelWidth, 44 - h), subject.ptr()));
        EXPECT_EQ(subject->contentView()->subviews().back().ptr(), subject->separatorView()) << "separator in front";
    }
}

TEST_F(KRContactCellTests, ADisplayedCellIgnoresRequestsToLayOutAgain) {
    Ref<KRContactCell> c = cell();
    c->layoutIfNeeded();
    c->setNeedsLayout();
    EXPECT_TRUE(c->needsLayout());
    c->layoutIfNeeded();

    c->setHasBeenDisplayed(true);
    const int layouts = c->layoutCount();
    c->setNeedsLayout();
    // A new size would normally ask for layout; a displayed cell must ignore this as well as the
    // direct request.
    c->setFrame(tk::makeRect(0, 0, 375, 60));
    EXPECT_FALSE(c->needsLayout());
    runUntilIdle();
    EXPECT_EQ(c->layoutCount(), layouts);

    c->setHasBeenDisplayed(false);
    c->setNeedsLayout();
    EXPECT_TRUE(c->needsLayout());
}

}  // namespace
