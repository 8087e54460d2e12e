#include "KPUIContact/KRPropertyAlertCell.h"

#include "CardControllerStandIn.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KRPropertyGroupAlertItem.h"
#include "KPUIContact/KRTonePickerController.h"
#include "KPUIContact/KRVibrationPickerController.h"
#include "Services/ToneLibrary.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/LayoutConstraint.h"

#include <gtest/gtest.h>

namespace {

using base::Ref;
using base::RefPtr;

class KRPropertyAlertCellTests : public CardWindowTest {
protected:
    void SetUp() override {
        CardWindowTest::SetUp();
        controller = CardControllerStandIn::create();
        root = tk::ViewController::create();
        driver->show(root.get());
        root->presentViewController_animated_completion(controller.get(), false, nullptr);
        driver->settle();
        // The entry at index 1 of the call tones is the pick most tests make; a second pick uses
        // index 2 so that the two can be told apart.
        tone = svc::Tones::get().tones(svc::AlertType::Calls).at(1).identifier;
    }
    void releaseTestObjects() override {
        controller->forget();
        controller = nullptr;
        root = nullptr;
    }

    // A failed save is recorded as a test failure, but the contact is still returned, so the
    // calling test runs on.
    Ref<KPMutableContact> savedContact(const char* name) {
        Ref<KPMutableContact> contact = KPMutableContact::contact();
        contact->setGivenName(name);
        EXPECT_TRUE(contact->saveContactInKinroll(kinroll.get()));
        return contact;
    }
    // The row of one sound slot of the contact.
    static Ref<KRPropertyGroupItem> slotRow(const Ref<KPMutableContact>& contact, std::string_view property,
                                            int32_t slot) {
        // Anything other than the ringtone property is read as the text tone.
        KPLabeledValues values = property == KPContactRingtoneProperty ? contact->ringtone() : contact->textTone();
        RefPtr<KPLabeledValue> value;
        for (const Ref<KPLabeledValue>& v : values)
            if (v->multiValueIdentifier() == slot) value = v.ptr();
        // A slot with no stored sound still gets a row: a labeled value that carries the slot
        // number but no label and an empty value. New contacts take this path.
        if (!value) value = KPLabeledValue::labeledValueWithMultiValueIdentifier_label_value(slot, std::nullopt, {});
        return KRPropertyGroupItem::propertyGroupItemWithLabeledValue_property_contact(value, property, contact.ptr());
    }
    Ref<KRPropertyAlertCell> cellFor(const Ref<KRPropertyGroupItem>& item) {
        Ref<KRPropertyAlertCell> cell = KRPropertyAlertCell::initWithStyle_reuseIdentifier(0, "KRPropertyAlertCell");
        cell->setFrame(tk::makeRect(0, 0, 320, 44));
        cell->setDelegate(controller.get());
        cell->setPresentingDelegate(controller.get());
        // The item goes in last, when the frame and both delegates are already set.
        cell->setPropertyItem(item.ptr());
        return cell;
    }
    // Gives the tone on disk for a contact. "(gone)" means the record was not found and "" means
    // it has no ringtone, so a lost contact cannot be mistaken for an unset tone.
    std::string storedRingtone(KRRecordID id) {
        Ref<KRKinroll> fresh = open();
        RefPtr<KPContact> stored =
            KPContact::initWithRecord_unify(KRKinrollGetPersonWithRecordID(fresh.get(), id), false);
        if (!stored) return "(gone)";
        for (const Ref<KPLabeledValue>& v : stored->ringtone())
            if (v->multiValueIdentifier() == KPContactRingtoneSlot) return v->value().stringOr("");
        return "";
    }
    // Taps the row, chooses the tone in the picker it opened and taps Done.
    KRTonePickerController* tapAndChoose(KRPropertyAlertCell& cell, const std::string& identifier) {
        cell.performDefaultAction();
        driver->settle();
        // Null means the tap opened no tone picker, and callers assert on that. Use the returned
        // pointer only as a yes or no, because the cell lets go of its picker once Done is
        // handled.
        auto* picker = dynamic_cast<KRTonePickerController*>(cell.picker());
        if (!picker) return nullptr;
        picker->tonePicker()->setSelectedToneIdentifier(identifier);
        picker->doneButton(nullptr);
        driver->settle();
        return picker;
    }

    RefPtr<CardControllerStandIn> controller;
    RefPtr<tk::ViewController> root;
    std::string tone;
};

TEST_F(KRPropertyAlertCellTests, LabelWidthIsClampedTo63Through100) {
    Ref<KRPropertyAlertCell> cell =
        cellFor(slotRow(savedContact("Ann"), KPContactRingtoneProperty, KPContactRingtoneSlot));
    EXPECT_EQ(cell->labelWidth(), 100);
    cell->setEditing_animated(true, false);
    // Asking for the editing constraints builds them, which is what makes labelWidthConstraint()
    // available below.
    cell->contentViewEditingConstraints();
    ASSERT_TRUE(cell->labelWidthConstraint());
    EXPECT_EQ(cell->labelWidthConstraint()->constant(), 100);
    struct Case {
        float given, expected;
    };
    // The order matters. 50 is raised to 63, 150 is cut to 100 and 80 is kept; then 0 and -4 are
    // ignored, so both still show the 80 set before them. 63 is the lower bound itself and passes
    // unchanged.
    for (const Case& c : {Case{50, 63}, Case{150, 100}, Case{80, 80}, Case{0, 80}, Case{-4, 80}, Case{63, 63}}) {
        cell->setLabelWidth(c.given);
        EXPECT_EQ(cell->labelWidth(), c.expected) << c.given;
        // The live constraint must change within the setter, as no layout pass runs in between.
        EXPECT_EQ(cell->labelWidthConstraint()->constant(), c.expected) << c.given;
    }
}

TEST_F(KRPropertyAlertCellTests, TapOpensTheToneOrVibrationPickerOfTheSlotInDisplayAndEditing) {
    Ref<KPMutableContact> ann = savedContact("Ann");
    struct Case {
        std::string_view property;
        int32_t slot;
        bool vibration;
        svc::AlertType type;
    };
    // Two modes times two slots make four runs, each with its own cell.
    for (bool editing : {false, true}) {
        for (const Case& c :
             {Case{KPContactRingtoneProperty, KPContactRingtoneSlot, false, svc::AlertType::Calls},
              Case{KPContactTextToneProperty, KPContactTextToneVibrationSlot, true, svc::AlertType::Texts}}) {
            SCOPED_TRACE(std::string(c.property) + (editing ? " editing" : " display"));
            Ref<KRPropertyAlertCell> cell = cellFor(slotRow(ann, c.property, c.slot));
            cell->setEditing_animated(editing, false);
            ASSERT_TRUE(cell->shouldPerformDefaultAction());
            cell->performDefaultAction();
            driver->settle();
            ASSERT_EQ(controller->presented.size(), 1u);
            EXPECT_EQ(controller->presentSenders.back().get(), cell.ptr());
            if (c.vibration) {
                auto* picker = dynamic_cast<KRVibrationPickerController*>(controller->presented.back().get());
                ASSERT_TRUE(picker);
                ASSERT_TRUE(picker->vibrationPicker()->component());
                // The picker is told which kind of alert it serves in two ways: the vibration
                // picker by alert type, the tone picker by a context number, 2 for texts and 1 for
                // calls.
                EXPECT_EQ(picker->vibrationPicker()->component()->type(), c.type);
            } else {
                auto* picker = dynamic_cast<KRTonePickerController*>(controller->presented.back().get());
                ASSERT_TRUE(picker);
                ASSERT_TRUE(picker->tonePicker()->component());
                EXPECT_EQ(picker->tonePicker()->component()->context(), c.type == svc::AlertType::Texts ? 2 : 1);
            }
            cell->pickerDidCancel(cell->picker());
            driver->settle();
            EXPECT_FALSE(controller->presentedViewController());
            // Clears the record of presentations, so that the next run again expects exactly one.
            controller->forget();
        }
    }
}

TEST_F(KRPropertyAlertCellTests, PickOnTheDisplayCardIsSavedAtOnceAndThePickerDismissedOnce) {
    Ref<KPMutableContact> ann = savedContact("Ann");
    Ref<KRPropertyGroupItem> row = slotRow(ann, KPContactRingtoneProperty, KPContactRingtoneSlot);
    Ref<KRPropertyAlertCell> cell = cellFor(row);
    ASSERT_TRUE(tapAndChoose(*cell, tone));
    // No save is called here; in display mode the pick alone must reach the database.
    EXPECT_EQ(storedRingtone(ann->recordID()), tone);
    ASSERT_EQ(controller->values.size(), 1u);
    EXPECT_EQ(controller->values[0].item.get(), row.ptr());
    EXPECT_EQ(controller->dismissals, 1);
    EXPECT_FALSE(controller->presentedViewController());
    EXPECT_FALSE(cell->picker());
    EXPECT_EQ(cell->valueLabel()->text(), row->displayValue().value_or("?"));

    // In edit mode the pick waits for Done.
    const std::string other = svc::Tones::get().tones(svc::AlertType::Calls).at(2).identifier;
    cell->setEditing_animated(true, false);
    ASSERT_TRUE(tapAndChoose(*cell, other));
    EXPECT_EQ(storedRingtone(ann->recordID()), tone);
    // The row already holds the new tone while the database keeps the old one, which shows that
    // the edit is pending.
    EXPECT_EQ(row->labeledValue()->value().stringOr(""), other);
    // The count runs on from the first pick: one dismissal for each of the two.
    EXPECT_EQ(controller->dismissals, 2);
}

TEST_F(KRPropertyAlertCellTests, APickGoesToTheRowAndContactOfTheTapAfterAReload) {
    Ref<KPMutableContact> ann = savedContact("Ann"), bob = savedContact("Bob");
    Ref<KRPropertyGroupItem> annRow = slotRow(ann, KPContactRingtoneProperty, KPContactRingtoneSlot);
    Ref<KRPropertyGroupItem> bobRow = slotRow(bob, KPContactRingtoneProperty, KPContactRingtoneSlot);
    Ref<KRPropertyAlertCell> cell = cellFor(annRow);
    cell->performDefaultAction();
    driver->settle();
    auto* picker = dynamic_cast<KRTonePickerController*>(cell->picker());
    ASSERT_TRUE(picker);
    // The card reloads while the picker is up: the cell now shows Bob's row.
    cell->setPropertyItem(bobRow.ptr());
    picker->tonePicker()->setSelectedToneIdentifier(tone);
    picker->doneButton(nullptr);
    driver->settle();
    // The cell must remember the row it was tapped for. If it used its current item when Done
    // arrives, Ann's tone would be saved to Bob.
    EXPECT_EQ(storedRingtone(ann->recordID()), tone);
    EXPECT_EQ(storedRingtone(bob->recordID()), "");
    EXPECT_EQ(controller->values.at(0).item.get(), annRow.ptr());
    // The label follows the row now shown, so Ann's pick must not be written over Bob's text.
    EXPECT_EQ(cell->valueLabel()->text(), bobRow->displayValue().value_or("?"));
    EXPECT_EQ(controller->dismissals, 1);
}

TEST_F(KRPropertyAlertCellTests, RefusedSavesShowTheStoredToneAndReadOnlyRowsOpenNoPicker) {
    // A contact in no database: its save is refused, so the row goes back to the stored tone.
    Ref<KPMutableContact> loose = KPMutableContact::contact();
    loose->setGivenName("Loose");
    Ref<KRPropertyGroupItem> looseRow = slotRow(loose, KPContactRingtoneProperty, KPContactRingtoneSlot);
    // Taken before the pick, as the text the cell has to return to after the refusal.
    const std::string before = looseRow->displayValue().value_or("?");
    Ref<KRPropertyAlertCell> cell = cellFor(looseRow);
    ASSERT_TRUE(tapAndChoose(*cell, tone));
    EXPECT_TRUE(looseRow->labeledValue()->value().isAbsent());
    EXPECT_EQ(cell->valueLabel()->text(), before);
    // An empty list and a first entry without a value both count as no ringtone.
    EXPECT_EQ(loose->ringtone().empty() ? std::string() : loose->ringtone().front()->value().stringOr(""), "");
    EXPECT_EQ(controller->dismissals, 1);

    // A read-only contact's row opens nothing.
    KRTestSourceSeed seed;
    seed.name = "Directory";
    KRRecordRef source = KRTestSeedSource(kinroll.get(), seed);
    Ref<KPMutableContact> directory = KPMutableContact::contactWithRecord(KRTestSeedPerson(kinroll.get(), source, {}));
    // The source turns read-only after the person has been seeded into it.
    ASSERT_TRUE(KRTestSetSourceReadOnly(kinroll.get(), source, true));
    Ref<KRPropertyAlertCell> readOnly = cellFor(slotRow(directory, KPContactRingtoneProperty, KPContactRingtoneSlot));
    // Drops the presentation left by the first tap; otherwise the check for an empty list would
    // fail whatever this row does.
    controller->forget();
    readOnly->performDefaultAction();
    driver->settle();
    EXPECT_TRUE(controller->presented.empty());
    EXPECT_FALSE(readOnly->picker());
}

}  // namespace
