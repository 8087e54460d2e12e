// The rows of the current card that are not values: linked cards, the link
// row and the video-call row, and where their taps go.
#include "KPUIContact/KRGlimcallCell.h"
#include "KPUIContact/KRLinkedCardsCell.h"
#include "KPUIContact/KRLinkedCardsPlaceholderCell.h"

#include "KPUIContact/KRCardGlimcallGroupItem.h"
#include "KPUIContact/KRCardLinkedCardsGroupItem.h"
#include "KPUIContact/KRCardLinkedCardsPlaceholderGroupItem.h"
#include "Base/Preferences.h"
#include "Services/VideoCallService.h"
#include "Testing/TestEnvironment.h"

#include "Toolkit/Application.h"
#include "Toolkit/Image.h"
#include "Toolkit/Label.h"

#include <gtest/gtest.h>

namespace {

// Records the row actions cells ask for.
class RowDelegate final : public base::Object, public KRPropertyCellDelegate {
public:
    static base::Ref<RowDelegate> create() { return base::adoptRef(new RowDelegate); }
    void propertyCell_didUpdateItem_withNewLabel(KRPropertyCell*, KRPropertyGroupItem*,
                                                 const std::optional<std::string>&) override {}
    void propertyCell_didUpdateItem_withNewValue(KRPropertyCell*, KRPropertyGroupItem*, const base::Value&) override {}
    void propertyCell_performActionForItem_withTransportType(KRContactCell*, KRCardGroupItem* item,
                                                             int64_t type) override {
        actions.push_back({item, type});
    }
    void propertyCellDidChangeLayout(KRPropertyCell*) override {}
    // The item pointers are raw and kept only to be compared, so a test must hold its own
    // references to the items until the checks are done.
    std::vector<std::pair<KRCardGroupItem*, int64_t>> actions;
};

class KRLinkedCardsCellTest : public testing_support::KRTest {};

// One delegate serves both cells, so the order of its list is the order of the two taps: the
// linked card first, the link row second.
TEST_F(KRLinkedCardsCellTest, RowsReportTheirItemWithTheTransportOfTheTap) {
    base::Ref<RowDelegate> delegate = RowDelegate::create();

    base::Ref<KRLinkedCardsCell> linked =
        KRLinkedCardsCell::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, "KRLinkedCardsCell");
    base::Ref<KRCardLinkedCardsGroupItem> linkedItem = KRCardLinkedCardsGroupItem::initWithContact(nullptr);
    linked->setCardGroupItem(linkedItem.ptr());
    linked->setDelegate(delegate.ptr());
    // Editing is switched on before the tap, so the checks below show that the row still acts in
    // that mode.
    linked->setEditing_animated(true, false);
    EXPECT_TRUE(linked->shouldPerformDefaultAction());
    linked->performDefaultAction();

    base::Ref<KRLinkedCardsPlaceholderCell> link = KRLinkedCardsPlaceholderCell::initWithStyle_reuseIdentifier(
        tk::TableViewCellStyleDefault, "KRLinkedCardsPlaceholderCell");
    base::Ref<KRCardLinkedCardsPlaceholderGroupItem> linkItem = KRCardLinkedCardsPlaceholderGroupItem::init();
    link->setCardGroupItem(linkItem.ptr());
    link->setDelegate(delegate.ptr());
    EXPECT_EQ(link->textLabel()->text(), linkItem->title());
    link->performDefaultAction();

    ASSERT_EQ(delegate->actions.size(), 2u);
    // Both rows report type 0, unlike the 1 and 3 of the video-call row in the next test. The
    // casts give make_pair the base pointer type that the recorded pairs have.
    EXPECT_EQ(delegate->actions[0], std::make_pair(static_cast<KRCardGroupItem*>(linkedItem.ptr()), int64_t(0)));
    EXPECT_EQ(delegate->actions[1], std::make_pair(static_cast<KRCardGroupItem*>(linkItem.ptr()), int64_t(0)));

    // A pooled cell reaches no one.
    linked->prepareForPool();
    // The test never clears the delegate itself and the delegate is still alive, so the count
    // staying at 2 is the work of prepareForPool.
    linked->performDefaultAction();
    EXPECT_EQ(delegate->actions.size(), 2u);
}

TEST_F(KRLinkedCardsCellTest, TheVideoCallRowOffersAudioOnlyWhereTheDeviceMakesAudioCalls) {
    struct Case {
        bool audio;
        std::vector<int64_t> buttons;  // trailing first
    };
    // Without audio the cell has one button, of type 3. With audio the button of type 1 takes the
    // first place and the one of type 3 moves to the second.
    for (const Case& c : {Case{false, {3}}, Case{true, {1, 3}}}) {
        // This has to come before the cell is made, because the buttons the cell gets depend on
        // the answer.
        svc::VideoCall::standIn().setAudioCallingAvailable(c.audio);
        base::Ref<RowDelegate> delegate = RowDelegate::create();
        base::Ref<KRGlimcallCell> cell =
            KRGlimcallCell::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, "KRGlimcallCell");
        base::Ref<KRCardGlimcallGroupItem> item = KRCardGlimcallGroupItem::init();
        cell->setCardGroupItem(item.ptr());
        cell->setDelegate(delegate.ptr());
        EXPECT_EQ(cell->isGlimcallAudioAvailable(), c.audio);

        std::vector<int64_t> buttons{cell->transportIcon1()->transportType()};
        // The second icon is null when audio calling is unavailable, so it is tested before each
        // use. The first one exists in both cases, only with a different type.
        if (cell->transportIcon2()) buttons.push_back(cell->transportIcon2()->transportType());
        EXPECT_EQ(buttons, c.buttons);

        // The answer is read once: a later change leaves the made cell alone.
        svc::VideoCall::standIn().setAudioCallingAvailable(!c.audio);
        EXPECT_EQ(cell->isGlimcallAudioAvailable(), c.audio);

        cell->performDefaultAction();
        // Three kinds of tap follow each other: the row itself, the first button, then the second
        // one if there is one. The delegate's list keeps that order.
        cell->transportIcon1()->sendActionsForControlEvents(tk::ControlEventTouchUpInside);
        if (cell->transportIcon2()) cell->transportIcon2()->sendActionsForControlEvents(tk::ControlEventTouchUpInside);
        std::vector<int64_t> reported;
        for (const auto& [reportedItem, type] : delegate->actions) {
            EXPECT_EQ(reportedItem, item.ptr());
            reported.push_back(type);
        }
        // The leading 3 is the tap on the row, which asks for the same type whether or not audio
        // is offered. The buttons follow, so the list is 3, 3 without audio and 3, 1, 3 with it.
        std::vector<int64_t> expected{3};
        expected.insert(expected.end(), c.buttons.begin(), c.buttons.end());
        EXPECT_EQ(reported, expected);

        cell->updateConstraints();
        size_t heights = 0;
        // Each button brings one height constraint with a constant of -15. Counting them matters,
        // since the loop alone would also pass if no height constraint were found.
        for (const auto& constraint : cell->contentView()->constraints())
            if (constraint->firstAttribute() == tk::LayoutAttributeHeight) {
                EXPECT_EQ(constraint->constant(), -15);
                ++heights;
            }
        EXPECT_EQ(heights, c.buttons.size());
    }
}

TEST_F(KRLinkedCardsCellTest, EditingHeightIsFixedWhileDisplayHeightFollowsTheTextSize) {
    base::Preferences::anyApplication()->setBool("KRUserFontSizesEnabled", true);
    tk::Application& application = tk::Application::shared();
    const std::string before = application.preferredContentSizeCategory();
    // Both heights are read once at the original text size, to have something to compare the large
    // size with.
    const float editing = KRLinkedCardsCell::cellHeightForEditing(true);
    const float display = KRLinkedCardsCell::cellHeightForEditing(false);
    application.setPreferredContentSizeCategory(tk::ContentSizeCategoryAccessibilityExtraLarge);
    const float largeEditing = KRLinkedCardsCell::cellHeightForEditing(true);
    const float largeDisplay = KRLinkedCardsCell::cellHeightForEditing(false);
    // The category belongs to the shared application, so it is put back before the checks;
    // otherwise later tests would run with the large text.
    application.setPreferredContentSizeCategory(before);
    EXPECT_EQ(editing, 44);
    EXPECT_EQ(largeEditing, 44);
    EXPECT_GT(display, 43);
    EXPECT_GT(largeDisplay, display);
}

TEST_F(KRLinkedCardsCellTest, ConstraintSetsSwapWithTheModeAndTheChevronMirrors) {
    base::Ref<KRLinkedCardsCell> cell =
        KRLinkedCardsCell::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, "KRLinkedCardsCell");
    // The test calls updateConstraints itself after each change of mode and then reads both flags,
    // so two sets active together would fail as well as the wrong one alone.
    cell->updateConstraints();
    EXPECT_TRUE(cell->displayConstraintsActive());
    EXPECT_FALSE(cell->editingConstraintsActive());
    cell->setEditing_animated(true, false);
    cell->updateConstraints();
    EXPECT_TRUE(cell->editingConstraintsActive());
    EXPECT_FALSE(cell->displayConstraintsActive());
    bool sourceEnds = false;
    // The flag stays false when no trailing constraint of the source label is found, so a missing
    // constraint fails just as a wrong constant does.
    for (const auto& constraint : cell->contentView()->constraints())
        if (constraint->firstItem() == cell->sourceLabel() && constraint->firstAttribute() == tk::LayoutAttributeTrailing)
            sourceEnds = constraint->constant() == 62;
    EXPECT_TRUE(sourceEnds) << "the source label ends 62 from the leading edge in editing";

    ASSERT_TRUE(cell->chevron()->image());
    // The default direction is global and is read while a cell is made. It is set back right after
    // the mirrored cell exists, ahead of the next ASSERT, which could leave the test early.
    tk::View::setDefaultLayoutDirection(tk::UserInterfaceLayoutDirectionRightToLeft);
    base::Ref<KRLinkedCardsCell> mirrored =
        KRLinkedCardsCell::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, "KRLinkedCardsCell");
    tk::View::setDefaultLayoutDirection(tk::UserInterfaceLayoutDirectionLeftToRight);
    ASSERT_TRUE(mirrored->chevron()->image());
    const gfx::Bitmap plain = cell->chevron()->image()->orientedBitmap();
    const gfx::Bitmap flipped = mirrored->chevron()->image()->orientedBitmap();
    ASSERT_EQ(plain.width(), flipped.width());
    // A blank or symmetric image would pass the mirror check without ever being flipped, so a
    // second flag asks for at least one pixel that differs in place.
    bool mirrorsEveryRow = true, differs = false;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            // Column x of one image is compared with column width - 1 - x of the other: at a width
            // of 10, column 0 with column 9 and column 3 with column 6.
            mirrorsEveryRow &= plain.premultiplied(x, y) == flipped.premultiplied(plain.width() - 1 - x, y);
            differs |= plain.premultiplied(x, y) != flipped.premultiplied(x, y);
        }
    EXPECT_TRUE(mirrorsEveryRow);
    EXPECT_TRUE(differs) << "the chevron is not symmetric, so its mirror differs";
}

}  // namespace
