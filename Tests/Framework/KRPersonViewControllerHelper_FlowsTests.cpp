/*
 * Drives a person card's helper through three flows: linking a picked record, deleting the shown
 * records after a confirmation, and adding an unknown caller's card to contacts. The tests call
 * the helper's delegate and action methods directly, let the driver settle, and then check the
 * card, the open pickers or dialogs and the records stored. Stored state is read through a second
 * database handle where the fixtures here do the reading, so a change that exists only in memory
 * does not pass for a saved one. The deletion fixture extends the linking one and relies on its
 * navigation controller and release order.
 */
#include "KRPersonViewControllerHelper.h"

#include "LinkedCardFixtures.h"

#include "ContactsDatabase/KRMultiValue.h"

namespace {

using base::Ref;
using base::RefPtr;

// The same card, on screen in a navigation controller, to link through the picker.
class KRPersonViewControllerHelperLinkingTests : public testing_support::WindowTest<testing_support::LinkedCardTest> {
protected:
    // Shows only the given record, since the second argument of show is false. Tests that want the
    // linked people shown together call show themselves and build the navigation controller by
    // hand.
    void showOnScreen(KRRecordRef person) {
        show(person, false);
        navigation = tk::NavigationController::initWithRootViewController(card.get());
        driver->show(navigation.get());
        driver->settle();
    }
    // The navigation controller goes before the card, which is its root view controller.
    void releaseTestObjects() override {
        navigation = nullptr;
        card = nullptr;
    }
    // Null both when nothing is presented and when the presented controller is not a people
    // picker, so a plain truth test covers both.
    KRPeoplePickerNavigationController* presented() {
        return dynamic_cast<KRPeoplePickerNavigationController*>(navigation->presentedViewController());
    }
    // Settles before returning, so that presented() can be asked straight away whether a picker
    // came up.
    void requestPicker() {
        card->helper()->presentLinkingPeoplePickerForPersonTableViewDataSource(card->dataSource());
        driver->settle();
    }
    RefPtr<tk::NavigationController> navigation;
};

TEST_F(KRPersonViewControllerHelperLinkingTests, LinkThenDoneCommitsTheLink) {
    // Ann starts with two linked records and Bob is a separate saved one, so the links expected
    // are two names before the commit and three after it.
    std::vector<Ref<KRRecord>> ann = linkedRecords({{"Ann", nullptr}, {"Ann W", work}});
    Ref<KRRecord> bob = addPerson(kinroll.get(), Saving::Saved, "Bob", "", club);
    runUntilIdle();
    showOnScreen(ann[0].ptr());
    // Editing has to be on before the link is made: the test shows that the link then waits for
    // the end of editing before it is stored.
    card->setEditing_animated(true, false);

    requestPicker();
    // The strong reference keeps the picker alive past its dismissal, so that its delegate can
    // still be inspected afterwards.
    RefPtr<KRPeoplePickerNavigationController> picker = presented();
    ASSERT_TRUE(picker);
    EXPECT_EQ(card->helper()->linkingPeoplePicker(), picker.get());
    EXPECT_EQ(picker->peoplePickerDelegate(), static_cast<KRPeoplePickerNavigationControllerDelegate*>(card->helper()));
    // A second tap while it is up opens nothing more.
    requestPicker();
    EXPECT_EQ(presented(), picker.get());
    EXPECT_EQ(card->helper()->linkingPeoplePicker(), picker.get());
    // The records already on the card cannot be picked.
    EXPECT_FALSE(card->helper()->peoplePickerNavigationController_shouldAllowSelectingPersonWithRecordID(
        picker.get(), KRRecordGetRecordID(ann[1].ptr())));
    // Bob is not yet among the card's records, so he stays selectable, which shows that the
    // refusal above is not a blanket one.
    EXPECT_TRUE(card->helper()->peoplePickerNavigationController_shouldAllowSelectingPersonWithRecordID(
        picker.get(), KRRecordGetRecordID(bob.ptr())));

    card->helper()->peoplePickerNavigationController_requestedLinkForPerson(picker.get(), bob.ptr());
    driver->settle();
    EXPECT_FALSE(presented());
    EXPECT_FALSE(card->helper()->linkingPeoplePicker());
    // The picker outlives its dismissal here, and with the delegate cleared it has no way to call
    // back into the helper.
    EXPECT_FALSE(picker->peoplePickerDelegate());
    const std::vector<std::string> rows = rowNames();
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Bob"), rows.end());
    // The card already lists Bob while the stored links are still the two Ann records: the new
    // link is pending, not saved.
    EXPECT_EQ(storedLinks(ann[0].ptr()), (std::set<std::string>{"Ann", "Ann W"}));

    // Ending the editing is what commits. The same query that gave two names just above now gives
    // three.
    card->setEditing_animated(false, false);
    driver->settle();
    EXPECT_EQ(storedLinks(ann[0].ptr()), (std::set<std::string>{"Ann", "Ann W", "Bob"}));
}

// On a card that shows linked people, the picked record joins the shown
// people and the table's linked rows at once, so that the animated end of
// editing takes the rows the table holds.
TEST_F(KRPersonViewControllerHelperLinkingTests, ALinkOnACardShowingLinkedPeopleShowsTheRecordBeforeItIsSaved) {
    std::vector<Ref<KRRecord>> ann = linkedRecords({{"Ann", nullptr}, {"Ann W", work}});
    Ref<KRRecord> bob = addPerson(kinroll.get(), Saving::Saved, "Bob", "", club);
    runUntilIdle();
    // Passing true shows the linked people together, which showOnScreen does not do, hence the
    // navigation controller built by hand.
    show(ann[0].ptr(), true);
    navigation = tk::NavigationController::initWithRootViewController(card.get());
    driver->show(navigation.get());
    driver->settle();
    card->setEditing_animated(true, false);
    tk::TableView* table = card->dataSource()->tableView();
    // The section index is asked for the editing layout because the card is already in editing. A
    // not-found index would make the row counts below meaningless, so it is ruled out first.
    const int64_t section = card->dataSource()->indexOfLinkingUISectionWhenEditing(true);
    ASSERT_NE(section, kKRPersonTableNotFound);
    // Taken before the picker opens, so that the comparison after the pick measures exactly the
    // one row added for Bob.
    const int64_t rowsBefore = table->numberOfRowsInSection(section);

    requestPicker();
    ASSERT_TRUE(presented());
    card->helper()->peoplePickerNavigationController_requestedLinkForPerson(presented(), bob.ptr());
    driver->settle();
    // Ann's two records plus Bob make three shown people, although editing has not ended yet.
    EXPECT_EQ(card->helper()->displayedPeople().size(), 3u);
    EXPECT_EQ(table->numberOfRowsInSection(section), rowsBefore + 1);

    card->setEditing_animated(false, true);
    driver->settle();
    EXPECT_FALSE(card->isEditing());
    EXPECT_EQ(storedLinks(ann[0].ptr()), (std::set<std::string>{"Ann", "Ann W", "Bob"}));
}

TEST_F(KRPersonViewControllerHelperLinkingTests, APickerClosedBehindTheCardsBackIsForgottenAndCancelClosesIt) {
    Ref<KRRecord> ann = addPerson(kinroll.get(), Saving::Saved, "Ann");
    runUntilIdle();
    showOnScreen(ann.ptr());
    requestPicker();
    // Holding the first picker keeps its address in use, so the later inequality check really
    // compares two different pickers and not a reused address.
    RefPtr<KRPeoplePickerNavigationController> first = presented();
    ASSERT_TRUE(first);
    // Someone else closes it: the next request opens a new one.
    navigation->dismissViewControllerAnimated_completion(false, nullptr);
    driver->settle();
    requestPicker();
    RefPtr<KRPeoplePickerNavigationController> second = presented();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    // The first picker was not closed through the helper, yet it must lose its delegate too once a
    // new one has taken its place.
    EXPECT_FALSE(first->peoplePickerDelegate());

    card->helper()->peoplePickerNavigationControllerDidCancel(second.get());
    driver->settle();
    EXPECT_FALSE(presented());
    EXPECT_FALSE(card->helper()->linkingPeoplePicker());
    // A cancelled picker adds no entry: a link to another record would have made the list longer.
    EXPECT_EQ(linking().linkedInfos().size(), 2u);
}


// Counts the deletions a card reports. The optional callback is offered by inheriting its Opt_
// interface next to the delegate itself, so a count of 0 means that no deletion was reported and
// not that nobody was listening.
class DeletionListener final : public base::Object,
                               public KRPersonEditDelegate,
                               public KRPersonEditDelegate::Opt_personWasDeleted {
public:
    void personWasDeleted() override { ++deletions; }
    int deletions = 0;
};

// Makes the helper confirm a deletion in an alert view. Without this provider the same call puts
// up an action sheet, as the sheet test shows.
class AlertDeleteStyle final : public KRStyleProvider {
public:
    static Ref<AlertDeleteStyle> make() { return base::adoptRef(new AlertDeleteStyle); }
    KRInt dialogStyleForDeleteConfirmation() override { return 0; }
};

// A card pushed above a list, showing Ann's three records (the one in
// "Directory copy" read-only) together.
class KRPersonViewControllerHelperDeletionTests : public KRPersonViewControllerHelperLinkingTests {
protected:
    // The read-only copy is linked and saved before the card is shown, so the card starts with all
    // three records. The tests depend on their order: 0 and 1 are writable, 2 is read-only.
    void SetUp() override {
        KRPersonViewControllerHelperLinkingTests::SetUp();
        readonly = KRTestSeedReadonlySource(kinroll.get());
        records = linkedRecords({{"Ann", nullptr}, {"Ann W", work}});
        KRRecordRef copy =
            KRTestSeedPerson(kinroll.get(), readonly, {{kKRPersonFirstNameProperty, base::Value("Ann R")}});
        ASSERT_TRUE(copy);
        ASSERT_TRUE(KRPersonLinkPerson(records[0].ptr(), copy));
        ASSERT_TRUE(KRKinrollSave(kinroll.get()));
        // The seeding call hands back a plain reference, and the Ref made from it keeps the record
        // usable after deletions, when the tests still ask for its identifier.
        records.push_back(Ref<KRRecord>(*copy));
        runUntilIdle();
        show(records[0].ptr(), true);
        list = tk::ViewController::create();
        navigation = tk::NavigationController::initWithRootViewController(list.get());
        // The list below gives the navigation controller something to return to, since a root view
        // controller cannot be popped. This is what lets cardIsOnTop tell whether a deletion
        // closed the card.
        navigation->pushViewController_animated(card.get(), false);
        driver->show(navigation.get());
        driver->settle();
        listener = base::adoptRef(new DeletionListener);
        card->setEditDelegate(listener.get());
    }
    // Open dialogs are dismissed first, then the base drops the navigation controller and the
    // card, and only then goes the listener that the card reports to.
    void releaseTestObjects() override {
        tk::ActionSheet::dismissAllForTesting();
        tk::AlertView::dismissAllForTesting();
        KRPersonViewControllerHelperLinkingTests::releaseTestObjects();
        list = nullptr;
        listener = nullptr;
        records.clear();
    }
    // Looks the record up by identifier through a fresh handle, so a deletion that was made in
    // memory but not saved still counts as stored. The result is reduced to a bool before that
    // handle goes away.
    bool stored(KRRecordRef person) {
        Ref<KRKinroll> other = open();
        return KRKinrollGetPersonWithRecordID(other.ptr(), KRRecordGetRecordID(person));
    }
    // Gives 3 for the untouched fixture and 1 once both writable records are deleted, because the
    // read-only copy stays.
    size_t storedCount() {
        size_t count = 0;
        for (const Ref<KRRecord>& record : records) count += stored(record.ptr()) ? 1 : 0;
        return count;
    }
    bool cardIsOnTop() { return navigation->viewControllers().back().ptr() == card.get(); }

    KRRecordRef readonly = nullptr;
    std::vector<Ref<KRRecord>> records;
    RefPtr<tk::ViewController> list;
    RefPtr<DeletionListener> listener;
};

TEST_F(KRPersonViewControllerHelperDeletionTests, TheSheetCountsTheWritableRecordsAndDeletesThem) {
    ASSERT_EQ(card->helper()->displayedPeople().size(), 3u);
    // This call only asks for confirmation. Nothing is deleted until a button of the sheet is
    // tapped below.
    card->helper()->removeSelectedPerson();
    ASSERT_EQ(tk::ActionSheet::visibleSheets().size(), 1u);
    Ref<tk::ActionSheet> sheet = tk::ActionSheet::visibleSheets().front();
    EXPECT_EQ(card->helper()->activeDialog(), sheet.ptr());
    // The title must name the source of the read-only record, the one shown record that this
    // deletion cannot remove.
    EXPECT_NE(sheet->title().find(KRUIPerson::personWithKRPerson(records[2].ptr())->primarySourceName()),
              std::string::npos);
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    // Three records are shown and one is read-only, so the button speaks of 2.
    EXPECT_NE(sheet->buttonTitleAtIndex(0).find("2"), std::string::npos);

    sheet->tapButtonAtIndex(0);
    driver->settle();
    EXPECT_FALSE(stored(records[0].ptr()));
    EXPECT_FALSE(stored(records[1].ptr()));
    EXPECT_TRUE(stored(records[2].ptr()));
    // Two records went, but the host hears of it once: the report is per deletion, not per record.
    EXPECT_EQ(listener->deletions, 1);
    EXPECT_FALSE(cardIsOnTop());
    EXPECT_FALSE(card->helper()->activeDialog());
}

TEST_F(KRPersonViewControllerHelperDeletionTests, InTheAlertDeleteIsFirstAndCancelDeletesNothing) {
    card->setStyleProvider(AlertDeleteStyle::make());
    // Cancel, button 1, comes first because it leaves everything in place for the second pass.
    // Delete, button 0, removes the records and closes the card, so nothing could follow it.
    for (const int64_t button : {int64_t(1), int64_t(0)}) {
        SCOPED_TRACE(button);
        card->helper()->removeSelectedPerson();
        ASSERT_EQ(tk::AlertView::visibleAlerts().size(), 1u);
        Ref<tk::AlertView> alert = tk::AlertView::visibleAlerts().front();
        EXPECT_EQ(alert->buttonTitleAtIndex(0), KRLocalizedFrameworkString("DELETE"));
        EXPECT_EQ(alert->buttonTitleAtIndex(1), KRLocalizedFrameworkString("CANCEL"));
        EXPECT_EQ(alert->cancelButtonIndex(), 1);
        alert->tapButtonAtIndex(button);
        driver->settle();
        // Cancel leaves all 3 records stored and the card on top. Delete leaves only the read-only
        // one, and the card is gone.
        EXPECT_EQ(storedCount(), button == 1 ? 3u : 1u);
        EXPECT_EQ(cardIsOnTop(), button == 1);
    }
}

TEST_F(KRPersonViewControllerHelperDeletionTests, NothingToDeleteOrAFailedSaveKeepsTheCardAndReportsNoDeletion) {
    // Every shown record read-only: no Delete is offered.
    card->setShouldShowLinkedPeople(false);
    // With linked people hidden, showing the read-only record leaves it as the only displayed
    // person, so there is no writable record to delete.
    card->setDisplayedPerson(records[2].ptr());
    ASSERT_EQ(card->helper()->displayedPeople().size(), 1u);
    card->helper()->removeSelectedPerson();
    EXPECT_TRUE(tk::ActionSheet::visibleSheets().empty());
    EXPECT_TRUE(tk::AlertView::visibleAlerts().empty());
    EXPECT_FALSE(card->helper()->activeDialog());

    // The save fails: the failure alert, the records kept, the card stays.
    card->setShouldShowLinkedPeople(true);
    card->setDisplayedPerson(records[0].ptr());
    card->helper()->removeSelectedPerson();
    ASSERT_EQ(tk::ActionSheet::visibleSheets().size(), 1u);
    // Armed only after the sheet is up, so that the save made by the deletion is the one that
    // fails and not a save of the setup.
    KRTestFailOperation(KRTestOperation::Save);
    // Capturing starts just before the tap, which is why exactly one line is expected.
    testing_support::LogCapture log;
    tk::ActionSheet::visibleSheets().front()->tapButtonAtIndex(0);
    driver->settle();
    ASSERT_EQ(tk::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(tk::AlertView::visibleAlerts().front()->title(),
              KRLocalizedFrameworkString("DELETE_CARD_SHEET_FAILURE_ALERT_TITLE"));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].message.find("save failed during deletion"), std::string::npos);
    EXPECT_EQ(storedCount(), 3u);
    EXPECT_EQ(listener->deletions, 0);
    EXPECT_TRUE(cardIsOnTop());
    // The count of ignored local changes has to return to zero on the failure path as well, not
    // just after a successful save.
    EXPECT_EQ(card->helper()->ignoredLocalChangeCount(), 0u);
}

// An unknown caller's record (in no database) on a card, added to contacts.
class KRPersonViewControllerHelperAddToExistingTests : public testing_support::LinkedCardTest {
protected:
    // Builds a new card and a new unsaved person at each call, so cases in a loop do not affect
    // each other. An empty list leaves the phone property unset instead of storing an empty
    // multi-value.
    void showUnknown(std::initializer_list<std::pair<const char*, const char*>> numbers) {
        card = KRPersonViewController_Legacy::initWithKinroll(kinroll.get());
        unknown = KRUIPerson::person();
        if (numbers.size() > 0) unknown->setValue_forProperty(asValue(multiString(numbers)), kKRPersonPhoneProperty);
        card->helper()->setDisplayedPerson(unknown);
        // Makes the phone the primary property, the one whose value the helper may offer for
        // insertion.
        card->dataSource()->setPrimaryProperty_countryCode(kKRPersonPhoneProperty, std::nullopt);
    }
    void TearDown() override {
        unknown = nullptr;
        LinkedCardTest::TearDown();
    }
    // The stored phone numbers of the person with that identifier, read through another handle.
    std::vector<std::string> storedNumbers(KRRecordID id) {
        // The person is borrowed from this handle, so the values are copied out before it goes. An
        // empty result stands for a missing person as well as for one without numbers.
        Ref<KRKinroll> other = open();
        KRRecordRef person = KRKinrollGetPersonWithRecordID(other.ptr(), id);
        return person ? multiStringValues(person, kKRPersonPhoneProperty) : std::vector<std::string>();
    }
    RefPtr<KRUIPerson> unknown;
};

TEST_F(KRPersonViewControllerHelperAddToExistingTests, OnlyASingleValueOfThePrimaryPropertyIsOfferedForInsertion) {
    // An absent phones value leaves the property unset, and an absent offered value means that the
    // call must return false.
    struct Case {
        const char* name;
        std::optional<base::Value> phones;
        bool primaryIsPhone;
        std::optional<std::string> offered;
    };
    const std::vector<Case> cases = {
        {"one number", asValue(multiString({{"555-0100", "_$!<Mobile>!$_"}})), true, "555-0100"},
        {"two numbers", asValue(multiString({{"555-0100", nullptr}, {"555-0101", nullptr}})), true, std::nullopt},
        {"no number", std::nullopt, true, std::nullopt},
        {"no primary property", asValue(multiString({{"555-0100", nullptr}})), false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showUnknown({});
        if (c.phones) unknown->setValue_forProperty(*c.phones, kKRPersonPhoneProperty);
        if (!c.primaryIsPhone) card->dataSource()->setPrimaryProperty_countryCode(KRPropertyID(-1), std::nullopt);
        std::optional<base::Value> value;
        // A marker no property in this test uses. Finding it unchanged after a refused call shows
        // that the helper wrote to neither output.
        KRPropertyID property = KRPropertyID(-7);
        EXPECT_EQ(card->helper()->copyInsertValue_property_forPerson(&value, &property, unknown->record()),
                  c.offered.has_value());
        if (c.offered) {
            EXPECT_EQ(property, kKRPersonPhoneProperty);
            ASSERT_TRUE(value);
            EXPECT_EQ(value->stringOr(""), *c.offered);
        } else {
            EXPECT_FALSE(value);
            EXPECT_EQ(property, KRPropertyID(-7));
        }
    }
}

TEST_F(KRPersonViewControllerHelperAddToExistingTests, TheCardGoesIntoTheWritableRecordsOrANewOneLinkedToReadOnlyOnes) {
    // A contact with a writable record and a read-only one.
    KRRecordRef readonly = KRTestSeedReadonlySource(kinroll.get());
    Ref<KRRecord> dan = addPerson(kinroll.get(), Saving::Saved, "Dan", "", work);
    KRRecordRef danCopy = KRTestSeedPerson(kinroll.get(), readonly, {{kKRPersonFirstNameProperty, base::Value("Dan")}});
    ASSERT_TRUE(danCopy);
    ASSERT_TRUE(KRPersonLinkPerson(dan.ptr(), danCopy));
    // A contact only in the read-only source.
    KRRecordRef eve = KRTestSeedPerson(kinroll.get(), readonly, {{kKRPersonFirstNameProperty, base::Value("Eve")}});
    ASSERT_TRUE(eve);
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    runUntilIdle();

    showUnknown({{"555-0100", nullptr}, {"555-0101", nullptr}});
    // Dan has a writable record, so both numbers go into it and his linked read-only copy stays
    // without any.
    EXPECT_TRUE(card->helper()->_mergeIntoDisplayedPerson(dan.ptr()));
    EXPECT_EQ(storedNumbers(KRRecordGetRecordID(dan.ptr())), (std::vector<std::string>{"555-0100", "555-0101"}));
    EXPECT_TRUE(storedNumbers(KRRecordGetRecordID(danCopy)).empty());

    // Eve exists only in the read-only source, so the numbers cannot go into her own record and a
    // new linked one has to take them.
    EXPECT_TRUE(card->helper()->_mergeIntoDisplayedPerson(eve));
    EXPECT_TRUE(storedNumbers(KRRecordGetRecordID(eve)).empty());
    // The new record holds the numbers and Eve's name, and is linked with her.
    Ref<KRKinroll> other = open();
    std::vector<Ref<KRRecord>> eves =
        KRPersonCopyArrayOfAllLinkedPeople(KRKinrollGetPersonWithRecordID(other.ptr(), KRRecordGetRecordID(eve)));
    ASSERT_EQ(eves.size(), 2u);
    // The test does not count on the order of the linked records: it takes as the new one
    // whichever does not have Eve's identifier.
    KRRecordRef added = eves[0]->recordID() == KRRecordGetRecordID(eve) ? eves[1].ptr() : eves[0].ptr();
    EXPECT_EQ(firstName(added), "Eve");
    EXPECT_EQ(storedNumbers(KRRecordGetRecordID(added)), (std::vector<std::string>{"555-0100", "555-0101"}));
    EXPECT_FALSE(KRUIPerson::personWithKRPerson(added)->isReadonly());
}

}  // namespace
