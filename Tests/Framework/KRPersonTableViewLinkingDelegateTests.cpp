#include "KRPersonTableViewLinkingDelegate.h"

#include "KRCapabilitiesManager.h"
#include "KRFrameworkBundles.h"
#include "KRPeoplePickerNavigationController.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonViewControllerHelper.h"
#include "KRPersonViewController_Legacy.h"
#include "KRStyleProvider.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Testing/DatabaseTest.h"
#include "Testing/TestEnvironment.h"
#include "Testing/ToolkitDriver.h"
#include "Testing/WindowHarness.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/AlertView.h"
#include "Toolkit/NavigationController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

namespace {

using base::Ref;
using base::RefPtr;

class LinksListener final : public base::Object,
                            public KRPersonEditDelegate,
                            public KRPersonEditDelegate::Opt_linksUpdatedForPerson {
public:
    void linksUpdatedForPerson(KRRecordRef person) override { updated.push_back(KRRecordGetRecordID(person)); }
    std::vector<KRRecordID> updated;
};

// A legacy card on the test's handle, with three writable accounts: the
// default one, "Work" and "Club".
class KRPersonTableViewLinkingDelegateTests : public testing_support::DatabaseHandleTest {
protected:
    void SetUp() override {
        DatabaseHandleTest::SetUp();
        work = seedSource("Work");
        club = seedSource("Club");
    }
    void TearDown() override {
        card = nullptr;
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
        DatabaseHandleTest::TearDown();
    }
    KRRecordRef seedSource(const char* name, bool enabled = true, KRSourceType type = kKRSourceTypeLocal) {
        KRTestSourceSeed seed;
        seed.name = name;
        seed.enabled = enabled;
        seed.type = type;
        return KRTestSeedSource(kinroll.get(), seed);
    }
    // Saved people, linked together when more than one.
    std::vector<Ref<KRRecord>> linkedRecords(std::initializer_list<std::pair<const char*, KRRecordRef>> people) {
        std::vector<Ref<KRRecord>> records;
        for (const auto& [first, source] : people)
            records.push_back(addPerson(kinroll.get(), Saving::Saved, first, "", source));
        for (size_t i = 1; i < records.size(); ++i) EXPECT_TRUE(KRPersonLinkPerson(records[0].ptr(), records[i].ptr()));
        EXPECT_TRUE(KRKinrollSave(kinroll.get()));
        runUntilIdle();
        return records;
    }
    void show(KRRecordRef person, bool unified) {
        card = KRPersonViewController_Legacy::initWithKinroll(kinroll.get());
        card->setShouldShowLinkingUIOnCard(true);
        card->setShouldShowLinkedPeople(unified);
        card->setDisplayedPerson(person);
    }
    KRPersonTableViewLinkingDelegate& linking() { return *card->dataSource()->linkingDelegate(); }
    std::vector<std::string> rowNames() {
        std::vector<std::string> names;
        for (int64_t row = 0; row < linking().numberOfLinkedCardRows(); ++row)
            names.push_back(linking().personNameForCardAtRow(row).value_or("?"));
        return names;
    }
    // The records linked with `person` as another handle reads them, by first name.
    std::set<std::string> storedLinks(KRRecordRef person) {
        Ref<KRKinroll> other = open();
        KRRecordRef stored = KRKinrollGetPersonWithRecordID(other.ptr(), KRRecordGetRecordID(person));
        std::set<std::string> names;
        if (!stored) return names;
        for (const Ref<KRRecord>& linked : KRPersonCopyArrayOfAllLinkedPeople(stored))
            names.insert(firstName(linked.ptr()));
        return names;
    }

    KRRecordRef work = nullptr;
    KRRecordRef club = nullptr;
    RefPtr<KRPersonViewController_Legacy> card;
};

TEST_F(KRPersonTableViewLinkingDelegateTests, TheListStartsWithTheUnifiedEntryAndRowsSkipTheShownCard) {
    struct Case {
        const char* name;
        int records;
        bool unified;
        size_t shown;  // which record the card is given
        std::vector<std::string> rows;
        int64_t currentIndex;
    };
    const std::string info = KRLocalizedFrameworkString("INFO");
    const std::vector<Case> cases = {
        {"one record, nothing linked", 1, false, 0, {}, 1},
        {"three records shown unified", 3, true, 0, {"Ann", "Ann W", "Ann C"}, 0},
        // Shown as one record: the unified entry and the two other records.
        {"three records shown as the middle one", 3, false, 1, {"Ann", "Ann", "Ann C"}, 2},
        {"three records shown as the last one", 3, false, 2, {"Ann", "Ann", "Ann W"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<const char*, KRRecordRef>> all = {{"Ann", nullptr}, {"Ann W", work}, {"Ann C", club}};
        all.resize(size_t(c.records));
        std::vector<Ref<KRRecord>> records;
        if (c.records == 1) records = linkedRecords({all[0]});
        else records = linkedRecords({all[0], all[1], all[2]});
        show(records[c.shown].ptr(), c.unified);

        const auto& list = linking().linkedInfos();
        ASSERT_EQ(list.size(), size_t(c.records) + 1);
        EXPECT_TRUE(list.front()->isUnified());
        EXPECT_EQ(list.front()->type(), info);
        EXPECT_FALSE(list.back()->isUnified());
        EXPECT_EQ(linking().currentIndex(), c.currentIndex);
        EXPECT_EQ(rowNames(), c.rows);
        for (int64_t row = 0; row < linking().numberOfLinkedCardRows(); ++row)
            EXPECT_EQ(linking().canUnlinkCardAtRow(row), !linking().linkedInfoAtRow(row)->isUnified());
        EXPECT_EQ(linking().isLinkedCard(), c.records > 1);
        EXPECT_EQ(linking().allNonUnifiedPeople().size(), size_t(c.records));
        card = nullptr;
        for (const Ref<KRRecord>& record : records) ASSERT_TRUE(KRKinrollRemoveRecord(kinroll.get(), record.ptr()));
        ASSERT_TRUE(KRKinrollSave(kinroll.get()));
        runUntilIdle();
    }
}

TEST_F(KRPersonTableViewLinkingDelegateTests, ARecordWhoseSourceHasNoNameIsStillListed) {
    Ref<KRRecord> ann = addPerson(kinroll.get(), Saving::Saved, "Ann");
    KRRecordRef stray = KRTestSeedPerson(kinroll.get(), nullptr, {{kKRPersonFirstNameProperty, base::Value("Stray")}});
    ASSERT_TRUE(stray);
    ASSERT_TRUE(KRPersonLinkPerson(ann.ptr(), stray));
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    runUntilIdle();
    show(ann.ptr(), true);
    ASSERT_EQ(linking().linkedInfos().size(), 3u);
    for (const auto& info : linking().linkedInfos()) EXPECT_FALSE(info->type().value_or("").empty());
}

TEST_F(KRPersonTableViewLinkingDelegateTests, UnlinkingOutsideEditingSavesAtOnceAndTellsTheEditDelegate) {
    std::vector<Ref<KRRecord>> records = linkedRecords({{"Ann", nullptr}, {"Bea", work}, {"Cid", club}});
    show(records[0].ptr(), true);
    Ref<LinksListener> listener = base::adoptRef(new LinksListener);
    card->setEditDelegate(listener.ptr());
    // The unified entry carries the preferred record's name; unlinking that
    // record hands the entry the last record's person and name.
    KRPersonLinkedInfo& unified = *linking().linkedInfos().front();
    const std::string preferred = unified.name().value_or("");
    const std::vector<std::string> rows = rowNames();
    const auto at = std::find(rows.begin(), rows.end(), preferred);
    ASSERT_NE(at, rows.end());
    EXPECT_TRUE(linking().manuallyUnlinkCardAtRow(at - rows.begin()));

    EXPECT_FALSE(linking().hasLinkChanges());
    EXPECT_EQ(card->helper()->ignoredLocalChangeCount(), 1u);
    ASSERT_EQ(linking().linkedInfos().size(), 3u);
    EXPECT_EQ(linking().linkedInfos().front()->name(), linking().linkedInfos().back()->name());
    EXPECT_NE(linking().linkedInfos().front()->name(), preferred);
    ASSERT_EQ(listener->updated.size(), 1u);
    std::set<std::string> all = {"Ann", "Bea", "Cid"};
    all.erase(preferred);
    const KRRecordRef kept = preferred == "Ann" ? records[1].ptr() : records[0].ptr();
    EXPECT_EQ(storedLinks(kept), all);
}

TEST_F(KRPersonTableViewLinkingDelegateTests, AFailedImmediateUnlinkSaveIsLoggedAndSwallowsNoChange) {
    std::vector<Ref<KRRecord>> records = linkedRecords({{"Ann", nullptr}, {"Bea", work}, {"Cid", club}});
    show(records[0].ptr(), false);
    Ref<LinksListener> listener = base::adoptRef(new LinksListener);
    card->setEditDelegate(listener.ptr());
    KRTestFailOperation(KRTestOperation::Save);
    testing_support::LogCapture log;
    EXPECT_TRUE(linking().manuallyUnlinkCardAtRow(linking().numberOfLinkedCardRows() - 1));
    EXPECT_EQ(card->helper()->ignoredLocalChangeCount(), 0u);
    EXPECT_TRUE(listener->updated.empty());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, 3);
    KRKinrollRevert(kinroll.get());
    EXPECT_EQ(storedLinks(records[0].ptr()), (std::set<std::string>{"Ann", "Bea", "Cid"}));
}

TEST_F(KRPersonTableViewLinkingDelegateTests, EditsInsideEditingWaitForDone) {
    std::vector<Ref<KRRecord>> ann = linkedRecords({{"Ann", nullptr}, {"Ann W", work}});
    std::vector<Ref<KRRecord>> bob = linkedRecords({{"Bob", nullptr}, {"Bob C", club}});
    show(ann[0].ptr(), false);
    card->setEditing_animated(true, false);
    ASSERT_TRUE(card->dataSource()->isEditing());

    // Linking a contact brings all its records; picking one already listed changes nothing.
    EXPECT_TRUE(linking().manuallyLinkPerson(bob[0].ptr()));
    EXPECT_FALSE(linking().manuallyLinkPerson(bob[1].ptr()));
    EXPECT_FALSE(linking().shouldAllowLinkingPersonWithRecordID(KRRecordGetRecordID(bob[1].ptr())));
    EXPECT_EQ(linking().linkedInfos().size(), 5u);
    // Bob's first record unlinked again, then Bob picked once more: his
    // other record, still listed, is not listed twice.
    std::vector<std::string> rows = rowNames();
    const auto bobRow = std::find(rows.begin(), rows.end(), "Bob") - rows.begin();
    EXPECT_TRUE(linking().manuallyUnlinkCardAtRow(bobRow));
    EXPECT_TRUE(linking().manuallyLinkPerson(bob[0].ptr()));
    rows = rowNames();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "Bob C"), 1);
    EXPECT_EQ(linking().linkedInfos().size(), 5u);
    EXPECT_TRUE(linking().hasLinkChanges());
    // Nothing reached the database yet.
    EXPECT_EQ(storedLinks(ann[0].ptr()), (std::set<std::string>{"Ann", "Ann W"}));

    card->setEditing_animated(false, false);
    EXPECT_FALSE(card->isEditing());
    EXPECT_FALSE(linking().hasLinkChanges());
    EXPECT_EQ(storedLinks(ann[0].ptr()), (std::set<std::string>{"Ann", "Ann W", "Bob", "Bob C"}));
}

TEST_F(KRPersonTableViewLinkingDelegateTests, AnUnlinkInsideEditingIsWrittenOnDone) {
    std::vector<Ref<KRRecord>> records = linkedRecords({{"Ann", nullptr}, {"Bea", work}, {"Cid", club}});
    show(records[0].ptr(), false);
    card->setEditing_animated(true, false);
    std::vector<std::string> rows = rowNames();
    const auto cid = std::find(rows.begin(), rows.end(), "Cid") - rows.begin();
    EXPECT_TRUE(linking().manuallyUnlinkCardAtRow(cid));
    EXPECT_EQ(storedLinks(records[0].ptr()), (std::set<std::string>{"Ann", "Bea", "Cid"}));
    card->setEditing_animated(false, false);
    EXPECT_EQ(storedLinks(records[0].ptr()), (std::set<std::string>{"Ann", "Bea"}));
    EXPECT_EQ(storedLinks(records[2].ptr()), (std::set<std::string>{"Cid"}));
}

TEST_F(KRPersonTableViewLinkingDelegateTests, LinkingAnotherContactNeedsTwoEnabledAccountsThatAreNotDirectories) {
    Ref<KRRecord> ann = addPerson(kinroll.get(), Saving::Saved, "Ann");
    show(ann.ptr(), false);
    // The fixture's three writable accounts.
    linking().setUpdateShouldAllowLinkingAnotherContact(true);
    EXPECT_TRUE(linking().shouldAllowLinkingAnotherContact());
    EXPECT_FALSE(linking().shouldIncludeLinkingUISectionWhenEditing(false));
    EXPECT_TRUE(linking().shouldIncludeLinkingUISectionWhenEditing(true));

    struct Case {
        const char* name;
        std::vector<std::tuple<const char*, bool, KRSourceType>> sources;
        bool allows;
    };
    const std::vector<Case> cases = {
        {"one account alone", {}, false},
        {"one account and a directory", {{"Directory", true, kKRSourceTypeLDAP}}, false},
        {"one account and a disabled one", {{"Off", false, kKRSourceTypeCardDAV}}, false},
        {"two accounts", {{"Home", true, kKRSourceTypeCardDAV}}, true},
    };
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        card = nullptr;
        kinroll = open("sources-" + std::to_string(++folder));
        for (const auto& [sourceName, enabled, type] : c.sources) seedSource(sourceName, enabled, type);
        Ref<KRRecord> one = addPerson(kinroll.get(), Saving::Saved, "One");
        show(one.ptr(), false);
        EXPECT_EQ(linking().shouldAllowLinkingAnotherContact(), c.allows);
        EXPECT_EQ(linking().shouldIncludeLinkingUISectionWhenEditing(true), c.allows);
    }
    card = nullptr;
}

}  // namespace

namespace {

// The same card, on screen in a navigation controller, to link through the picker.
class KRPersonTableViewLinkingPickerTests : public testing_support::WindowTest<KRPersonTableViewLinkingDelegateTests> {
protected:
    void showOnScreen(KRRecordRef person) {
        show(person, false);
        navigation = tk::NavigationController::initWithRootViewController(card.get());
        driver->show(navigation.get());
        driver->settle();
    }
    void releaseTestObjects() override {
        navigation = nullptr;
        card = nullptr;
    }
    KRPeoplePickerNavigationController* presented() {
        return dynamic_cast<KRPeoplePickerNavigationController*>(navigation->presentedViewController());
    }
    void requestPicker() {
        card->helper()->presentLinkingPeoplePickerForPersonTableViewDataSource(card->dataSource());
        driver->settle();
    }
    RefPtr<tk::NavigationController> navigation;
};

TEST_F(KRPersonTableViewLinkingPickerTests, LinkThenDoneCommitsTheLink) {
    std::vector<Ref<KRRecord>> ann = linkedRecords({{"Ann", nullptr}, {"Ann W", work}});
    Ref<KRRecord> bob = addPerson(kinroll.get(), Saving::Saved, "Bob", "", club);
    runUntilIdle();
    showOnScreen(ann[0].ptr());
    card->setEditing_animated(true, false);

    requestPicker();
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
    EXPECT_TRUE(card->helper()->peoplePickerNavigationController_shouldAllowSelectingPersonWithRecordID(
        picker.get(), KRRecordGetRecordID(bob.ptr())));

    card->helper()->peoplePickerNavigationController_requestedLinkForPerson(picker.get(), bob.ptr());
    driver->settle();
    EXPECT_FALSE(presented());
    EXPECT_FALSE(card->helper()->linkingPeoplePicker());
    EXPECT_FALSE(picker->peoplePickerDelegate());
    const std::vector<std::string> rows = rowNames();
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Bob"), rows.end());
    EXPECT_EQ(storedLinks(ann[0].ptr()), (std::set<std::string>{"Ann", "Ann W"}));

    card->setEditing_animated(false, false);
    driver->settle();
    EXPECT_EQ(storedLinks(ann[0].ptr()), (std::set<std::string>{"Ann", "Ann W", "Bob"}));
}

TEST_F(KRPersonTableViewLinkingPickerTests, APickerClosedBehindTheCardsBackIsForgottenAndCancelClosesIt) {
    Ref<KRRecord> ann = addPerson(kinroll.get(), Saving::Saved, "Ann");
    runUntilIdle();
    showOnScreen(ann.ptr());
    requestPicker();
    RefPtr<KRPeoplePickerNavigationController> first = presented();
    ASSERT_TRUE(first);
    // Someone else closes it: the next request opens a new one.
    navigation->dismissViewControllerAnimated_completion(false, nullptr);
    driver->settle();
    requestPicker();
    RefPtr<KRPeoplePickerNavigationController> second = presented();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_FALSE(first->peoplePickerDelegate());

    card->helper()->peoplePickerNavigationControllerDidCancel(second.get());
    driver->settle();
    EXPECT_FALSE(presented());
    EXPECT_FALSE(card->helper()->linkingPeoplePicker());
    EXPECT_EQ(linking().linkedInfos().size(), 2u);
}

}  // namespace

namespace {

class DeletionListener final : public base::Object,
                               public KRPersonEditDelegate,
                               public KRPersonEditDelegate::Opt_personWasDeleted {
public:
    void personWasDeleted() override { ++deletions; }
    int deletions = 0;
};

class AlertDeleteStyle final : public KRStyleProvider {
public:
    static Ref<AlertDeleteStyle> make() { return base::adoptRef(new AlertDeleteStyle); }
    KRInt dialogStyleForDeleteConfirmation() override { return 0; }
};

// A card pushed above a list, showing Ann's three records (the one in
// "Directory copy" read-only) together.
class KRPersonViewControllerHelperDeletionTests : public KRPersonTableViewLinkingPickerTests {
protected:
    void SetUp() override {
        KRPersonTableViewLinkingPickerTests::SetUp();
        readonly = KRTestSeedReadonlySource(kinroll.get());
        records = linkedRecords({{"Ann", nullptr}, {"Ann W", work}});
        KRRecordRef copy =
            KRTestSeedPerson(kinroll.get(), readonly, {{kKRPersonFirstNameProperty, base::Value("Ann R")}});
        ASSERT_TRUE(copy);
        ASSERT_TRUE(KRPersonLinkPerson(records[0].ptr(), copy));
        ASSERT_TRUE(KRKinrollSave(kinroll.get()));
        records.push_back(Ref<KRRecord>(*copy));
        runUntilIdle();
        show(records[0].ptr(), true);
        list = tk::ViewController::create();
        navigation = tk::NavigationController::initWithRootViewController(list.get());
        navigation->pushViewController_animated(card.get(), false);
        driver->show(navigation.get());
        driver->settle();
        listener = base::adoptRef(new DeletionListener);
        card->setEditDelegate(listener.get());
    }
    void releaseTestObjects() override {
        tk::ActionSheet::dismissAllForTesting();
        tk::AlertView::dismissAllForTesting();
        KRPersonTableViewLinkingPickerTests::releaseTestObjects();
        list = nullptr;
        listener = nullptr;
        records.clear();
    }
    bool stored(KRRecordRef person) {
        Ref<KRKinroll> other = open();
        return KRKinrollGetPersonWithRecordID(other.ptr(), KRRecordGetRecordID(person));
    }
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
    card->helper()->removeSelectedPerson();
    ASSERT_EQ(tk::ActionSheet::visibleSheets().size(), 1u);
    Ref<tk::ActionSheet> sheet = tk::ActionSheet::visibleSheets().front();
    EXPECT_EQ(card->helper()->activeDialog(), sheet.ptr());
    EXPECT_NE(sheet->title().find(KRUIPerson::personWithKRPerson(records[2].ptr())->primarySourceName()),
              std::string::npos);
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_NE(sheet->buttonTitleAtIndex(0).find("2"), std::string::npos);

    sheet->tapButtonAtIndex(0);
    driver->settle();
    EXPECT_FALSE(stored(records[0].ptr()));
    EXPECT_FALSE(stored(records[1].ptr()));
    EXPECT_TRUE(stored(records[2].ptr()));
    EXPECT_EQ(listener->deletions, 1);
    EXPECT_FALSE(cardIsOnTop());
    EXPECT_FALSE(card->helper()->activeDialog());
}

TEST_F(KRPersonViewControllerHelperDeletionTests, InTheAlertDeleteIsFirstAndCancelDeletesNothing) {
    card->setStyleProvider(AlertDeleteStyle::make());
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
        EXPECT_EQ(storedCount(), button == 1 ? 3u : 1u);
        EXPECT_EQ(cardIsOnTop(), button == 1);
    }
}

TEST_F(KRPersonViewControllerHelperDeletionTests, NothingToDeleteOrAFailedSaveKeepsTheCardAndReportsNoDeletion) {
    // Every shown record read-only: no Delete is offered.
    card->setShouldShowLinkedPeople(false);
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
    KRTestFailOperation(KRTestOperation::Save);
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
    EXPECT_EQ(card->helper()->ignoredLocalChangeCount(), 0u);
}

}  // namespace
