/*
 * Tests a contact card table and its group header/footer view, covering defaults, dequeuing, text
 * attributes, cell styling, index paths and layout constraints. Each test builds its own objects,
 * changes a property, then calls the update method by hand (tintColorDidChange,
 * applyCellAppearance, updateConstraints) before reading the result. The header fixture derives
 * from the table fixture, so its tests can also use table() and videoCallHost(). The shared state
 * they touch is the main bundle, which two tests replace before creating any view in order to
 * check the alternative look.
 */
#include "KPUIContact/KRContactView.h"

#include "Categories/Color+KRUIDefaultColors.h"
#include "Categories/Font+KRFonts.h"
#include "Categories/IndexPath+KRContactView.h"
#include "Categories/Label+TextAttributes.h"
#include "KPUIContact/KRContactCell.h"
#include "KPUIContact/KRGroupHeaderFooterView.h"
#include "KRPixelAlignment.h"

#include "Base/Bundle.h"
#include "Testing/TestEnvironment.h"
#include "Toolkit/Color.h"
#include "Toolkit/Font.h"
#include "Toolkit/Layer.h"

namespace {

using base::Ref;
using base::RefPtr;

// Returns a borrowed pointer. The reference taken from the dictionary is gone on return, so the
// attributes must keep the colour alive while the caller uses it.
tk::Color* foreground(const base::Dictionary& attributes) {
    return attributes.get(TextAttributes::kForegroundColorAttribute).asObjectOf<tk::Color>().get();
}
tk::Font* font(const base::Dictionary& attributes) {
    return attributes.get(TextAttributes::kFontAttribute).asObjectOf<tk::Font>().get();
}

class KRContactViewTableTests : public testing_support::KRTest {
protected:
    static Ref<KRContactView> table() {
        return KRContactView::initWithFrame_contact(tk::makeRect(0, 0, 320, 480), KPContact::contact());
    }
    // Changes the identifier of the process-wide main bundle. Tests call it before creating a
    // table or header, so construction already sees the new host.
    void videoCallHost() { base::Bundle::setMainBundle(mainBundleRoot(), "com.orvane.glimcall", {}); }
};

TEST_F(KRContactViewTableTests, ACardTableIsAPlainTableWithoutSeparatorsThatSelectsWhileEditing) {
    Ref<KRContactView> t = table();
    EXPECT_EQ(t->style(), tk::TableViewStylePlain);
    EXPECT_NE(t->contact(), nullptr);
    EXPECT_EQ(t->separatorStyle(), tk::TableViewCellSeparatorStyleNone);
    EXPECT_EQ(t->keyboardDismissMode(), 2);
    EXPECT_TRUE(t->allowsSelectionDuringEditing());
    EXPECT_TRUE(t->isCellsLayoutCachingEnabled());
    const KRInsets margins = t->contentMargins();
    // Packing the margins into arrays compares all four in one expectation, in the order top,
    // left, bottom, right: 35 on the left and 44 at the bottom.
    EXPECT_EQ((std::array{margins.top, margins.left, margins.bottom, margins.right}), (std::array{0.f, 35.f, 44.f, 0.f}));

    Ref<tk::View> header = tk::View::create();
    // The setter diverts the view to customHeaderView, so reading tableHeaderView back gives null
    // rather than the view just set.
    t->setTableHeaderView(header.ptr());
    EXPECT_EQ(t->customHeaderView(), header.ptr());
    EXPECT_EQ(t->tableHeaderView(), nullptr) << "the platform header is not used";
}

TEST_F(KRContactViewTableTests, RegisteredRowsAreBuiltFromTheirClassEvenWithThePoolsOff) {
    Ref<KRContactView> t = table();
    // With caching off, the dequeues below have to succeed through class registration alone.
    t->setCellsLayoutCachingEnabled(false);
    Ref<tk::TableViewCell> spacer =
        t->dequeueReusableCellWithIdentifier_forIndexPath(KRContactView::cellIdentifierForGroupSpacer(), {0, 0});
    // The dequeue returns the base cell type, so the cast proves that the registered subclass was
    // built and not a plain cell.
    EXPECT_NE(dynamic_cast<KRContactCell*>(spacer.ptr()), nullptr);
    EXPECT_EQ(spacer->reuseIdentifier(), "KRContactCell");

    RefPtr<tk::TableViewHeaderFooterView> header =
        t->dequeueReusableHeaderFooterViewWithIdentifier(KRContactView::headerFooterIdentifierForGroupHeaderFooter());
    EXPECT_NE(dynamic_cast<KRGroupHeaderFooterView*>(header.get()), nullptr);
    EXPECT_EQ(header->reuseIdentifier(), "KRGroupHeaderFooterView");

    EXPECT_ASSERTION(t->registerPropertyCellClass("KRNoSuchCell"), "No cell class is registered as KRNoSuchCell");
}

TEST_F(KRContactViewTableTests, TextAttributesFollowThePreferredFontsAndTheTint) {
    Ref<KRContactView> t = table();
    EXPECT_EQ(font(t->labelTextAttributes())->pointSize(),
              KRFonts::kr_preferredFontForTextStyle(tk::FontTextStyleSubheadline)->pointSize());
    EXPECT_EQ(font(t->valueTextAttributes())->pointSize(),
              KRFonts::kr_preferredFontForTextStyle(tk::FontTextStyleBody)->pointSize());
    EXPECT_TRUE(colorsEqual(foreground(t->valueTextAttributes()), KRUIDefaultColors::cardValueTextColor().get()));
    EXPECT_TRUE(colorsEqual(foreground(t->labelTextAttributes()), t->tintColor().ptr()));

    t->setTintColor(tk::Color::redColor());
    // Called explicitly so the test does not depend on the tint setter sending the notification.
    // Label and action colours follow the tint, while the value colour must stay as it was.
    t->tintColorDidChange();
    EXPECT_TRUE(colorsEqual(foreground(t->labelTextAttributes()), tk::Color::redColor().ptr()));
    EXPECT_TRUE(colorsEqual(foreground(t->actionTextAttributes()), tk::Color::redColor().ptr()));
    EXPECT_TRUE(colorsEqual(foreground(t->valueTextAttributes()), KRUIDefaultColors::cardValueTextColor().get()))
        << "values keep their colour";

    // This second table is never given a red tint, so a red label colour can only have come from
    // copying the first table's attributes.
    Ref<KRContactView> other = table();
    other->setAttributesFromContactView(*t);
    EXPECT_TRUE(colorsEqual(foreground(other->labelTextAttributes()), tk::Color::redColor().ptr()));
}

TEST_F(KRContactViewTableTests, CellsTakeTheCardsMarginsColoursAndSelectedBackground) {
    Ref<KRContactView> t = table();
    t->setContentMargins(KRInsets{0, 20, 44, 6});
    t->setBackgroundColor(tk::Color::greenColor());
    t->setSeparatorColor(tk::Color::redColor());
    // The cell is created directly and not dequeued, so the values checked below come from the
    // explicit applyCellAppearance call.
    Ref<KRContactCell> cell = KRContactCell::initWithStyle_reuseIdentifier(0, "KRContactCell");
    t->applyCellAppearance(cell.ptr());

    EXPECT_EQ(cell->leftContentMargin(), 20);
    EXPECT_EQ(cell->rightContentMargin(), 6);
    // The casts give the braced list a single element type. The cell, its content view and its
    // label must all carry the table's background.
    for (tk::View* v :
         {static_cast<tk::View*>(cell.ptr()), cell->contentView(), static_cast<tk::View*>(cell->textLabel())})
        EXPECT_TRUE(colorsEqual(v->backgroundColor(), tk::Color::greenColor().ptr()));
    EXPECT_TRUE(colorsEqual(cell->contactSeparatorColor(), tk::Color::redColor().ptr()));
    // No selection colour has been set yet, so no background view is created for it.
    EXPECT_EQ(cell->selectedBackgroundView(), nullptr);

    t->setSelectedCellBackgroundColor(tk::Color::grayColor());
    // Setting the colour on the table is followed by another apply, which is what carries it to an
    // existing cell.
    t->applyCellAppearance(cell.ptr());
    tk::View* selected = cell->selectedBackgroundView();
    ASSERT_NE(selected, nullptr);
    EXPECT_TRUE(colorsEqual(selected->backgroundColor(), tk::Color::grayColor().ptr()));
    // The selected background starts at the cell's bounds, and its flexible width and height keep
    // it filling the cell on resize.
    EXPECT_EQ(selected->frame(), cell->bounds());
    EXPECT_EQ(selected->autoresizingMask(),
              unsigned(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight));
    EXPECT_EQ(selected->layer()->blendMode(), tk::BlendModeNormal);
    EXPECT_TRUE(cell->layer()->allowsGroupOpacity());

    // A null colour must remove the view installed earlier, otherwise a cell styled again would
    // keep a stale selection background.
    t->setSelectedCellBackgroundColor(nullptr);
    t->applyCellAppearance(cell.ptr());
    EXPECT_EQ(cell->selectedBackgroundView(), nullptr);
}

TEST_F(KRContactViewTableTests, InTheVideoCallApplicationSelectionAndSeparatorOverlayTheBlur) {
    videoCallHost();
    Ref<KRContactView> t = table();
    t->setSelectedCellBackgroundColor(tk::Color::grayColor());
    Ref<KRContactCell> cell = KRContactCell::initWithStyle_reuseIdentifier(0, "KRContactCell");
    t->applyCellAppearance(cell.ptr());
    EXPECT_EQ(cell->selectedBackgroundView()->layer()->blendMode(), tk::BlendModeBackdropOverlay);
    // A layer composited as a group blends its sublayers with each other first, which would keep
    // the overlay from reaching the content behind the cell. Both group flags are therefore off
    // here, whereas the ordinary host keeps group opacity on.
    EXPECT_FALSE(cell->layer()->allowsGroupOpacity());
    EXPECT_FALSE(cell->layer()->allowsGroupBlending());
    EXPECT_EQ(cell->separatorView()->layer()->blendMode(), tk::BlendModeBackdropOverlay);
}

TEST_F(KRContactViewTableTests, IndexPathsNameItemsWithinGroups) {
    // The item comes first and the group second, so (4, 2) is row 4 of section 2. Using two
    // different numbers exposes swapped arguments.
    const tk::IndexPath path = KRContactViewIndexPath::indexPathForItem_inGroup(4, 2);
    EXPECT_EQ(path, tk::IndexPath::indexPathForRow_inSection(4, 2));
    EXPECT_EQ(KRContactViewIndexPath::kr_group(path), 2);
    EXPECT_EQ(KRContactViewIndexPath::kr_item(path), 4);
}

// ---- Group header/footer view

class KRGroupHeaderFooterViewTests : public KRContactViewTableTests {
protected:
    static Ref<KRGroupHeaderFooterView> view() {
        return KRGroupHeaderFooterView::initWithReuseIdentifier("KRGroupHeaderFooterView");
    }
    // Finds the first constraint held by the owner that ties the item's attribute to the owner's.
    // Direction matters: one written with the owner as first item is not matched. The constant is
    // not compared, so callers check it themselves. The result is borrowed from the owner, and
    // null means no match.
    static const tk::LayoutConstraint* find(const tk::View& owner, const tk::View* item, tk::LayoutAttribute attribute,
                                            tk::LayoutAttribute toAttribute) {
        for (const auto& c : owner.constraints())
            if (c->firstItem() == item && c->firstAttribute() == attribute && c->secondItem() == &owner &&
                c->secondAttribute() == toAttribute)
                return c.ptr();
        return nullptr;
    }
};

TEST_F(KRGroupHeaderFooterViewTests, HairlinesHugTheEdgesAndTheTitleSitsOnTheBottom) {
    Ref<KRGroupHeaderFooterView> v = view();
    EXPECT_TRUE(v->isGroupedStyle());
    EXPECT_TRUE(KRGroupHeaderFooterView::requiresConstraintBasedLayout());
    // The expected thickness goes through the same rounding helper with the same view, so it holds
    // at whatever scale the test runs.
    const float h = KRUIRoundToViewScale(0.5f, v.ptr());
    using A = tk::LayoutAttribute;
    // Each row reads as item.attribute = view.toAttribute + constant. The hairlines get their
    // thickness from two edges: the top one runs from the view's top to top + h, the bottom one
    // from bottom - h to bottom. Offsets are negative when measured up from the bottom edge, as
    // with the title's baseline.
    struct Case {
        tk::View* item;
        A attribute, toAttribute;
        float constant;
    } cases[] = {
        {v->topSeparatorView(), tk::LayoutAttributeLeading, tk::LayoutAttributeLeading, 0},
        {v->topSeparatorView(), tk::LayoutAttributeTrailing, tk::LayoutAttributeTrailing, 0},
        {v->topSeparatorView(), tk::LayoutAttributeTop, tk::LayoutAttributeTop, 0},
        {v->topSeparatorView(), tk::LayoutAttributeBottom, tk::LayoutAttributeTop, h},
        {v->bottomSeparatorView(), tk::LayoutAttributeLeading, tk::LayoutAttributeLeading, 0},
        {v->bottomSeparatorView(), tk::LayoutAttributeTrailing, tk::LayoutAttributeTrailing, 0},
        {v->bottomSeparatorView(), tk::LayoutAttributeTop, tk::LayoutAttributeBottom, -h},
        {v->bottomSeparatorView(), tk::LayoutAttributeBottom, tk::LayoutAttributeBottom, 0},
        {v->titleLabel(), tk::LayoutAttributeLeading, tk::LayoutAttributeLeading, 35},
        {v->titleLabel(), tk::LayoutAttributeLastBaseline, tk::LayoutAttributeBottom, -KRUIRoundToViewScale(10, v.ptr())},
    };
    for (const Case& c : cases) {
        const tk::LayoutConstraint* found = find(*v, c.item, c.attribute, c.toAttribute);
        // Stops before a missing constraint is dereferenced, and prints the attribute pair because
        // the failing line is the same for every row.
        ASSERT_NE(found, nullptr) << c.attribute << " to " << c.toAttribute;
        EXPECT_EQ(found->constant(), c.constant) << c.attribute << " to " << c.toAttribute;
    }
    // Compares pointers: leftMarginConstraint must be the very constraint installed on the view,
    // so changing its constant moves the title.
    EXPECT_EQ(find(*v, v->titleLabel(), tk::LayoutAttributeLeading, tk::LayoutAttributeLeading),
              v->leftMarginConstraint());
    EXPECT_TRUE(colorsEqual(v->topSeparatorView()->backgroundColor(), KRUIDefaultColors::cardCellSeparatorColor().get()));
    EXPECT_TRUE(colorsEqual(v->titleLabel()->textColor(), tk::Color::colorWithWhite_alpha(0, 0.7f).ptr()));
}

TEST_F(KRGroupHeaderFooterViewTests, EditingWidensTheMarginAtTheNextConstraintPass) {
    Ref<KRGroupHeaderFooterView> v = view();
    // Runs an initial pass first, so the later check of needsUpdateConstraints reflects setEditing
    // and not a request left from construction.
    v->updateConstraints();
    v->setEditing(true);
    EXPECT_FALSE(v->needsUpdateConstraints()) << "setting editing asks for no pass";
    // The constant changes only inside updateConstraints. It stays 35 after setEditing(true),
    // becomes 46 on the next pass, and returns to 35 after editing is turned off and another pass
    // runs.
    EXPECT_EQ(v->leftMarginConstraint()->constant(), 35);
    v->updateConstraints();
    EXPECT_EQ(v->leftMarginConstraint()->constant(), 46);
    v->setEditing(false);
    v->updateConstraints();
    EXPECT_EQ(v->leftMarginConstraint()->constant(), 35);
}

TEST_F(KRGroupHeaderFooterViewTests, AViewFromThePoolHasAnEmptyTitle) {
    Ref<KRContactView> t = table();
    const std::string identifier = KRContactView::headerFooterIdentifierForGroupHeaderFooter();
    RefPtr<tk::TableViewHeaderFooterView> header = t->dequeueReusableHeaderFooterViewWithIdentifier(identifier);
    auto* group = dynamic_cast<KRGroupHeaderFooterView*>(header.get());
    ASSERT_NE(group, nullptr);
    group->titleLabel()->setText("Phone");
    // Puts the header back in the pool with its title still set to "Phone", so the next dequeue
    // has something to clear.
    t->cacheCellsForReuse();
    // Getting the same pointer proves reuse. A newly built view could have an empty title without
    // any reset, and the header reference held above keeps the address from being recycled.
    EXPECT_EQ(t->dequeueReusableHeaderFooterViewWithIdentifier(identifier).get(), group);
    EXPECT_EQ(group->titleLabel()->text(), "");
}

TEST_F(KRGroupHeaderFooterViewTests, InTheVideoCallApplicationTheHeaderIsDark) {
    videoCallHost();
    Ref<KRGroupHeaderFooterView> v = view();
    EXPECT_TRUE(colorsEqual(v->titleLabel()->textColor(), tk::Color::whiteColor().ptr()));
    // The float literals matter: integer 128 / 255 would be 0, while here each channel is about
    // 0.502.
    EXPECT_TRUE(
        colorsEqual(v->bottomSeparatorView()->backgroundColor(),
                    tk::Color::colorWithRed_green_blue_alpha(128.0f / 255, 128.0f / 255, 128.0f / 255, 0.8f).ptr()));
    EXPECT_TRUE(colorsEqual(v->contentView()->backgroundColor(),
                            tk::Color::colorWithRed_green_blue_alpha(0.25f, 0.25f, 0.25f, 1).ptr()));
}

}  // namespace
