// The value cells on the current person card, driven as a person would:
// Edit, type a number, name a relation through the people picker, pick a
// birthday without a year, Done; the database holds all three.

#include "KRPersonViewController.h"
#include "KPUIContact/KRPersonViewController_Modern.h"

#include "CardControllerStandIn.h"

#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRPhoneFormatting.h"
#include "KPUIContact/KPDate.h"
#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KRCapabilitiesManager.h"
#include "KRDateFormatting.h"
#include "KRPeoplePickerNavigationController.h"
#include "KPUIContact/KRPropertyAlertCell.h"
#include "KPUIContact/KRPropertyDateCell.h"
#include "KPUIContact/KRPropertyNoteCell.h"
#include "KPUIContact/KRPropertyPhoneNumberCell.h"
#include "KPUIContact/KRPropertyRelatedNameCell.h"
#include "KPUIContact/KRTonePickerController.h"
#include "Services/ToneLibrary.h"

#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"

#include <gtest/gtest.h>

namespace {

using base::Ref;
using base::RefPtr;

// Drives the real card over a test database. Edits go through `person`, while results are read
// with stored(), which opens its own database handle and so sees what was saved rather than what
// the screen holds in memory.
class ValueCellsEndToEndTests : public CardWindowTest {
protected:
    // Both screens are released first. The default capabilities manager is static state that would
    // outlive the test, so it is cleared as well.
    void releaseTestObjects() override {
        navigation = nullptr;
        person = nullptr;
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
    }
    // The cast proves that the general initializer made the modern controller, which card() relies
    // on. The person is set before the controller goes on screen. A failed assertion leaves only
    // this helper, not the calling test.
    void showPerson(KRRecordID id) {
        RefPtr<KRPersonViewController> made = KRPersonViewController::initWithKinroll(kinroll.get());
        auto* modern = dynamic_cast<KRPersonViewController_Modern*>(made.get());
        ASSERT_TRUE(modern);
        person = modern;
        person->setDisplayedPerson(KRKinrollGetPersonWithRecordID(kinroll.get(), id));
        navigation = tk::NavigationController::initWithRootViewController(person.get());
        driver->show(navigation.get());
        driver->settle();
    }
    // Edit and Done are the same right-hand button, so each call flips the mode. The tests check
    // isEditing() around their calls, since a missed flip would turn the next tap into its
    // opposite.
    void tapEditOrDone() {
        tk::BarButtonItem* item = person->navigationItem()->rightBarButtonItem();
        ASSERT_TRUE(item);
        item->action().perform(*item->target(), item);
        driver->settle();
    }
    KRContactViewController* card() { return person->contactViewController(); }
    // The cell of a property's first row in the card's current table.
    template <typename Cell> Cell* firstCell(const std::string& property) {
        // A missing group is recorded as a failure and gives null, and so does a cell of another
        // type, which is why callers check the result. The row is scrolled to and laid out first
        // so that the table has a cell for it. The pointer is borrowed from the table, so look the
        // cell up again after the card changes mode.
        int64_t section = card()->indexOfGroup(card()->cardGroupForProperty(property));
        EXPECT_GE(section, 0) << property;
        if (section < 0) return nullptr;
        KRContactView* table = card()->contactView();
        table->scrollToRowAtIndexPath_atScrollPosition_animated(tk::IndexPath{section, 0}, tk::TableViewScrollPositionTop,
                                                                false);
        table->layoutIfNeeded();
        return dynamic_cast<Cell*>(table->cellForRowAtIndexPath(tk::IndexPath{section, 0}));
    }
    RefPtr<KPContact> stored(KRRecordID id) {
        Ref<KRKinroll> fresh = open();
        return KPContact::initWithRecord_unify(KRKinrollGetPersonWithRecordID(fresh.get(), id), false);
    }
    // The stored numbers of a person, read through a fresh handle.
    std::vector<std::string> storedNumbers(KRRecordID id) {
        // A missing person or list gives an empty vector and a number without text gives "", so a
        // failed save shows up as a plain mismatch in the caller's comparison.
        std::vector<std::string> numbers;
        if (RefPtr<KPContact> saved = stored(id))
            for (const Ref<KPLabeledValue>& value : saved->phoneNumbers().value_or(KPLabeledValues()))
                numbers.push_back(value->value().asObjectOf<KPPhoneNumber>()->stringValue().value_or(""));
        return numbers;
    }
    // The field of the first phone row, focused and emptied as a person does.
    tk::TextField* emptiedFirstPhoneField() {
        // Focus comes before the key presses because the driver types into the focused field. The
        // loop needs each press to remove something, so the caret has to stand after the remaining
        // text.
        auto* phone = firstCell<KRPropertyPhoneNumberCell>("phoneNumbers");
        EXPECT_TRUE(phone);
        if (!phone) return nullptr;
        tk::TextField* field = phone->textField();
        EXPECT_TRUE(field->becomeFirstResponder());
        while (!field->text().empty()) driver->pressBackspace();
        return field;
    }

    RefPtr<KRPersonViewController_Modern> person;
    RefPtr<tk::NavigationController> navigation;
};

TEST_F(ValueCellsEndToEndTests, TypedNumberChosenRelationAndYearlessBirthdayAreSavedByDone) {
    // The country decides how digits are grouped, so it is set before any number is made or typed.
    KRPhoneFormatting::setKrDefaultCountryCode("us");
    Ref<KPMutableContact> carol = KPMutableContact::contact();
    carol->setGivenName("Carol");
    carol->setFamilyName("Lee");
    // Carol has to be saved first, because the relation row is later handed her database record,
    // looked up by record ID.
    ASSERT_TRUE(carol->saveContactInKinroll(kinroll.get()));

    Ref<KPMutableContact> ann = KPMutableContact::contact();
    ann->setGivenName("Ann");
    // Ann starts with a value in every field the test edits, so each row exists and each edit
    // replaces something. The relation's label has to survive while its value changes from "Sis"
    // to "Carol Lee".
    ann->setPhoneNumbers(KPLabeledValues{KPLabeledValue::labeledValueWithLabel_value(
        std::string(KPLabelHome), base::Value(KPPhoneNumber::phoneNumberWithStringValue("555-0100")))});
    ann->setRelatedNames(KPLabeledValues{
        KPLabeledValue::labeledValueWithLabel_value(std::string("_$!<Sister>!$_"), base::Value(std::string("Sis")))});
    base::DateComponents birthday;
    // Year, month and day all differ from the date picked later, so no part of 17 May 1980 can
    // pass for the new birthday.
    birthday.year = 1980;
    birthday.month = 5;
    birthday.day = 17;
    ann->setBirthday(birthday);
    ASSERT_TRUE(ann->saveContactInKinroll(kinroll.get()));
    showPerson(ann->recordID());

    tapEditOrDone();
    ASSERT_TRUE(card()->isEditing());

    // The number is formatted as it is typed.
    tk::TextField* field = emptiedFirstPhoneField();
    ASSERT_TRUE(field);
    driver->type("4155552671");
    EXPECT_EQ(field->text(), "(415) 555-2671");
    // Ends the phone field's editing before the test moves on to another row.
    window->endEditing(true);

    // The relation, through the people picker the row presents.
    auto* relation = firstCell<KRPropertyRelatedNameCell>("relatedNames");
    ASSERT_TRUE(relation);
    EXPECT_EQ(relation->accessoryType(), tk::TableViewCellAccessoryDetailDisclosureButton);
    relation->performAccessoryAction();
    driver->settle();
    auto* picker = dynamic_cast<KRPeoplePickerNavigationController*>(card()->presentedViewController());
    ASSERT_TRUE(picker);
    auto* delegate = picker->peoplePickerDelegate();
    // The cast turns the cell into its delegate base, so both sides have the same type. It shows
    // that the picker answers to this very row.
    ASSERT_EQ(delegate, static_cast<KRPeoplePickerNavigationControllerDelegate*>(relation));
    // The selection is delivered straight to the delegate. Returning false tells the picker not to
    // go on to the person's own card: the row takes the name and, once settled, the picker must be
    // gone.
    EXPECT_FALSE(relation->peoplePickerNavigationController_shouldContinueAfterSelectingPerson(
        picker, KRKinrollGetPersonWithRecordID(kinroll.get(), carol->recordID())));
    driver->settle();
    EXPECT_EQ(card()->presentedViewController(), nullptr);
    EXPECT_EQ(relation->textField()->text(), "Carol Lee");

    // The birthday, with the year wheel left unset.
    auto* date = firstCell<KRPropertyDateCell>("birthday");
    ASSERT_TRUE(date);
    tk::DatePicker* wheels = date->datePicker();
    ASSERT_EQ(wheels->datePickerMode(), tk::DatePickerModeDateYearOptional);
    base::DateComponents march;
    // The wheels always need some year to form a date, so 2001 is passed along, and the `false`
    // after it says that no year was chosen. Only 2 March may reach the database.
    march.year = 2001;
    march.month = 3;
    march.day = 2;
    wheels->userSelectDate(*KPDate::dateFromComponents(march), false);

    // The second tap on the same button is Done. The chosen relation and date have so far been
    // checked only on screen, and the reads below go to the database.
    tapEditOrDone();
    EXPECT_FALSE(card()->isEditing());

    EXPECT_EQ(storedNumbers(ann->recordID()), std::vector<std::string>{"(415) 555-2671"});
    RefPtr<KPContact> saved = stored(ann->recordID());
    ASSERT_TRUE(saved);
    KPLabeledValues relations = saved->relatedNames().value_or(KPLabeledValues());
    ASSERT_EQ(relations.size(), 1u);
    ASSERT_TRUE(relations[0]->value().asString());
    EXPECT_EQ(*relations[0]->value().asString(), "Carol Lee");
    EXPECT_EQ(relations[0]->label(), std::optional<std::string>("_$!<Sister>!$_"));
    std::optional<base::DateComponents> day = saved->birthday();
    ASSERT_TRUE(day);
    EXPECT_EQ(day->month, 3);
    EXPECT_EQ(day->day, 2);
    // A birthday without a year may be read back in two forms: with no year at all, or with the
    // constant that marks a yearless date. Both are accepted, while 2001 or 1980 would fail.
    EXPECT_TRUE(!day->year || *day->year == kKRYearlessDateYear);
}

// What is typed into a phone row is what Done stores, pasted at once or
// typed key by key: only a whole valid number is given its form; letters,
// extensions, partial numbers and the spaces between keep what was typed.
TEST_F(ValueCellsEndToEndTests, ATypedPhoneNumberIsStoredAsTypedUnlessItIsAWholeValidNumber) {
    KRPhoneFormatting::setKrDefaultCountryCode("us");
    struct Case {
        const char* typed;
        const char* stored;
    };
    // Only the last entry changes: its ten digits make a whole number and become "(415) 555-2671".
    // "+1 555 0999" has just seven digits after the country code, so it counts as partial and
    // stays as typed.
    const Case cases[] = {
        {"0800 FLOWERS", "0800 FLOWERS"},           {"+44 20 7946 0958 ext 12", "+44 20 7946 0958 ext 12"},
        {"1-800-FLOWERS x12", "1-800-FLOWERS x12"}, {"+1 555 0999", "+1 555 0999"},
        {"4155552671", "(415) 555-2671"},
    };
    Ref<KPMutableContact> ann = KPMutableContact::contact();
    ann->setGivenName("Ann");
    ann->setPhoneNumbers(KPLabeledValues{KPLabeledValue::labeledValueWithLabel_value(
        std::string(KPLabelHome), base::Value(KPPhoneNumber::phoneNumberWithStringValue("555-0100")))});
    ASSERT_TRUE(ann->saveContactInKinroll(kinroll.get()));
    // One contact and one screen serve all ten rounds, five texts entered in two ways. Each round
    // therefore starts from what the previous one stored: the first empties "555-0100", the second
    // "0800 FLOWERS".
    showPerson(ann->recordID());
    for (const Case& c : cases) {
        // Key by key the field passes through every prefix of the text, and some of those may look
        // like a number on the way. Whatever is done to them must leave no trace in the final
        // text, which has to equal the pasted result.
        for (const bool keyByKey : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.typed << (keyByKey ? " key by key" : " at once"));
            tapEditOrDone();
            ASSERT_TRUE(card()->isEditing());
            tk::TextField* field = emptiedFirstPhoneField();
            ASSERT_TRUE(field);
            if (keyByKey) {
                driver->type(c.typed);
            } else {
                // The field is empty here, so the range {0, 0} inserts the whole text in one
                // change.
                ASSERT_TRUE(field->replaceRange_withText(base::Range{0, 0}, c.typed));
            }
            // Checked before Done, which shows that the form is given in the field itself and that
            // saving stores what the person already sees.
            EXPECT_EQ(field->text(), c.stored);
            window->endEditing(true);
            tapEditOrDone();
            // The next round begins by tapping the same button, so a card still in editing would
            // leave it instead of entering it; the test stops here in that case.
            ASSERT_FALSE(card()->isEditing());
            EXPECT_EQ(storedNumbers(ann->recordID()), std::vector<std::string>{c.stored});
        }
    }
}

}  // namespace

// The note and the ringtone on the display card, through the real person card.
class DisplayCardValuesEndToEndTests : public ValueCellsEndToEndTests {};

TEST_F(DisplayCardValuesEndToEndTests, ARingtoneIsSavedAtOnceAndTheNoteWhenEditingEnds) {
    Ref<KPMutableContact> dana = KPMutableContact::contact();
    dana->setGivenName("Dana");
    dana->setNote("Old");
    // A stored ringtone: the display card shows the sound row only when there is one.
    const auto& calls = svc::Tones::get().tones(svc::AlertType::Calls);
    // The third call tone is stored and the second is picked later, so the pick is a real change.
    // The slot identifier marks this entry as the ringtone, and the read below searches for it.
    dana->setRingtone(KPLabeledValues{KPLabeledValue::labeledValueWithMultiValueIdentifier_label_value(
        KPContactRingtoneSlot, std::nullopt, base::Value(calls.at(2).identifier))});
    ASSERT_TRUE(dana->saveContactInKinroll(kinroll.get()));
    // The host asks for the sound and the note on the card.
    RefPtr<KRPersonViewController> made = KRPersonViewController::initWithKinroll(kinroll.get());
    person = dynamic_cast<KRPersonViewController_Modern*>(made.get());
    ASSERT_TRUE(person);
    // The steps of showPerson() are repeated here because the displayed properties have to be set
    // after the controller is made and before it gets its person.
    person->setDisplayedProperties(std::vector<KRPropertyID>{kKRPersonSoundProperty, kKRPersonNoteProperty});
    person->setDisplayedPerson(KRKinrollGetPersonWithRecordID(kinroll.get(), dana->recordID()));
    navigation = tk::NavigationController::initWithRootViewController(person.get());
    driver->show(navigation.get());
    driver->settle();
    ASSERT_FALSE(card()->isEditing());

    // The ringtone row opens the tone picker; the pick is stored at once.
    const std::string tone = calls.at(1).identifier;
    KRPropertyAlertCell* alert = firstCell<KRPropertyAlertCell>(std::string(KPContactRingtoneProperty));
    ASSERT_TRUE(alert);
    ASSERT_TRUE(alert->shouldPerformDefaultAction());
    alert->performDefaultAction();
    driver->settle();
    // The cast also shows that the sound row opened a tone picker and not a vibration picker.
    auto* picker = dynamic_cast<KRTonePickerController*>(alert->picker());
    ASSERT_TRUE(picker);
    picker->tonePicker()->setSelectedToneIdentifier(tone);
    // The selection is set on the list and Done is called directly, with no bar button as sender.
    // No tap on the card's own Done follows, so a stored tone proves that the pick is saved on its
    // own.
    picker->doneButton(nullptr);
    driver->settle();
    RefPtr<KPContact> afterTone = stored(dana->recordID());
    ASSERT_TRUE(afterTone);
    std::string storedTone;
    for (const Ref<KPLabeledValue>& value : afterTone->ringtone())
        if (value->multiValueIdentifier() == KPContactRingtoneSlot) storedTone = value->value().stringOr("");
    EXPECT_EQ(storedTone, tone);
    EXPECT_FALSE(card()->isEditing());

    // The note is typed in place and stored when its editing ends.
    KRPropertyNoteCell* note = firstCell<KRPropertyNoteCell>(std::string(KPContactNoteProperty));
    ASSERT_TRUE(note);
    note->performDefaultAction();
    ASSERT_TRUE(note->textView()->isFirstResponder());
    // The caret goes to the start, so typing "New and " in front of "Old" gives "New and Old". A
    // result in another order would mean the selection was ignored.
    note->textView()->setSelectedRange(base::Range{0, 0});
    driver->type("New and ");
    driver->settle();
    EXPECT_EQ(stored(dana->recordID())->note(), "Old") << "nothing is stored while the note is edited";
    // Giving up focus is what ends the note's editing. The card was never put into its edit mode,
    // so this is the only step between the unsaved and the saved text.
    note->textView()->resignFirstResponder();
    driver->settle();
    EXPECT_EQ(stored(dana->recordID())->note(), "New and Old");
}

// A long note is measured as it scrolls into view: the row grows or shrinks
// to the measured note and scrolling down reaches its last line, whole.
TEST_F(DisplayCardValuesEndToEndTests, ALongNoteIsMeasuredAsTheCardScrollsAndItsEndIsReached) {
    std::string longNote;
    for (int i = 0; i < 300; ++i) {
        longNote += "Line " + std::to_string(i) + ": met at the harbour";
        // Capitals are wider than an estimate expects, and short lines narrower.
        if (i % 3 == 0) longNote += " WHEN THE WIND TURNED WE WALKED BACK UP THE HILL TOGETHER";
        longNote += i % 4 == 1 ? "\n\n" : "\n";
    }
    longNote += "The last line.";
    Ref<KPMutableContact> nora = KPMutableContact::contact();
    nora->setGivenName("Nora");
    nora->setNote(longNote);
    ASSERT_TRUE(nora->saveContactInKinroll(kinroll.get()));
    RefPtr<KRPersonViewController> made = KRPersonViewController::initWithKinroll(kinroll.get());
    person = dynamic_cast<KRPersonViewController_Modern*>(made.get());
    ASSERT_TRUE(person);
    person->setDisplayedProperties(std::vector<KRPropertyID>{kKRPersonNoteProperty});
    person->setDisplayedPerson(KRKinrollGetPersonWithRecordID(kinroll.get(), nora->recordID()));
    navigation = tk::NavigationController::initWithRootViewController(person.get());
    driver->show(navigation.get());
    driver->settle();

    KRPropertyNoteCell* note = firstCell<KRPropertyNoteCell>(std::string(KPContactNoteProperty));
    ASSERT_TRUE(note);
    KRContactView* table = card()->contactView();
    const tk::IndexPath row{card()->indexOfGroup(card()->cardGroupForProperty(std::string(KPContactNoteProperty))), 0};
    // Taken before scrolling, while the row may still have its estimated height, so that the later
    // comparison can show a correction in either direction.
    const float openedHeight = table->rectForRowAtIndexPath(row).height();
    // Half a screen at a time, as a finger does, until the end stays put.
    for (int step = 0; step < 1000; ++step) {
        // The end is worked out anew at each step because measuring changes the content height.
        // With a screen of 480, an offset of 960 and an end at 1100, the next offset is 1100 and
        // not 1200. The limit of 1000 steps stops the loop if the end keeps moving away.
        const float end = table->contentSize().height - table->bounds().height();
        if (table->contentOffset().y >= end) break;
        table->setContentOffset(tk::Point{0, std::min(end, table->contentOffset().y + table->bounds().height() / 2)});
        driver->settle();
    }
    // The table must still hold the same cell object. This also means that `note`, a borrowed
    // pointer taken before the scrolling, can be used below.
    ASSERT_EQ(table->cellForRowAtIndexPath(row), note) << "the note's row stays shown";
    tk::TextView* text = note->textView();
    EXPECT_NE(table->rectForRowAtIndexPath(row).height(), openedHeight) << "the estimate was corrected";
    // The note's last line is inside its row and on screen.
    text->setSelectedRange(base::Range{base::utf16Length(longNote), 0});
    // The caret stands behind the last character, so its rectangle marks the last line. It is
    // converted to the table's coordinates because the row's rectangle and the table's bounds are
    // expressed in them.
    const tk::Rect last = text->convertRect_toView(text->caretRectForSelection(), table);
    const tk::Rect rowRect = table->rectForRowAtIndexPath(row);
    EXPECT_LE(last.maxY(), rowRect.maxY());
    EXPECT_GE(last.minY(), table->bounds().minY());
    EXPECT_LE(last.maxY(), table->bounds().maxY());
}
