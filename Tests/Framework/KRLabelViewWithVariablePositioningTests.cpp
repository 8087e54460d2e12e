/*
 * Checks how padding shapes the view: the label starts at the horizontal and top padding and takes
 * the view's width less twice the horizontal one, while the fitting size keeps the width asked for
 * and adds both vertical paddings to the label's height.
 */
#include "KRLabelViewWithVariablePositioning.h"

#include "Testing/TestEnvironment.h"
#include "Toolkit/Font.h"

#include <gtest/gtest.h>

namespace {

class KRLabelViewWithVariablePositioningTest : public testing_support::KRTest {};

TEST_F(KRLabelViewWithVariablePositioningTest, TheLabelSitsInsideThePaddingAndTheViewFitsAroundIt) {
    base::Ref<KRLabelViewWithVariablePositioning> view =
        KRLabelViewWithVariablePositioning::initWithFrame(tk::makeRect(0, 0, 200, 40));
    view->setLabelFont(tk::Font::systemFontOfSize(15));
    view->setLabelText("linked cards");
    const float labelHeight = view->label()->frame().size.height;
    ASSERT_GT(labelHeight, 0);
    struct Case {
        float top, bottom, horizontal;
        float labelWidth;
    };
    // In a view 200 wide, 12 leaves 200 - 2 * 12 = 176, and 130 would give -60, which is held at
    // 0.
    const Case cases[] = {
        {0, 0, 0, 200},
        {10, 8, 12, 176},
        {3, 4, 100, 0},  // exactly half the width
        {3, 4, 130, 0},  // more than half: never negative
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.horizontal);
        view->setTopPadding(c.top);
        view->setBottomPadding(c.bottom);
        view->setHorizontalPadding(c.horizontal);
        EXPECT_TRUE(view->needsLayout() || (c.top == 0 && c.horizontal == 0));
        view->layoutIfNeeded();
        EXPECT_EQ(view->label()->frame(), tk::makeRect(c.horizontal, c.top, c.labelWidth, labelHeight));
        EXPECT_EQ(view->sizeThatFits(tk::Size(77, 0)), tk::Size(77, labelHeight + c.top + c.bottom));
    }
    // The same text again changes nothing; a longer one is measured anew.
    const float width = view->label()->frame().size.width;
    view->setLabelText("linked cards");
    EXPECT_FLOAT_EQ(view->label()->frame().size.width, width);
    // The last case left the label 0 wide, so a width above 0 shows that new text is measured at
    // once, with the layout still to come.
    view->setLabelText("linked cards and more");
    EXPECT_GT(view->label()->frame().size.width, 0);
    EXPECT_TRUE(view->needsLayout());
}

}  // namespace
