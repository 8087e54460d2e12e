/*
 * Drives the card's table view and its overlaying container directly and checks the insets,
 * offsets and calls that come out. One templated check takes both scroll views through the same
 * steps, so the two must keep a minimum bottom inset alike. The table's own tests attach one
 * recording object, as helper or as tabs layout manager, and compare its whole list of notes, so
 * an extra call fails as surely as a missing one.
 */
#include "KRPersonTableView.h"

#include "KRPersonOverlayingContainerView.h"

#include "Testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using base::Ref;

// Writes down what the table tells its helper and its tabs layout manager.
class Listener final : public base::Object, public KRPersonTableViewHelper, public KRPersonTabsLayoutManager {
public:
    void personTableView_touchesBegan(KRPersonTableView*, const std::vector<tk::Touch>& touches) override {
        heard.push_back("touches " + std::to_string(touches.size()));
    }
    float heightForHeaderAndContentSwitchingTabs() override { return 0; }
    void repositionContentSwitchingTabs() override { heard.push_back("reposition"); }
    void didChangeContentOffset_inScrollView(const tk::Point& offset, tk::ScrollView*) override {
        heard.push_back("offset " + std::to_string(int(offset.y)));
    }
    void moveContentSwitchingTabsAboveView_inScrollView(tk::View*, tk::ScrollView*) override {}
    std::vector<std::string> heard;
};

class KRPersonTableViewTest : public testing_support::KRTest {};

// The card's two scroll views keep a minimum bottom inset the same way.
template <typename View> void checkMinimumBottomInset(View& view) {
    // An empty optional means that the step does not call that setter. The steps run in order on
    // one view, and each starts from the state the one before left.
    struct Step {
        const char* what;
        std::optional<tk::EdgeInsets> asked;
        std::optional<float> minimum;
        float appliedBottom;
    };
    const Step steps[] = {
        {"insets asked for apply as they are", tk::EdgeInsets(5, 0, 20, 0), std::nullopt, 20},
        {"a larger minimum raises the bottom", std::nullopt, 50, 50},
        {"a bottom below the minimum gets the minimum", tk::EdgeInsets(5, 0, 30, 0), std::nullopt, 50},
        {"a bottom above it is kept", tk::EdgeInsets(5, 0, 80, 0), std::nullopt, 80},
        {"lowering the minimum applies the last insets asked for again", tk::EdgeInsets(5, 0, 10, 0), 0, 10},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The insets go in before the minimum. In the last step 10 is asked for while the minimum
        // is still 50, so the bottom can fall to 10 only if the view remembers what was asked, not
        // just what it applied.
        if (step.asked) view.setContentInset(*step.asked);
        if (step.minimum) view.setMinimumBottomInset(*step.minimum);
        EXPECT_FLOAT_EQ(view.contentInset().bottom, step.appliedBottom);
        // The second step sets no insets at all, so this also shows that raising the bottom leaves
        // the top at 5.
        EXPECT_FLOAT_EQ(view.contentInset().top, 5);
    }
    // Through the toolkit's own interface (as the keyboard adjuster sets it) too.
    view.setMinimumBottomInset(40);
    // Called through a base reference, the minimum takes part only if the setter is overridden and
    // not merely hidden: 12 asked against 40 gives 40.
    static_cast<tk::ScrollView&>(view).setContentInset(tk::EdgeInsets(0, 0, 12, 0));
    EXPECT_FLOAT_EQ(view.contentInset().bottom, 40);
}

TEST_F(KRPersonTableViewTest, TheInsetsAskedForAreRaisedToTheMinimumBottomInset) {
    Ref<KRPersonTableView> table = KRPersonTableView::initWithFrame(tk::makeRect(0, 0, 320, 400));
    checkMinimumBottomInset(*table);
    Ref<KRPersonOverlayingContainerView> overlay = KRPersonOverlayingContainerView::initWithFrame(tk::Rect());
    checkMinimumBottomInset(*overlay);
}

TEST_F(KRPersonTableViewTest, OnlyTheMarkedBackgroundViewStaysInPlaceWhileTheTableScrolls) {
    Ref<KRPersonTableView> table = KRPersonTableView::initWithFrame(tk::makeRect(0, 0, 320, 400));
    Ref<Listener> listener = base::makeRef<Listener>();
    table->setTabsLayoutManager(listener.ptr());
    for (int64_t tag : {kKRPersonTableMarkedBackgroundViewTag, int64_t(12)}) {
        SCOPED_TRACE(tag);
        Ref<tk::View> background = tk::View::initWithFrame(tk::makeRect(0, 0, 320, 400));
        background->setTag(tag);
        table->setBackgroundView(background);
        // In the second round the table still stands at 75. Going back to 0 makes the next call a
        // real change, and the notes from this one are cleared.
        table->setContentOffset(tk::Point(0, 0));
        listener->heard.clear();
        table->setContentOffset(tk::Point(0, 75));
        const bool marked = tag == kKRPersonTableMarkedBackgroundViewTag;
        // The marked view is held in place by moving its bounds origin along with the offset, so y
        // is 75 for it and 0 for the other.
        EXPECT_EQ(background->bounds(), tk::makeRect(0, marked ? 75 : 0, 320, 400));
        EXPECT_EQ(listener->heard, std::vector<std::string>{"offset 75"});
    }
    table->setBackgroundView(nullptr);
}

TEST_F(KRPersonTableViewTest, TouchesReachTheHelperAndLayoutPlacesTheTabs) {
    Ref<KRPersonTableView> table = KRPersonTableView::initWithFrame(tk::makeRect(0, 0, 320, 400));
    Ref<Listener> listener = base::makeRef<Listener>();
    table->setHelper(listener.ptr());
    table->setTabsLayoutManager(listener.ptr());
    table->touchesBegan({tk::Touch{}});
    table->layoutSubviews();
    // The touch must be noted before the layout, and one layout pass may ask for the tabs only
    // once.
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"touches 1", "reposition"}));
    EXPECT_TRUE(table->touchesShouldCancelInContentView(table.ptr()));
}

}  // namespace
