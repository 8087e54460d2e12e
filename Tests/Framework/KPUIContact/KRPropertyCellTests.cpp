/*
 * Checks the base property cell on its own, without a card controller: label width limits, the
 * inner view's frame within a group, the swap between display and editing constraints, and the
 * texts taken from an item. Changes to mode or margin reach the constraints when
 * updateConstraintsIfNeeded() runs, so the tests call it before they look at the inner view.
 * Whether a constraint set was kept or rebuilt is decided by object identity, not by equal
 * numbers. Only the tests that need a row create a contact, on first use.
 */
#include "KPUIContact/KRPropertyCell.h"

#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KRPropertyGroupItem.h"
#include "Testing/DatabaseTest.h"
#include "Toolkit/LayoutConstraint.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using base::Ref;
using base::RefPtr;

// The first constraint that ties `item`'s attribute to anything, or nothing.
tk::LayoutConstraint* constraintOf(const KRLayoutConstraints& constraints, const tk::View* item,
                                   tk::LayoutAttribute attribute, tk::LayoutRelation relation = tk::LayoutRelationEqual) {
    // The pointer is borrowed from the list and is good only while some set still holds the
    // constraint.
    for (const Ref<tk::LayoutConstraint>& c : constraints)
        if (c->firstItem() == item && c->firstAttribute() == attribute && c->relation() == relation) return c.ptr();
    return nullptr;
}

// Compares the same objects in the same order and number. A set rebuilt with identical constants
// counts as different, which is how the tests tell a kept set from a new one.
bool sameConstraints(const KRLayoutConstraints& a, const KRLayoutConstraints& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(),
        [](const Ref<tk::LayoutConstraint>& x, const Ref<tk::LayoutConstraint>& y) { return x.ptr() == y.ptr(); });
}

class KRPropertyCellTests : public testing_support::DatabaseHandleTest {
protected:
    void TearDown() override {
        // The contact is released before the base class takes down the database it was saved in.
        contact = nullptr;
        DatabaseHandleTest::TearDown();
    }

    // Rows made in one test share a single contact, saved on the first call. The text becomes the
    // row's value, and passing nullopt gives a value without a label.
    Ref<KRPropertyGroupItem> item(const char* number, std::optional<std::string> label = std::string(KPLabelHome)) {
        if (!contact) {
            contact = KPMutableContact::contact();
            contact->setGivenName("Ann");
            EXPECT_TRUE(contact->saveContactInKinroll(kinroll.get()));
        }
        return KRPropertyGroupItem::propertyGroupItemWithLabeledValue_property_contact(
            KPLabeledValue::labeledValueWithLabel_value(std::move(label), base::Value(std::string(number))).ptr(),
            "relatedNames", contact);
    }

    static Ref<KRPropertyCell> cell() { return KRPropertyCell::initWithStyle_reuseIdentifier(0, "KRPropertyCell"); }

    RefPtr<KPMutableContact> contact;
};

TEST_F(KRPropertyCellTests, LabelWidthIsClampedAndReachesTheEditingConstraint) {
    Ref<KRPropertyCell> c = cell();
    EXPECT_EQ(c->labelWidth(), 80);

    struct Case {
        float given, expected;
    };
    const Case cases[] = {{30, 44}, {120, 80}, {60, 60}, {0, 60}, {-10, 60}, {44, 44}, {80, 80}};
    // Starting from 60 gives the ignored inputs something to keep. 30 becomes 44, 120 becomes 80
    // and 60 stays; 0 and -10 then leave that 60 in place, so these cases must follow it.
    c->setLabelWidth(60);
    for (const Case& k : cases) {
        c->setLabelWidth(k.given);
        EXPECT_EQ(c->labelWidth(), k.expected) << "given " << k.given;
    }

    // The editing set holds the width and follows later changes.
    c->setEditing_animated(true, false);
    c->updateConstraintsIfNeeded();
    ASSERT_NE(c->labelWidthConstraint(), nullptr);
    EXPECT_EQ(c->labelWidthConstraint()->constant(), 80);
    // The width is held as the distance from a trailing to a leading edge, not as a width
    // attribute, so the clamped label width is this constraint's constant.
    EXPECT_EQ(c->labelWidthConstraint()->firstAttribute(), tk::LayoutAttributeTrailing);
    EXPECT_EQ(c->labelWidthConstraint()->secondAttribute(), tk::LayoutAttributeLeading);
    // 30 is raised to 44 and reaches the constraint already in use, without another update pass.
    c->setLabelWidth(30);
    EXPECT_EQ(c->labelWidthConstraint()->constant(), 44);
}

TEST_F(KRPropertyCellTests, DisplayFrameGivesThreeAndAHalfPointsToEachEdgeOfItsGroup) {
    struct Case {
        int location;
        float y, height;
    };
    // Each outer edge of a group takes 3.5 points from the 60 point row. Single has both, so it
    // starts at 3.5 and is 60 - 7 = 53 high; Top and Bottom have one each and are 56.5 high, but
    // only Top is moved down. A location of 0 behaves like Middle.
    const Case cases[] = {
        {tk::TableViewCellSectionLocationSingle, 3.5f, 53},
        {tk::TableViewCellSectionLocationTop, 3.5f, 56.5f},
        {tk::TableViewCellSectionLocationBottom, 0, 56.5f},
        {tk::TableViewCellSectionLocationMiddle, 0, 60},
        {0, 0, 60},
    };
    Ref<tk::View> table = tk::View::initWithFrame(tk::makeRect(0, 0, 320, 480));
    for (const Case& k : cases) {
        Ref<KRPropertyCell> c = cell();
        c->setFrame(tk::makeRect(0, 0, 320, 60));
        c->setSectionLocation(k.location);
        table->addSubview(c.ptr());
        EXPECT_EQ(c->innerContentView()->frame(), tk::makeRect(0, k.y, 320, k.height)) << "location " << k.location;

        // In editing the inner view fills the content view whatever the place.
        c->setEditing_animated(true, false);
        EXPECT_EQ(c->innerContentView()->frame(), tk::makeRect(0, 0, 320, 60)) << "location " << k.location;
        // Leaving editing has to bring the group inset back without the location being set again.
        c->setEditing_animated(false, false);
        EXPECT_EQ(c->innerContentView()->frame(), tk::makeRect(0, k.y, 320, k.height)) << "location " << k.location;
        c->removeFromSuperview();
    }
}

TEST_F(KRPropertyCellTests, ConstraintSetsAreSwappedWholeAndKeptUntilStale) {
    Ref<KRPropertyCell> c = cell();
    c->updateConstraintsIfNeeded();
    // This copy is what later sets are compared with, so it is taken before the first change of
    // mode.
    const KRLayoutConstraints display = c->contentViewConstraints();
    EXPECT_TRUE(sameConstraints(c->innerContentView()->constraints(), display));
    EXPECT_TRUE(c->displayConstraintsActive());
    EXPECT_FALSE(c->editingConstraintsActive());

    // A constraint someone else left on the inner view goes with the swap.
    c->innerContentView()->addConstraint(
        tk::LayoutConstraint::constraintWithItem_attribute_relatedBy_toItem_attribute_multiplier_constant(
            c->valueLabel(), tk::LayoutAttributeWidth, tk::LayoutRelationEqual, nullptr,
            tk::LayoutAttributeNotAnAttribute, 1, 10)
            .ptr());
    c->setEditing_animated(true, false);
    c->updateConstraintsIfNeeded();
    const KRLayoutConstraints editing = c->contentViewEditingConstraints();
    EXPECT_TRUE(sameConstraints(c->innerContentView()->constraints(), editing));
    EXPECT_TRUE(c->editingConstraintsActive());
    EXPECT_FALSE(c->displayConstraintsActive());
    EXPECT_EQ(c->leftContentMargin(), 8);

    // Back in display the same set comes back; entering editing set the margin
    // to 8, so the display set is built anew with it.
    c->setLeftContentMargin(35);
    c->setEditing_animated(false, false);
    c->updateConstraintsIfNeeded();
    // The set compared here was copied before editing began, so this passes only if the cell kept
    // those very constraints through the round trip.
    EXPECT_TRUE(sameConstraints(c->innerContentView()->constraints(), display));
    c->setEditing_animated(true, false);
    c->updateConstraintsIfNeeded();
    EXPECT_TRUE(sameConstraints(c->innerContentView()->constraints(), editing));

    // A new margin in display rebuilds the display set with it.
    c->setEditing_animated(false, false);
    c->setLeftContentMargin(20);
    c->updateConstraintsIfNeeded();
    const KRLayoutConstraints rebuilt = c->contentViewConstraints();
    EXPECT_FALSE(sameConstraints(rebuilt, display));
    EXPECT_TRUE(sameConstraints(c->innerContentView()->constraints(), rebuilt));
    // Proves that the new set was built with the new margin of 20, and is not merely a set of
    // different objects.
    tk::LayoutConstraint* leading = constraintOf(rebuilt, c->valueLabel(), tk::LayoutAttributeLeading);
    ASSERT_NE(leading, nullptr);
    EXPECT_EQ(leading->constant(), 20);

    // Marked stale, a set is built again at the next pass.
    c->setNeedsUpdateDisplayConstraints();
    c->updateConstraintsIfNeeded();
    EXPECT_FALSE(sameConstraints(c->contentViewConstraints(), rebuilt));
    EXPECT_TRUE(sameConstraints(c->innerContentView()->constraints(), c->contentViewConstraints()));
}

TEST_F(KRPropertyCellTests, TheItemShownAlreadyChangesNothing) {
    Ref<KRPropertyCell> c = cell();
    Ref<KRPropertyGroupItem> bea = item("Bea");
    c->setPropertyItem(bea.ptr());
    EXPECT_EQ(c->propertyItem(), bea.ptr());
    EXPECT_EQ(c->valueLabel()->text(), "Bea");
    EXPECT_EQ(c->labelLabel()->text(), bea->displayLabel().value_or(""));

    // The text serves as a marker: setting the same item again must return before the labels are
    // filled, or "Bea" would replace it.
    c->valueLabel()->setText("typed over");
    c->setPropertyItem(bea.ptr());
    EXPECT_EQ(c->valueLabel()->text(), "typed over");

    // A different item must still refresh both labels, here with a value that has no label of its
    // own. The expected text comes from the item, with an empty string when it has none.
    Ref<KRPropertyGroupItem> cy = item("Cy", std::nullopt);
    c->setPropertyItem(cy.ptr());
    EXPECT_EQ(c->valueLabel()->text(), "Cy");
    EXPECT_EQ(c->labelLabel()->text(), cy->displayLabel().value_or(""));
}

}  // namespace
