// An older host's user edits a linked contact on the legacy card, by taps
// and keys through the window only: a number typed into the new-value row,
// the focus tabbed on to the address, a street line typed, a middle number
// cleared, a birthday turned on the wheel, the note grown and a ringtone
// picked. Done stores each edit where it may go, as a second handle reads
// them: the writable record's values keep their identifiers, and the record
// of the read-only source gets nothing but its sounds. Cancel stores nothing.
//
// The toolkit has no drag, so where a row is out of view the table is
// scrolled to it as a swipe would.

#include "KRCapabilitiesManager.h"
#include "KRDateFormatting.h"
#include "KRMultiCell.h"
#include "KRMultiCellContentView_Address.h"
#include "KRMultiCellContentView_Date.h"
#include "KRMultiCellContentView_Note.h"
#include "KRMultiCellContentView_Simple.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonViewController_Legacy.h"
#include "KRTonePickerViewController.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRPhoneFormatting.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Services/DeviceCapabilities.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ToolkitDriver.h"
#include "Testing/WindowHarness.h"
#include "Toolkit/BarButtonItemView.h"
#include "Toolkit/DatePicker.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/TableView.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using base::Ref;
using base::RefPtr;
using base::Value;

// One entry of a stored multi-value.
struct Entry {
    // Part of the comparison below, so two equal entries are the same stored value and not merely
    // the same text under the same label.
    KRMultiValueIdentifier identifier;
    Value value;
    std::optional<std::string> label;
    friend bool operator==(const Entry&, const Entry&) = default;
};
using Entries = std::vector<Entry>;

// What a second handle reads of a person.
struct Stored {
    std::string first;
    Entries phones, addresses;
    // Absent, not empty, when the record has no such value; the directory's Ann is checked for
    // exactly that.
    Value birthday, note;
    std::optional<std::string> ringtone;
};

// Lets numbers be compared whatever their punctuation: "+1 415 555 0102" gives "14155550102". A
// value that is not a string gives an empty result.
std::string digits(const Value& value) {
    std::string out;
    for (char c : value.asString() ? *value.asString() : std::string())
        if (c >= '0' && c <= '9') out += c;
    return out;
}

// Counts whole days from 1970, 86400 seconds each. Seeded and expected birthdays both come through
// here, so they are normalized alike and can be compared exactly.
base::Date day(double daysSince1970) {
    return *KRDateByNormalizingToGMT(base::Date::fromUnixTime(daysSince1970 * 86400));
}

class LegacyCardEditingEndToEndTest : public testing_support::WindowTest<testing_support::DatabaseHandleTest> {
protected:
    // The linked SDK version must be set before a card is made: `showCard()` needs the public
    // initializer to return the legacy class. The contact is seeded last, and a fatal failure
    // there keeps the test body from running.
    void SetUp() override {
        WindowTest::SetUp();
        base::setLinkedSDKVersion(6);
        KRPhoneFormatting::setKrDefaultCountryCode("us");
        auto& capabilities = svc::Capabilities::standIn();
        capabilities.set(svc::capability::kAnyTelephony, true);
        capabilities.set(svc::capability::kSMS, true);
        capabilities.set(svc::capability::kVibrator, true);
        seedLinkedContact();
    }
    void releaseTestObjects() override {
        navigation = nullptr;
        card = nullptr;
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
    }

    // Entries keep the order they are given in. The tests rely on it: index 1 of Ann's phones is
    // the work number, the "middle" one they clear.
    static Value labelled(std::vector<std::pair<std::string, std::string_view>> entries) {
        Ref<KRMultiValue> values = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
        for (const auto& [value, label] : entries)
            KRMultiValueAddValueAndLabel(values.ptr(), Value(value), label, nullptr);
        return Value(RefPtr<base::Object>(values.ptr()));
    }
    // Ann in the local source with three numbers, an address, a birthday and
    // a note, linked with Ann of a read-only directory copy, who has a number
    // of her own and a ringtone.
    void seedLinkedContact() {
        KRRecordRef local = KRKinrollCopyDefaultSource(kinroll.get()).get();
        KRRecordRef directory = KRTestSeedReadonlySource(kinroll.get());
        base::Dictionary home;
        home.set(std::string(kKRPersonAddressStreetKey), Value("1 Main St"));
        home.set(std::string(kKRPersonAddressCityKey), Value("Springfield"));
        home.set(std::string(kKRPersonAddressCountryCodeKey), Value("us"));
        Ref<KRMultiValue> addresses = KRMultiValueCreateMutable(kKRMultiDictionaryPropertyType);
        KRMultiValueAddValueAndLabel(addresses.ptr(), Value(home), kKRHomeLabel, nullptr);
        KRRecordRef ann =
            KRTestSeedPerson(kinroll.get(), local,
                             {{kKRPersonFirstNameProperty, Value("Ann")},
                              {kKRPersonPhoneProperty, labelled({{"+1 415 555 0100", kKRHomeLabel},
                                                                 {"+1 415 555 0101", kKRWorkLabel},
                                                                 {"+1 415 555 0102", kKRPersonPhoneMobileLabel}})},
                              {kKRPersonAddressProperty, Value(RefPtr<base::Object>(addresses.ptr()))},
                              {kKRPersonBirthdayProperty, Value(day(7000))},
                              {kKRPersonNoteProperty, Value("Met at the fair")}});
        KRRecordRef annInDirectory =
            KRTestSeedPerson(kinroll.get(), directory,
                             {{kKRPersonFirstNameProperty, Value("Ann")},
                              {kKRPersonPhoneProperty, labelled({{"+1 415 555 0177", kKRWorkLabel}})}});
        ASSERT_TRUE(ann && annInDirectory);
        // The ringtone is on the directory's record only, so Ann's own record starts with none,
        // and a ringtone found there later must have come from the card.
        ASSERT_TRUE(KRPersonSetSoundIdentifierForMultiValueIdentifier(annInDirectory, kKRPersonRingtoneSoundSlot,
                                                                      "ringtone:Comet"));
        ASSERT_TRUE(KRUIPerson::personWithKRPerson(ann)->linkToPerson(*KRUIPerson::personWithKRPerson(annInDirectory)));
        ASSERT_TRUE(KRKinrollSave(kinroll.get()));
        runUntilIdle();
        // The tests keep IDs and not record pointers, because a second handle has to look the
        // records up for itself.
        annID = KRRecordGetRecordID(ann);
        directoryAnnID = KRRecordGetRecordID(annInDirectory);
        // Read back through a second handle like the later results, so the identifiers in both are
        // the stored ones. The counts asserted below let the tests index into these entries.
        annBefore = stored(annID);
        directoryAnnBefore = stored(directoryAnnID);
        ASSERT_EQ(annBefore.phones.size(), 3u);
        ASSERT_EQ(directoryAnnBefore.phones.size(), 1u);
    }

    // A property without a value gives a null multi-value; the loop is then skipped and the list
    // is empty.
    static Entries entries(KRRecordRef person, KRPropertyID property) {
        Entries out;
        RefPtr<KRMultiValue> values = KRRecordCopyValue(person, property).asObjectOf<KRMultiValue>();
        for (KRIndex i = 0; values && i < KRMultiValueGetCount(values.get()); ++i)
            out.push_back({KRMultiValueGetIdentifierAtIndex(values.get(), i),
                           KRMultiValueCopyValueAtIndex(values.get(), i), KRMultiValueCopyLabelAtIndex(values.get(), i)});
        return out;
    }
    // Opens a new handle on each call, so it sees what has been saved and not the edits still
    // pending in the card's handle. Everything is copied out before that handle goes. EXPECT with
    // an early return stands in for ASSERT, which cannot be used in a function that returns a
    // value.
    Stored stored(KRRecordID id) {
        Ref<KRKinroll> second = open();
        KRRecordRef person = KRKinrollGetPersonWithRecordID(second.ptr(), id);
        EXPECT_TRUE(person);
        if (!person) return {};
        return {firstName(person),
                entries(person, kKRPersonPhoneProperty),
                entries(person, kKRPersonAddressProperty),
                KRRecordCopyValue(person, kKRPersonBirthdayProperty),
                KRRecordCopyValue(person, kKRPersonNoteProperty),
                KRPersonCopySoundIdentifierForMultiValueIdentifier(person, kKRPersonRingtoneSoundSlot)};
    }

    // The public person controller of an older host, showing the linked
    // contact with its sounds, in a navigation controller of the window.
    void showCard() {
        RefPtr<KRPersonViewController> made = KRPersonViewController::initWithKinroll(kinroll.get());
        // The cast is the check that an older host gets the legacy class; `card` then keeps the
        // controller alive after `made` is dropped.
        card = dynamic_cast<KRPersonViewController_Legacy*>(made.get());
        ASSERT_TRUE(card);
        made = nullptr;
        card->setAllowsEditing(true);
        card->setAllowsSounds(true);
        card->setShouldShowLinkedPeople(true);
        // The person is taken from the test's own handle, the one the card was made with, and not
        // from a second one as in `stored()`.
        card->setDisplayedPerson(KRKinrollGetPersonWithRecordID(kinroll.get(), annID));
        navigation = tk::NavigationController::initWithRootViewController(card.get());
        driver->show(navigation.get());
        driver->settle();
        // Two people, Ann and the directory's Ann: the link was found and is shown. The row
        // numbers used by the tests depend on it.
        ASSERT_EQ(card->dataSource()->people().size(), 2u);
    }
    KRPersonTableViewDataSource& source() { return *card->dataSource(); }
    tk::TableView& table() { return *source().tableView(); }

    void tapButton(const std::string& title) {
        // A bar button is required, so a title, row or label that merely shows the same text fails
        // here and is not tapped.
        auto* button = dynamic_cast<tk::BarButtonItemView*>(driver->viewWithText(title));
        ASSERT_TRUE(button) << title;
        driver->tap(*button);
        driver->settle();
    }
    // The longer settle gives the focus change and the scrolling it may cause time to end before
    // the caller looks at the new field.
    void pressTab() {
        auto* field = dynamic_cast<tk::TextField*>(driver->firstResponder());
        ASSERT_TRUE(field) << "the Tab key is a key of the keyboard's text fields";
        field->tabKeyPressed(true);
        driver->settle(0.5);
    }

    // Sections differ between showing and editing, so the index is looked up anew for the current
    // mode on each call. An index kept across Edit, Done or Cancel could name another section.
    int64_t section(KRPropertyID property, int64_t context = 0) {
        const bool editing = source().isEditing();
        return source().sectionIndexForProperty_propertyGroupContext_withPropertyGroups_whenEditing(
            property, context, *source().propertyGroupsForEditing(editing), editing);
    }
    int64_t rowCount(KRPropertyID property, int64_t context = 0) {
        return table().numberOfRowsInSection(section(property, context));
    }
    float rowHeight(KRPropertyID property, int64_t row) {
        return table().rectForRowAtIndexPath({section(property), row}).size.height;
    }
    // The row's view, the table scrolled to it when it is out of view.
    template <typename View = KRMultiCellContentView>
    View* rowView(KRPropertyID property, int64_t row, int64_t context = 0) {
        // A row out of view has no cell, so the table is scrolled without animation and laid out
        // at once to get one. The scroll can push the row being edited out of the window and so
        // end its editing. Null is returned when there is no such cell or its content is not a
        // `View`.
        const tk::IndexPath path{section(property, context), row};
        if (!table().cellForRowAtIndexPath(path)) {
            table().scrollToRowAtIndexPath_atScrollPosition_animated(path, tk::TableViewScrollPositionMiddle, false);
            table().layoutIfNeeded();
        }
        auto* cell = dynamic_cast<KRMultiCell*>(table().cellForRowAtIndexPath(path));
        return cell ? dynamic_cast<View*>(cell->multiCellContentView()) : nullptr;
    }
    // For an item this is its index in the property group. The new-value row reports -2, which the
    // tests use to tell it from an item that is merely empty.
    static int64_t indexOf(const KRMultiCellContentView* row) {
        return row && row->propertyGroupInfo() ? KRPropertyGroup::indexFromInfo(*row->propertyGroupInfo())
                                               : kKRPropertyGroupNotFound;
    }
    KRMultiCellContentView* focusedRow() {
        // Climbs from the first responder through its superviews, since the field with the focus
        // lies somewhere inside the row's content view. Null when nothing has the focus or it is
        // outside the table's rows.
        for (auto* view = dynamic_cast<tk::View*>(driver->firstResponder()); view; view = view->superview())
            if (auto* row = dynamic_cast<KRMultiCellContentView*>(view)) return row;
        return nullptr;
    }
    // The focused row and field: property, item index and the field's text.
    std::string focus() {
        // The street line of the seeded address, for example, reads as the address property's
        // number followed by " #0 '1 Main St'". "nowhere" means that no row has the focus, "?"
        // that the focused view is not a text field.
        KRMultiCellContentView* row = focusedRow();
        auto* field = dynamic_cast<tk::TextField*>(driver->firstResponder());
        if (!row) return "nowhere";
        return std::to_string(row->property()) + " #" + std::to_string(indexOf(row)) + " '" +
               (field ? field->text() : "?") + "'";
    }
    // The keyboard is up and the table's rows end above it.
    bool keyboardClearsTheRows() { return tk::Keyboard::shared().isVisible() && table().contentInset().bottom > 0; }
    void clearFocusedField() {
        auto* field = dynamic_cast<tk::TextField*>(driver->firstResponder());
        // The same field is used for all the presses, so its row has to stay in the table while it
        // is being emptied, as the first test also checks.
        ASSERT_TRUE(field);
        while (!field->text().empty()) driver->pressBackspace();
    }

    KRRecordID annID = 0, directoryAnnID = 0;
    Stored annBefore, directoryAnnBefore;
    RefPtr<KRPersonViewController_Legacy> card;
    RefPtr<tk::NavigationController> navigation;
};

TEST_F(LegacyCardEditingEndToEndTest, EditsByTapsAndKeysAreStoredAtDoneAndTheReadOnlyRecordGetsOnlyItsSounds) {
    showCard();
    tapButton("Edit");
    ASSERT_TRUE(card->isEditing());
    // Ann's three numbers, the directory's one (not typed into) and the new-value row.
    ASSERT_EQ(rowCount(kKRPersonPhoneProperty), 5);
    // The rows follow the people: Ann's numbers are rows 0 to 2, the directory's is row 3 and the
    // new-value row is row 4.
    EXPECT_FALSE(rowView(kKRPersonPhoneProperty, 3)->isWritable());
    EXPECT_EQ(indexOf(rowView(kKRPersonPhoneProperty, 4)), -2);

    // A number typed into the new-value row: a new empty row comes below it.
    auto* newNumber = rowView<KRMultiCellContentView_Simple>(kKRPersonPhoneProperty, 4);
    ASSERT_TRUE(newNumber);
    driver->tap(*newNumber->textField());
    EXPECT_EQ(driver->type("4155550123"), 10u);
    // The row typed into becomes item 4 where it stands, and a fresh new-value row follows as row
    // 5, which makes 6 rows.
    EXPECT_EQ(rowCount(kKRPersonPhoneProperty), 6);
    EXPECT_EQ(indexOf(rowView(kKRPersonPhoneProperty, 4)), 4);
    EXPECT_EQ(indexOf(rowView(kKRPersonPhoneProperty, 5)), -2);
    EXPECT_EQ(focusedRow(), newNumber) << "typing goes on in the row";
    EXPECT_TRUE(keyboardClearsTheRows());

    // Tab over the new rows to the address, past the alert rows between.
    std::vector<std::string> visited;
    // Five presses: the new-value rows of phone, e-mail and URL, then the two street fields of the
    // address. The phone comes first because typing has just added an empty row below the focused
    // one.
    for (int i = 0; i < 5; ++i) {
        pressTab();
        visited.push_back(focus());
        EXPECT_TRUE(keyboardClearsTheRows()) << "the keyboard stays up from row to row";
    }
    const std::string phone = std::to_string(kKRPersonPhoneProperty), email = std::to_string(kKRPersonEmailProperty),
                      url = std::to_string(kKRPersonURLProperty), address = std::to_string(kKRPersonAddressProperty);
    EXPECT_EQ(visited, (std::vector<std::string>{phone + " #-2 ''", email + " #-2 ''", url + " #-2 ''",
                                                 address + " #0 '1 Main St'", address + " #0 ''"}));

    // A second street line: a third street row comes, the row grows.
    auto* street = dynamic_cast<KRMultiCellContentView_Address*>(focusedRow());
    ASSERT_TRUE(street);
    // One field holds "1 Main St" and the other is blank. Typing into the blank one uses it up, so
    // another is added and the length becomes 3.
    ASSERT_EQ(street->streetRange().length, 2u);
    const float addressHeight = rowHeight(kKRPersonAddressProperty, 0);
    EXPECT_EQ(driver->type("Apt 4"), 5u);
    EXPECT_EQ(street->streetRange().length, 3u);
    EXPECT_GT(rowHeight(kKRPersonAddressProperty, 0), addressHeight);

    // The middle number cleared: its row stays while it is edited and goes
    // once its field lets go, here as the table scrolls on to the birthday
    // and the row leaves the window.
    auto* middle = rowView<KRMultiCellContentView_Simple>(kKRPersonPhoneProperty, 1);
    ASSERT_TRUE(middle);
    driver->tap(*middle->textField());
    clearFocusedField();
    EXPECT_EQ(rowCount(kKRPersonPhoneProperty), 6) << "kept while it is edited";
    // This lookup does more than find the row: the scroll it causes ends the editing of the
    // emptied number. The phone count of 5 below depends on it.
    auto* birthday = rowView<KRMultiCellContentView_Date>(kKRPersonBirthdayProperty, 0);
    ASSERT_TRUE(birthday);
    driver->tap(*birthday->dateField());
    EXPECT_EQ(rowCount(kKRPersonPhoneProperty), 5);
    KRPropertyGroup* numbers = source().propertyGroupForProperty_context(kKRPersonPhoneProperty, 0);
    // With 0101 gone the third number has moved up to index 1, so the group itself has dropped the
    // item and not only its row.
    ASSERT_TRUE(numbers);
    EXPECT_EQ(digits(numbers->propertyValueAtIndex(1)), "14155550102");

    // The birthday turned on the wheel that came up in the keyboard's place.
    ASSERT_EQ(driver->firstResponder(), birthday->dateField());
    auto* wheel = dynamic_cast<tk::DatePicker*>(birthday->dateField()->inputView());
    ASSERT_TRUE(wheel);
    // Day 8000 against the seeded day 7000, so a birthday left unchanged cannot pass the check
    // after Done.
    wheel->userSelectDate(day(8000));
    driver->settle(0.5);

    // The note grows by two lines.
    auto* note = rowView<KRMultiCellContentView_Note>(kKRPersonNoteProperty, 0);
    ASSERT_TRUE(note);
    const float noteHeight = rowHeight(kKRPersonNoteProperty, 0);
    driver->tap(*note->textView()->textView());
    // The two line breaks make the text taller, and it goes on from the end of the seeded note, as
    // the stored value shows later.
    driver->type("\nand again at the market\nand at the station");
    driver->settle(0.5);
    EXPECT_GT(rowHeight(kKRPersonNoteProperty, 0), noteHeight);
    // The table's height for the row and the cell's own frame have to agree, or the grown note
    // would be cut off or overlap the next row.
    EXPECT_EQ(note->cell()->frame().size.height, rowHeight(kKRPersonNoteProperty, 0));

    // A ringtone picked from the list the alert row opens, then saved there.
    KRMultiCellContentView* ringtone = rowView(kKRPersonSoundProperty, 0, 1);
    ASSERT_TRUE(ringtone);
    driver->tap(*ringtone);
    auto* pickerNavigation = dynamic_cast<tk::NavigationController*>(navigation->presentedViewController());
    ASSERT_TRUE(pickerNavigation);
    ASSERT_TRUE(dynamic_cast<KRTonePickerViewController*>(pickerNavigation->topViewController()));
    tk::View* harbor = driver->viewWithText("Harbor");
    ASSERT_TRUE(harbor);
    driver->tap(*harbor);
    // This Save belongs to the picker: it closes the list and hands the tone to the card, while
    // the database still has none for Ann.
    tapButton("Save");
    EXPECT_FALSE(navigation->presentedViewController());
    EXPECT_EQ(stored(annID).ringtone, std::nullopt) << "nothing is stored before Done";

    tapButton("Done");
    EXPECT_FALSE(card->isEditing());
    EXPECT_FALSE(tk::Keyboard::shared().isVisible());
    EXPECT_EQ(table().contentInset().bottom, 0) << "no inset is left behind by the keyboard";

    const Stored ann = stored(annID);
    EXPECT_EQ(ann.first, "Ann");
    ASSERT_EQ(ann.phones.size(), 3u);
    EXPECT_EQ(ann.phones[0], annBefore.phones[0]);
    // Before: 0100, 0101, 0102. After: 0100, 0102 and the typed number. Whole entries are
    // compared, so 0102 keeps its identifier and label although its index went from 2 to 1.
    EXPECT_EQ(ann.phones[1], annBefore.phones[2]) << "the cleared number went, the one after it kept";
    EXPECT_EQ(digits(ann.phones[2].value), "4155550123");
    // Compared with all three old entries, the deleted one included, so the new number has not
    // taken over the identifier of the one that was cleared.
    for (const Entry& before : annBefore.phones) EXPECT_NE(ann.phones[2].identifier, before.identifier);
    ASSERT_EQ(ann.addresses.size(), 1u);
    // The same identifier shows that the address was changed in place and not removed and added
    // again.
    EXPECT_EQ(ann.addresses[0].identifier, annBefore.addresses[0].identifier);
    EXPECT_EQ(ann.addresses[0].label, std::optional<std::string>(kKRHomeLabel));
    const base::Dictionary* home = ann.addresses[0].value.asDictionary();
    ASSERT_TRUE(home);
    // Street fields are joined by a line break, and the blank third field leaves no trailing one.
    EXPECT_EQ(home->get(std::string(kKRPersonAddressStreetKey)), Value("1 Main St\nApt 4"));
    EXPECT_EQ(home->get(std::string(kKRPersonAddressCityKey)), Value("Springfield"));
    EXPECT_EQ(ann.birthday, Value(day(8000)));
    EXPECT_EQ(ann.note, Value("Met at the fair\nand again at the market\nand at the station"));
    EXPECT_EQ(ann.ringtone, std::optional<std::string>("ringtone:Harbor"));

    const Stored directoryAnn = stored(directoryAnnID);
    EXPECT_EQ(directoryAnn.first, "Ann");
    EXPECT_EQ(directoryAnn.phones, directoryAnnBefore.phones);
    EXPECT_TRUE(directoryAnn.addresses.empty());
    EXPECT_TRUE(directoryAnn.birthday.isAbsent());
    EXPECT_TRUE(directoryAnn.note.isAbsent());
    // The directory had "ringtone:Comet", so this is a write to the read-only source's record,
    // while its phones above are the same down to their identifiers.
    EXPECT_EQ(directoryAnn.ringtone, std::optional<std::string>("ringtone:Harbor")) << "its sounds follow the card";

    // The card shows what was stored.
    EXPECT_EQ(rowCount(kKRPersonPhoneProperty), 4);
    EXPECT_EQ(rowCount(kKRPersonAddressProperty), 1);
}

// Makes the same kinds of edit as the test above, except for the address and the birthday, and so
// compares no birthday afterwards.
TEST_F(LegacyCardEditingEndToEndTest, CancelStoresNoneOfTheEditsAndTheCardShowsTheRecordsAgain) {
    showCard();
    tapButton("Edit");
    auto* newNumber = rowView<KRMultiCellContentView_Simple>(kKRPersonPhoneProperty, 4);
    ASSERT_TRUE(newNumber);
    driver->tap(*newNumber->textField());
    driver->type("4155550123");
    auto* middle = rowView<KRMultiCellContentView_Simple>(kKRPersonPhoneProperty, 1);
    ASSERT_TRUE(middle);
    // The tap also moves the focus off the new number, so Cancel has to undo an edit already
    // finished as well as one still open.
    driver->tap(*middle->textField());
    clearFocusedField();
    auto* note = rowView<KRMultiCellContentView_Note>(kKRPersonNoteProperty, 0);
    ASSERT_TRUE(note);
    driver->tap(*note->textView()->textView());
    driver->type("\nand again");
    driver->tap(*rowView(kKRPersonSoundProperty, 0, 1));
    tk::View* harbor = driver->viewWithText("Harbor");
    ASSERT_TRUE(harbor);
    driver->tap(*harbor);
    tapButton("Save");

    tapButton("Cancel");
    EXPECT_FALSE(card->isEditing());
    // Both linked records are compared with their own snapshot: Ann still has no ringtone of her
    // own, and the directory's Ann still has "ringtone:Comet".
    for (auto [id, before] : {std::pair{annID, &annBefore}, std::pair{directoryAnnID, &directoryAnnBefore}}) {
        SCOPED_TRACE(id);
        const Stored now = stored(id);
        EXPECT_EQ(now.phones, before->phones);
        EXPECT_EQ(now.addresses, before->addresses);
        EXPECT_EQ(now.note, before->note);
        EXPECT_EQ(now.ringtone, before->ringtone);
    }
    // Four again: the typed number is gone and the cleared one is back beside the directory's.
    EXPECT_EQ(rowCount(kKRPersonPhoneProperty), 4);
    KRPropertyGroup* notes = source().propertyGroupForProperty_context(kKRPersonNoteProperty, 0);
    ASSERT_TRUE(notes);
    // Read from the card's group and not from the database, so the edits must be gone from what
    // the card holds as well.
    EXPECT_EQ(notes->propertyValueAtIndex(0), Value("Met at the fair"));
}

}  // namespace
