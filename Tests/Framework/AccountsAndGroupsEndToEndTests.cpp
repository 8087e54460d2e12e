// The accounts-and-groups screen end to end: a host presents the people
// picker, taps Groups, chooses one group of a database of two accounts and
// taps Done; the list shows that group, and a new picker on the same
// preferences shows it again. A directory tap closes the screen at once; a
// pull refreshes and ends a second later; a database change while the screen
// is open keeps a changed selection.

#include "AccountSeeding.h"
#include "KRAccountsAndGroupsViewController.h"
#include "KRMembersViewController.h"
#include "KRModel.h"
#include "KRPeoplePickerNavigationController.h"

#include "Base/RunLoop.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRRecord.h"
#include "Services/AccountsService.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/Window.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using base::Ref;
using base::RefPtr;

// The host is reference counted so that the fixture can keep it in a RefPtr and hand it to each
// picker as delegate. Its cancel callback is empty because these tests dismiss the picker
// themselves.
class Host : public base::Object, public KRPeoplePickerNavigationControllerDelegate {
public:
    void peoplePickerNavigationControllerDidCancel(KRPeoplePickerNavigationController*) override {}
};

// The fixture's people are chosen so that each filter gives a different list: Ann is in the local
// source, Bob and Cy are in the work source, and Bob alone is a member of Team. Filtering by Team
// therefore lists one name, by the work source two, and no filter three.
class AccountsAndGroupsEndToEndTests : public testing_support::WindowTest<testing_support::ContactListTest> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        kinroll = open();
        KRRecordRef local = KRKinrollGetSourceWithRecordID(kinroll.get(), 0);
        // seedAccount answers the sources in the order given, and a single one is passed here, so
        // index 0 is that source. The pointer is borrowed from kinroll and is valid only as long
        // as it.
        work = seedAccount(kinroll.get(), "work", "Office", {{"Mail", kKRSourceTypeExchange}})[0];
        directory = seedAccount(kinroll.get(), "people", "Server", {{"Directory", kKRSourceTypeLDAP}})[0];
        team = addGroup(kinroll.get(), "Team", work);
        addPerson(kinroll.get(), Saving::Saved, "Ann", "Local", local);
        Ref<KRRecord> colleague = addPerson(kinroll.get(), Saving::Saved, "Bob", "Worker", work);
        addPerson(kinroll.get(), Saving::Saved, "Cy", "Outside", work);
        // Cy is left out of the group on purpose, so that a list filtered by account instead of by
        // group would show one name too many.
        ASSERT_TRUE(KRGroupAddMember(team, colleague.ptr()));
        ASSERT_TRUE(KRKinrollSave(kinroll.get()));
        hostScreen = tk::ViewController::create();
        host = base::adoptRef(new Host);
        driver->show(hostScreen.get());
    }
    void settleForTearDown() override { settle(); }
    // The order matters: the picker and its host go first, then settle() runs whatever work they
    // left pending while the database still exists, and kinroll goes last. The borrowed record
    // pointers must not be used after this.
    void releaseTestObjects() override {
        picker = nullptr;
        hostScreen = nullptr;
        host = nullptr;
        settle();
        kinroll = nullptr;
    }
    // Makes a new picker on the same kinroll each time and replaces the one held before. It
    // settles before returning, so a test can read the list at once.
    void present() {
        picker = KRPeoplePickerNavigationController::initWithKinroll(kinroll.get()).ptr();
        picker->setPeoplePickerDelegate(host.get());
        hostScreen->presentViewController_animated_completion(picker.get(), true, nullptr);
        settle();
    }
    // Loads run on both sides of the driver's turn: the first pass delivers results for the screen
    // to use, and the second finishes loads that the turn itself may have started.
    void settle() {
        runLoads();
        driver->settle();
        runLoads();
    }
    // Taps Groups on the list and answers the screen shown.
    KRAccountsAndGroupsViewController* openGroups() {
        // A missing button fails the expectation without a crash, because the null test comes
        // before sendAction(). The casts below answer null when nothing, or some other screen, is
        // presented, so callers should check the result, which is a borrowed pointer.
        tk::BarButtonItem* groups = picker->membersViewController()->navigationItem()->leftBarButtonItem();
        EXPECT_TRUE(groups && groups->sendAction());
        settle();
        auto* navigation = dynamic_cast<tk::NavigationController*>(picker->presentedViewController());
        return navigation ? dynamic_cast<KRAccountsAndGroupsViewController*>(navigation->topViewController()) : nullptr;
    }
    // Asks the data source directly, with no table, and scans section by section for the row whose
    // source and group both match. A null group finds the row that stands for a whole source, as
    // the directory test needs. The path holds only until the rows reload.
    std::optional<tk::IndexPath> rowOf(KRAccountsAndGroupsViewController& screen, KRRecordRef source, KRRecordRef group) {
        KRAccountsAndGroupDataSource* rows = screen.dataSource();
        for (int64_t s = 0; s < rows->numberOfSectionsInTableView(nullptr); ++s)
            for (int64_t r = 0; r < rows->tableView_numberOfRowsInSection(nullptr, s); ++r) {
                KRGroupWrapper* wrapper = rows->groupWrapperForIndexPath({s, r});
                if (wrapper->source() == source && wrapper->group() == group) return tk::IndexPath{s, r};
            }
        return std::nullopt;
    }
    // Reads the names from the picker's model in display order rather than from table cells. A
    // record without a composite name gives an empty string, so the count still matches the
    // model's.
    std::vector<std::string> listedNames() {
        std::vector<std::string> names;
        KRModel* model = picker->model();
        for (uint32_t i = 0; i < model->numberOfDisplayedMembers(); ++i)
            names.push_back(KRRecordCopyCompositeName(model->displayedMemberAtIndex(i)).value_or(""));
        return names;
    }

    RefPtr<KRKinroll> kinroll;
    // Borrowed pointers into kinroll, compared by identity in rowOf() and in the directory test;
    // records from another open database would not match them.
    KRRecordRef work = nullptr, directory = nullptr, team = nullptr;
    RefPtr<tk::ViewController> hostScreen;
    RefPtr<Host> host;
    RefPtr<KRPeoplePickerNavigationController> picker;
};

// Bob alone in the list proves that the group was applied, since Cy belongs to the same account
// but not to Team.
TEST_F(AccountsAndGroupsEndToEndTests, AChosenGroupIsShownAndKeptForTheNextPicker) {
    present();
    KRAccountsAndGroupsViewController* screen = openGroups();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "Groups");
    EXPECT_FALSE(screen->navigationItem()->leftBarButtonItem()) << "the screen has no Cancel";

    std::optional<tk::IndexPath> teamRow = rowOf(*screen, work, team);
    ASSERT_TRUE(teamRow);
    // The tap marks the data source as changed while the screen stays open; the list is checked
    // after the Done button below has sent its action.
    screen->tableView()->tapRowAtIndexPath(*teamRow);
    EXPECT_TRUE(screen->dataSource()->dirty());
    ASSERT_TRUE(screen->navigationItem()->rightBarButtonItem()->sendAction());
    settle();
    EXPECT_FALSE(picker->presentedViewController());
    EXPECT_EQ(listedNames(), std::vector<std::string>{"Bob Worker"});
    EXPECT_EQ(picker->membersViewController()->title(), "Contacts") << "a chosen set of groups is titled as contacts";

    // A new picker on the same preferences shows the same group.
    hostScreen->dismissViewControllerAnimated_completion(false, nullptr);
    // The first picker must be gone before the host presents again. The second one is never told
    // of the choice, so the list it shows has to come from what was stored.
    settle();
    present();
    EXPECT_EQ(listedNames(), std::vector<std::string>{"Bob Worker"});
}

// Done with nothing chosen shows what the stored choice reads back as: all
// contacts, now and in the next picker.
TEST_F(AccountsAndGroupsEndToEndTests, DoneWithNothingChosenShowsAllContactsNowAndAfterARelaunch) {
    present();
    const std::vector<std::string> everyone = listedNames();
    // Guards the comparisons below: with an empty list to begin with, they would pass without
    // proving anything.
    ASSERT_EQ(everyone.size(), 3u);
    KRAccountsAndGroupsViewController* screen = openGroups();
    ASSERT_TRUE(screen);
    // The global row, which shows all contacts, clears every row.
    ASSERT_EQ(screen->dataSource()->accountIdentifiers().front(), "global");
    screen->tableView()->tapRowAtIndexPath({0, 0});
    ASSERT_TRUE(screen->dataSource()->dirty());
    ASSERT_TRUE(screen->navigationItem()->rightBarButtonItem()->sendAction());
    settle();
    EXPECT_FALSE(picker->presentedViewController());
    EXPECT_EQ(listedNames(), everyone);
    EXPECT_EQ(picker->membersViewController()->title(), "All Contacts");

    hostScreen->dismissViewControllerAnimated_completion(false, nullptr);
    settle();
    present();
    EXPECT_EQ(listedNames(), everyone);
}

// Done is not sent here: the tap on the directory row is enough to dismiss the screen and change
// the filter.
TEST_F(AccountsAndGroupsEndToEndTests, ADirectoryTapClosesTheScreenAndShowsTheDirectory) {
    present();
    KRAccountsAndGroupsViewController* screen = openGroups();
    ASSERT_TRUE(screen);
    std::optional<tk::IndexPath> directoryRow = rowOf(*screen, directory, nullptr);
    ASSERT_TRUE(directoryRow);
    screen->tableView()->tapRowAtIndexPath(*directoryRow);
    settle();
    EXPECT_FALSE(picker->presentedViewController());
    ASSERT_TRUE(picker->model()->displayedContactsFilter());
    EXPECT_TRUE(picker->model()->displayedContactsFilter()->isDirectory());
    EXPECT_EQ(picker->model()->displayedContactsFilter()->directorySource(), directory);
}

TEST_F(AccountsAndGroupsEndToEndTests, APullRefreshesAndEndsASecondLaterAndAChangeKeepsTheSelection) {
    present();
    // Keeps a reference of its own, because the test goes on using the screen across a reload and
    // a wait.
    Ref<KRAccountsAndGroupsViewController> screen(*openGroups());
    std::optional<tk::IndexPath> teamRow = rowOf(*screen, work, team);
    ASSERT_TRUE(teamRow);
    screen->tableView()->tapRowAtIndexPath(*teamRow);

    // A change saved elsewhere reloads the open screen; the changed choice stays.
    Ref<KRKinroll> other = open();
    // The second database has its own record objects, so the work source is looked up there by
    // record ID instead of passing the first database's pointer.
    addGroup(other.ptr(), "Later", KRKinrollGetSourceWithRecordID(other.ptr(), work->recordID()));
    KRTestCheckForExternalChanges(kinroll.get());
    settle();
    // The path is looked up again because the new group joins the same source and may have moved
    // Team to another row.
    teamRow = rowOf(*screen, work, team);
    ASSERT_TRUE(teamRow);
    EXPECT_TRUE(screen->dataSource()->groupWrapperForIndexPath(*teamRow)->isSelected());
    EXPECT_TRUE(screen->dataSource()->dirty());

    // The pull: the server account can refresh, so the table has the control.
    tk::RefreshControl* control = screen->refreshControl();
    ASSERT_TRUE(control);
    control->userPulled();
    EXPECT_TRUE(control->isRefreshing());
    // The two steps add up to 1.1 seconds, so the refresh must end between 0.9 and 1.1. settle()
    // is not called in between, as it might move the time on.
    base::RunLoop::main().advanceBy(0.9);
    EXPECT_TRUE(control->isRefreshing());
    base::RunLoop::main().advanceBy(0.2);
    EXPECT_FALSE(control->isRefreshing());
}

}  // namespace
