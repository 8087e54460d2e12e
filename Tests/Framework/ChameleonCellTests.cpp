// Chameleon cells take their backgrounds and label shadows from their style
// provider; the video-call backgrounds draw grouped sections.

#include "AppearanceTestSupport.h"

#include "KRChameleonCell.h"
#include "KRChameleonCellBackgroundView.h"
#include "KRStyleProvider.h"

#include "Toolkit/Label.h"

using namespace appearance_testing;

namespace {

class ChameleonCellTest : public AppearanceTest {
protected:
    base::Ref<KRChameleonCell> makeCell() {
        return KRChameleonCell::initWithStyle_reuseIdentifier(tk::TableViewCellStyleValue1, "chameleon");
    }
    static base::Ref<KRStyleProviderProtocol> videoCall() { return KRStyleProvider::defaultStyleProviderForStyle(1); }
    static KRTabulaGlimcallGroupedCellBackgroundView* grouped(tk::View* view) {
        return dynamic_cast<KRTabulaGlimcallGroupedCellBackgroundView*>(view);
    }
};

TEST_F(ChameleonCellTest, ProviderGivesTheBackgroundsAndLabelShadows) {
    base::Ref<KRChameleonCell> cell = makeCell();
    base::Ref<KRStyleProviderProtocol> provider = videoCall();
    cell->setStyleProvider(provider);
    ASSERT_TRUE(grouped(cell->backgroundView()));
    EXPECT_EQ(cell->selectedBackgroundView()->className(), "View");
    EXPECT_EQ(render(KRColorRef(cell->textLabel()->shadowColor())), white(0, 0));
    EXPECT_EQ(render(KRColorRef(cell->detailTextLabel()->shadowColor())), white(0, 0));
    EXPECT_FALSE(cell->backgroundViewsConfigured());

    // Cell style 1 has no shadow colour with this provider.
    cell->setKrCellStyle(1);
    EXPECT_EQ(cell->textLabel()->shadowColor(), nullptr);
    EXPECT_EQ(grouped(cell->backgroundView())->krCellStyle(), 1);
    EXPECT_TRUE(cell->backgroundViewsConfigured());
}

TEST_F(ChameleonCellTest, SameProviderOrStyleAgainChangesNothing) {
    base::Ref<KRChameleonCell> cell = makeCell();
    base::Ref<KRStyleProviderProtocol> provider = videoCall();
    cell->setStyleProvider(provider);
    tk::View* background = cell->backgroundView();
    cell->setStyleProvider(provider);
    EXPECT_EQ(cell->backgroundView(), background);
    cell->setSectionLocation(tk::TableViewCellSectionLocationTop);
    const int redraws = background->needsDisplayCount();
    cell->setKrCellStyle(0);
    cell->setSectionLocation(tk::TableViewCellSectionLocationTop);
    EXPECT_EQ(background->needsDisplayCount(), redraws);
}

TEST_F(ChameleonCellTest, ProviderWithoutBackgroundsLeavesTheCurrentOnes) {
    base::Ref<KRChameleonCell> cell = makeCell();
    cell->setStyleProvider(videoCall());
    tk::View* background = cell->backgroundView();
    cell->setStyleProvider(KRStyleProvider::defaultStyleProvider());
    EXPECT_EQ(cell->backgroundView(), background);
    EXPECT_EQ(cell->textLabel()->shadowColor(), nullptr);
}

TEST_F(ChameleonCellTest, StyleAndLocationReachTheBackgroundsOnceConfigured) {
    base::Ref<KRChameleonCell> cell = makeCell();
    cell->setStyleProvider(videoCall());
    cell->setSectionLocation(tk::TableViewCellSectionLocationSingle);
    auto* first = grouped(cell->backgroundView());
    EXPECT_EQ(first->sectionLocation(), tk::TableViewCellSectionLocationSingle);
    EXPECT_EQ(cell->sectionLocation(), tk::TableViewCellSectionLocationSingle);
    // From now on a new provider's views are configured at once.
    cell->setStyleProvider(videoCall());
    auto* second = grouped(cell->backgroundView());
    ASSERT_NE(second, first);
    EXPECT_EQ(second->sectionLocation(), tk::TableViewCellSectionLocationSingle);
    // The plain selected background does not take them, and is skipped.
    EXPECT_EQ(cell->selectedBackgroundView()->className(), "View");
}

TEST_F(ChameleonCellTest, GroupedBackgroundKnowsItsPlaceAndRedrawsOnlyOnChange) {
    struct Case {
        int location;
        bool top, bottom;
    } cases[] = {{2, true, false}, {3, false, true}, {4, true, true}, {1, false, false}, {0, false, false}};
    for (const Case& c : cases) {
        base::Ref<KRTabulaGlimcallGroupedCellBackgroundView> view = KRTabulaGlimcallGroupedCellBackgroundView::create();
        view->setSectionLocation(c.location);
        EXPECT_EQ(view->isTopCell(), c.top) << c.location;
        EXPECT_EQ(view->isBottomCell(), c.bottom) << c.location;
        EXPECT_FALSE(view->isOpaque());
    }
    base::Ref<KRTabulaGlimcallGroupedCellBackgroundView> view = KRTabulaGlimcallGroupedCellBackgroundView::create();
    const int start = view->needsDisplayCount();
    view->setKrCellStyle(0);
    view->setSectionLocation(0);
    view->setFrame(tk::Rect{});
    EXPECT_EQ(view->needsDisplayCount(), start);
    view->setKrCellStyle(1);
    view->setSectionLocation(2);
    view->setFrame(tk::makeRect(0, 0, 10, 10));
    EXPECT_EQ(view->needsDisplayCount(), start + 3);
}

// Draws a 100 x 44 grouped background at the given place.
gfx::Bitmap drawGrouped(int location, int32_t style = 0) {
    base::Ref<KRTabulaGlimcallGroupedCellBackgroundView> view = KRTabulaGlimcallGroupedCellBackgroundView::create();
    view->setFrame(tk::makeRect(0, 0, 100, 44));
    view->setKrCellStyle(style);
    view->setSectionLocation(location);
    return renderView(*view);
}

TEST_F(ChameleonCellTest, MiddleCellDrawsBothSeparatorsAndSquareCorners) {
    gfx::Bitmap bitmap = drawGrouped(tk::TableViewCellSectionLocationMiddle);
    const gfx::Pixel fill = pixel(0, 0, 0, 51);     // black at 0.2, copied in
    const gfx::Pixel light = pixel(133, 133, 133);  // the separator below the cell above
    EXPECT_TRUE(near(bitmap.pixel(50, 20), fill)) << describe(bitmap.pixel(50, 20));
    EXPECT_TRUE(near(bitmap.pixel(50, 0), light)) << describe(bitmap.pixel(50, 0));
    // The dark separator (white at 0.15) over the fill on the last row.
    const gfx::Pixel dark = bitmap.pixel(50, 43);
    EXPECT_GT(dark.alpha, fill.alpha + 10) << describe(dark);
    EXPECT_GT(dark.red, 20) << describe(dark);
    // Outline (black at 0.7) down the left edge, into the square corner.
    EXPECT_GT(bitmap.pixel(0, 20).alpha, 150) << describe(bitmap.pixel(0, 20));
    EXPECT_GT(bitmap.pixel(0, 1).alpha, 150) << describe(bitmap.pixel(0, 1));
}

TEST_F(ChameleonCellTest, SingleCellIsRoundedShadowedAndHasNoSeparators) {
    gfx::Bitmap bitmap = drawGrouped(tk::TableViewCellSectionLocationSingle);
    // Rounded corners leave the corner pixels empty.
    EXPECT_EQ(bitmap.pixel(0, 0).alpha, 0);
    EXPECT_EQ(bitmap.pixel(99, 43).alpha, 0);
    // The top shadow (red artwork two points high in the test bundle, kept
    // whole as its top cap) lies over the fill along the top.
    EXPECT_TRUE(near(bitmap.pixel(50, 1), pixel(255, 0, 0))) << describe(bitmap.pixel(50, 1));
    EXPECT_TRUE(near(bitmap.pixel(50, 20), pixel(0, 0, 0, 51))) << describe(bitmap.pixel(50, 20));
    // The outline's lower edge, then the light line under it.
    EXPECT_GT(bitmap.pixel(50, 42).alpha, 150) << describe(bitmap.pixel(50, 42));
    // The light line under the outline's lower edge shows on the last row.
    EXPECT_TRUE(near(bitmap.pixel(50, 43), pixel(133, 133, 133), 4)) << describe(bitmap.pixel(50, 43));
}

TEST_F(ChameleonCellTest, CellStyle2AndTheEtchedPlainBackgroundShowNothing) {
    gfx::Bitmap bitmap = drawGrouped(tk::TableViewCellSectionLocationSingle, 2);
    for (int y : {0, 20, 43}) EXPECT_EQ(bitmap.pixel(50, y).alpha, 0) << y;

    base::Ref<KRTabulaGlimcallEtchedPlainCellBackgroundView> etched =
        KRTabulaGlimcallEtchedPlainCellBackgroundView::create();
    etched->setFrame(tk::makeRect(0, 0, 10, 5));
    etched->setBackgroundColor(tk::Color::redColor());
    gfx::Bitmap plain = renderView(*etched);
    EXPECT_EQ(plain.pixel(5, 0).alpha, 0) << "the top band is cleared";
    EXPECT_TRUE(near(plain.pixel(5, 1), pixel(255, 0, 0)));
    EXPECT_FALSE(etched->isOpaque());
}

}  // namespace
