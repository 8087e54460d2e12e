/*
 * Checks a contact card's value cell on phone rows: its layout, the switch between display and
 * editing, the label picker, the transport buttons and the making of the cell from its class name.
 * The fixture's helpers build a seeded contact, wrap a number as a row and hand the row to a cell;
 * the tests then drive the cell and read its subviews and what the card controller recorded. Those
 * records pile up within a test until forget() is called, so counts depend on the steps before
 * them. Presenting and dismissing need driver->settle() before their results are read.
 */
#include "KPUIContact/KRPropertySimpleCell.h"

#include "CardControllerStandIn.h"
#include "ValueCellTestSupport.h"
#include "Categories/Color+KRUIDefaultColors.h"
#include "ContactsDatabase/KRConstants.h"
#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KPUIContact/KRCachingTableView.h"
#include "KPUIContact/KRLabelPickerController.h"
#include "KPUIContact/KRPropertyGroupItem.h"
#include "KPUIContact/KRPropertyLabelButton.h"
#include "KRTransportButton.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/LayoutConstraint.h"
#include "Toolkit/Window.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using base::Ref;
using base::RefPtr;

// kHome is the label phoneRow gives by default, so a test that wants to see a label change picks
// kWork.
const std::string kHome(KPLabelHome), kWork(KPLabelWork), kMobile(KPPhoneNumberLabelMobile);

// The helpers that build contacts, rows and cells return owning references. openLabelPicker
// returns a borrowed pointer, so a test that reads the picker after it is dismissed must hold its
// own Ref to it.
class KRPropertySimpleCellTests : public ValueCellTest {
protected:
    // A contact of a source whose policy allows only the mobile label for phones.
    Ref<KPMutableContact> oneLabelContact() {
        KRTestSourceSeed seed;
        seed.name = "Exchange";
        seed.hasPolicy = true;
        // The rule lists a single label for phones. The one-label test depends on that: a second
        // entry here would give the cell something to choose and its button a picker to open.
        seed.policyRules.push_back({kKRPersonType, kKRPersonPhoneProperty, std::nullopt, {{{kMobile, 1}}}});
        KRRecordRef source = KRTestSeedSource(kinroll.get(), seed);
        return KPMutableContact::contactWithRecord(KRTestSeedPerson(kinroll.get(), source, {}));
    }
    // A contact of a directory that is read-only.
    Ref<KPMutableContact> readOnlyContact() {
        KRTestSourceSeed seed;
        seed.name = "Directory";
        KRRecordRef source = KRTestSeedSource(kinroll.get(), seed);
        Ref<KPMutableContact> contact = KPMutableContact::contactWithRecord(KRTestSeedPerson(kinroll.get(), source, {}));
        // The source turns read-only after the contact was made, so the next check also shows that
        // the contact sees the change. A helper that returns a value has to use EXPECT_ here,
        // because a failing ASSERT_ does a plain return, which only compiles in a void function.
        EXPECT_TRUE(KRTestSetSourceReadOnly(kinroll.get(), source, true));
        EXPECT_TRUE(contact->isReadonly());
        return contact;
    }
    // Every call makes a new item, even for the same contact and number, so rows can be told apart
    // by pointer. An empty label gives a row without a label.
    static Ref<KRPropertyGroupItem> phoneRow(const Ref<KPMutableContact>& contact, const char* number,
                                             const std::string& label = kHome) {
        Ref<KPLabeledValue> value = KPLabeledValue::labeledValueWithLabel_value(
            label, base::Value(base::RefPtr<base::Object>(KPPhoneNumber::phoneNumberWithStringValue(number).ptr())));
        return KRPropertyGroupItem::propertyGroupItemWithLabeledValue_property_contact(value.ptr(), "phoneNumbers",
                                                                                       contact.ptr());
    }
    Ref<KRPropertySimpleCell> cellFor(const Ref<KRPropertyGroupItem>& item) {
        // The cellFor declared here hides the inherited template of the same name, so the call
        // must be qualified with ValueCellTest.
        return ValueCellTest::cellFor<KRPropertySimpleCell>(item, "KRPropertySimpleCell");
    }
    // The label picker the cell presented, after its presentation finished.
    KRLabelPickerController* openLabelPicker(KRPropertySimpleCell& cell) {
        // The cell must already be editing, since the label button belongs to the editing state.
        // The event stands for a finger lifted inside the button.
        cell.labelButton()->sendActionsForControlEvents(tk::ControlEventTouchUpInside);
        driver->settle();
        // Null means that nothing was presented; the cast below also gives null when the latest
        // presentation is some other controller.
        if (controller->presented.empty()) return nullptr;
        return dynamic_cast<KRLabelPickerController*>(controller->presented.back().get());
    }
    // A failed assertion returns from this helper only; the calling test goes on to its own
    // checks.
    static void tapLabel(KRLabelPickerController& picker, const std::string& label) {
        const std::vector<std::string>& labels = picker.builtinItems();
        auto at = std::find(labels.begin(), labels.end(), label);
        ASSERT_NE(at, labels.end());
        // The label's position in the list is its row in section 0: a label found third gives the
        // index path {0, 2}.
        picker.tableViewController()->tableView()->tapRowAtIndexPath({0, int64_t(at - labels.begin())});
    }
};

// Laid out by its display constraints, the label stands above the value, both from the same
// leading margin and inside the row; a row without a label gives the label no height and
// raises the value into its place.
TEST_F(KRPropertySimpleCellTests, LaidOutTheLabelStandsAboveTheValueAndNoLabelTakesNoRoom) {
    Ref<KPMutableContact> contact = savedContact();
    // Each pass of the loop fills one of these, so the two layouts can be compared once both are
    // done.
    float labelledValueTop = 0, bareValueTop = 0;
    for (bool labelled : {true, false}) {
        SCOPED_TRACE(labelled ? "with its label" : "without a label");
        Ref<KRPropertySimpleCell> cell = cellFor(phoneRow(contact, "555 0100", labelled ? kHome : ""));
        // Clearing the text by hand makes this pass about an empty label view, whatever text the
        // row itself would show for an empty label.
        if (!labelled) cell->labelLabel()->setText("");
        cell->setFrame(tk::makeRect(0, 0, 320, 60));
        // The frames read below come from this layout pass, so it has to follow the last change of
        // text and size.
        cell->layoutIfNeeded();
        tk::View* inner = cell->innerContentView();
        const tk::Rect label = cell->labelLabel()->frame(), value = cell->valueLabel()->frame();
        EXPECT_EQ(labelled, !cell->labelLabel()->text().empty());
        EXPECT_GT(value.width(), 0);
        EXPECT_GT(value.height(), 0);
        EXPECT_LE(value.maxX(), inner->bounds().width());
        EXPECT_EQ(label.minX(), value.minX());
        EXPECT_EQ(label.height() > 0, labelled);
        // Without a label the height is 0 and maxY equals minY, so this holds easily; it is the
        // comparison after the loop that shows the value moved up.
        EXPECT_GE(value.minY(), label.maxY());
        (labelled ? labelledValueTop : bareValueTop) = value.minY();
    }
    EXPECT_LT(bareValueTop, labelledValueTop);
}

// The views swap in the same way for both kinds of contact. What differs for a read-only one is
// that the field and the label button do not respond and the text takes the read-only colour.
TEST_F(KRPropertySimpleCellTests, EditingShowsTheFieldOverTheValueAndGreysOutReadOnlyRows) {
    for (bool readonly : {false, true}) {
        Ref<KPMutableContact> contact = readonly ? readOnlyContact() : savedContact();
        Ref<KRPropertySimpleCell> cell = cellFor(phoneRow(contact, "4155551234"));
        // The text field is made on the first switch to editing, so code that reaches for it
        // earlier gets null.
        ASSERT_EQ(cell->textField(), nullptr);
        cell->setEditing_animated(true, false);
        ASSERT_NE(cell->textField(), nullptr);
        ASSERT_NE(cell->labelButton(), nullptr);

        EXPECT_FALSE(cell->textField()->isHidden()) << readonly;
        EXPECT_TRUE(cell->valueLabel()->isHidden()) << readonly;
        EXPECT_TRUE(cell->labelLabel()->isHidden()) << readonly;
        EXPECT_FALSE(cell->labelButton()->isHidden()) << readonly;
        EXPECT_EQ(cell->textField()->isUserInteractionEnabled(), !readonly);
        EXPECT_EQ(cell->labelButton()->isEnabled(), !readonly);
        EXPECT_TRUE(tk::colorsEqual(cell->textField()->textColor(),
                                    readonly ? KRUIDefaultColors::cardValueReadonlyTextColor().get()
                                             : cell->valueLabel()->textColor()))
            << readonly;
        // The field edits the value with the phone pad, without capitals or correction.
        EXPECT_EQ(cell->textField()->text(), cell->propertyItem()->editingStringValue().value_or("?"));
        EXPECT_EQ(cell->textField()->inputTraits().keyboardType, 5);
        EXPECT_EQ(cell->textField()->inputTraits().autocapitalizationType, 0);
        EXPECT_EQ(cell->textField()->inputTraits().autocorrectionType, 1);
        EXPECT_EQ(cell->labelButton()->titleForState(tk::ControlStateNormal),
                  cell->propertyItem()->displayLabel().value_or("?"));
    }
}

TEST_F(KRPropertySimpleCellTests, LabelButtonOfAOneLabelSourceDoesNothing) {
    // The controller is put on screen first, so that an empty list of presentations below is the
    // cell's own decision.
    showPresenter();
    Ref<KRPropertySimpleCell> single = cellFor(phoneRow(oneLabelContact(), "4155551234", kMobile));
    single->setEditing_animated(true, false);
    EXPECT_TRUE(single->chevron()->isHidden());
    EXPECT_EQ(openLabelPicker(*single), nullptr);
    EXPECT_TRUE(controller->presented.empty());

    // A source with more labels offers them, with the row's label selected.
    Ref<KRPropertySimpleCell> cell = cellFor(phoneRow(savedContact(), "4155551234", kWork));
    cell->setEditing_animated(true, false);
    EXPECT_FALSE(cell->chevron()->isHidden());
    KRLabelPickerController* picker = openLabelPicker(*cell);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->property(), "phoneNumbers");
    EXPECT_EQ(picker->selectedItem(), kWork);
    // The cast turns the cell's pointer into the delegate base it is stored as, so both sides
    // compare as the same type.
    EXPECT_EQ(picker->delegate(), static_cast<KRPickerControllerDelegate*>(cell.ptr()));
    EXPECT_EQ(controller->presentSenders.back().get(), static_cast<base::Object*>(cell->labelButton()));
    // The picker is closed and its dismissal finished before the fixture is torn down.
    picker->cancelPicker(nullptr);
    driver->settle();
}

// The picker dismisses itself after a row tap; the cell dismisses only a
// picker still on screen, and the label goes to the row that was tapped even
// when the cell was given another row meanwhile.
TEST_F(KRPropertySimpleCellTests, PickedLabelGoesToTheTappedRowAndThePickerGoesOnce) {
    showPresenter();
    Ref<KPMutableContact> contact = savedContact();
    Ref<KRPropertyGroupItem> tapped = phoneRow(contact, "4155551234");
    Ref<KRPropertyGroupItem> other = phoneRow(contact, "4155550000");
    Ref<KRPropertySimpleCell> cell = cellFor(tapped);
    cell->setEditing_animated(true, false);
    KRLabelPickerController* picker = openLabelPicker(*cell);
    ASSERT_NE(picker, nullptr);
    // This reference keeps the picker alive for the checks made after its dismissal, when the
    // controller and the cell may have released it.
    Ref<KRLabelPickerController> keep(*picker);

    // The row changes between opening the picker and the tap. A cell that looked up its current
    // row when the answer arrives would relabel the wrong item.
    cell->setPropertyItem(other.ptr());
    tapLabel(*picker, kWork);
    driver->settle();

    ASSERT_EQ(controller->labels.size(), 1u);
    EXPECT_EQ(controller->labels[0].item.get(), tapped.ptr());
    EXPECT_EQ(controller->labels[0].label, kWork);
    EXPECT_EQ(tapped->labeledValue()->label(), kWork);
    EXPECT_EQ(other->labeledValue()->label(), kHome);
    // Either count of 0 or 1 is accepted, because the picker can leave by itself; 2 would mean
    // that something was dismissed twice.
    EXPECT_LE(controller->dismissals, 1);
    EXPECT_EQ(controller->presentedViewController(), nullptr);
    EXPECT_EQ(keep->presentingViewController(), nullptr);
    // A surplus dismissal would show here, by taking the card controller itself off the root.
    EXPECT_EQ(controller->presentingViewController(), root.get());
    // The cell let the picker go.
    EXPECT_EQ(keep->delegate(), static_cast<KRPickerControllerDelegate*>(cell.ptr()));
    // The records hold references too, so they are dropped before counting. A count of 1 then
    // means that keep is the sole owner and the cell holds nothing.
    controller->forget();
    EXPECT_EQ(keep->retainCount(), 1);
}

// Both answers are tried on a picker that is still shown and on one already dismissed. The cell
// should ask for a dismissal in the first situation and leave the screen alone in the second.
TEST_F(KRPropertySimpleCellTests, APickerThatIsGoneIsNotDismissedAgain) {
    enum class Answer { Done, Cancel };
    for (Answer answer : {Answer::Done, Answer::Cancel}) {
        // Each pass presents the controller afresh, since the end of the previous one dismissed it
        // from the root.
        showPresenter();
        Ref<KRPropertyGroupItem> row = phoneRow(savedContact(), "4155551234");
        Ref<KRPropertySimpleCell> cell = cellFor(row);
        cell->setEditing_animated(true, false);
        KRLabelPickerController* picker = openLabelPicker(*cell);
        ASSERT_NE(picker, nullptr);
        Ref<KRLabelPickerController> keep(*picker);

        // Still shown: the answer dismisses it once.
        picker->setSelectedItem(kWork);
        if (answer == Answer::Done) picker->donePicker(nullptr);
        else picker->cancelPicker(nullptr);
        driver->settle();
        EXPECT_EQ(controller->dismissals, 1);
        EXPECT_EQ(controller->presentedViewController(), nullptr);
        EXPECT_EQ(controller->presentingViewController(), root.get());

        // Gone before it answers: the presenter's own screen stays.
        picker = openLabelPicker(*cell);
        ASSERT_NE(picker, nullptr);
        // The reference moves to the second picker before that one is dismissed, as it is still
        // called afterwards.
        keep = *picker;
        // The picker's own dismissal does not add to the controller's count, so the total stays at
        // the 1 left by the first picker.
        picker->dismissPickerAnimated(false);
        driver->settle();
        if (answer == Answer::Done) picker->donePicker(nullptr);
        else picker->cancelPicker(nullptr);
        driver->settle();
        EXPECT_EQ(controller->dismissals, 1);
        EXPECT_EQ(controller->presentingViewController(), root.get());
        // Done delivers a label from both pickers, even the one already gone, which makes 2;
        // Cancel delivers none.
        EXPECT_EQ(controller->labels.size(), answer == Answer::Done ? 2u : 0u);

        // The counter is zeroed by hand next to forget(), so the Cancel pass can expect exactly 1
        // again.
        controller->dismissals = 0;
        controller->forget();
        root->dismissViewControllerAnimated_completion(false, nullptr);
        driver->settle();
    }
}

// The value ends at the innermost button in use, or at the content view's edge when there is none.
// With both buttons set it is tied to the second, which therefore lies between the value and the
// first.
TEST_F(KRPropertySimpleCellTests, ValueTextEndsBeforeTheTransportButtons) {
    struct Case {
        // A transport type of 0 means that the button is not used, and such a button ends up
        // hidden.
        int64_t first, second;
        const char* endsAt;  // what the value's trailing edge is tied to
        float constant;
    };
    const Case cases[] = {
        {0, 0, "inner", -(10 + 15)},
        {KRTransportTypePhone, 0, "first", -12},
        {KRTransportTypePhone, KRTransportTypeMessage, "second", -12},
    };
    for (const Case& k : cases) {
        Ref<KRPropertySimpleCell> cell = cellFor(phoneRow(savedContact(), "4155551234"));
        // The margin counts only in the case without buttons, where 10 + 15 gives a constant of
        // -25. Next to a button the gap is 12 whatever the margin.
        cell->setRightContentMargin(10);
        cell->transportIcon1()->setTransportType(k.first);
        cell->transportIcon2()->setTransportType(k.second);
        // The constraint is fetched after both types are set, because the types decide which view
        // it refers to.
        const tk::LayoutConstraint* trailing = valueTrailing(*cell);
        ASSERT_NE(trailing, nullptr);
        // Wrapping endsAt in std::string compares the characters; comparing the bare pointers
        // would not.
        const tk::View* expected = std::string(k.endsAt) == "inner"   ? cell->innerContentView()
                                   : std::string(k.endsAt) == "first" ? cell->transportIcon1()
                                                                      : cell->transportIcon2();
        EXPECT_EQ(trailing->secondItem(), expected) << k.endsAt;
        EXPECT_EQ(trailing->secondAttribute(),
                  expected == cell->innerContentView() ? tk::LayoutAttributeTrailing : tk::LayoutAttributeLeading)
            << k.endsAt;
        EXPECT_EQ(trailing->constant(), k.constant) << k.endsAt;
        // The hidden flags are read after this update, which brings them in line with the
        // transport types.
        cell->_updateView();
        EXPECT_EQ(cell->transportIcon1()->isHidden(), k.first == 0);
        EXPECT_EQ(cell->transportIcon2()->isHidden(), k.second == 0);
    }
}

TEST_F(KRPropertySimpleCellTests, ReenteringDisplayPutsTheTransportsBackAndStopsEditing) {
    Ref<KRPropertySimpleCell> cell = cellFor(phoneRow(savedContact(), "4155551234"));
    // The cell goes into a window because its text field must become first responder before the
    // driver can type into it.
    window->addSubview(cell.ptr());
    cell->transportIcon1()->setTransportType(KRTransportTypePhone);
    cell->updateConstraintsIfNeeded();

    cell->setEditing_animated(true, false);
    // Editing takes the button out of the view tree instead of just hiding it, so the return to
    // display has to add it again.
    EXPECT_EQ(cell->transportIcon1()->superview(), nullptr);
    ASSERT_TRUE(cell->textField()->becomeFirstResponder());
    driver->type("9");
    // One typed character reports one value at once, without waiting for editing to end.
    ASSERT_EQ(controller->values.size(), 1u);
    EXPECT_EQ(controller->values[0].item.get(), cell->propertyItem());
    RefPtr<KPPhoneNumber> typed = controller->values[0].value.asObjectOf<KPPhoneNumber>();
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->stringValue(), cell->textField()->text());

    cell->setEditing_animated(false, false);
    EXPECT_NE(driver->firstResponder(), cell->textField());
    EXPECT_EQ(cell->transportIcon1()->superview(), cell->innerContentView());
    EXPECT_FALSE(cell->transportIcon1()->isHidden());
    EXPECT_TRUE(cell->textField()->isHidden());
    EXPECT_FALSE(cell->valueLabel()->isHidden());
    // A view that leaves its superview loses the constraints tied to it, so after the button's
    // return the display set has to be installed again. The search below looks for the button's
    // trailing constraint as proof.
    cell->updateConstraintsIfNeeded();
    EXPECT_TRUE(cell->displayConstraintsActive());
    const auto& installed = cell->innerContentView()->constraints();
    EXPECT_TRUE(std::any_of(installed.begin(), installed.end(), [&](const Ref<tk::LayoutConstraint>& c) {
        return c->firstItem() == cell->transportIcon1() && c->firstAttribute() == tk::LayoutAttributeTrailing;
    }));

    // A tap on the call button asks the card for the call.
    cell->transportIcon1()->sendActionsForControlEvents(tk::ControlEventTouchUpInside);
    // Exactly one request also shows that taking the button out and putting it back did not
    // register its action twice.
    ASSERT_EQ(controller->transports.size(), 1u);
    EXPECT_EQ(controller->transports[0].transportType, KRTransportTypePhone);
}

}  // namespace

namespace {

// Making a cell from its name needs no contact, card or window, so this fixture skips the
// value-cell setup.
class KRPropertySimpleCellRegistry : public testing_support::KRTest {};

// The class is found by its string name, and the same string becomes the reuse identifier, so
// renaming the class means changing the names that tables pass as well. The made reference owns
// the view; cell only borrows it.
TEST_F(KRPropertySimpleCellRegistry, ACardTableMakesTheCellFromItsName) {
    base::RefPtr<tk::View> made = KRCachingTableView::makeViewOfClassNamed("KRPropertySimpleCell");
    auto* cell = dynamic_cast<KRPropertySimpleCell*>(made.get());
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->reuseIdentifier(), "KRPropertySimpleCell");
    EXPECT_EQ(cell->style(), tk::TableViewCellStyleDefault);
}

}  // namespace
