// The legacy card row's geometry: label column, value area and first value
// field from the style provider, the label and badge placed on the value's
// baseline, and a measure without a view that equals the laid-out height.

#include "PersonCellFixtures.h"

#include "KRPersonCellContentView.h"

#include "Drawing/Bitmap.h"
#include "Testing/TestEnvironment.h"
#include "Toolkit/Font.h"

using namespace person_cell_testing;

namespace {

// Supplies the two style providers the cases compare, plus rows and badge images. The base
// provider has the same figures in both modes, so only RowStyle can show whether the editing
// figures are really used.
class PersonCellContentViewTest : public testing_support::KRTest {
protected:
    static base::Ref<KRStyleProviderProtocol> base() { return KRStyleProvider::defaultStyleProvider(); }
    // The base provider, or one with editing figures of its own.
    static base::Ref<KRStyleProviderProtocol> provider(bool rowStyle) {
        // A new object on each call, so figures changed on one RowStyle do not reach another case.
        if (rowStyle) return RowStyle::create();
        return base();
    }
    // The scale is 1, so the width in pixels is also the width in points that the layout works
    // with. The height of 12 does not show up in the expected badge frames, which are as high as a
    // label line.
    static base::Ref<tk::Image> badgeImage(float width) {
        base::Ref<gfx::BitmapContext> context = *gfx::BitmapContext::create(gfx::Size{width, 12}, 1);
        return tk::Image::imageWithCGImage_scale_orientation(context->makeImage(), 1, tk::ImageOrientationUp);
    }
    // Expected heights are taken from the font itself, so they hold whatever line height the
    // system font has.
    static float lineHeight(float size) { return tk::Font::systemFontOfSize(size)->lineHeight(); }
    // The provider may be null, which leaves the row without metrics. The height of 44 is only a
    // starting frame, since the laid-out height comes from the provider.
    base::Ref<KRPersonCellContentView> makeRow(base::RefPtr<KRStyleProviderProtocol> provider, float width = 300) {
        base::Ref<KRPersonCellContentView> row = KRPersonCellContentView::initWithFrame(tk::makeRect(0, 0, width, 44));
        row->setStyleProvider(std::move(provider));
        return row;
    }
};

TEST_F(PersonCellContentViewTest, ClassGeometryFollowsTheProvider) {
    struct Case {
        const char* name;
        bool rowStyle;
        bool editing;
        float width;
        tk::Rect label, value, firstValue;
    };
    // The insets run top, left, bottom, right. For a width of 300 the value area is 300 - 80 = 220
    // wide, and the first field starts at 80 + 3 = 83, is 220 - 3 - 5 = 212 wide and 44 - 12 - 11
    // = 21 high. The editing row has insets of 10, 8, 9, 6, so its field starts at 88 and is 240 -
    // 8 - 6 = 226 wide and 50 - 10 - 9 = 31 high.
    const Case cases[] = {
        // The base provider: rows 44 high, labels 80 wide, value insets (12, 3, 11, 5) in both modes.
        {"base display", false, false, 300, {0, 0, 80, 44}, {80, 0, 220, 44}, {83, 12, 212, 21}},
        {"base editing", false, true, 300, {0, 0, 80, 44}, {80, 0, 220, 44}, {83, 12, 212, 21}},
        {"base narrow", false, false, 120, {0, 0, 80, 44}, {80, 0, 40, 44}, {83, 12, 32, 21}},
        {"own display", true, false, 320, {0, 0, 80, 44}, {80, 0, 240, 44}, {83, 12, 232, 21}},
        // Editing takes the editing row height and insets.
        {"own editing", true, true, 320, {0, 0, 80, 50}, {80, 0, 240, 50}, {88, 10, 226, 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base::Ref<KRStyleProviderProtocol> chosen = provider(c.rowStyle);
        tk::Rect label, value;
        // The height passed in is 0, yet the frames come out 44 or 50 high, because the row height
        // is the provider's.
        KRPersonCellContentView::computeLabelViewFrame_valueViewFrame_forSize_styleProvider_whenEditing(
            &label, &value, tk::Size(c.width, 0), chosen.ptr(), c.editing);
        EXPECT_EQ(text(label), text(c.label));
        EXPECT_EQ(text(value), text(c.value));
        // The first value field does not follow the value area's own y.
        tk::Rect lowered = value.offsetBy(0, 7);
        // The area now starts at y 7, but the field stays at 12, or 10 when RowStyle is editing:
        // its y is the top inset alone, while its x does follow the area.
        EXPECT_EQ(text(KRPersonCellContentView::firstValueFrameForValueViewFrame_styleProvider_whenEditing(
                      lowered, chosen.ptr(), c.editing)),
                  text(c.firstValue));
    }
}

TEST_F(PersonCellContentViewTest, FramesAskedAloneOrWithoutProvider) {
    base::Ref<KRStyleProviderProtocol> provider = base();
    // The value frame asked without the label frame spans the whole width.
    tk::Rect value(1, 1, 1, 1);
    // The rectangle starts as four ones, so a result that was never written would fail the check.
    KRPersonCellContentView::computeLabelViewFrame_valueViewFrame_forSize_styleProvider_whenEditing(
        nullptr, &value, tk::Size(300, 0), provider.ptr(), false);
    EXPECT_EQ(text(value), text({0, 0, 300, 44}));
    tk::Rect label;
    // Either output may be null. Leaving out the value frame does not change the label column,
    // whereas leaving out the label frame widens the value area.
    KRPersonCellContentView::computeLabelViewFrame_valueViewFrame_forSize_styleProvider_whenEditing(
        &label, nullptr, tk::Size(300, 0), provider.ptr(), false);
    EXPECT_EQ(text(label), text({0, 0, 80, 44}));

    // No provider: zero metrics, so zero-high frames and a zero row.
    KRPersonCellContentView::computeLabelViewFrame_valueViewFrame_forSize_styleProvider_whenEditing(
        &label, &value, tk::Size(300, 0), nullptr, true);
    // Both rectangles still held the results of the calls above, so these zeros must have been
    // written by this call. With a label column of width 0 the value area starts at 0 and keeps
    // the full 300.
    EXPECT_EQ(text(label), text({0, 0, 0, 0}));
    EXPECT_EQ(text(value), text({0, 0, 300, 0}));
    EXPECT_EQ(
        text(KRPersonCellContentView::firstValueFrameForValueViewFrame_styleProvider_whenEditing(value, nullptr, true)),
        text({0, 0, 300, 0}));
    // Setting text and laying out must also work with no provider. The row's own frame is 44 high,
    // but it measures 0 because the height comes from the metrics.
    base::Ref<KRPersonCellContentView> row = makeRow(nullptr);
    row->setLabelText("home");
    row->layoutIfNeeded();
    EXPECT_EQ(row->sizeThatFits(tk::Size(300, 0)).height, 0);
    EXPECT_EQ(row->labelBaselineAdjustment(), 0);
}

TEST_F(PersonCellContentViewTest, RowLayoutPlacesLabelAndBadge) {
    // Base fonts: value bold 15, label 13; their ascenders differ by 1.86, so the label moves down 2.
    const float line = lineHeight(13);
    struct Case {
        const char* name;
        bool rowStyle, editing, withLabel;
        float badgeWidth;
        tk::Rect labelViewRect, valueViewRect, labelFrame, badgeFrame;
    };
    // In the first row the label's y is the top inset of 12 plus the baseline shift of 2, and its
    // width of 72 runs from 5 to 77 in the 80 wide column. A badge of 16 plus the padding of 4
    // moves x from 5 to 25 and cuts the width from 72 to 52, so the right edge stays at 77.
    const Case cases[] = {
        {"label", false, false, true, 0, {0, 0, 80, 44}, {80, 0, 220, 44}, {5, 14, 72, line}, {}},
        // The badge sits at the label inset; the label moves right by its width and the padding of 4.
        {"label and badge",
         false,
         true,
         true,
         16,
         {0, 0, 80, 44},
         {80, 0, 220, 44},
         {25, 14, 52, line},
         {5, 14, 16, line}},
        // Editing insets put the label at 10 + 2.
        {"editing", true, true, true, 16, {0, 0, 80, 50}, {80, 0, 220, 50}, {25, 12, 52, line}, {5, 12, 16, line}},
        // Without a label the value area is the whole row and the label column is empty.
        {"no label", false, false, false, 0, {0, 0, 0, 0}, {0, 0, 300, 44}, {}, {}},
        {"badge only", true, true, false, 16, {0, 0, 0, 0}, {0, 0, 300, 50}, {}, {5, 12, 16, line}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base::Ref<KRStyleProviderProtocol> chosen = provider(c.rowStyle);
        base::Ref<KRPersonCellContentView> row = makeRow(chosen.ptr());
        if (c.withLabel) row->setLabelText("mobile");
        // A width of 0 in the table stands for a row without a badge.
        if (c.badgeWidth) row->setBadgeIcon(badgeImage(c.badgeWidth));
        // The height of 1000 on offer is not used up: the returned height is that of the value
        // area, 44 or 50.
        const tk::Size size = KRPersonCellContentView::layoutSubviewsForView_usingSize_styleProvider_whenEditing(
            row.ptr(), tk::Size(300, 1000), chosen.ptr(), c.editing);
        EXPECT_EQ(size.width, 300);
        EXPECT_EQ(size.height, c.valueViewRect.size.height);
        // The mode passed to the static call is stored in the row, so later questions to the row
        // answer for that mode.
        EXPECT_EQ(row->isEditing(), c.editing);
        EXPECT_EQ(text(row->labelViewRect()), text(c.labelViewRect));
        EXPECT_EQ(text(row->valueViewRect()), text(c.valueViewRect));
        // A row without label text has no label view, so the label checks would have nothing to
        // look at.
        if (c.withLabel) {
            ASSERT_TRUE(row->label());
            EXPECT_EQ(text(row->label()->frame()), text(c.labelFrame));
            // rectForView gives the label's own frame, and backgroundRectForView gives the whole
            // column it stands in.
            EXPECT_EQ(text(row->rectForView(row->label())), text(c.labelFrame));
            EXPECT_EQ(text(row->backgroundRectForView(row->label())), text(c.labelViewRect));
        }
        // The badge takes the same baseline shift even when there is no label: in the last row its
        // y is 10 + 2 = 12.
        if (c.badgeWidth) {
            EXPECT_EQ(text(row->frameForBadge()), text(c.badgeFrame));
        }
        // Parts the base row does not know have no rectangle.
        EXPECT_EQ(text(row->rectForView(row.ptr())), text({}));
        EXPECT_EQ(text(row->backgroundRectForView(nullptr)), text({}));
    }
}

TEST_F(PersonCellContentViewTest, MeasuredHeightIsTheLaidOutHeight) {
    for (bool rowStyle : {false, true}) {
        for (bool editing : {false, true}) {
            for (float width : {320.0f, 200.0f}) {
                SCOPED_TRACE(base::format("own %@ editing %@ width %@", rowStyle, editing, double(width)));
                base::Ref<KRStyleProviderProtocol> chosen = provider(rowStyle);
                // A null view asks for the measurement alone. The result has to match what a real
                // row gets from the same provider, width and mode.
                const tk::Size measured =
                    KRPersonCellContentView::layoutSubviewsForView_usingSize_styleProvider_whenEditing(
                        nullptr, tk::Size(width, 1000), chosen.ptr(), editing);
                base::Ref<KRPersonCellContentView> row = makeRow(chosen.ptr(), width);
                row->setLabelText("work");
                KRPersonCellContentView::layoutSubviewsForView_usingSize_styleProvider_whenEditing(
                    row.ptr(), tk::Size(width, 1000), chosen.ptr(), editing);
                EXPECT_EQ(measured.width, width);
                EXPECT_EQ(measured.height, row->valueViewRect().size.height);
                EXPECT_EQ(measured.height, row->labelViewRect().size.height);
                // sizeThatFits takes no mode, so it relies on the one the layout call above left
                // in the row. Asked before that call, a RowStyle row meant for editing would not
                // yet know to answer 50 instead of 44.
                EXPECT_EQ(row->sizeThatFits(tk::Size(width, 1000)).height, measured.height);
            }
        }
    }
}

TEST_F(PersonCellContentViewTest, MeasuringLaysNothingOut) {
    base::Ref<KRPersonCellContentView> row = makeRow(base(), 300);
    row->setLabelText("home");
    // Lays the row out first, so the frames saved next are real ones and not the initial values.
    row->layoutIfNeeded();
    const tk::Rect labelFrame = row->label()->frame();
    const tk::Rect valueArea = row->valueViewRect();
    // The row is 300 wide and is measured for 120. The answer follows the question, while the
    // frames stay those of the 300 wide layout.
    EXPECT_EQ(row->sizeThatFits(tk::Size(120, 0)).width, 120);
    EXPECT_EQ(text(row->valueViewRect()), text(valueArea));
    EXPECT_EQ(text(row->label()->frame()), text(labelFrame));
}

TEST_F(PersonCellContentViewTest, BaselineAdjustmentRoundsToTheNearestWholePoint) {
    // Ascenders of the regular font: 12.07 at 13, 12.53 at 13.5, 13.00 at 14, 13.92 at 15.
    struct Case {
        float value, label, editingLabel;
        bool editing;
        float expected;
    };
    // The shift is the value font's ascender less the label font's, rounded to the nearest whole
    // number in both directions. A positive result moves the label down, a negative one up. In the
    // last two rows value and label are both 13, so the shift is 0 until editing brings in the
    // larger editing label font.
    const Case cases[] = {
        {15, 13, 0, false, 2},     // 1.86 up, not truncated to 1
        {13, 15, 0, false, -2},    // -1.86 down
        {13.5f, 13, 0, false, 0},  // 0.46 not raised to 1
        {13, 13.5f, 0, false, 0},  // -0.46 not lowered to -1
        {14, 13, 0, false, 1},     // 0.93
        // While editing the editing label font counts (bold 15 here).
        {13, 13, 15, true, -2},
        {13, 13, 15, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(base::format("value %@ label %@ editing label %@ editing %@", double(c.value), double(c.label),
                                  double(c.editingLabel), c.editing));
        base::Ref<RowStyle> provider = RowStyle::create();
        provider->m_valueFontSize = c.value;
        provider->m_labelFontSize = c.label;
        // A 0 in the table means the editing label is the same size as the plain label.
        provider->m_editingLabelFontSize = c.editingLabel ? c.editingLabel : c.label;
        base::Ref<KRPersonCellContentView> row = makeRow(provider);
        // The adjustment is worked out during layout and for the mode given here, so this call has
        // to come before the value is read. No label text is needed for it.
        KRPersonCellContentView::layoutSubviewsForView_usingSize_styleProvider_whenEditing(row.ptr(), tk::Size(300, 0),
                                                                                           provider.ptr(), c.editing);
        EXPECT_EQ(row->labelBaselineAdjustment(), c.expected);
    }
}

TEST_F(PersonCellContentViewTest, LabelAndBadgeViewsComeAndGo) {
    base::Ref<RowStyle> provider = RowStyle::create();
    provider->m_letterpress = base::Value(int64_t(1));
    base::Ref<KRPersonCellContentView> row = makeRow(provider);
    row->setLabelText("");
    // Empty text counts as no label, so no view is made for it.
    EXPECT_FALSE(row->label());
    row->setLabelText("home");
    tk::Label* label = row->label();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->superview(), row.ptr());
    EXPECT_EQ(label->text(), "home");
    EXPECT_EQ(label->font()->pointSize(), 13);
    EXPECT_EQ(label->minimumFontSize(), 10);
    EXPECT_EQ(label->textAlignment(), tk::TextAlignmentRight);
    EXPECT_TRUE(label->adjustsFontSizeToFitWidth());
    row->setLabelText("work");
    // New text goes into the existing view, so a pointer to the label stays good while the text
    // merely changes.
    EXPECT_EQ(row->label(), label);
    row->layoutIfNeeded();
    // Read after a layout pass. The value is the one given to the provider at the top, handed on
    // to the label unchanged.
    EXPECT_EQ(label->letterpressStyle(), base::Value(int64_t(1)));

    row->setBadgeIcon(badgeImage(20));
    // The two subviews are the label and the badge.
    const size_t withBadge = row->subviews().size();
    EXPECT_EQ(withBadge, 2u);
    row->layoutIfNeeded();
    // The label inset of 5, the badge width of 20 and the padding of 4 put the label at 29.
    EXPECT_EQ(label->frame().origin.x, 5 + 20 + 4);
    row->setBadgeIcon(nullptr);
    // A null image takes the badge view out of the row instead of leaving an empty one, and the
    // next layout moves the label back to its inset.
    EXPECT_EQ(row->subviews().size(), 1u);
    row->layoutIfNeeded();
    EXPECT_EQ(label->frame().origin.x, 5);

    // Without its label the row gives the whole width to the value.
    row->setLabelText("");
    // Empty text also removes a label that was there. The raw pointer taken above is therefore not
    // used from here on.
    EXPECT_FALSE(row->label());
    EXPECT_TRUE(row->subviews().empty());
    row->layoutIfNeeded();
    EXPECT_EQ(text(row->labelViewRect()), text({}));
    EXPECT_EQ(text(row->valueViewRect()), text({0, 0, 300, 44}));
}

TEST_F(PersonCellContentViewTest, OnlyARealFrameChangeAsksForLayout) {
    base::Ref<KRPersonCellContentView> row = makeRow(base());
    // Clears the layout request of a new row, so the checks below see only what setFrame asks for.
    row->layoutIfNeeded();
    row->setFrame(row->frame());
    EXPECT_FALSE(row->needsLayout());
    // Only the y changes here, and that already counts as a real change.
    row->setFrame(tk::makeRect(0, 10, 300, 44));
    EXPECT_TRUE(row->needsLayout());
    row->layoutIfNeeded();
    row->setFrame(tk::makeRect(0, 10, 250, 44));
    row->layoutIfNeeded();
    // The value area follows the new width of 250, all of it because this row has no label.
    EXPECT_EQ(text(row->valueViewRect()), text({0, 0, 250, 44}));
}

}  // namespace
