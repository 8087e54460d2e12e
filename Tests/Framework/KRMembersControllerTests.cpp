/*
 * Drives the controller of the contact list through searching, choosing a person and changes of
 * settings, with ListScreen as its delegate noting what it is told. Search results travel as ready
 * rows: rowsOf builds them, and deliver hands them over in an operation whose context is a
 * search's sequence number, so that a batch of another search is ignored. Searches run on the
 * controller's operation queue and their results come back on the main run loop, so a test waits
 * for the queue and then runs the loop before it looks.
 */
#include "KRMembersController.h"

#include "Base/DistributedNotificationCenter.h"
#include "Base/Preferences.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRPersonList.h"
#include "ContactsDatabase/KRPersonNames.h"
#include "ContactsDatabase/KRSearchOperation.h"
#include "KRStyleProvider.h"
#include "Testing/DatabaseTest.h"
#include "Toolkit/Application.h"
#include "Toolkit/Device.h"
#include "Toolkit/Label.h"

#include <future>

namespace {

using Records = std::vector<base::Ref<KRRecord>>;

// The ready rows a search hands over for these people.
KRSearchMatches rowsOf(const Records& people) {
    KRSearchMatches rows;
    for (const base::Ref<KRRecord>& person : people) {
        KRSearchMatch row;
        // The ID is the row's only tie to the person; the record itself is not kept, and a tap
        // looks the person up again by ID.
        row.recordID = KRRecordGetRecordID(person.ptr());
        // The same call fills in the index of the piece the name sorts by, for the sort ordering
        // in force now; rows built before a change of ordering keep the old index.
        row.namePieces = KRCPersonCopyNamePieces(person.ptr(), int(KRModel::sortOrdering()), &row.sortPieceIndex);
        KRPersonGetCompositeNameFormatAndDelimiterForRecord(person.ptr(), &row.delimiter);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The list view controller's side: a behaviour, a model and a log of calls.
class ListScreen final : public base::Object,
                         public KRMembersControllerDelegate,
                         public KRMembersControllerSearchCompletionDelegate {
public:
    explicit ListScreen(base::Ref<KRModel> model) : m_model(std::move(model)) {}
    bool showInsertEditorForPerson_animate(KRRecordRef, bool) override { return note("insert editor"); }
    bool showCardForPerson_animate(KRRecordRef person, bool) override {
        shownPerson = person;
        note("card");
        return showsCards;
    }
    void personWasSelected(KRRecordRef) override { note("selected"); }
    int64_t behavior() override { return behaviour; }
    bool membersController_shouldAllowSelectingPersonWithRecordID(KRMembersController*, KRRecordID) override {
        return true;
    }
    void membersControllerWillStartSearching(KRMembersController*) override { note("will start"); }
    void membersControllerWillEndSearching(KRMembersController*) override { note("will end"); }
    void membersControllerDidEndSearching(KRMembersController*) override { note("did end"); }
    void membersControllerDidEndServerSearch(KRMembersController*) override { note("did end server"); }
    KRModel* model() override { return m_model.ptr(); }
    void membersControllerDidCompleteSearch(KRMembersController*) override { note("complete"); }

    // The tap test shows what the numbers select: 0 and 3 the card, 1 the insert editor, 2 a mere
    // selection; 7 does nothing.
    int64_t behaviour = 0;
    bool showsCards = true;
    // Borrowed, not retained: noting the person here does not keep the record alive, so a test
    // reads it while the kinroll is still open.
    KRRecordRef shownPerson = nullptr;
    std::vector<std::string> calls;

private:
    // Returns true so that a callback with a bool answer can log and agree in one expression.
    bool note(const char* call) {
        calls.push_back(call);
        return true;
    }
    base::Ref<KRModel> m_model;
};

class KRMembersControllerTests : public testing_support::ContactListTest {
protected:
    // The controller is initialised with the kinroll alone and gets its model through the
    // delegate, so the filter goes into the model and both delegates are set before contentView()
    // is called.
    void makeController(KRKinrollRef kinroll, KRContactsFilter* filter = nullptr) {
        base::Ref<KRModel> model = KRModel::initWithKinroll(kinroll);
        if (filter) model->setDisplayedContactsFilter(filter);
        screen = base::adoptRef(new ListScreen(model));
        controller = KRMembersController::initWithKinroll(kinroll);
        controller->setMembersControllerDelegate(screen.get());
        controller->setSearchCompletionDelegate(screen.get());
        controller->contentView();
    }
    // A batch of the current search, as the search operation delivers it.
    void deliver(const Records& matches, bool moreComing, std::optional<int64_t> context = std::nullopt,
                 int errorCode = 0) {
        base::Ref<KRSearchOperation> operation = KRSearchOperation::init();
        // Without a context the batch belongs to the current search; any other number makes it a
        // batch of another search, which the controller drops.
        operation->setContext(base::Value(context.value_or(controller->searchSequenceNumber())));
        // The operation is never put on the queue, so the name and the null kinroll are not used
        // to search; the predicate is there to carry the error code.
        base::Ref<KRSearchPredicate> predicate =
            KRSearchOperation::personPredicateWithNameLike_inGroups_sources_kinroll("x", {}, {}, nullptr);
        predicate->setErrorCode(errorCode);
        operation->setPredicate(predicate);
        controller->searchOperation_didFindMatches_moreComing(operation.ptr(), rowsOf(matches), moreComing);
    }
    tk::TableView& results() { return *controller->__searchController()->searchResultsTableView(); }
    void TearDown() override {
        // The order matters: finish the queue, let the loop deliver what it posted to a controller
        // that still exists, then drop the controller before the screen that is its delegate.
        // Tests that make no controller skip the first step.
        if (controller) controller->operationQueue().waitUntilAllOperationsAreFinished();
        base::RunLoop::main().runUntilIdle();
        controller = nullptr;
        screen = nullptr;
        ContactListTest::TearDown();
    }

    base::RefPtr<ListScreen> screen;
    base::RefPtr<KRMembersController> controller;
};

// Batches of the current search: the first replaces what was shown, and
// while more are coming the table reloads only when the results cross a
// multiple of 150 rows.
TEST_F(KRMembersControllerTests, ResultsReloadOncePerHundredAndFiftyRows) {
    base::Ref<KRKinroll> kinroll = open();
    seedPeople(kinroll.ptr(), 320);
    // A filter with nothing to search: typing makes no operation, so the
    // batches below are the only ones.
    base::Ref<KRContactsFilter> nothing = KRContactsFilter::initWithGroups_sources_kinroll({}, {}, kinroll.ptr());
    makeController(kinroll.ptr(), nothing.ptr());
    const Records people = KRKinrollCopyArrayOfAllPeople(kinroll.ptr());
    auto batch = [&](size_t from, size_t count) {
        return Records(people.begin() + long(from), people.begin() + long(from + count));
    };

    struct Step {
        size_t count;
        bool moreComing;
        int64_t shownRows;  // what the results table shows afterwards
    };
    // Traced by whole multiples of 150: 100 rows are still below the first, so the table shows 0;
    // 160 pass it and all 160 appear; the last 10 reload it whatever the count. In the second case
    // 150 reaches the first multiple, 299 does not reach the next and the table stays at 150, and
    // 300 does.
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"100 then 60 then the last", {{100, true, 0}, {60, true, 160}, {10, false, 170}}},
        {"up to a multiple exactly", {{149, true, 0}, {1, true, 150}, {149, true, 150}, {1, true, 300}}},
        {"a single last batch", {{20, false, 20}}},
        {"an empty last batch", {{0, false, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen->calls.clear();
        // Rows of the case before are cleared from both the data source and the table, since a
        // table not reloaded goes on showing its old count.
        controller->searchDataSource().removeAllRecords();
        results().reloadData();
        ASSERT_EQ(results().numberOfRowsInSection(0), 0);
        controller->_searchForWords("P");
        EXPECT_EQ(controller->operationQueue().operationCount(), 0u);
        size_t from = 0;
        for (const Step& step : c.steps) {
            deliver(batch(from, step.count), step.moreComing);
            from += step.count;
            EXPECT_EQ(controller->searchDataSource().count(), from);
            EXPECT_EQ(results().numberOfRowsInSection(0), step.shownRows) << from;
        }
        // Completion is told once, with the last batch; a case that ends with more to come hears
        // nothing.
        EXPECT_EQ(screen->calls,
                  c.steps.back().moreComing ? std::vector<std::string>{} : std::vector<std::string>{"complete"});
        // A batch of another search changes nothing.
        deliver(batch(0, 5), false, controller->searchSequenceNumber() + 1);
        EXPECT_EQ(controller->searchDataSource().count(), from);
    }
}

TEST_F(KRMembersControllerTests, NoSearchWithoutTextOrWithoutSourcesAndGroups) {
    base::Ref<KRKinroll> kinroll = open();
    base::Ref<KRContactsFilter> all = KRContactsFilter::initWithKinroll(kinroll.ptr());
    base::Ref<KRContactsFilter> nothing = KRContactsFilter::initWithGroups_sources_kinroll({}, {}, kinroll.ptr());
    // Goes in and comes out: refused searches leave it at 7, and a made one raises it to 8 and
    // carries that number as its context, by which its batches are later recognised.
    uint32_t sequence = 7;
    EXPECT_FALSE(
        KRMembersController::newNameSearchOperationWithString_contactsFilter_kinroll_delegate_inOutSequenceNumber(
            "", all.ptr(), kinroll.ptr(), nullptr, &sequence));
    EXPECT_FALSE(
        KRMembersController::newNameSearchOperationWithString_contactsFilter_kinroll_delegate_inOutSequenceNumber(
            "Ann", nothing.ptr(), kinroll.ptr(), nullptr, &sequence));
    EXPECT_EQ(sequence, 7u);
    base::RefPtr<KRSearchOperation> operation =
        KRMembersController::newNameSearchOperationWithString_contactsFilter_kinroll_delegate_inOutSequenceNumber(
            "Ann", all.ptr(), kinroll.ptr(), nullptr, &sequence);
    ASSERT_TRUE(operation);
    EXPECT_EQ(sequence, 8u);
    EXPECT_EQ(operation->context().asInteger(), std::optional<int64_t>(8));
    EXPECT_EQ(operation->predicate()->nameLike(), "Ann");
    EXPECT_EQ(operation->sortOrdering(), int(KRModel::sortOrdering()));

    // Both negative codes count as a failure, and so does 0xFFFFFFFF, which in an int64_t is
    // 4294967295, the unsigned 32-bit form of -1. The codes 5 and 0 have no text.
    struct Case {
        int64_t code;
        std::optional<std::string> text;
    } cases[] = {{-1, "Search Failed"},
                 {-2, "Search Failed"},
                 {0xFFFFFFFF, "Search Failed"},
                 {5, std::nullopt},
                 {0, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(KRMembersController::_localizedStringForError(c.code), c.text) << c.code;
}

TEST_F(KRMembersControllerTests, ATapDoesWhatTheBehaviourSays) {
    base::Ref<KRKinroll> kinroll = open();
    base::Ref<KRRecord> ann = addPerson(kinroll.ptr(), Saving::Saved, "Ann", "Ames");
    // `calls` is what the delegate hears of the tap, and `searchStays` whether the search is still
    // active afterwards. Only a card refused on the phone ends it.
    struct Case {
        const char* name;
        int64_t behaviour;
        bool showsCards;
        tk::UserInterfaceIdiom idiom;
        std::vector<std::string> calls;
        bool searchStays;
    } cases[] = {
        {"a card", 0, true, tk::UserInterfaceIdiomPhone, {"card"}, true},
        {"a refused card on the phone ends the search", 0, false, tk::UserInterfaceIdiomPhone, {"card"}, false},
        {"a refused card on the tablet keeps it", 0, false, tk::UserInterfaceIdiomTablet, {"card"}, true},
        {"linking shows the card too", 3, true, tk::UserInterfaceIdiomPhone, {"card"}, true},
        {"adding to a contact", 1, true, tk::UserInterfaceIdiomPhone, {"insert editor"}, true},
        {"select only", 2, true, tk::UserInterfaceIdiomPhone, {"selected"}, true},
        {"an unknown behaviour does nothing", 7, true, tk::UserInterfaceIdiomPhone, {}, true},
    };
    makeController(kinroll.ptr());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tk::Device::current().setUserInterfaceIdiom(c.idiom);
        screen->behaviour = c.behaviour;
        screen->showsCards = c.showsCards;
        // Each case taps inside an active search; the log is cleared after the start so that "will
        // start" is not counted.
        controller->__searchController()->setActive(true);
        base::RunLoop::main().runUntilIdle();
        screen->calls.clear();
        controller->krDataSource_selectedPerson_atIndexPath_withMemberCell_animate(&controller->searchDataSource(),
                                                                                   ann.ptr(), {0, 0}, nullptr, true);
        // Time is moved on so that a search about to end has ended before it is looked at.
        base::RunLoop::main().advanceBy(1);
        // A refused card on the phone ends the search and logs that too, so the log is cut at
        // "will end" and the rest is judged by `searchStays`.
        std::vector<std::string> told(screen->calls.begin(),
                                      std::find(screen->calls.begin(), screen->calls.end(), "will end"));
        EXPECT_EQ(told, c.calls);
        EXPECT_EQ(controller->__searchController()->isActive(), c.searchStays);
        controller->__searchController()->setActive(false);
        base::RunLoop::main().runUntilIdle();
    }
    // The device outlives the test, so the idiom goes back to the phone for those that follow.
    tk::Device::current().setUserInterfaceIdiom(tk::UserInterfaceIdiomPhone);
}

TEST_F(KRMembersControllerTests, EndingASearchShowsTheListTableAgain) {
    base::Ref<KRKinroll> kinroll = open();
    makeController(kinroll.ptr());
    KRMembersSearchDisplayController* display = controller->__searchController();
    ASSERT_TRUE(display);
    EXPECT_EQ(display->delegate(), static_cast<tk::SearchDisplayDelegate*>(controller.get()));
    display->setActive(true);
    base::RunLoop::main().runUntilIdle();
    // Hidden by hand, so that the end of the search has to bring it back.
    controller->tableView()->setHidden(true);
    display->setActive(false);
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(controller->tableView()->isHidden());
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"will start", "will end", "did end"}));
}

TEST_F(KRMembersControllerTests, TheCountReadsFromTenMembersGrouped) {
    struct Case {
        int people;
        std::string text;
    } cases[] = {{9, ""}, {10, "10 Contacts"}, {1234, "1,234 Contacts"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.people);
        base::Ref<KRKinroll> kinroll = open("db-" + std::to_string(c.people));
        seedPeople(kinroll.ptr(), c.people);
        makeController(kinroll.ptr());
        controller->displayedMembersListChanged();
        EXPECT_EQ(controller->countString(), c.text);
        // Dropped before this pass's kinroll goes out of scope, the controller first as in
        // TearDown.
        controller = nullptr;
        screen = nullptr;
    }
}

// The user's orderings arrive through the system-wide notice; a stored value
// of the wrong type counts as absent.
TEST_F(KRMembersControllerTests, PreferenceChangesReorderTheList) {
    base::Ref<KRKinroll> kinroll = open();
    addPerson(kinroll.ptr(), Saving::Saved, "Ann", "Zeller");
    addPerson(kinroll.ptr(), Saving::Saved, "Bob", "Young");
    makeController(kinroll.ptr());
    KRModel* model = screen->model();
    // Both orderings stand at 1 to begin with, so finding 0 later shows that the change arrived.
    model->setDisplayNameOrdering(1);
    EXPECT_EQ(KRModel::sortOrdering(), 1u);
    base::Ref<base::Preferences> prefs = base::Preferences::peoplePicker();
    prefs->setInteger(kKRContactsSortOrderKey, 0);
    // A string under a number's key: it is not converted to 1 but counts as absent, so the display
    // ordering ends at 0.
    prefs->setValue(kKRPersonNameOrderingKey, base::Value("1"));
    // The values are written out before the notice goes, so that whoever hears of the change finds
    // them there.
    prefs->synchronize();
    base::DistributedNotificationCenter::defaultCenter().postNotificationName(kKRPreferenceChangedNotification);
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(KRModel::sortOrdering(), 0u);
    EXPECT_EQ(model->displayOrdering(), 0u);
    // By first name Ann comes before Bob, hence "A"; by last name Young would lead and the header
    // would be "Y".
    EXPECT_EQ(model->displayedMemberSectionLists().entries[0].header, "A");
}

// Typing runs one search per keystroke on the queue; only the last one's
// results are shown. A directory is searched once the typing has paused.
class KRMembersControllerThreadedTests : public KRMembersControllerTests {};

TEST_F(KRMembersControllerThreadedTests, OnlyTheLastKeystrokesResultsAreShown) {
    base::Ref<KRKinroll> kinroll = open();
    for (const char* last : {"Apollo", "Apricot", "Apex", "Berg"}) addPerson(kinroll.ptr(), Saving::Pending, "X", last);
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    makeController(kinroll.ptr());
    const uint32_t before = controller->searchSequenceNumber();
    for (const char* text : {"A", "Ap", "Apo"}) {
        controller->__searchBar()->setText(text);
        controller->searchDisplayController_shouldReloadTableForSearchString(controller->__searchController(), text);
    }
    // One number for each text. Whatever comes back for "A" and "Ap" carries an older number and
    // is ignored.
    EXPECT_EQ(controller->searchSequenceNumber(), before + 3);
    controller->operationQueue().waitUntilAllOperationsAreFinished();
    base::RunLoop::main().runUntilIdle();
    // "Apo" matches Apollo alone; had an earlier search got through, Apricot would be here too.
    ASSERT_EQ(controller->searchDataSource().count(), 1u);
    EXPECT_EQ(KRRecordCopyValue(controller->searchDataSource().personAtIndex(0), kKRPersonLastNameProperty).stringOr(""),
              "Apollo");
    EXPECT_EQ(std::count(screen->calls.begin(), screen->calls.end(), "complete"), 1);
}

// Results are shown from the rows the search read: the handle loads no one
// for them, and a person is looked up only when the row is tapped.
TEST_F(KRMembersControllerThreadedTests, ResultsAreDrawnFromTheirRowsAndLookedUpOnATap) {
    {
        // Seeded through a handle that is gone before the searching one opens, so none of these
        // people can sit in the latter's cache.
        base::Ref<KRKinroll> seeding = open();
        for (const char* last : {"Apollo", "Apricot", "Berg"}) addPerson(seeding.ptr(), Saving::Pending, "Xena", last);
        ASSERT_TRUE(KRKinrollSave(seeding.ptr()));
    }
    // The main list shows (and so looks up) its people through a handle of its own.
    base::Ref<KRKinroll> listed = open();
    // Put together by hand because makeController would give the model and the controller the same
    // handle, and the list would load the people into it.
    screen = base::adoptRef(new ListScreen(KRModel::initWithKinroll(listed.ptr())));
    base::Ref<KRKinroll> kinroll = open();
    controller = KRMembersController::initWithKinroll(kinroll.ptr());
    controller->setMembersControllerDelegate(screen.get());
    controller->setSearchCompletionDelegate(screen.get());
    controller->contentView();
    controller->__searchController()->setActive(true);
    controller->__searchBar()->setText("ap");
    controller->searchDisplayController_shouldReloadTableForSearchString(controller->__searchController(), "ap");
    controller->operationQueue().waitUntilAllOperationsAreFinished();
    base::RunLoop::main().runUntilIdle();

    const KRSearchMatches& rows = controller->searchDataSource().records();
    ASSERT_EQ(rows.size(), 2u);
    std::vector<std::string> drawn;
    for (int64_t row = 0; row < 2; ++row) {
        base::RefPtr<KRMemberCell> cell = base::dynamicPointerCast<KRMemberCell>(
            controller->searchDataSource().tableView_cellForRowAtIndexPath(&results(), {0, row}));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->recordID(), rows[size_t(row)].recordID);
        // What the name view draws with (it measures no text here: fonts are the main thread's).
        const std::optional<KRMemberNamePieces>& name = cell->contactNameView()->namePieces();
        ASSERT_TRUE(name);
        // The pieces are the first name, then the last name, and the list sorts by the second.
        EXPECT_EQ(name->sortPieceIndex, 1);
        drawn.push_back(name->pieces.at(0) + name->delimiter + name->pieces.at(1));
    }
    EXPECT_EQ(drawn, (std::vector<std::string>{"Xena Apollo", "Xena Apricot"}));
    for (const KRSearchMatch& row : rows) EXPECT_EQ(kinroll->cachedRecord(row.recordID), nullptr);

    screen->calls.clear();
    // Row 1 is Apricot. The tap is what first loads a person, and it does so through the
    // controller's own handle, not the list's.
    controller->searchDataSource().tableView_didSelectRowAtIndexPath(&results(), {0, 1});
    ASSERT_TRUE(screen->shownPerson);
    EXPECT_EQ(KRRecordGetRecordID(screen->shownPerson), rows[1].recordID);
    EXPECT_EQ(KRRecordGetKinroll(screen->shownPerson), kinroll.ptr());

    // A person this handle is about to delete is left out of later batches.
    base::Ref<KRRecord> apricot = base::Ref<KRRecord>(*KRKinrollGetPersonWithRecordID(kinroll.ptr(), rows[1].recordID));
    // Removed but not saved, so the database still has the person for the search to read; the
    // handle's pending removal is what keeps the row out.
    ASSERT_TRUE(KRKinrollRemoveRecord(kinroll.ptr(), apricot.ptr()));
    controller->_searchForWords("ap");
    controller->operationQueue().waitUntilAllOperationsAreFinished();
    base::RunLoop::main().runUntilIdle();
    ASSERT_EQ(controller->searchDataSource().count(), 1u);
    EXPECT_EQ(controller->searchDataSource().records()[0].recordID, rows[0].recordID);
}

TEST_F(KRMembersControllerThreadedTests, DirectoriesAreSearchedAfterAPause) {
    base::Ref<KRKinroll> kinroll = open();
    KRTestSourceSeed ldap;
    ldap.name = "Directory";
    ldap.type = kKRSourceTypeLDAP;
    KRRecordRef directory = KRTestSeedSource(kinroll.ptr(), ldap);
    KRTestSetDirectorySource(KRRecordGetRecordID(directory), 0, -1);
    makeController(kinroll.ptr(), KRContactsFilter::initWithDirectorySource_kinroll(directory, kinroll.ptr()).ptr());
    ASSERT_TRUE(controller->isServerSearchGroup());
    const uint32_t before = controller->searchSequenceNumber();

    // The search waits behind an operation held on the queue's one worker, so
    // that its answer cannot come back before the indicator is looked at.
    std::promise<void> started, release;
    // Shared, because the block keeps its own copy of the future, and a plain std::future cannot
    // be copied.
    std::shared_future<void> released = release.get_future().share();
    controller->operationQueue().addOperationWithBlock([&started, released](base::BlockOperation&) {
        started.set_value();
        released.wait();
    });
    // Only once the block has reported itself running is the one worker surely held, and the
    // search sure to queue behind it.
    started.get_future().wait();

    controller->__searchBar()->setText("Ann");
    controller->searchDisplayController_shouldReloadTableForSearchString(controller->__searchController(), "Ann");
    // The pause ends between these two looks: after 0.7 seconds nothing has started, after 0.75
    // the search has its number.
    base::RunLoop::main().advanceBy(0.7);
    EXPECT_EQ(controller->searchSequenceNumber(), before);
    base::RunLoop::main().advanceBy(0.05);
    EXPECT_EQ(controller->searchSequenceNumber(), before + 1);
    EXPECT_TRUE(tk::Application::shared().isNetworkActivityIndicatorVisible());
    // Has to come before the wait for the queue, which would otherwise never end.
    release.set_value();
    controller->operationQueue().waitUntilAllOperationsAreFinished();
    base::RunLoop::main().runUntilIdle();
    // A failed search turns the indicator off as well, and its error becomes the message for an
    // empty table.
    EXPECT_FALSE(tk::Application::shared().isNetworkActivityIndicatorVisible());
    EXPECT_EQ(controller->__searchController()->noResultsMessage(), "Search Failed");

    // Another error code clears the message; clearing the text empties the results at once.
    deliver({}, false, std::nullopt, 5);
    // Code 5 has no text of its own, so the earlier message goes instead of staying.
    EXPECT_EQ(controller->__searchController()->noResultsMessage(), "");
    controller->searchDataSource().addRecords(rowsOf(KRKinrollCopyArrayOfAllPeople(kinroll.ptr())));
    controller->__searchBar()->setText("");
    controller->searchDisplayController_shouldReloadTableForSearchString(controller->__searchController(), "");
    EXPECT_EQ(controller->searchDataSource().count(), 0u);
    // Well past the pause the number is unchanged: an empty text starts no search, not even a
    // delayed one.
    base::RunLoop::main().advanceBy(1);
    EXPECT_EQ(controller->searchSequenceNumber(), before + 1);
}

}  // namespace

namespace {

// Back from a card, the list finds the person last chosen: by the remembered
// row while its cell still shows that person, else by looking the person up.
TEST_F(KRMembersControllerTests, ThePersonLastChosenIsFoundAgain) {
    base::Ref<KRKinroll> kinroll = open();
    seedPeople(kinroll.ptr(), 40);
    makeController(kinroll.ptr());
    KRModel* model = screen->model();
    tk::TableView& table = *controller->tableView();
    table.reloadData();
    // Laid out so that rows have cells, since the remembered row is judged by the person its cell
    // shows.
    table.layoutSubviews();

    KRRecordRef shown = model->displayedMemberAtIndex(2);
    const std::optional<tk::IndexPath> path = controller->tableViewPathToMember(shown);
    ASSERT_TRUE(path);
    EXPECT_EQ(controller->globalIndexOfMember(shown), 2);
    EXPECT_EQ(controller->tableViewPathToMember(nullptr), std::nullopt);

    // The remembered row is a shortcut. Row 0 shows someone other than the member at index 2, so
    // that case has to find the path by looking the person up. With no row remembered nothing is
    // selected, even though the model has a selected person.
    struct Case {
        const char* name;
        std::optional<tk::IndexPath> remembered;
        bool found;
    } cases[] = {
        {"the remembered row still shows the person", path, true},
        {"the remembered row shows someone else", tk::IndexPath{0, 0}, true},
        {"nothing remembered", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->deselectAllRowsWithAnimation(false);
        EXPECT_EQ(controller->selectedIndexPath(), std::nullopt);
        model->setSelectedPerson(shown);
        if (c.remembered)
            controller->krDataSource_selectedPerson_atIndexPath_withMemberCell_animate(
                &controller->membersDataSource(), shown, *c.remembered, nullptr, false);
        controller->_reselectLastSelectedCellIfNeeded();
        EXPECT_EQ(table.indexPathForSelectedRow(), c.found ? path : std::nullopt);
    }

    // Appearing after the pop lets the selection go again.
    controller->viewWillAppear(false, true);
    EXPECT_EQ(table.indexPathForSelectedRow(), std::nullopt);
    EXPECT_EQ(controller->selectedIndexPath(), std::nullopt);
}

TEST_F(KRMembersControllerTests, ANewTextSizeReloadsTheRowHeights) {
    base::Ref<KRKinroll> kinroll = open();
    makeController(kinroll.ptr());
    controller->searchDataSource().addRecords(rowsOf({addPerson(kinroll.ptr(), Saving::Saved, "Ann", "Ames")}));
    results().reloadData();
    const float before = controller->tableView()->rowHeight();
    EXPECT_EQ(results().rectForRowAtIndexPath({0, 0}).size.height, before);
    tk::Application::shared().setPreferredContentSizeCategory(tk::ContentSizeCategoryAccessibilityMedium);
    // The list's own table takes the new height at once, without a reload from the test.
    EXPECT_EQ(controller->tableView()->rowHeight(), KRStyleProvider::memberRowHeight());
    EXPECT_GT(controller->tableView()->rowHeight(), before);
    // The results take the new height at their next reload.
    results().reloadData();
    EXPECT_EQ(results().rectForRowAtIndexPath({0, 0}).size.height, KRStyleProvider::memberRowHeight());
}

}  // namespace

namespace {

// A damaged database file: a list whose rows cannot be read says so rather
// than show fewer people or none, and a search that cannot read says it
// failed rather than find no one.
class KRMembersControllerDamagedFileThreadedTests : public KRMembersControllerTests {
protected:
    // The test's database of 300 people, with the first page zeroed whose
    // loss makes `read` fail.
    void damage(const std::function<void(KRKinrollRef)>& read) {
        {
            // This handle is closed at the end of the block, before the file is changed under it.
            base::Ref<KRKinroll> seeding = open();
            seedPeople(seeding.ptr(), 300);
        }
        base::RunLoop::main().runUntilIdle();
        const size_t page = pageWhoseDamageFails(read);
        // Page 0 means that no page made `read` fail. An ASSERT returns only from this helper, so
        // the tests ask HasFatalFailure() before going on.
        ASSERT_GT(page, 0u);
        zeroPage(directory(), page);
    }
};

TEST_F(KRMembersControllerDamagedFileThreadedTests, AListThatCannotBeReadShowsItsMessage) {
    damage([](KRKinrollRef kinroll) { (void)KRCopyArrayOfSectionListOffsets(kinroll, int(KRModel::sortOrdering())); });
    ASSERT_FALSE(HasFatalFailure());
    base::Ref<KRKinroll> kinroll = open();
    makeController(kinroll.ptr());
    runLoads();
    controller->viewWillAppear(false, false);
    // The message is a label inside the table, found by its tag. The cast gives null both when
    // there is no such view and when it is not a label, so the one check below covers both.
    auto* label = dynamic_cast<tk::Label*>(controller->tableView()->viewWithTag(kKRNoContactsLabelTag));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Contacts Could Not Be Read");
    EXPECT_TRUE(screen->model()->didFailToRead());
}

TEST_F(KRMembersControllerDamagedFileThreadedTests, ASearchThatCannotReadSaysItFailed) {
    // A page the search reads, not one holding the sources the list's filter names.
    damage([](KRKinrollRef kinroll) {
        (void)KRKinrollCopyArrayOfAllSources(kinroll);
        // If the damaged page already breaks reading the sources, the error is cleared and the
        // read counts as having succeeded, so the page chosen is one that only the name search
        // needs.
        if (KRKinrollCopyLastReadError(kinroll)) return KRKinrollClearLastReadError(kinroll);
        (void)KRCCopyPeopleAndIdentifiersMatchingName(kinroll, "first", int(KRModel::sortOrdering()));
    });
    ASSERT_FALSE(HasFatalFailure());
    base::Ref<KRKinroll> kinroll = open();
    makeController(kinroll.ptr());
    runLoads();
    controller->__searchController()->setActive(true);
    controller->__searchBar()->setText("first");
    controller->searchDisplayController_shouldReloadTableForSearchString(controller->__searchController(), "first");
    controller->operationQueue().waitUntilAllOperationsAreFinished();
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(controller->__searchController()->noResultsMessage(), "Search Failed");
    EXPECT_EQ(controller->searchDataSource().count(), 0u) << "no partial answer";
}

}  // namespace
