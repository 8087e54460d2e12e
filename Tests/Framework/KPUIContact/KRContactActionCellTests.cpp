// The action rows of the current card: the one-action row and the split row.
#include "KPUIContact/KRContactActionCell.h"
#include "KPUIContact/KRContactActionSplitCell.h"

#include "Categories/Label+TextAttributes.h"
#include "KPUIContact/KRCardActionGroupItem.h"
#include "KPUIContact/KRContactAction.h"
#include "Testing/TestEnvironment.h"

#include "Toolkit/Button.h"
#include "Toolkit/Color.h"
#include "Toolkit/Label.h"
#include "Toolkit/Selector.h"

#include <gtest/gtest.h>

namespace {

// Counts the taps each of its actions receives.
class Tapped final : public base::Object {
public:
    static base::Ref<Tapped> create() { return base::adoptRef(new Tapped); }
    // The sender is ignored; the parameter is there to fit the form in which a target receives an
    // action.
    void fire(base::Object*) { ++count; }
    int count = 0;
};

// A flag left out makes an ordinary action, so only the rows meant to be destructive have to say
// so.
base::Ref<KRContactAction> action(const std::string& title, Tapped& target, bool destructive = false) {
    return KRContactAction::contactActionWithTitle_target_selector_destructive(title, base::RefPtr<base::Object>(&target),
                                                                               TK_SELECTOR(Tapped, fire), destructive);
}

// Two null colours do not count as the same, so a label without any colour fails the check instead
// of passing by accident.
bool sameColor(const tk::Color* a, const tk::Color* b) { return a && b && a->isEqual(b); }

class KRContactActionCellTest : public testing_support::KRTest {};

TEST_F(KRContactActionCellTest, TitleAndTintFollowTheFirstAction) {
    base::Ref<Tapped> target = Tapped::create();
    base::Ref<KRContactActionCell> cell =
        KRContactActionCell::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, "KRContactActionCell");
    EXPECT_TRUE(cell->shouldPerformDefaultAction());
    cell->setEditing_animated(true, false);
    EXPECT_TRUE(cell->shouldPerformDefaultAction()) << "action rows act while editing too";

    // An ordinary action takes the cell's own tint, the contrast to the destructive one below.
    cell->setCardGroupItem(KRCardActionGroupItem::actionGroupItemWithAction(action("Share Contact", *target)).ptr());
    EXPECT_EQ(cell->textLabel()->text(), "Share Contact");
    EXPECT_TRUE(sameColor(cell->textLabel()->textColor(), cell->tintColor().ptr()));

    // A destructive action is drawn in the destructive tint, also after a tint change.
    cell->setCardGroupItem(KRCardActionGroupItem::actionGroupItemWithAction(action("Delete", *target, true)).ptr());
    EXPECT_TRUE(sameColor(cell->textLabel()->textColor(), tk::Color::destructiveTintColor().ptr()));
    // Green differs from the destructive tint, so a cell that simply took its tint again would be
    // noticed. The change hook is also called directly, so the check does not depend on the setter
    // calling it.
    cell->setTintColor(tk::Color::colorWithRed_green_blue_alpha(0, 1, 0, 1));
    cell->tintColorDidChange();
    EXPECT_TRUE(sameColor(cell->textLabel()->textColor(), tk::Color::destructiveTintColor().ptr()));

    // The card's action attributes give the font; the colour stays the tint's.
    base::Dictionary attributes;
    // Black is passed in only to be overruled: the attributes may restyle the title, but a
    // destructive action has to keep its colour.
    attributes.set(TextAttributes::kForegroundColorAttribute,
                   base::Value(base::RefPtr<base::Object>(tk::Color::blackColor())));
    cell->setTextAttributes(attributes);
    EXPECT_TRUE(sameColor(cell->textLabel()->textColor(), tk::Color::destructiveTintColor().ptr()));
}

TEST_F(KRContactActionCellTest, AReusedSplitRowRunsOnlyItsOwnActions) {
    // Separate counters for the first pair show which button ran which action, so a button that
    // kept an old action after reuse would raise the wrong count.
    base::Ref<Tapped> first = Tapped::create(), second = Tapped::create(), third = Tapped::create();
    base::Ref<KRContactActionSplitCell> cell = KRContactActionSplitCell::initWithStyle_reuseIdentifier(
        tk::TableViewCellStyleDefault, "KRContactActionSplitCell");
    EXPECT_FALSE(cell->shouldPerformDefaultAction() && cell->isEditing());

    cell->setCardGroupItem(
        KRCardActionGroupItem::actionGroupItemWithActions({action("Call", *first), action("Mail", *second)}).ptr());
    EXPECT_EQ(cell->rightLabel()->titleLabel()->text(), "Mail");
    cell->leftLabel()->sendActionsForControlEvents(tk::ControlEventTouchUpInside);
    cell->rightLabel()->sendActionsForControlEvents(tk::ControlEventTouchUpInside);
    EXPECT_EQ(first->count, 1);
    EXPECT_EQ(second->count, 1);

    // Another pair: the old actions are gone from the buttons.
    cell->setCardGroupItem(
        KRCardActionGroupItem::actionGroupItemWithActions({action("Block", *third), action("Share", *third)}).ptr());
    // Both new actions share one target, so a count of 2 after two taps means each button fired
    // exactly once.
    cell->leftLabel()->sendActionsForControlEvents(tk::ControlEventTouchUpInside);
    cell->rightLabel()->sendActionsForControlEvents(tk::ControlEventTouchUpInside);
    EXPECT_EQ(first->count, 1);
    EXPECT_EQ(second->count, 1);
    EXPECT_EQ(third->count, 2);

    // One action after two: the right button is empty and does nothing.
    cell->setCardGroupItem(KRCardActionGroupItem::actionGroupItemWithAction(action("Call", *first)).ptr());
    EXPECT_EQ(cell->rightLabel()->titleLabel()->text(), "");
    cell->rightLabel()->sendActionsForControlEvents(tk::ControlEventTouchUpInside);
    // The right button last ran "Share" on this target; the count staying at 2 shows that the
    // action went away together with its title.
    EXPECT_EQ(third->count, 2);
    EXPECT_TRUE(cell->rightLabel()->allTargets().empty());
}

TEST_F(KRContactActionCellTest, TheSplitChainFollowsTheMarginsAndTheLayoutDirection) {
    base::Ref<KRContactActionSplitCell> cell = KRContactActionSplitCell::initWithStyle_reuseIdentifier(
        tk::TableViewCellStyleDefault, "KRContactActionSplitCell");
    EXPECT_EQ(cell->leftLabel()->contentHorizontalAlignment(), tk::ControlContentHorizontalAlignmentLeft);
    // The margins are set before updateConstraints, because that call builds the chain from their
    // current values.
    cell->setLeftContentMargin(20);
    cell->setRightContentMargin(30);
    cell->updateConstraints();
    ASSERT_TRUE(cell->displayConstraintsActive());

    // (first item, attribute, constant, priority) of each constraint of the content view.
    struct Row {
        const tk::View* item;
        tk::LayoutAttribute attribute;
        float constant;
        float priority;
    };
    // Matches only the first item of a constraint and returns the first hit, or nothing. A
    // constraint that names the view as its second item is not found.
    auto find = [&](const tk::View* item, tk::LayoutAttribute attribute) -> std::optional<Row> {
        for (const auto& c : cell->contentView()->constraints())
            if (c->firstItem() == item && c->firstAttribute() == attribute)
                return Row{item, attribute, c->constant(), c->priority()};
        return std::nullopt;
    };
    std::optional<Row> leftMargin = find(cell->leftLabel(), tk::LayoutAttributeLeading);
    std::optional<Row> spacer = find(cell->spacer(), tk::LayoutAttributeWidth);
    // Looked up on the content view and not on the right button, since the content view is the
    // first item of that constraint.
    std::optional<Row> rightMargin = find(cell->contentView(), tk::LayoutAttributeTrailing);
    // The checks below dereference all three, so a constraint that is not found has to stop the
    // test here.
    ASSERT_TRUE(leftMargin && spacer && rightMargin);
    EXPECT_EQ(leftMargin->constant, 20);
    // The priorities set the order of giving way when a row is too narrow for everything: the left
    // margin (997) yields before the spacer (998), and the right margin (999) holds longest.
    EXPECT_EQ(leftMargin->priority, 997);
    EXPECT_EQ(spacer->constant, 15);
    EXPECT_EQ(spacer->priority, 998);
    EXPECT_EQ(rightMargin->constant, 30);
    EXPECT_EQ(rightMargin->priority, 999);

    // A new margin rebuilds the chain.
    cell->setLeftContentMargin(8);
    // Setting a margin only takes the old chain down; the new constant appears after the next
    // updateConstraints.
    EXPECT_FALSE(cell->displayConstraintsActive());
    cell->updateConstraints();
    EXPECT_EQ(find(cell->leftLabel(), tk::LayoutAttributeLeading)->constant, 8);

    tk::View::setDefaultLayoutDirection(tk::UserInterfaceLayoutDirectionRightToLeft);
    base::Ref<KRContactActionSplitCell> mirrored = KRContactActionSplitCell::initWithStyle_reuseIdentifier(
        tk::TableViewCellStyleDefault, "KRContactActionSplitCell");
    // The default direction is shared by all views, so it is put back at once to keep other tests
    // unaffected. The checks below still expect right alignment, which means the cell takes the
    // direction when it is created.
    tk::View::setDefaultLayoutDirection(tk::UserInterfaceLayoutDirectionLeftToRight);
    EXPECT_EQ(mirrored->leftLabel()->contentHorizontalAlignment(), tk::ControlContentHorizontalAlignmentRight);
    EXPECT_EQ(mirrored->rightLabel()->contentHorizontalAlignment(), tk::ControlContentHorizontalAlignmentRight);
}

}  // namespace
