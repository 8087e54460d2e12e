// The highlighting text field (colours while highlighted, the clear button
// on an empty field, the responder delegate's messages and tab order) and the
// split text-field cell (its views, its constraints, built once per update,
// and its creation by name for the card's pools).

#include "KRHighlightingTextField.h"
#include "KRSplitTextFieldCell.h"

#include "KPUIContact/KRCachingTableView.h"
#include "KRHostSwitches.h"
#include "KRPixelAlignment.h"

#include "Base/Bundle.h"
#include "Testing/ToolkitDriver.h"

namespace {

using testing_support::ToolkitTest;

// A delegate that writes down each message it gets, in order, so that a test can compare the whole
// conversation. It moves the focus only when a test names a next field.
class FieldOwner : public base::Object, public KRResponderDelegate {
public:
    static base::Ref<FieldOwner> create() { return base::adoptRef(new FieldOwner); }
    void entryFieldBeginAttemptBecomeFirstResponder(tk::View*) override { log.push_back("begin"); }
    // Reads the field's state at the moment of the message, which shows that the end message is
    // sent once the outcome is settled.
    void entryFieldEndAttemptBecomeFirstResponder(tk::View* field) override {
        log.push_back(field->isFirstResponder() ? "end: first" : "end: not first");
    }
    // Only a forward Tab moves the focus; a backward one is logged and nothing more. A field that
    // is itself the next one is left alone.
    void KRTabToNextResponder_fromView(bool next, tk::View* view) override {
        log.push_back(next ? "next" : "previous");
        if (next && nextField && view != nextField) nextField->becomeFirstResponder();
    }
    std::vector<std::string> log;
    // Not owned: the test keeps the field alive while the delegate may still use it.
    tk::TextField* nextField = nullptr;
};

class KRHighlightingTextFieldTests : public ToolkitTest {
protected:
    // Takes the placed views out of the window before the base class tears down. By then the
    // test's own references are gone and the window's keep the views alive, so a test should not
    // take a placed view out of the window itself.
    void TearDown() override {
        for (tk::View* v : placed) v->removeFromSuperview();
        ToolkitTest::TearDown();
    }
    // Puts the view in the window, which a field needs before it can take the focus, and remembers
    // it for TearDown.
    template <typename T> T* place(const base::Ref<T>& view) {
        window().addSubview(view.ptr());
        placed.push_back(view.ptr());
        return view.ptr();
    }
    std::vector<tk::View*> placed;
};

TEST_F(KRHighlightingTextFieldTests, HighlightingSwapsColoursOnlyWhileEnabled) {
    auto field = KRHighlightingTextField::initWithFrame(tk::Rect(0, 0, 200, 30));
    auto black = tk::Color::blackColor(), white = tk::Color::whiteColor(), red = tk::Color::redColor();
    field->setTextColor(black);
    field->krSetHighlightedTextColor(white);

    // With highlighting off the request is dropped, not stored: enabling it below does not
    // highlight the field until it is asked again.
    field->krSetHighlighted(true);
    EXPECT_FALSE(field->krIsHighlighted()) << "highlighting is off at first";
    EXPECT_EQ(field->textColor(), black.ptr());

    field->krSetHighlightingEnabled(true);
    field->krSetHighlighted(true);
    EXPECT_TRUE(field->krIsHighlighted());
    EXPECT_EQ(field->textColor(), white.ptr());
    // The normal colour was put aside when the highlight began. Red replaces only what is showing,
    // so the end of the highlight brings black back.
    field->setTextColor(red);
    EXPECT_EQ(field->textColor(), red.ptr()) << "a colour set while highlighted shows at once";
    field->krSetHighlighted(false);
    EXPECT_EQ(field->textColor(), black.ptr()) << "but the colour set before comes back";
    // Set while not highlighted, red is now the normal colour and survives a highlight on and off.
    field->setTextColor(red);
    field->krSetHighlighted(true);
    field->krSetHighlighted(false);
    EXPECT_EQ(field->textColor(), red.ptr());
}

TEST_F(KRHighlightingTextFieldTests, AnEmptyFieldShowsItsClearButtonOnlyWhileFirstResponder) {
    auto field = KRHighlightingTextField::initWithFrame(tk::Rect(0, 0, 200, 30));
    place(field);
    field->setClearButtonMode(tk::TextFieldViewModeWhileEditing);
    field->setShowsClearButtonWhenEmpty(true);
    // The field is empty and the option is on, but the field is not being edited, so there is no
    // button yet.
    EXPECT_FALSE(field->shouldShowClearButton());
    driver().tap(*field);
    ASSERT_EQ(driver().firstResponder(), field.ptr());
    EXPECT_TRUE(field->shouldShowClearButton());
    // The field is still empty and still first responder, so the option alone decides here.
    field->setShowsClearButtonWhenEmpty(false);
    EXPECT_FALSE(field->shouldShowClearButton());
}

TEST_F(KRHighlightingTextFieldTests, TheResponderDelegateHearsEveryAttemptAndAloneMovesTheFocus) {
    auto owner = FieldOwner::create();
    auto first = KRHighlightingTextField::initWithFrame(tk::Rect(0, 0, 200, 30));
    auto second = KRHighlightingTextField::initWithFrame(tk::Rect(0, 40, 200, 30));
    auto elsewhere = tk::TextField::initWithFrame(tk::Rect(0, 80, 200, 30));
    place(first);
    place(second);
    place(elsewhere);
    // Deliberately a different field from the delegate's choice below, so that the place where the
    // focus lands tells which of the two was followed.
    first->setNextKeyResponder(elsewhere.ptr());
    first->setResponderDelegate(owner.ptr());
    owner->nextField = second.ptr();

    EXPECT_TRUE(first->becomeFirstResponder());
    EXPECT_EQ(owner->log, (std::vector<std::string>{"begin", "end: first"}));
    // A disabled field refuses the focus. It also has to give up the focus it holds, or the next
    // call would not be a fresh attempt.
    first->setEnabled(false);
    first->resignFirstResponder();
    owner->log.clear();
    EXPECT_FALSE(first->becomeFirstResponder());
    EXPECT_EQ(owner->log, (std::vector<std::string>{"begin", "end: not first"})) << "sent whatever the answer";
    first->setEnabled(true);
    first->becomeFirstResponder();

    owner->log.clear();
    // While a delegate is set the field reports no next responder, although one was given above.
    // That leaves the move to the delegate alone.
    EXPECT_EQ(first->nextKeyResponder(), nullptr);
    EXPECT_TRUE(first->tabKeyPressed(true));
    EXPECT_EQ(driver().firstResponder(), second.ptr()) << "the delegate's choice, not the field's own order";
    first->becomeFirstResponder();
    // The result tells whether the focus moved: true for the forward Tab, false here because the
    // delegate only logs a backward one.
    EXPECT_FALSE(first->tabKeyPressed(false));
    EXPECT_EQ(driver().firstResponder(), first.ptr()) << "the delegate moved nothing";
    // "next" is the forward Tab; the second field has no delegate, so its own attempt leaves no
    // trace. "begin" and "end: first" come from giving the focus back to the first field, and
    // "previous" from the backward Tab.
    EXPECT_EQ(owner->log, (std::vector<std::string>{"next", "begin", "end: first", "previous"}));

    // Replacing the reference destroys the old delegate, and the new one is not attached. The
    // field therefore does not keep its delegate alive and notices that it is gone.
    owner = FieldOwner::create();
    EXPECT_EQ(first->nextKeyResponder(), elsewhere.ptr()) << "without a delegate the field's own order applies";
    EXPECT_TRUE(first->tabKeyPressed(true));
    EXPECT_EQ(driver().firstResponder(), elsewhere.ptr());
}

class KRSplitTextFieldCellTests : public ToolkitTest {};

// One constraint as the cell should build it.
struct ExpectedConstraint {
    tk::View* first;
    tk::LayoutAttribute attribute;
    // Null for a constraint that sets a fixed size, which has no second view.
    tk::View* second;
    tk::LayoutAttribute secondAttribute;
    float constant;
    float priority;
};

TEST_F(KRSplitTextFieldCellTests, TheCellHoldsOneSetOfConstraintsForTwoEqualFields) {
    auto cell = KRSplitTextFieldCell::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, "split");
    tk::View* content = cell->contentView();
    ASSERT_GE(content->subviews().size(), 4u);
    // The content view may hold other subviews too, so the four parts are picked out and only
    // their order among themselves is compared.
    std::vector<tk::View*> order;
    for (const auto& v : content->subviews())
        if (v.ptr() == cell->textFieldLeft() || v.ptr() == cell->textFieldRight() || v.ptr() == cell->separator() ||
            v.ptr() == cell->spacer())
            order.push_back(v.ptr());
    EXPECT_EQ(order,
              (std::vector<tk::View*>{cell->textFieldLeft(), cell->textFieldRight(), cell->separator(), cell->spacer()}));
    for (tk::View* v : order) EXPECT_FALSE(v->translatesAutoresizingMaskIntoConstraints());
    EXPECT_TRUE(KRSplitTextFieldCell::requiresConstraintBasedLayout());
    // The ordinary keyboard, because the main bundle is not the video-call host.
    EXPECT_EQ(cell->textFieldLeft()->inputTraits().keyboardAppearance, 0);

    cell->setFrame(tk::Rect(0, 0, 320, 44));
    cell->layoutIfNeeded();
    // The size of one full set, measured after the first layout and compared after the rebuild.
    size_t built = content->constraints().size();
    cell->setNeedsUpdateConstraints();
    EXPECT_TRUE(content->constraints().empty()) << "marking them stale removes them";
    cell->layoutIfNeeded();
    // A second update straight after the layout's own. Without a check for an existing set it
    // would add each constraint again.
    cell->updateConstraints();
    ASSERT_EQ(content->constraints().size(), built) << "updated twice, one set";

    tk::View* left = cell->textFieldLeft();
    tk::View* right = cell->textFieldRight();
    tk::View* spacer = cell->spacer();
    tk::View* line = cell->separator();
    using A = tk::LayoutAttribute;
    // The line's width is one point rounded to the pixel grid. The constraints state it as
    // trailing = leading + width on the same view. The priorities 997 to 999 on the margins and
    // the spacer lie just below the required 1000, so in a row too narrow for everything these
    // give way first, and the equal widths and joined edges hold.
    float onePoint = KRUIRoundToViewScale(1, line);
    // 320 wide: 12 + left + 24 + right + 12 with right == left, so each field is 136.
    ExpectedConstraint expected[] = {
        {left, A::LayoutAttributeLeading, content, A::LayoutAttributeLeading, 12, 997},
        {spacer, A::LayoutAttributeWidth, nullptr, A::LayoutAttributeNotAnAttribute, 24, 998},
        {right, A::LayoutAttributeWidth, left, A::LayoutAttributeWidth, 0, 1000},
        {content, A::LayoutAttributeTrailing, right, A::LayoutAttributeTrailing, 12, 999},
        {spacer, A::LayoutAttributeLeading, left, A::LayoutAttributeTrailing, 0, 1000},
        {right, A::LayoutAttributeLeading, spacer, A::LayoutAttributeTrailing, 0, 1000},
        {left, A::LayoutAttributeCenterY, content, A::LayoutAttributeCenterY, 0, 1000},
        {line, A::LayoutAttributeCenterX, content, A::LayoutAttributeCenterX, 0, 1000},
        {line, A::LayoutAttributeTrailing, line, A::LayoutAttributeLeading, onePoint, 1000},
        {line, A::LayoutAttributeHeight, content, A::LayoutAttributeHeight, 0, 1000},
        {line, A::LayoutAttributeCenterY, content, A::LayoutAttributeCenterY, 0, 1000},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(::testing::Message() << "attribute " << e.attribute << " constant " << e.constant);
        bool found = false;
        // Items are compared in order, so the same relation written the other way round, with the
        // sign of its constant turned, would not count as found.
        for (const auto& c : content->constraints())
            found = found ||
                    (c->firstItem() == e.first && c->firstAttribute() == e.attribute && c->secondItem() == e.second &&
                     c->secondAttribute() == e.secondAttribute && c->relation() == tk::LayoutRelationEqual &&
                     c->constant() == e.constant && c->priority() == e.priority && c->isActive());
        EXPECT_TRUE(found);
    }
}

// Laid out, the constraints place the fields: 12 + field + 24 + field + 12 across the content view,
// the one-point line in the middle of the spacer, all centred on the row.
TEST_F(KRSplitTextFieldCellTests, LaidOutTheFieldsShareTheWidthAroundTheSpacer) {
    struct Case {
        float width;
        float field;
    } cases[] = {{320, 136}, {480, 216}, {375, 163.5f}};
    // The fixed parts take 12 + 24 + 12 = 48, and the fields share the rest: (320 - 48) / 2 = 136,
    // (480 - 48) / 2 = 216 and (375 - 48) / 2 = 163.5. The last width shows that the halves are
    // not rounded to whole points.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        auto cell = KRSplitTextFieldCell::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, "split");
        cell->textFieldLeft()->setText("Flat 4");
        // Wider than its share on purpose: the equal widths have to win over the room that the
        // text asks for.
        cell->textFieldRight()->setText("1 Long Street, seen wider than its half");
        cell->setFrame(tk::Rect(0, 0, c.width, 44));
        cell->layoutIfNeeded();
        const tk::Rect left = cell->textFieldLeft()->frame(), right = cell->textFieldRight()->frame();
        EXPECT_EQ(left.width(), c.field);
        EXPECT_EQ(right.width(), c.field);
        EXPECT_EQ(left.minX(), 12);
        EXPECT_EQ(right.minX(), 12 + c.field + 24);
        EXPECT_EQ(cell->spacer()->frame().width(), 24);
        EXPECT_EQ(left.midY(), 22);
        EXPECT_EQ(right.midY(), 22);
        // No constraint fixes the fields' height, so it comes from the fields themselves, and the
        // test asks only that there is some.
        EXPECT_GT(left.height(), 0);
        const tk::Rect line = cell->separator()->frame();
        EXPECT_EQ(line.width(), KRUIRoundToViewScale(1, cell->separator()));
        EXPECT_EQ(line.midX(), c.width / 2);
        EXPECT_EQ(line.height(), 44);
    }
}

TEST_F(KRSplitTextFieldCellTests, TheCardPoolsMakeItByNameAndTheVideoCallHostGetsADarkKeyboard) {
    // The host has to be in place before the first question about it, because that answer is kept
    // for the process.
    base::Bundle::setMainBundle(mainBundleRoot(), "com.orvane.glimcall", {});
    ASSERT_TRUE(KRUIIsGlimcall());
    // The class is found by its name alone and handed back as a plain view, so the cast below is
    // what proves that the right cell was made. The class name also becomes the reuse identifier.
    base::RefPtr<tk::View> made = KRCachingTableView::makeViewOfClassNamed("KRSplitTextFieldCell");
    auto* cell = dynamic_cast<KRSplitTextFieldCell*>(made.get());
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "KRSplitTextFieldCell");
    EXPECT_EQ(cell->textFieldLeft()->inputTraits().keyboardAppearance, 1);
    EXPECT_EQ(cell->textFieldRight()->inputTraits().keyboardAppearance, 1);

    auto replacement = tk::TextField::create();
    // The setter also puts the new field into the content view, so the caller does not add it.
    cell->setTextFieldRight(replacement);
    EXPECT_EQ(cell->textFieldRight(), replacement.ptr());
    EXPECT_EQ(replacement->superview(), cell->contentView());
    // Constraints that still named the old field would leave the new one without a place, so the
    // next layout has to build them around the replacement.
    cell->layoutIfNeeded();
    bool usesReplacement = false;
    for (const auto& c : cell->contentView()->constraints())
        usesReplacement = usesReplacement || c->firstItem() == replacement.ptr();
    EXPECT_TRUE(usesReplacement);
}

}  // namespace
