// The constraint pass of the layout: frames follow a holder's active
// constraints, content sizes take part with their hugging and compression
// resistance, leading and trailing follow the layout direction, and a
// required conflict is logged once and broken, never fatal.

#include "Testing/TestEnvironment.h"
#include "Toolkit/ConstraintLayout.h"
#include "Toolkit/Label.h"
#include "Toolkit/LayoutConstraint.h"
#include "Toolkit/View.h"

#include <gtest/gtest.h>

namespace {

using namespace tk;
using C = LayoutConstraint;

class ConstraintLayoutTest : public testing_support::KRTest {};

// Builds a.aa = b.ba + constant, or the same with another relation; the multiplier is fixed at 1.
// For a plain size, b is null and its attribute is LayoutAttributeNotAnAttribute. The factory
// takes no priority, so it is set before the constraint is handed out.
base::Ref<C> relate(View* a, LayoutAttribute aa, LayoutRelation r, View* b, LayoutAttribute ba, float constant,
                    float priority = LayoutPriorityRequired) {
    auto c = C::constraintWithItem_attribute_relatedBy_toItem_attribute_multiplier_constant(a, aa, r, b, ba, 1, constant);
    c->setPriority(priority);
    return c;
}

base::Ref<C> fixedWidth(View* a, float width, float priority = LayoutPriorityRequired) {
    return relate(a, LayoutAttributeWidth, LayoutRelationEqual, nullptr, LayoutAttributeNotAnAttribute, width, priority);
}

// Turning the mask translation off leaves the label's frame to the constraints and its content
// size. Without that, its present frame would become constraints of its own.
base::Ref<Label> makeLabel(View* container, const std::string& text) {
    auto label = Label::create();
    label->setText(text);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    container->addSubview(label.ptr());
    return label;
}

TEST_F(ConstraintLayoutTest, FramesFollowTheVisualFormatWhenTheHolderIsLaidOut) {
    auto container = View::initWithFrame(Rect(0, 0, 320, 44));
    auto a = View::create(), b = View::create(), fixed = View::initWithFrame(Rect(300, 0, 20, 20));
    for (View* v : {a.ptr(), b.ptr()}) {
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        container->addSubview(v);
    }
    container->addSubview(fixed.ptr());
    container->addConstraints(C::constraintsWithVisualFormat_options_metrics_views(
        "|-(m)-[a(==40)]-[b]-(m)-|", LayoutFormatAlignAllCenterY, {{"m", 10}}, {{"a", a.ptr()}, {"b", b.ptr()}}));
    container->addConstraints(
        C::constraintsWithVisualFormat_options_metrics_views("V:|-(4)-[a(==30)]", 0, {}, {{"a", a.ptr()}}));
    // b is 10 high and ends where the fixed view begins, less 5; the fixed view is not moved.
    container->addConstraints(
        {relate(b.ptr(), LayoutAttributeHeight, LayoutRelationEqual, nullptr, LayoutAttributeNotAnAttribute, 10)});
    // Nothing asks for a layout here: adding the constraints must mark the container, and the run
    // loop then lays it out.
    runUntilIdle();
    // Horizontally a takes 10 to 50, the plain dash adds the standard gap of 8, and b runs from 58
    // to the container's trailing margin at 320 - 10 = 310, so it is 252 wide. Vertically a is
    // centred at 4 + 30 / 2 = 19, and b, 10 high, starts at 14.
    EXPECT_EQ(a->frame(), Rect(10, 4, 40, 30));
    EXPECT_EQ(b->frame(), Rect(58, 14, 252, 10));
    EXPECT_EQ(fixed->frame(), Rect(300, 0, 20, 20));

    // A new width is followed at the next layout; a removed constraint no longer holds.
    container->setFrame(Rect(0, 0, 200, 44));
    container->layoutIfNeeded();
    // b still starts at 58 and now ends at 200 - 10 = 190, which leaves 132.
    EXPECT_EQ(b->frame().width(), 132);
    // Goes through a copy, because removeConstraint changes the container's own list. The leading
    // constraint has to go first, as it would hold a at 10 against the new position.
    for (const auto& c : std::vector<base::Ref<C>>(container->constraints()))
        if (c->firstItem() == a.ptr() && c->firstAttribute() == LayoutAttributeLeading)
            container->removeConstraint(c.ptr());
    // The fixed view still has its left edge at 300, outside the narrowed container, and serves as
    // a reference all the same: 300 - 250 = 50.
    container->addConstraints(
        {relate(a.ptr(), LayoutAttributeLeft, LayoutRelationEqual, fixed.ptr(), LayoutAttributeLeft, -250)});
    container->layoutIfNeeded();
    EXPECT_EQ(a->frame().minX(), 50);
}

// A pass whose inputs are those of the last solve does not solve again, but
// anything that changes one of them does: a frame moved by hand, a constant.
TEST_F(ConstraintLayoutTest, ALaterPassSolvesAgainWhenAnythingItDependsOnChanged) {
    auto container = View::initWithFrame(Rect(0, 0, 320, 44));
    auto a = View::create();
    a->setTranslatesAutoresizingMaskIntoConstraints(false);
    container->addSubview(a.ptr());
    container->addConstraints(
        C::constraintsWithVisualFormat_options_metrics_views("|-(10)-[a(==40)]", 0, {}, {{"a", a.ptr()}}));
    container->layoutIfNeeded();
    ASSERT_EQ(a->frame().minX(), 10);
    // The constraints are the same as at the last solve; only the frame differs. A pass that
    // compared constraints alone would skip the work and leave the view at 100.
    a->setFrame(Rect(100, 0, 5, 5));
    container->setNeedsLayout();
    container->layoutIfNeeded();
    // Position and width come back from the constraints. No constraint speaks of the vertical
    // axis, so y and the height of 5 stay as they were set.
    EXPECT_EQ(a->frame(), Rect(10, 0, 40, 5)) << "moved by hand, put back; its height is its own";
    // Changes the constant of the active constraint in place; the constraint is neither removed
    // nor added again.
    for (const auto& c : container->constraints())
        if (c->firstAttribute() == LayoutAttributeWidth) c->setConstant(60);
    container->setNeedsLayout();
    container->layoutIfNeeded();
    EXPECT_EQ(a->frame().width(), 60);
}

TEST_F(ConstraintLayoutTest, ContentSizesTakePartWithTheirHuggingAndCompressionResistance) {
    // Hugging resists growing beyond the content size, compression resistance resists shrinking
    // below it. The outer constraints are required, so one label has to give way, and the one with
    // the lower priority does. Each case has a mirrored twin, so the order of the labels can't be
    // what decides.
    struct Case {
        const char* name;
        float width;               // of the container
        float huggingA, huggingB;  // horizontal
        float resistanceA, resistanceB;
        bool aAtContent, bAtContent;  // which labels keep their text's width
    } cases[] = {
        {"room to spare: the label that hugs harder keeps its size", 300, 750, 250, 750, 750, true, false},
        {"the other way round", 300, 250, 750, 750, 750, false, true},
        {"too little room: the one that resists less is squeezed", 120, 250, 250, 750, 500, true, false},
        {"the other way round", 120, 250, 250, 500, 750, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto container = View::initWithFrame(Rect(0, 0, c.width, 44));
        auto a = makeLabel(container.ptr(), "Mobile"), b = makeLabel(container.ptr(), "555 0100");
        a->setContentHuggingPriority_forAxis(c.huggingA, LayoutConstraintAxisHorizontal);
        b->setContentHuggingPriority_forAxis(c.huggingB, LayoutConstraintAxisHorizontal);
        a->setContentCompressionResistancePriority_forAxis(c.resistanceA, LayoutConstraintAxisHorizontal);
        b->setContentCompressionResistancePriority_forAxis(c.resistanceB, LayoutConstraintAxisHorizontal);
        container->addConstraints(C::constraintsWithVisualFormat_options_metrics_views("|-(8)-[a]-(8)-[b]-(8)-|", 0, {},
                                                                                       {{"a", a.ptr()}, {"b", b.ptr()}}));
        container->layoutIfNeeded();
        const Size contentA = a->intrinsicContentSize(), contentB = b->intrinsicContentSize();
        // Compares two truth values, so it also fails when a label that should have given way
        // still has its content width.
        EXPECT_EQ(a->frame().width() == contentA.width, c.aAtContent);
        EXPECT_EQ(b->frame().width() == contentB.width, c.bAtContent);
        // The three gaps of 8 take 24 of the container: 276 remain for the labels at a width of
        // 300, and 96 at 120. The labels must fill that exactly, whichever of them gives way.
        EXPECT_EQ(a->frame().width() + b->frame().width(), c.width - 24);
        // Vertically nothing is said but the content: each label is its text's height.
        EXPECT_EQ(a->frame().height(), contentA.height);
    }
}

TEST_F(ConstraintLayoutTest, ANewTextLaysTheHolderOutAgainAndBaselinesLineUp) {
    auto container = View::initWithFrame(Rect(0, 0, 320, 60));
    auto small = makeLabel(container.ptr(), "Home"), large = makeLabel(container.ptr(), "Ada Lovelace");
    small->setFont(Font::systemFontOfSize(12));
    large->setFont(Font::systemFontOfSize(24));
    // The horizontal chain runs from the container to small to large, so a wider small pushes
    // large along. Vertically it runs the other way: large is placed from the top, and small hangs
    // on its baseline.
    container->addConstraints({
        relate(small.ptr(), LayoutAttributeLeading, LayoutRelationEqual, container.ptr(), LayoutAttributeLeading, 0),
        relate(large.ptr(), LayoutAttributeLeading, LayoutRelationEqual, small.ptr(), LayoutAttributeTrailing, 4),
        relate(large.ptr(), LayoutAttributeTop, LayoutRelationEqual, container.ptr(), LayoutAttributeTop, 10),
        relate(small.ptr(), LayoutAttributeLastBaseline, LayoutRelationEqual, large.ptr(), LayoutAttributeLastBaseline,
               0),
    });
    runUntilIdle();
    // A label's baseline lies one ascender below its top edge. The two fonts have different
    // ascenders, so the tops differ while the baselines meet.
    const float largeBaseline = large->frame().minY() + large->font()->ascender();
    const float smallBaseline = small->frame().minY() + small->font()->ascender();
    EXPECT_NEAR(largeBaseline, smallBaseline, 0.5f);
    const float before = large->frame().minX();
    // Only the text is set. The label's changed content size must mark the container for layout by
    // itself, or large would stay where it was.
    small->setText("Home and work");
    runUntilIdle();
    EXPECT_GT(large->frame().minX(), before);
    EXPECT_EQ(large->frame().minX(), small->frame().maxX() + 4);
}

TEST_F(ConstraintLayoutTest, LeadingAndTrailingFollowTheLayoutDirection) {
    auto container = View::initWithFrame(Rect(0, 0, 200, 44));
    // Set on the container alone; the constraints between its subviews follow it too. Leading then
    // means the right edge, and the distances are counted leftwards.
    container->setSemanticLayoutDirection(UserInterfaceLayoutDirectionRightToLeft);
    auto a = View::create(), b = View::create();
    for (View* v : {a.ptr(), b.ptr()}) {
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        container->addSubview(v);
    }
    container->addConstraints(C::constraintsWithVisualFormat_options_metrics_views("|-(10)-[a(==50)]-(6)-[b(==30)]", 0,
                                                                                   {}, {{"a", a.ptr()}, {"b", b.ptr()}}));
    container->layoutIfNeeded();
    // a starts at 200 - 10 - 50 = 140, and b at 140 - 6 - 30 = 104.
    EXPECT_EQ(a->frame().minX(), 140);  // 10 from the right edge
    EXPECT_EQ(b->frame().minX(), 104);  // 6 to the left of a
}

TEST_F(ConstraintLayoutTest, ARequiredConflictIsLoggedOnceWithTheConstraintsInvolvedAndBrokenAtTheLowestPriority) {
    struct Case {
        const char* name;
        // A plain function pointer, which the lambdas can become because they capture nothing; the
        // views they need are passed in. Each puts the constraint that has to give way last in its
        // vector, and the checks below rely on that order.
        std::vector<base::Ref<C>> (*make)(View* container, View* v);
        float expectedWidth;  // what holds once the later constraint is broken
        size_t involved;      // required constraints named beside the broken one
    } cases[] = {
        {"two widths",
         [](View*, View* v) {
             // Both are required, so priority can't decide. The one added later is broken and the
             // width of 100 holds.
             return std::vector<base::Ref<C>>{fixedWidth(v, 100), fixedWidth(v, 50)};
         },
         100, 1},
        {"edges and a width that does not fit",
         [](View* container, View* v) {
             // The two edges leave 200 - 20 - 20 = 160, which the width of 300 contradicts. It
             // takes both edges to make the conflict, so the message must name two constraints
             // beside the broken one.
             return std::vector<base::Ref<C>>{
                 relate(v, LayoutAttributeLeading, LayoutRelationEqual, container, LayoutAttributeLeading, 20),
                 relate(container, LayoutAttributeTrailing, LayoutRelationEqual, v, LayoutAttributeTrailing, 20),
                 fixedWidth(v, 300)};
         },
         160, 2},
        {"a minimum over a maximum",
         [](View*, View* v) {
             // No width is at most 80 and at least 120. The minimum comes later and is broken, and
             // the width ends at 80.
             return std::vector<base::Ref<C>>{relate(v, LayoutAttributeWidth, LayoutRelationLessThanOrEqual, nullptr,
                                                     LayoutAttributeNotAnAttribute, 80),
                                              relate(v, LayoutAttributeWidth, LayoutRelationGreaterThanOrEqual, nullptr,
                                                     LayoutAttributeNotAnAttribute, 120)};
         },
         80, 1},
        {"an optional constraint never conflicts",
         [](View*, View* v) {
             // 999 is just below required. Such a constraint gives way without being a conflict,
             // so nothing is logged.
             return std::vector<base::Ref<C>>{fixedWidth(v, 100), fixedWidth(v, 50, 999)};
         },
         100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made afresh for each case and before the layout, so the count covers this case's
        // messages only.
        testing_support::LogCapture log;
        auto container = View::initWithFrame(Rect(0, 0, 200, 44));
        auto v = View::create();
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        container->addSubview(v.ptr());
        std::vector<base::Ref<C>> constraints = c.make(container.ptr(), v.ptr());
        container->addConstraints(constraints);
        container->layoutIfNeeded();
        EXPECT_EQ(v->frame().width(), c.expectedWidth);
        const std::vector<std::string> messages = log.messages();
        // Zero stands for a case without conflict: the log must stay empty, and there is no
        // message to examine.
        if (!c.involved) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(constraints.back()->description()), std::string::npos) << messages[0];
        size_t named = 0;
        // Looks at all but the last constraint, which is the broken one. The line break and four
        // spaces in the search text make sure that a constraint is counted only when it stands at
        // the start of its own line in the list.
        for (size_t i = 0; i + 1 < constraints.size(); ++i)
            named += messages[0].find("\n    " + constraints[i]->description()) != std::string::npos;
        EXPECT_EQ(named, c.involved);
        // Laid out again, the same conflict is not logged again.
        container->setFrame(Rect(0, 0, 201, 44));
        // The width went from 200 to 201 so that the inputs differ and the pass really solves
        // again. The conflict comes up once more, and the count of one shows that it was
        // remembered.
        container->layoutIfNeeded();
        EXPECT_EQ(log.messages().size(), 1u);
    }
}

TEST_F(ConstraintLayoutTest, AConstraintWhoseViewHasGoneIsLeftOutAndUnplacedViewsKeepTheirFrames) {
    auto container = View::initWithFrame(Rect(0, 0, 200, 44));
    auto kept = View::initWithFrame(Rect(5, 6, 7, 8));
    kept->setTranslatesAutoresizingMaskIntoConstraints(false);
    container->addSubview(kept.ptr());
    {
        auto gone = View::create();
        gone->setTranslatesAutoresizingMaskIntoConstraints(false);
        container->addSubview(gone.ptr());
        // If this constraint still took part, it would move the kept view away from x = 5.
        container->addConstraints(
            {relate(kept.ptr(), LayoutAttributeLeading, LayoutRelationEqual, gone.ptr(), LayoutAttributeTrailing, 3)});
        // Takes away the container's hold on the view, so the reference dropped at the closing
        // brace lets it go while the container still has the constraint.
        gone->removeFromSuperview();
    }
    // Only the width is said; the rest of the frame stays as it was set.
    container->addConstraints({fixedWidth(kept.ptr(), 70)});
    container->layoutIfNeeded();
    // Of the four values only the width was given by a constraint, and it becomes 70. The others
    // keep what initWithFrame set, rather than falling to zero.
    EXPECT_EQ(kept->frame(), Rect(5, 6, 70, 8));
}

}  // namespace
