/*
 * Checks how a card's root view arranges a table, its header and the content switching tabs. Each
 * test gets a fresh Card, in which the container and the data source share one table and the
 * source's delegate has agreed to show the header. The tests scroll that table, resize the
 * container or hand it other views, then read frames, alphas and superviews. An overlay borrows
 * the header, the tabs and the background from the table and has to give them back when it goes.
 * Frames are settled by layout passes, so the layout calls are part of the set-up.
 */
#include "KRPersonContainerView.h"

#include "RecordingDataSourceDelegate.h"

#include "KRPersonTableViewDataSource.h"
#include "KRStyleProvider.h"

#include "Testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using base::Ref;
using base::RefPtr;
using data_source_fixtures::RecordingDataSourceDelegate;

constexpr float kHeaderHeight = 100, kTabsHeight = 30, kShadowHeight = 6, kBorderHeight = 1;

// A card root view over a real table and data source, whose header is a plain
// view 100 points high, with tabs 30 high, a pocket shadow and a border.
struct Card {
    Card() {
        recorder->answers["personTableViewDataSourceShouldShowHeader"] = true;
        source->setStyleProvider(KRStyleProvider::defaultStyleProvider());
        source->setDelegate(recorder.ptr());
        source->setTableView(table);
        source->setCustomPersonTableHeaderView(header);
        container->setTableView(table);
        container->setDataSource(source.ptr());
        // The container's layout gives the table its frame, so the table is laid out after it.
        container->layoutSubviews();
        table->layoutIfNeeded();
    }
    // Takes the table from the container and then from the source while all the members are still
    // alive. After this body they go in reverse order of declaration: the container before the
    // table, the table before the source.
    ~Card() {
        container->setTableView(nullptr);
        source->setTableView(nullptr);
    }
    void addTabs(bool withShadow = true, bool withBorder = true) {
        container->setContentSwitchingTabs(tabs);
        if (withShadow) container->setContentSwitchingTabsPocketShadow(shadow);
        if (withBorder) container->setContentSwitchingTabsBorder(border);
    }
    void scrollTo(float y) {
        table->setContentOffset(tk::Point(0, y));
        table->layoutIfNeeded();
    }

    Ref<RecordingDataSourceDelegate> recorder = RecordingDataSourceDelegate::make();
    Ref<KRPersonTableViewDataSource> source = KRPersonTableViewDataSource::init();
    Ref<KRPersonTableView> table = KRPersonTableView::initWithFrame(tk::makeRect(0, 0, 320, 400));
    Ref<KRPersonContainerView> container = KRPersonContainerView::initWithFrame(tk::makeRect(0, 0, 320, 400));
    Ref<tk::View> header = tk::View::initWithFrame(tk::makeRect(0, 0, 320, kHeaderHeight));
    Ref<tk::SegmentedControl> tabs = tk::SegmentedControl::initWithItems({"Info", "Map"});
    // The decorations start 10 wide and the table is 320, so a width of 320 in a test must come
    // from the container's layout.
    Ref<tk::ImageView> shadow = tk::ImageView::initWithFrame(tk::makeRect(0, 0, 10, kShadowHeight));
    Ref<tk::ImageView> border = tk::ImageView::initWithFrame(tk::makeRect(0, 0, 10, kBorderHeight));
};

class KRPersonContainerViewTest : public testing_support::KRTest {
protected:
    void SetUp() override {
        KRTest::SetUp();
        made.emplace();
        made->tabs->setFrame(tk::makeRect(0, 0, 100, kTabsHeight));
    }
    void TearDown() override {
        made.reset();
        KRTest::TearDown();
    }
    std::optional<Card> made;
    Card& card() { return *made; }
};

TEST_F(KRPersonContainerViewTest, TheTabsStickUnderTheHeaderAndTheirShadowFadesInAsTheBorderFadesOut) {
    card().addTabs();
    // The tabs and their decorations live in the table, as wide as it.
    EXPECT_EQ(card().tabs->superview(), card().table.ptr());
    EXPECT_EQ(card().shadow->superview(), card().table.ptr());
    EXPECT_EQ(card().border->superview(), card().table.ptr());
    struct Case {
        float offset, tabsY, shadowAlpha;
    };
    // The tabs' y is the larger of the header's height and the offset. The shadow's alpha is the
    // distance scrolled past the header divided by 10, held between 0 and 1: at 104 that is 4 / 10
    // = 0.4, and from 110 on it stays at 1. The border takes the rest, 0.6 at 104.
    const Case cases[] = {
        {0, kHeaderHeight, 0},              // at rest under the header: the border shows
        {kHeaderHeight, kHeaderHeight, 0},  // the header just gone: no overlap yet
        {kHeaderHeight + 4, kHeaderHeight + 4, 0.4f},
        {kHeaderHeight + 9.5f, kHeaderHeight + 9.5f, 0.95f},
        {kHeaderHeight + 10, kHeaderHeight + 10, 1},
        {kHeaderHeight + 80, kHeaderHeight + 80, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        card().scrollTo(c.offset);
        EXPECT_EQ(card().tabs->frame(), tk::makeRect(0, c.tabsY, 320, kTabsHeight));
        EXPECT_EQ(card().shadow->frame(), tk::makeRect(0, c.tabsY + kTabsHeight, 320, kShadowHeight));
        EXPECT_FLOAT_EQ(card().shadow->alpha(), c.shadowAlpha);
        EXPECT_EQ(card().border->frame(), tk::makeRect(0, c.tabsY + kTabsHeight, 320, kBorderHeight));
        EXPECT_FLOAT_EQ(card().border->alpha(), 1 - c.shadowAlpha);
    }
    EXPECT_FLOAT_EQ(card().container->heightForHeaderAndContentSwitchingTabs(), kHeaderHeight + kTabsHeight);
}

TEST_F(KRPersonContainerViewTest, WithoutAPocketShadowTheBorderNeverShows) {
    card().addTabs(/*withShadow=*/false);
    for (float offset : {0.0f, kHeaderHeight + 5, kHeaderHeight + 50}) {
        card().scrollTo(offset);
        EXPECT_FLOAT_EQ(card().border->alpha(), 0) << offset;
        // The border started 10 wide, so a width of 0 shows that it is collapsed and not merely
        // left where it was.
        EXPECT_EQ(card().border->frame(), tk::makeRect(0, 0, 0, kBorderHeight)) << offset;
    }
}

TEST_F(KRPersonContainerViewTest, HiddenTabsLeaveTheScrollViewAndComeBackInOrder) {
    card().addTabs();
    card().table->setMinimumBottomInset(40);
    card().container->setHidesContentSwitchingTabs(true);
    EXPECT_EQ(card().tabs->superview(), nullptr);
    EXPECT_EQ(card().shadow->superview(), nullptr);
    EXPECT_EQ(card().border->superview(), nullptr);
    EXPECT_FLOAT_EQ(card().table->minimumBottomInset(), 0);
    EXPECT_FLOAT_EQ(card().container->heightNeededForContentSwitchingTabs(), 0);
    // Hidden tabs are not placed.
    const tk::Rect hiddenFrame = card().tabs->frame();
    card().scrollTo(kHeaderHeight + 50);
    EXPECT_EQ(card().tabs->frame(), hiddenFrame);

    card().container->setHidesContentSwitchingTabs(false);
    const auto& subviews = card().table->subviews();
    // The size is unsigned, so with fewer than three subviews the subtractions below would wrap
    // round.
    ASSERT_GE(subviews.size(), 3u);
    // Coming back adds the tabs, then the shadow, then the border, which ends on top. A layout
    // pass of the table orders them the other way round, with the tabs on top, as the next test
    // shows.
    EXPECT_EQ(subviews[subviews.size() - 3].ptr(), card().tabs.ptr());
    EXPECT_EQ(subviews[subviews.size() - 2].ptr(), card().shadow.ptr());
    EXPECT_EQ(subviews[subviews.size() - 1].ptr(), card().border.ptr());
    EXPECT_FLOAT_EQ(card().container->heightNeededForContentSwitchingTabs(), kTabsHeight);
}

TEST_F(KRPersonContainerViewTest, TheTableLayoutPutsTheTabsJustAboveTheHeaderContainer) {
    card().addTabs();
    tk::View* container = card().source->tableHeaderViewContainer();
    ASSERT_EQ(container->superview(), card().table.ptr());
    // A view added later lands on top; the layout puts the tabs back right above the container.
    card().table->addSubview(tk::View::initWithFrame(tk::Rect()).ptr());
    card().table->setNeedsLayout();
    card().table->layoutIfNeeded();
    const auto& subviews = card().table->subviews();
    auto at = [&](const tk::View* view) {
        for (size_t i = 0; i < subviews.size(); ++i)
            if (subviews[i].ptr() == view) return i;
        return subviews.size();
    };
    // From bottom to top: the header's container, the border, the shadow, the tabs.
    EXPECT_EQ(at(card().border.ptr()), at(container) + 1);
    EXPECT_EQ(at(card().shadow.ptr()), at(container) + 2);
    EXPECT_EQ(at(card().tabs.ptr()), at(container) + 3);
}

TEST_F(KRPersonContainerViewTest, OnlyTheVeryTopOfTheCurrentScrollViewResetsTheMinimumBottomInset) {
    card().addTabs();
    card().scrollTo(60);
    card().table->setMinimumBottomInset(200);
    // The reset needs the offset to be exactly 0, 0: half a point down or 3 points to the side
    // leaves the 200 in place.
    card().scrollTo(0.5f);
    EXPECT_FLOAT_EQ(card().table->minimumBottomInset(), 200);
    card().table->setContentOffset(tk::Point(3, 0));
    EXPECT_FLOAT_EQ(card().table->minimumBottomInset(), 200);
    card().scrollTo(0);
    EXPECT_FLOAT_EQ(card().table->minimumBottomInset(), 0);

    // A scroll view that is not the current one changes nothing.
    Ref<KRPersonOverlayingContainerView> other = KRPersonOverlayingContainerView::initWithFrame(tk::Rect());
    card().table->setMinimumBottomInset(200);
    // The offset is the very one that resets the inset for the table, so what prevents it here is
    // the scroll view passed in.
    card().container->didChangeContentOffset_inScrollView(tk::Point(0, 0), other.ptr());
    EXPECT_FLOAT_EQ(card().table->minimumBottomInset(), 200);
}

TEST_F(KRPersonContainerViewTest, TheTabsKeepTheirPlaceOnScreenAcrossAContentSwitch) {
    card().addTabs();
    card().table->setContentSize(tk::Size(320, 1000));
    card().scrollTo(kHeaderHeight + 50);
    // The position is measured from the top of the visible area: the tabs lie at y 150 and the
    // table is scrolled to 150, so it is 0. It has to be taken before the switch, while the table
    // is still the current scroll view.
    const float tabsY = card().container->prepareToRestoreTabsPosition();
    EXPECT_FLOAT_EQ(tabsY, 0);  // pinned at the top of the visible area

    // Content far shorter than the offset needs: the minimum bottom inset makes room.
    Ref<KRPersonOverlayingContainerView> overlay = KRPersonOverlayingContainerView::initWithFrame(tk::Rect());
    card().container->setOverlayingContainerView(overlay);
    // The overlay starts with an empty frame; this layout gives it the table's height of 400,
    // which the inset below depends on.
    card().container->layoutSubviews();
    overlay->setContentSize(tk::Size(320, 300));
    // The tabs rest at y 100 in the overlay, so showing them at 0 takes an offset of 100. With 300
    // points of content in a view 400 high, that offset needs 100 + 400 - 300 = 200 points of
    // bottom inset.
    card().container->restoreTabsPosition(tabsY);
    EXPECT_EQ(overlay->contentOffset(), tk::Point(0, kHeaderHeight));
    EXPECT_FLOAT_EQ(overlay->minimumBottomInset(), kHeaderHeight + 400 - 300);
    EXPECT_FLOAT_EQ(overlay->contentInset().bottom, kHeaderHeight + 400 - 300);
    card().container->setOverlayingContainerView(nullptr);
}

TEST_F(KRPersonContainerViewTest, AnOverlayTakesTheBackgroundTheHeaderAndTheTabsAndGivesThemBack) {
    card().addTabs();
    Ref<tk::View> background = tk::View::initWithFrame(tk::makeRect(0, 0, 320, 400));
    card().table->setBackgroundView(background);
    card().table->setMinimumBottomInset(50);
    card().table->setBackgroundColor(tk::Color::colorWithWhite_alpha(0.5f, 1));

    Ref<KRPersonOverlayingContainerView> overlay = KRPersonOverlayingContainerView::initWithFrame(tk::Rect());
    // From here the overlay is the current scroll view. The table gives up its background view and
    // its minimum bottom inset, and the header and the tabs move over.
    card().container->setOverlayingContainerView(overlay);
    EXPECT_EQ(card().container->currentScrollView(), overlay.ptr());
    EXPECT_EQ(card().container->viewContainingHeaderView(), overlay.ptr());
    EXPECT_EQ(overlay->tabsLayoutManager(), card().container.ptr());
    EXPECT_EQ(overlay->backgroundColor(), card().table->backgroundColor());
    EXPECT_EQ(card().table->backgroundView(), nullptr);
    EXPECT_FLOAT_EQ(card().table->minimumBottomInset(), 0);
    EXPECT_EQ(overlay->backgroundView(), background.ptr());
    EXPECT_EQ(overlay->subviews().front().ptr(), background.ptr());
    EXPECT_EQ(card().header->superview(), overlay.ptr());
    EXPECT_EQ(card().tabs->superview(), overlay.ptr());
    EXPECT_EQ(card().border->superview(), overlay.ptr());

    // The overlay has the table's frame; a plug-in's view sits under the header and the tabs.
    card().container->layoutSubviews();
    EXPECT_EQ(overlay->frame(), card().table->frame());
    Ref<tk::View> content = tk::View::initWithFrame(tk::makeRect(0, 0, 320, 250));
    overlay->setContentView(content);
    // The view came with y 0 and is moved to 100 + 30 = 130, below the header and the tabs; the
    // content height is then 130 + 250 = 380.
    EXPECT_EQ(content->frame(), tk::makeRect(0, kHeaderHeight + kTabsHeight, 320, 250));
    EXPECT_EQ(overlay->contentSize(), tk::Size(320, kHeaderHeight + kTabsHeight + 250));
    // The background stays in place while the overlay scrolls.
    overlay->setContentOffset(tk::Point(0, 70));
    EXPECT_EQ(background->frame(), tk::makeRect(0, 70, 320, 400));

    card().container->setOverlayingContainerView(nullptr);
    EXPECT_EQ(overlay->superview(), nullptr);
    EXPECT_EQ(overlay->tabsLayoutManager(), nullptr);
    EXPECT_EQ(card().container->currentScrollView(), card().table.ptr());
    EXPECT_EQ(card().table->backgroundView(), background.ptr());
    EXPECT_EQ(card().header->superview(), card().source->tableHeaderViewContainer());
    EXPECT_EQ(card().tabs->superview(), card().table.ptr());
}

TEST_F(KRPersonContainerViewTest, ANonScrollingHeaderSitsAboveTheTable) {
    Ref<tk::View> fixedHeader = tk::View::initWithFrame(tk::makeRect(30, 40, 320, 90));
    // The header's own origin of 30, 40 is dropped and its height of 90 kept; the table gets the
    // remaining 400 - 90 = 310 points.
    card().container->setNonScrollableHeaderView(fixedHeader);
    EXPECT_EQ(fixedHeader->frame(), tk::makeRect(0, 0, 320, 90));
    EXPECT_EQ(card().table->frame(), tk::makeRect(0, 90, 320, 310));
    EXPECT_EQ(card().container->subviews().front().ptr(), fixedHeader.ptr());

    card().container->setNonScrollableHeaderView(nullptr);
    EXPECT_EQ(fixedHeader->superview(), nullptr);
    card().container->layoutSubviews();
    EXPECT_EQ(card().table->frame(), tk::makeRect(0, 0, 320, 400));
}

TEST_F(KRPersonContainerViewTest, ANewTableReplacesTheOldOneBehindEverything) {
    card().addTabs();
    Ref<KRPersonTableView> other = KRPersonTableView::initWithFrame(tk::Rect());
    card().container->setTableView(other);
    EXPECT_EQ(card().table->superview(), nullptr);
    EXPECT_EQ(card().table->tabsLayoutManager(), nullptr);
    EXPECT_EQ(other->tabsLayoutManager(), card().container.ptr());
    EXPECT_EQ(card().container->subviews().front().ptr(), other.ptr());
    // Puts the card's own table back, so the teardown finds the container and the source on the
    // same table again.
    card().container->setTableView(card().table);
}

TEST_F(KRPersonContainerViewTest, AWidthChangePlacesTheHeaderAgain) {
    card().recorder->calls.clear();
    // A new header height is not picked up by itself, nor when the container grows only in height
    // from 400 to 500: the table's header view still has its 100 points. The change of width from
    // 320 to 300 has the header placed again, with the delegate told once and the height now 60.
    card().header->setFrame(tk::makeRect(0, 0, 320, 60));
    card().container->setFrame(tk::makeRect(0, 0, 320, 500));
    EXPECT_TRUE(card().recorder->calls.empty());
    EXPECT_FLOAT_EQ(card().table->tableHeaderView()->frame().size.height, kHeaderHeight);

    card().container->setFrame(tk::makeRect(0, 0, 300, 500));
    EXPECT_EQ(card().recorder->count("personTableViewDataSourceHeaderHeightDidChange"), 1u);
    EXPECT_FLOAT_EQ(card().table->tableHeaderView()->frame().size.height, 60);
}

}  // namespace
