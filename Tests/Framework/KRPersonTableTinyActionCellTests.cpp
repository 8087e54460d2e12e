// The grid of bottom actions at the end of the legacy card: which actions it
// shows, when it builds its buttons again, the geometry of one to seven
// buttons at several widths, short titles, the video-call marker, and the
// cell around the grid.

#include "KRPersonTableTinyActionCell.h"

#include "PictureFixtures.h"
#include "TableActionFixtures.h"

#include "KRLQZActionButtonsStyleProvider.h"
#include "KRStyleProvider.h"

#include "Testing/ToolkitDriver.h"
#include "Toolkit/Application.h"
#include "Toolkit/Device.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace table_action_fixtures;

// Answers for the grid by full title. Tests edit the hidden set and then refresh the cell; an
// empty set lets all actions through.
class ShowingDelegate : public base::Object, public KRPersonTableTinyActionDelegate {
public:
    bool personTableTinyActionCell_shouldShowAction(KRPersonTableTinyActionCell*, KRPersonTableAction* action) override {
        return !hidden.count(action->title());
    }
    std::set<std::string> hidden;
};

// The base provider with other button insets and height.
class InsetStyleProvider : public KRStyleProvider {
public:
    static base::Ref<InsetStyleProvider> create() { return base::adoptRef(new InsetStyleProvider); }
    // The second and fourth values act as left and right: at width 320 the buttons run from x 10
    // to x 314, which leaves 304 points to share out.
    KRInsets cardActionButtonsInsets() override { return KRInsets{0, 10, 0, 6}; }
    float cardActionButtonHeight() override { return 30; }
};

// The base provider with a video-call marker picture.
class MarkerStyleProvider : public KRStyleProvider {
public:
    static base::Ref<MarkerStyleProvider> create() { return base::adoptRef(new MarkerStyleProvider); }
    // Draws a new picture for each call, so tests look at whether a button has an image, not at
    // which one it is.
    KRImageRef cardActionConferenceIcon() override { return picture_fixtures::pictureOf(12, 12, gfx::Color(0, 0, 0, 1)); }
    KRImageRef cardActionConferenceIconPressed() override { return cardActionConferenceIcon(); }
};

// Hands the actions the provider their buttons are made with.
class ActionStyles : public base::Object, public KRPersonTableActionDelegate {
public:
    // Owns the provider and hands it out as a bare pointer, so this object must stay alive while
    // actions ask it for styles.
    explicit ActionStyles(base::Ref<KRStyleProviderProtocol> provider) : provider(std::move(provider)) {}
    KRStyleProviderProtocol* styleProvider() const override { return provider.ptr(); }
    base::Ref<KRStyleProviderProtocol> provider;
};

// Sets up one cell with an empty store, a delegate that shows everything and the default styles.
// Tests add actions to the store afterwards and reach the grid through the cell. Several tests
// swap in a fresh store, which has to be handed to the cell again because the cell knows the old
// one.
class KRPersonTableTinyActionCellTests : public testing_support::ToolkitTest {
protected:
    void SetUp() override {
        testing_support::ToolkitTest::SetUp();
        host = base::makeRef<Host>();
        store = KRPersonTableActionDataSource::init();
        delegate = base::makeRef<ShowingDelegate>();
        cell = KRPersonTableTinyActionCell::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, "tiny");
        cell->setActionDataSource(store);
        cell->setDelegate(delegate.get());
        cell->setStyleProvider(KRStyleProvider::defaultStyleProvider());
    }
    // The cell goes first, since it was given the store and the delegate; the host comes last
    // because the actions in the store target it.
    void releaseTestObjects() override {
        cell = nullptr;
        store = nullptr;
        delegate = nullptr;
        host = nullptr;
    }
    // Bottom actions "Title 0" (short "T0") and on, in that order.
    void addBottomActions(int count) {
        for (int i = 0; i < count; ++i) addBottomAction(i);
    }
    base::RefPtr<KRPersonTableAction> addBottomAction(int i) {
        // The index serves three times: in both titles, as the property and as the ordering.
        // Actions therefore stay distinct and sort in the order they were added.
        return store->addActionWithTitle_shortTitle_detailText_style_target_selector_property_actionGrouping_ordering(
            "Title " + std::to_string(i), "T" + std::to_string(i), std::nullopt, 0, host.get(), share(), i,
            kKRPersonTableActionGroupingBottom, i);
    }
    KRPersonTableTinyActionCellContentView& grid() { return *cell->actionContentView(); }
    // The grid at a width, as tall as it asks to be, laid out.
    void layOutGridAtWidth(float width) {
        // The refresh comes first because the height depends on how many actions there are: at
        // width 375, three need 44 points and four need 104. The frame is then set to that height,
        // and layout places the buttons.
        grid().refreshActions();
        grid().setFrame(tk::Rect(0, 0, width, grid().sizeThatFits(tk::Size{width, 0}).height));
        grid().layoutIfNeeded();
    }
    std::vector<tk::Rect> buttonFrames() {
        std::vector<tk::Rect> frames;
        for (const auto& button : grid().buttons()) frames.push_back(button->frame());
        return frames;
    }
    std::vector<std::string> shownTitles() {
        std::vector<std::string> titles;
        // Reads the text the button really carries, which can be the short title, instead of
        // asking the action.
        for (const auto& button : grid().buttons()) titles.push_back(button->titleForState(tk::ControlStateNormal));
        return titles;
    }

    base::RefPtr<Host> host;
    base::RefPtr<KRPersonTableActionDataSource> store;
    base::RefPtr<ShowingDelegate> delegate;
    base::RefPtr<KRPersonTableTinyActionCell> cell;
};

TEST_F(KRPersonTableTinyActionCellTests, ShowsTheBottomActionsTheDelegateAllowsInListOrder) {
    addBottomActions(4);
    // Shares ordering 0 with "Title 0" but belongs to the top group, so a grid that ignored the
    // grouping would count it.
    store->addActionWithTitle_shortTitle_detailText_style_target_selector_property_actionGrouping_ordering(
        "Top", std::nullopt, std::nullopt, 0, host.get(), share(), -1, kKRPersonTableActionGroupingTop, 0);
    delegate->hidden = {"Title 1"};
    // Asked without a refresh beforehand: the count already reflects the hidden title, 4 - 1 = 3.
    EXPECT_EQ(cell->actionsCount(), 3);
    std::vector<std::string> titles;
    for (const auto& action : grid().actions()) titles.push_back(action->title());
    EXPECT_EQ(titles, (std::vector<std::string>{"Title 0", "Title 2", "Title 3"}));
    ASSERT_EQ(grid().buttons().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Grid and action must refer to the same button object. That link is what lets a later
        // refresh reuse it.
        EXPECT_EQ(grid().buttons()[i].ptr(), grid().actions()[i]->existingButton());
        EXPECT_EQ(grid().buttons()[i]->superview(), &grid());
    }

    // Shown again, the hidden action comes back and the others keep their buttons.
    tk::Button* first = grid().buttons()[0].ptr();
    // Changing the set does not notify the cell, so the refresh that follows makes the grid ask
    // the delegate again.
    delegate->hidden.clear();
    cell->refreshActions();
    EXPECT_EQ(cell->actionsCount(), 4);
    EXPECT_EQ(grid().buttons()[0].ptr(), first);
    // Exactly four subviews: the returning button was added and no earlier one was left behind or
    // added twice.
    EXPECT_EQ(grid().subviews().size(), 4u);
}

TEST_F(KRPersonTableTinyActionCellTests, StaysEmptyWithoutDataSourceOrDelegate) {
    addBottomActions(2);
    EXPECT_EQ(cell->actionsCount(), 2);
    // Without a delegate there is nobody to allow an action, and the grid treats that as none
    // shown, not as all shown.
    cell->setDelegate(nullptr);
    cell->refreshActions();
    EXPECT_EQ(cell->actionsCount(), 0);
    EXPECT_TRUE(grid().subviews().empty());
    // Put back before the source is removed, so the second half shows that a missing source alone
    // also empties the grid.
    cell->setDelegate(delegate.get());
    cell->setActionDataSource(nullptr);
    cell->refreshActions();
    EXPECT_EQ(cell->actionsCount(), 0);
}

// A provider that keeps its own buttons (the friend-locating one) never lets the grid rebuild.
TEST_F(KRPersonTableTinyActionCellTests, RebuildsOnlyWhenTheProviderAsks) {
    addBottomActions(2);
    cell->refreshActions();
    // Collects the subviews' addresses in order, so the later comparison notices a replaced or
    // reordered button as well as an added one.
    auto pointers = [this] {
        std::vector<tk::View*> views;
        for (const auto& view : grid().subviews()) views.push_back(view.ptr());
        return views;
    };
    const std::vector<tk::View*> before = pointers();
    // Swapped in after the first build: the two buttons made under the default provider are the
    // ones that must survive.
    cell->setStyleProvider(KRLQZActionButtonsStyleProvider::create());
    // Gives the refresh something to pick up. A rebuild would raise the count to 3.
    addBottomAction(2);
    cell->refreshActions();
    EXPECT_EQ(cell->actionsCount(), 2);
    EXPECT_EQ(pointers(), before);
}

// Columns floor((usable - (c - 1) x 10) / c), the last button of a row taking
// what is left; rows 16 points apart; three to a row beyond four actions.
TEST_F(KRPersonTableTinyActionCellTests, GridGeometry) {
    using R = tk::Rect;
    // Worked for three at 375: (375 - 20) / 3 is 118.3, so columns are 118 wide and start at 0,
    // 128 and 256, and the last takes 375 - 256 = 119. With five, the second row holds two, and
    // its last button stretches from 128 to the edge, 247 wide. A seventh action stands alone and
    // fills its row.
    const struct {
        int actions;
        float width;
        bool insetProvider;
        // Rows times the button height plus 16 between them: three rows give 3 x 44 + 2 x 16 =
        // 164, and two rows with the inset provider 2 x 30 + 16 = 76.
        float height;
        std::vector<R> frames;
    } cases[] = {
        {1, 320, false, 44, {R(0, 0, 320, 44)}},
        {2, 320, false, 44, {R(0, 0, 155, 44), R(165, 0, 155, 44)}},
        {2, 321, false, 44, {R(0, 0, 155, 44), R(165, 0, 156, 44)}},
        {3, 320, false, 44, {R(0, 0, 100, 44), R(110, 0, 100, 44), R(220, 0, 100, 44)}},
        {3, 375, false, 44, {R(0, 0, 118, 44), R(128, 0, 118, 44), R(256, 0, 119, 44)}},
        {4, 375, false, 104, {R(0, 0, 182, 44), R(192, 0, 183, 44), R(0, 60, 182, 44), R(192, 60, 183, 44)}},
        {5,
         375,
         false,
         104,
         {R(0, 0, 118, 44), R(128, 0, 118, 44), R(256, 0, 119, 44), R(0, 60, 118, 44), R(128, 60, 247, 44)}},
        {6,
         320,
         false,
         104,
         {R(0, 0, 100, 44), R(110, 0, 100, 44), R(220, 0, 100, 44), R(0, 60, 100, 44), R(110, 60, 100, 44),
          R(220, 60, 100, 44)}},
        {7,
         768,
         false,
         164,
         {R(0, 0, 249, 44), R(259, 0, 249, 44), R(518, 0, 250, 44), R(0, 60, 249, 44), R(259, 60, 249, 44),
          R(518, 60, 250, 44), R(0, 120, 768, 44)}},
        {3, 320, true, 30, {R(10, 0, 94, 30), R(114, 0, 94, 30), R(218, 0, 96, 30)}},
        {5,
         320,
         true,
         76,
         {R(10, 0, 94, 30), R(114, 0, 94, 30), R(218, 0, 96, 30), R(10, 46, 94, 30), R(114, 46, 200, 30)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.actions) + " actions at " + std::to_string(c.width));
        // A new store for each case, so the actions of the case before do not add up with these.
        store = KRPersonTableActionDataSource::init();
        cell->setActionDataSource(store);
        // Set for both kinds of case, which undoes the insets of an earlier one. The casts give
        // the two arms of the conditional a common type, as the factories return different ones.
        cell->setStyleProvider(c.insetProvider
                                   ? base::RefPtr<KRStyleProviderProtocol>(InsetStyleProvider::create())
                                   : base::RefPtr<KRStyleProviderProtocol>(KRStyleProvider::defaultStyleProvider()));
        addBottomActions(c.actions);
        layOutGridAtWidth(c.width);
        EXPECT_EQ(grid().sizeThatFits(tk::Size{c.width, 0}), (tk::Size{c.width, c.height}));
        // The cell must ask for exactly the grid's size; a table that sizes rows by the cell would
        // otherwise cut off or pad the buttons.
        EXPECT_EQ(cell->sizeThatFits(tk::Size{c.width, 0}), (tk::Size{c.width, c.height}));
        EXPECT_EQ(buttonFrames(), c.frames);
    }
}

TEST_F(KRPersonTableTinyActionCellTests, WithoutActionsTheCellIsOneButtonHighAndEmpty) {
    layOutGridAtWidth(320);
    // An empty grid keeps the height of one row, 44, instead of collapsing to zero.
    EXPECT_EQ(grid().sizeThatFits(tk::Size{320, 0}), (tk::Size{320, 44}));
    EXPECT_TRUE(grid().subviews().empty());
}

// Three columns show short titles in portrait, and in landscape only on a
// tablet with columns narrower than 100; other grids show the full titles.
TEST_F(KRPersonTableTinyActionCellTests, ShortTitlesInNarrowThreeColumnGrids) {
    // The two tablet rows lie on either side of the limit: at 300 a column is (300 - 20) / 3,
    // rounded down to 93, and at 1024 it is 334. The landscape phone keeps full titles whatever
    // its columns measure.
    const struct {
        const char* name;
        int actions;
        tk::InterfaceOrientation orientation;
        tk::UserInterfaceIdiom idiom;
        float width;
        bool shortTitles;
    } cases[] = {
        {"portrait phone", 3, tk::InterfaceOrientationPortrait, tk::UserInterfaceIdiomPhone, 320, true},
        {"upside down", 3, tk::InterfaceOrientationPortraitUpsideDown, tk::UserInterfaceIdiomPhone, 320, true},
        {"landscape phone", 3, tk::InterfaceOrientationLandscapeLeft, tk::UserInterfaceIdiomPhone, 568, false},
        {"landscape tablet, wide", 3, tk::InterfaceOrientationLandscapeRight, tk::UserInterfaceIdiomTablet, 1024, false},
        {"landscape tablet, narrow", 3, tk::InterfaceOrientationLandscapeLeft, tk::UserInterfaceIdiomTablet, 300, true},
        {"two columns in portrait", 2, tk::InterfaceOrientationPortrait, tk::UserInterfaceIdiomPhone, 320, false},
        {"two rows of three in portrait", 6, tk::InterfaceOrientationPortrait, tk::UserInterfaceIdiomPhone, 320, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Orientation and idiom belong to the shared application and device objects, not to the
        // cell. They are set before the grid is laid out, so its choice of titles sees this case's
        // values.
        tk::Application::shared().setStatusBarOrientation(c.orientation);
        tk::Device::current().setUserInterfaceIdiom(c.idiom);
        store = KRPersonTableActionDataSource::init();
        cell->setActionDataSource(store);
        addBottomActions(c.actions);
        layOutGridAtWidth(c.width);
        std::vector<std::string> expected;
        for (int i = 0; i < c.actions; ++i) expected.push_back((c.shortTitles ? "T" : "Title ") + std::to_string(i));
        EXPECT_EQ(shownTitles(), expected);
    }
}

// The video-call marker never shows in three columns; elsewhere it moves to
// the right of the title, and goes when it would reach the button's edge.
TEST_F(KRPersonTableTinyActionCellTests, VideoCallMarkerMovesRightOfTheTitleOrGoes) {
    // Three columns rule the marker out by themselves. Two at width 100 leave (100 - 10) / 2 = 45
    // points a button, too little for the title and a 12 point marker, while a single button of
    // 320 has room for both.
    const struct {
        int actions;
        float width;
        bool markerShown;
    } cases[] = {{3, 375, false}, {1, 320, true}, {2, 100, false}};
    base::Ref<MarkerStyleProvider> styles = MarkerStyleProvider::create();
    // The cell's provider is not the one an action makes its button with; the action asks its own
    // delegate, so the marker has to be supplied here too.
    base::Ref<ActionStyles> actionStyles = base::makeRef<ActionStyles>(styles);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.actions) + " actions at " + std::to_string(c.width));
        cell->setStyleProvider(styles.ptr());
        store = KRPersonTableActionDataSource::init();
        cell->setActionDataSource(store);
        addBottomActions(c.actions);
        auto video = store->actionWithActionGrouping_atIndex(kKRPersonTableActionGroupingBottom, 0);
        // The delegate and the history flag are set before button() is first called, so the button
        // is made with the marker's provider.
        video->setDelegate(actionStyles.ptr());
        video->setIndicatesGlimcallHistory(true);
        // Confirms that the marker is there before the grid lays anything out. Its absence
        // afterwards is then the grid's doing and not a missing picture.
        ASSERT_TRUE(video->button()->currentImage());
        layOutGridAtWidth(c.width);
        tk::Button* button = video->existingButton();
        EXPECT_EQ(bool(button->currentImage()), c.markerShown);
        if (c.markerShown) {
            // The image and title frames are compared in the button's own coordinates, and its
            // layout has to run first for them to be current.
            button->layoutIfNeeded();
            EXPECT_GE(button->imageView()->frame().minX(), button->titleLabel()->frame().maxX());
            // Strictly less: a marker that touches the right edge counts as not fitting.
            EXPECT_LT(button->imageView()->frame().maxX(), button->bounds().width());
        }
    }
}

TEST_F(KRPersonTableTinyActionCellTests, TitlesNeedingTwoLinesGetTheDoubleLineInsets) {
    // No short title is given, and with two actions the grid has two columns of (200 - 10) / 2 =
    // 95 points. "Share" fits on one line there, the longer title does not.
    store->addActionWithTitle_shortTitle_detailText_style_target_selector_property_actionGrouping_ordering(
        "Share", std::nullopt, std::nullopt, 0, host.get(), share(), 0, kKRPersonTableActionGroupingBottom, 0);
    store->addActionWithTitle_shortTitle_detailText_style_target_selector_property_actionGrouping_ordering(
        "Add to Favourites and a Few More Words", std::nullopt, std::nullopt, 0, host.get(), share(), 1,
        kKRPersonTableActionGroupingBottom, 1);
    tk::Application::shared().setStatusBarOrientation(tk::InterfaceOrientationLandscapeLeft);
    layOutGridAtWidth(200);
    base::Ref<KRStyleProviderProtocol> styles = KRStyleProvider::defaultStyleProvider();
    // The insets are chosen for each button from its own title, so neighbours in one row can
    // differ.
    EXPECT_EQ(grid().buttons()[0]->titleEdgeInsets(), styles->cardActionButtonTitleSingleLineInsets());
    EXPECT_EQ(grid().buttons()[1]->titleEdgeInsets(), styles->cardActionButtonTitleDoubleLineInsets());
    EXPECT_EQ(grid().buttons()[1]->imageEdgeInsets(), styles->cardActionButtonImageInsets());
}

TEST_F(KRPersonTableTinyActionCellTests, CellWidensItsGridAndIgnoresBackgroundViews) {
    addBottomActions(4);
    cell->refreshActions();
    window().addSubview(cell.get());
    // The height matches four actions in two rows: 44 + 16 + 44 = 104.
    cell->setFrame(tk::Rect(0, 0, 318, 104));
    cell->setBackgroundView(tk::View::create());
    cell->layoutIfNeeded();
    // The view set above must not stick: the cell still reports no background.
    EXPECT_FALSE(cell->backgroundView());
    EXPECT_EQ(cell->selectionStyle(), tk::TableViewCellSelectionStyleNone);
    const tk::Rect content = cell->contentView()->bounds();
    // The grid reaches one point past the content view on the left, right and bottom but not at
    // the top. A content view 318 wide gives a grid of 320, starting at x -1.
    EXPECT_EQ(grid().frame(), tk::Rect(content.minX() - 1, content.minY(), content.width() + 2, content.height() + 1));
    EXPECT_EQ(grid().superview(), cell->contentView());
    EXPECT_EQ(grid().cell(), cell.get());
    cell->removeFromSuperview();
}

// A tap on a grid button runs its action; once the host's target has gone it does nothing.
TEST_F(KRPersonTableTinyActionCellTests, TapOnAButtonRunsItsActionWhileTheTargetLives) {
    // Copies the pointer to the log, not the log, so the entries can still be read after the host
    // is released below.
    auto log = host->log;
    addBottomActions(2);
    cell->refreshActions();
    window().addSubview(cell.get());
    cell->setFrame(tk::Rect(0, 100, 318, 44));
    // The tap is delivered to a place on the screen, so the cell must be in the window and its
    // buttons placed before the driver can hit one.
    cell->layoutIfNeeded();
    tk::Button* second = grid().buttons()[1].ptr();
    driver().tap(*second);
    ASSERT_EQ(log->size(), 1u);
    // The target receives the action as its sender, not the button that was tapped.
    EXPECT_EQ(log->front().sender, grid().actions()[1].ptr());

    // Releases the host. The actions do not keep their target alive, so the button still exists
    // but its action has nobody to call.
    host = nullptr;
    driver().tap(*second);
    // Still one entry, the one from the first tap.
    EXPECT_EQ(log->size(), 1u);
    cell->removeFromSuperview();
}

TEST_F(KRPersonTableTinyActionCellTests, GoingAwayUnlinksTheGrid) {
    addBottomActions(1);
    cell->refreshActions();
    // An extra reference keeps the grid alive past its cell, which is the situation under test.
    base::Ref<KRPersonTableTinyActionCellContentView> kept(grid());
    const tk::Rect placed = grid().buttons()[0]->frame();
    cell = nullptr;
    EXPECT_FALSE(kept->cell());
    EXPECT_FALSE(kept->superview());
    // One reference remains, the fixture's own. Neither the destroyed cell nor the surviving grid
    // still holds the store.
    EXPECT_EQ(store->retainCount(), 1);
    // Without its cell the grid places nothing and asks nothing.
    kept->setFrame(tk::Rect(0, 0, 10, 10));
    kept->layoutIfNeeded();
    EXPECT_EQ(kept->buttons()[0]->frame(), placed);
}

}  // namespace
