// The hooks a test harness drives the contact list with: a search typed into
// the picker's list, the safe pop back to the list, every row of the
// accounts-and-groups screen, a database opened in another directory without
// touching the user's stored choice of group, and the database directories
// found under the home directory.

#include "Handix/Testing/KRTestingAdditions.h"

#include "AccountSeeding.h"
#include "KRAccountsAndGroupsViewController.h"
#include "KRMembersDataSource.h"
#include "KRMembersFilteredDataSource.h"
#include "KRMembersSearchDisplayController.h"
#include "KRMembersViewController.h"
#include "KRModel.h"
#include "KRPeoplePickerNavigationController.h"

#include "Base/Log.h"
#include "Base/Preferences.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRRecord.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/SearchBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using base::Ref;
using base::RefPtr;
namespace fs = std::filesystem;
namespace PickerTesting = KRPeoplePickerNavigationControllerTesting;

// One object stands in for both delegates of the picker: a cancel is ignored, and a finished
// search is counted so that a test can ask how often it was reported.
class Host : public base::Object,
             public KRPeoplePickerNavigationControllerDelegate,
             public KRMembersControllerSearchCompletionDelegate {
public:
    void peoplePickerNavigationControllerDidCancel(KRPeoplePickerNavigationController*) override {}
    void membersControllerDidCompleteSearch(KRMembersController*) override { ++completedSearches; }
    int completedSearches = 0;
};

// Shows a picker over a database of three saved people, presented from a plain host screen. Ann is
// kept because pushCard needs a person to show.
class KRTestingAdditionsTests : public testing_support::WindowTest<testing_support::ContactListTest> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        kinroll = open();
        // One source is listed, so the first record answered is the one handed to addGroup when
        // "Team" is made.
        work = seedAccount(kinroll.get(), "work", "Office", {{"Mail", kKRSourceTypeExchange}})[0];
        ann = addPerson(kinroll.get(), Saving::Saved, "Ann", "Archer").ptr();
        addPerson(kinroll.get(), Saving::Saved, "Bob", "Baker");
        addPerson(kinroll.get(), Saving::Saved, "Cy", "Carter");
        hostScreen = tk::ViewController::create();
        host = base::adoptRef(new Host);
        driver->show(hostScreen.get());
        picker = KRPeoplePickerNavigationController::initWithKinroll(kinroll.get()).ptr();
        picker->setPeoplePickerDelegate(host.get());
        // The host screen is shown in the window first, so there is something on screen to present
        // from; the settle after it lets the list load before a test looks at it.
        hostScreen->presentViewController_animated_completion(picker.get(), false, nullptr);
        settle();
    }
    void settleForTearDown() override { settle(); }
    // The order matters. The queue is drained while members() can still reach the list through the
    // picker, then the screens go, and the database handle goes last because the picker was built
    // on it. The settle in between works without a picker, since members() then answers null.
    void releaseTestObjects() override {
        if (members()) members()->operationQueue().waitUntilAllOperationsAreFinished();
        picker = nullptr;
        hostScreen = nullptr;
        host = nullptr;
        ann = nullptr;
        settle();
        kinroll = nullptr;
    }
    // Loads run first, then the list's queue is drained and the toolkit settles. Loads run once
    // more at the end to take in what those two steps may have started.
    void settle() {
        runLoads();
        if (members()) members()->operationQueue().waitUntilAllOperationsAreFinished();
        driver->settle();
        runLoads();
    }
    // Null once the picker is gone or while it has no list, so callers that can run during
    // teardown must test the result.
    KRMembersController* members() const {
        KRMembersViewController* list = picker ? picker->membersViewController() : nullptr;
        return list ? list->membersController() : nullptr;
    }
    // Puts Ann's card above the list and proves it is there, as the tests using it would mean
    // nothing with the list still on top. A failed ASSERT leaves just this helper, not the test
    // that called it.
    void pushCard() {
        ASSERT_TRUE(
            picker->showCardForPerson_withMemberCell_animate_forceDisableEditing(ann.get(), nullptr, false, false));
        settle();
        ASSERT_NE(picker->topViewController(), picker->membersViewController());
    }
    // Must run before the trace is written: the safe pop test looks for a line in the log, and its
    // absence in one pass says something only if the line can appear in the other.
    static void enableTraces() {
        base::Log::setAcceptedLevel(6);
        base::Log::setConsoleMaximum(base::kKRLogFacility, 6);
        base::Log::setDiagnosticsEnabled(true);
    }

    RefPtr<KRKinroll> kinroll;
    KRRecordRef work = nullptr;
    RefPtr<KRRecord> ann;
    RefPtr<tk::ViewController> hostScreen;
    RefPtr<Host> host;
    RefPtr<KRPeoplePickerNavigationController> picker;
};

// The query goes into the list's search bar, which holds the keyboard, and
// the delegate handed to the picker hears when the search has delivered all
// it found; with a card on top the hook refuses and searches nothing.
TEST_F(KRTestingAdditionsTests, ASearchRunsThroughTheListOnlyWhenTheListIsOnTop) {
    // Set before the search starts, so the completion has someone to report to.
    PickerTesting::setSearchCompletionDelegate(*picker, host.get());
    PickerTesting::searchCurrentContactsGroupUsingQuery_animated(*picker, "Bob", false);
    settle();
    EXPECT_TRUE(members()->__searchController()->isActive());
    EXPECT_TRUE(members()->__searchBar()->searchField()->isFirstResponder());
    EXPECT_EQ(members()->currentSearchText(), "Bob");
    // Exactly one, so a report for each partial result would fail as surely as no report.
    EXPECT_EQ(host->completedSearches, 1);
    // Of the three people just Bob Baker matches. The ASSERT also guards the read of index 0
    // below.
    ASSERT_EQ(members()->searchDataSource().count(), 1u);
    EXPECT_EQ(KRRecordCopyCompositeName(members()->searchDataSource().personAtIndex(0)), "Bob Baker");

    // Ends the first search, so the empty text checked at the end shows that "Cy" was not taken
    // up, rather than leaving "Bob" behind.
    members()->cancelSearchingAnimated(false);
    settle();
    pushCard();
    // Read after the card is pushed, so between here and the comparison nothing but the refused
    // call could move the number.
    const uint32_t searches = members()->searchSequenceNumber();
    EXPECT_ASSERTION(PickerTesting::searchCurrentContactsGroupUsingQuery_animated(*picker, "Cy", false),
                     "Expected MembersViewController as top view controller when testing search");
    EXPECT_EQ(members()->searchSequenceNumber(), searches);
    EXPECT_EQ(members()->currentSearchText(), "");
}

// Both ways end on the list; the unanimated one leaves the list's table with
// its data source again, showing every row; the animated one says so.
TEST_F(KRTestingAdditionsTests, TheSafePopEndsOnTheListWithItsRowsInPlace) {
    enableTraces();
    // The first pass ends on the list, which is where the second pass needs to start to push its
    // card.
    for (bool animated : {false, true}) {
        SCOPED_TRACE(animated);
        pushCard();
        // Made anew in each pass and after the push, so it holds what the pop itself logs.
        testing_support::LogCapture log;
        PickerTesting::safePopToRootViewControllerAnimated(*picker, animated);
        settle();
        EXPECT_EQ(picker->topViewController(), picker->membersViewController());
        tk::TableView* table = members()->tableView();
        EXPECT_EQ(table->dataSource(), &members()->membersDataSource());
        EXPECT_EQ(table->numberOfRowsInSection(table->numberOfSections() - 1) > 0, true);
        // Compared with the flag itself, so the unanimated pass requires the line to be absent.
        EXPECT_EQ(log.contains("safePop animated"), animated);
    }
}

// A test database replaces the picker's handle for the list, while the
// group the user chose stays stored as it was; a directory that cannot be
// opened changes nothing.
TEST_F(KRTestingAdditionsTests, ATestDatabaseLeavesTheStoredGroupAlone) {
    KRRecordRef team = addGroup(kinroll.get(), "Team", work);
    Ref<KRContactsFilter> chosen =
        KRContactsFilter::initWithGroups_sources_kinroll({Ref<KRRecord>(*team)}, {}, kinroll.get());
    picker->showMembersOfContactsFilter(chosen.ptr());
    settle();
    const base::Value stored = base::Preferences::peoplePicker()->valueForKey(kKRDisplayedGroupRepresentationKey);
    // Guards the comparison below: two missing values would be equal too, and would prove nothing.
    ASSERT_TRUE(stored.asDictionary());

    {
        // The block drops this handle before the picker opens the same directory; Dee is saved, so
        // the database is on disk by then.
        Ref<KRKinroll> other = open("other");
        addPerson(other.ptr(), Saving::Saved, "Dee", "Tester");
    }
    const std::string otherDirectory = (tempDir().path() / "other").string();
    PickerTesting::__loadDatabaseAtDirectory(*picker, otherDirectory);
    settle();
    // The fixture still holds the first handle, so its address can't be reused and a different
    // pointer does mean a different handle.
    ASSERT_NE(picker->kinroll(), kinroll.get());
    EXPECT_EQ(KRCKinrollCopyKinrollDBDirectory(picker->kinroll()), otherDirectory);
    EXPECT_EQ(KRModelTesting::databaseFullDirectory(*picker->model()), otherDirectory);
    // Synchronized before reading, so a change still waiting to be stored would show up in the
    // comparison.
    base::Preferences::peoplePicker()->synchronize();
    EXPECT_EQ(base::Preferences::peoplePicker()->valueForKey(kKRDisplayedGroupRepresentationKey), stored);

    KRKinrollRef before = picker->kinroll();
    // A regular file can't have a folder under it, so the path "file/db" can be neither opened nor
    // created. The temporary stream is closed at the end of this statement.
    std::ofstream(tempDir().path() / "file") << "not a folder";
    PickerTesting::__loadDatabaseAtDirectory(*picker, (tempDir().path() / "file" / "db").string());
    EXPECT_EQ(picker->kinroll(), before);
}

// Every row of every section, in order, and only while the screen is on top
// of the navigation controller that shows it.
TEST_F(KRTestingAdditionsTests, EveryGroupRowIsListedWhileTheScreenIsOnTop) {
    // Opens the screen as a user would, by the list's left button; a missing button fails here
    // instead of being dereferenced.
    tk::BarButtonItem* groups = picker->membersViewController()->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(groups && groups->sendAction());
    settle();
    // The screen sits in a navigation controller of its own, presented over the picker. That
    // controller's top is the one that counts for the hook, not the picker's.
    auto* navigation = dynamic_cast<tk::NavigationController*>(picker->presentedViewController());
    ASSERT_TRUE(navigation);
    auto* screen = dynamic_cast<KRAccountsAndGroupsViewController*>(navigation->topViewController());
    ASSERT_TRUE(screen);

    std::vector<tk::IndexPath> expected;
    tk::TableView* table = screen->tableView();
    // Sections on the outside, rows within: with two rows in section 0 and one in section 1 this
    // gives {0,0}, {0,1}, {1,0}.
    for (int64_t s = 0; s < table->numberOfSections(); ++s)
        for (int64_t r = 0; r < table->numberOfRowsInSection(s); ++r) expected.push_back({s, r});
    // With a single section the order across sections would go untested.
    ASSERT_GT(table->numberOfSections(), 1);
    EXPECT_EQ(KRAccountsAndGroupsViewControllerTesting::allGroupWrapperIndexPaths(*screen), expected);

    Ref<tk::ViewController> above = tk::ViewController::create();
    navigation->pushViewController_animated(above.ptr(), false);
    settle();
    EXPECT_ASSERTION(KRAccountsAndGroupsViewControllerTesting::allGroupWrapperIndexPaths(*screen),
                     "require AccountsAndGroupsViewController as top view controller when accessing its view");
    // Puts the screen back on top, so the teardown starts from the state the app itself had made.
    navigation->popViewControllerAnimated(false);
    settle();
}

class KRModelTestingTests : public testing_support::DatabaseHandleTest {
protected:
    void TearDown() override {
        model = nullptr;
        DatabaseHandleTest::TearDown();
    }
    std::string home() const { return KRCKinrollCopyDBDirectory(); }
    // The reference points at the model held by the fixture, so it lasts until the next call
    // replaces that model. If no handle can be made the failure is recorded and the fixture's own
    // handle is used, which spares the caller a null.
    const KRModel& modelOn(const std::string& directory) {
        RefPtr<KRKinroll> handle = KRKinrollCreateWithDatabaseDirectory(directory);
        EXPECT_TRUE(handle);
        model = KRModel::initWithKinroll(handle ? handle.get() : kinroll.get()).ptr();
        return *model;
    }
    // Makes the missing parent folders and then an empty file. Empty is enough here, as the
    // folders made this way are expected to be listed.
    static void touch(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "";
    }
    RefPtr<KRModel> model;
};

// The home comes off the front of the model's directory once, and only as a
// whole folder name.
TEST_F(KRModelTestingTests, TheSubdirectoryIsTheFullDirectoryLessTheHomeInFront) {
    const std::string h = home();
    // With a home of /t/h, /t/h/work/2024 leaves /work/2024, and /t/h/t/h loses one copy and
    // leaves /t/h. /t/h2/x stays whole, because the home's text is followed there by "2" and not
    // by a slash.
    struct Case {
        const char* name;
        std::string directory;
        std::string subdirectory;
    } cases[] = {
        {"the home itself", h, ""},
        {"below the home", h + "/work/2024", "/work/2024"},
        {"the home's path again inside it", h + h, h},
        {"a sibling whose name starts like the home", h + "2/x", h + "2/x"},
        {"outside the home", (tempDir().path() / "elsewhere").string(), (tempDir().path() / "elsewhere").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KRModel& m = modelOn(c.directory);
        EXPECT_EQ(KRModelTesting::databaseHomeDirectory(m), h);
        EXPECT_EQ(KRModelTesting::databaseFullDirectory(m), c.directory);
        EXPECT_EQ(KRModelTesting::databaseSubdirectory(m), c.subdirectory);
    }
}

// The home's own database first, then each folder holding databases once,
// never what a symbolic link leads to.
TEST_F(KRModelTestingTests, DatabaseDirectoriesPutTheHomeFirstAndFollowNoLinks) {
    const fs::path h = home();
    touch(h / "a" / "Kinroll.sqlitedb");
    touch(h / "b" / "c" / "Kinroll.sqlitedb");
    // A second database in the same folder, which must still yield one entry for b/c.
    touch(h / "b" / "c" / "Archive.sqlitedb");
    // Folder b itself holds just this text file and a link, so it must not be listed.
    touch(h / "b" / "notes.txt");
    const fs::path outside = tempDir().path() / "outside";
    touch(outside / "Kinroll.sqlitedb");
    // The target does hold a database, so "linked" would turn up if the link were followed.
    fs::create_directory_symlink(outside, h / "linked");
    fs::create_symlink(outside / "Kinroll.sqlitedb", h / "b" / "Linked.sqlitedb");

    std::vector<std::string> found = KRModelTesting::allDatabaseDirectories(modelOn(h.string()));
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front(), h.string());
    std::vector<std::string> rest(found.begin() + 1, found.end());
    // Sorted because the order in which a file system lists folders isn't fixed; the home is
    // checked first, before it is left out here.
    std::sort(rest.begin(), rest.end());
    // Folders found below the home end in a slash, while the home is given without one.
    EXPECT_EQ(rest, (std::vector<std::string>{(h / "a/").string(), (h / "b/c/").string()}));

    // The model is made while the home still exists. After the switch to a missing home the list
    // is empty, without even an entry for the home.
    const KRModel& m = modelOn(h.string());
    KRTestSetDatabaseHomeDirectory((tempDir().path() / "no-such-home").string());
    EXPECT_TRUE(KRModelTesting::allDatabaseDirectories(m).empty());
}

}  // namespace
