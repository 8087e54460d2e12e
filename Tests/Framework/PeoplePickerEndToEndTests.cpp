// The people picker end to end, headless and driven as a person does: a host
// presents it, searches, taps a result and hears the person while the card
// comes; a behaviour-1 host hears how its insertion ended; and a change saved
// through another handle while a card is pushed reaches the stack only once
// the bar stopped.

#include "KPUIContact/KRContactViewController.h"
#include "KRAccessDeniedView.h"
#include "KRBannerView.h"
#include "KRFrameworkBundles.h"
#include "KRMembersController.h"
#include "KRMembersViewController.h"
#include "KRModel.h"
#include "KRPeoplePickerNavigationController.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRTestSupport.h"

#include "Base/RunLoop.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/Recorder.h"
#include "Toolkit/Window.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using base::Ref;
using base::RefPtr;
using Delegate = KRPeoplePickerNavigationControllerDelegate;

// A missing name reads as empty but the space stays, so someone with only the last name Berg would
// come out as " Berg".
std::string fullName(KRRecordRef person) {
    return KRRecordCopyValue(person, kKRPersonFirstNameProperty).stringOr("") + " " +
           KRRecordCopyValue(person, kKRPersonLastNameProperty).stringOr("");
}

// A host application's side of the picker.
class Host
    : public base::Object,
      public Delegate,
      public Delegate::Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson,
      public Delegate::
          Opt_peoplePickerNavigationController_shouldShowInsertEditorForPerson_insertProperty_copyInsertValue_copyInsertLabel,
      public Delegate::Opt_peoplePickerNavigationController_insertEditorDidConfirm_forPerson {
public:
    // Calls in the order they came, one line each. Tests compare the whole list or just its last
    // line.
    std::vector<std::string> heard;
    void peoplePickerNavigationControllerDidCancel(KRPeoplePickerNavigationController*) override {
        heard.push_back("cancel");
    }
    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson(KRPeoplePickerNavigationController*,
                                                                             KRRecordRef person) override {
        heard.push_back("chose " + fullName(person));
        // Answering true lets the picker go on to push the card after the choice.
        return true;
    }
    // The out parameters are left untouched, so what gets inserted is what the test gave to
    // setInsertionValue_property.
    bool peoplePickerNavigationController_shouldShowInsertEditorForPerson_insertProperty_copyInsertValue_copyInsertLabel(
        KRPeoplePickerNavigationController*, KRRecordRef person, KRPropertyID*, std::optional<base::Value>*,
        std::optional<std::string>*) override {
        heard.push_back("add to " + fullName(person));
        return true;
    }
    void peoplePickerNavigationController_insertEditorDidConfirm_forPerson(KRPeoplePickerNavigationController*,
                                                                           bool confirmed, KRRecordRef person) override {
        // The person can be null, as after a cancel, where the line reads "nothing stored in
        // nobody".
        heard.push_back(std::string(confirmed ? "stored in " : "nothing stored in ") +
                        (person ? fullName(person) : std::string("nobody")));
    }
};

class PeoplePickerEndToEndTests : public testing_support::WindowTest<testing_support::ContactListTest> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        kinroll = open();
        // The order matters to the tests: people[0] is John and people[2] is Mary. Index paths are
        // section then row, and the last names start with A, B and J, so without a banner {0, 0}
        // is John, {1, 0} Johanna and {2, 0} Mary.
        for (auto [first, last] : {std::pair{"John", "Appleseed"}, {"Johanna", "Berg"}, {"Mary", "Jones"}})
            people.push_back(addPerson(kinroll.get(), Saving::Saved, first, last));
        hostScreen = tk::ViewController::create();
        host = base::adoptRef(new Host);
        driver->show(hostScreen.get());
    }
    void settleForTearDown() override { settle(); }
    // The picker and the records go before the handle they came from. The settle in between lets
    // work still queued by them finish while kinroll is open.
    void releaseTestObjects() override {
        picker = nullptr;
        hostScreen = nullptr;
        host = nullptr;
        people.clear();
        settle();
        kinroll = nullptr;
    }
    // Replaces any earlier picker, so a test may present several times as long as the last one was
    // dismissed. Behaviour and delegate are set before the picker goes on screen.
    void present(int64_t behavior = 0) {
        picker = KRPeoplePickerNavigationController::initWithKinroll(kinroll.get());
        picker->setBehavior(behavior);
        picker->setPeoplePickerDelegate(host.get());
        hostScreen->presentViewController_animated_completion(picker.get(), true, nullptr);
        settle();
    }
    // Loads run on both sides of the driver's settling, because finishing a transition can start
    // new ones. This also ends a running push, so a test that looks at the middle of one must not
    // call it.
    void settle() {
        runLoads();
        driver->settle();
        runLoads();
    }
    KRMembersController& members() { return *picker->membersViewController()->membersController(); }
    // The search works on an operation queue. Waiting for the queue is not enough: the main run
    // loop then has to run whatever the operations posted back to it.
    void waitForSearch() {
        members().operationQueue().waitUntilAllOperationsAreFinished();
        base::RunLoop::main().runUntilIdle();
    }
    // Reads the search data source rather than the cells, so the result does not depend on which
    // rows are laid out.
    std::vector<std::string> shownResults() {
        std::vector<std::string> names;
        const KRMembersFilteredDataSource& results = members().searchDataSource();
        for (size_t i = 0; i < results.records().size(); ++i) names.push_back(fullName(results.personAtIndex(i)));
        return names;
    }
    // Taps a shown row, as a finger does: at the middle of its cell on the screen.
    void tapRow(tk::TableView& table, tk::IndexPath path) {
        // Checks that the touch landed inside the intended cell, so a row hidden under another
        // view fails here and not in a later expectation. A failed ASSERT leaves only this helper,
        // and the calling test runs on.
        tk::View* hit = driver->tapRow(table, path);
        ASSERT_TRUE(hit && hit->isDescendantOfView(table.cellForRowAtIndexPath(path)));
    }
    // Null when the top controller is not a contact card, for example when the list is showing.
    KRContactViewController* topCard() { return dynamic_cast<KRContactViewController*>(picker->topViewController()); }

    RefPtr<KRKinroll> kinroll;
    std::vector<Ref<KRRecord>> people;
    RefPtr<tk::ViewController> hostScreen;
    RefPtr<Host> host;
    RefPtr<KRPeoplePickerNavigationController> picker;
};

TEST_F(PeoplePickerEndToEndTests, ASearchedPersonIsHeardAndTheirCardIsPushed) {
    present();
    ASSERT_EQ(hostScreen->presentedViewController(), picker.get());
    ASSERT_TRUE(picker->membersViewController());
    EXPECT_EQ(picker->model()->numberOfDisplayedMembers(), 3u);

    // A tap on the search field, above the rows, puts the focus there.
    tk::TextField* field = members().__searchBar()->searchField();
    EXPECT_EQ(driver->tap(*field), field);
    settle();
    ASSERT_EQ(driver->firstResponder(), field);
    ASSERT_TRUE(members().isSearching() || members().__searchController()->isActive());
    // "joh" fits both John and Johanna. The "n" typed next is added to it, and "john" no longer
    // fits Johanna.
    driver->type("joh");
    waitForSearch();
    EXPECT_EQ(shownResults(), (std::vector<std::string>{"John Appleseed", "Johanna Berg"}));
    driver->type("n");
    waitForSearch();
    ASSERT_EQ(shownResults(), std::vector<std::string>{"John Appleseed"});

    // The recorder is shared, so it is emptied here to make the count of pushes below cover the
    // tap alone.
    tk::Recorder::shared().clear();
    tapRow(*members().__searchController()->searchResultsTableView(), {0, 0});
    // Nothing has settled since the tap: the host is asked and the card is on the stack before the
    // tap returns, while the push is still to finish.
    EXPECT_EQ(host->heard, std::vector<std::string>{"chose John Appleseed"});
    ASSERT_TRUE(topCard());
    EXPECT_EQ(fullName(topCard()->contact()->record()), "John Appleseed");
    std::vector<tk::RecordedEvent> pushes = tk::Recorder::shared().events("navigation.push");
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0].info.get("animated"), base::Value(true));
    settle();
    EXPECT_FALSE(picker->navigationBarIsAnimating());
    EXPECT_EQ(hostScreen->presentedViewController(), picker.get()) << "the picker never dismisses itself";
}

// Without access the presented picker shows the access-denied view with the
// texts of the status, and the list once access is granted.
TEST_F(PeoplePickerEndToEndTests, WithoutAccessThePickerShowsTheAccessDeniedViewForTheStatus) {
    struct Case {
        const char* name;
        KRAuthorizationStatus status;
        std::optional<std::string> message;
    };
    // The title is the same for both statuses, but the restricted one is expected to carry no
    // message at all.
    const Case cases[] = {
        {"denied", kKRAuthorizationStatusDenied, "ACCESS_DENIED_MESSAGE"},
        {"restricted", kKRAuthorizationStatusRestricted, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The status has to be in place before the picker is made and presented.
        KRTestSetAuthorizationStatus(c.status);
        present();
        ASSERT_EQ(hostScreen->presentedViewController(), picker.get());
        KRMembersViewController* list = picker->membersViewController();
        ASSERT_TRUE(list);
        auto* denied = dynamic_cast<KRAccessDeniedView*>(list->view());
        ASSERT_TRUE(denied);
        EXPECT_EQ(denied->title(), std::optional<std::string>(KRLocalizedFrameworkString("ACCESS_DENIED_TITLE")));
        EXPECT_EQ(denied->message(),
                  c.message ? std::optional<std::string>(KRLocalizedFrameworkString(*c.message)) : std::nullopt);

        // The same host screen presents again below, so the denied picker is dismissed first.
        hostScreen->dismissViewControllerAnimated_completion(false, nullptr);
        settle();

        // Access is granted for a newly made picker, not for the one that was showing the denial.
        // It also leaves the status authorized when the loop ends.
        KRTestSetAuthorizationStatus(kKRAuthorizationStatusAuthorized);
        present();
        // Being the same view object as the members controller's content shows that the list has
        // taken the place of the access-denied view.
        EXPECT_EQ(picker->membersViewController()->view(), members().contentView());
        EXPECT_EQ(picker->model()->numberOfDisplayedMembers(), 3u);
        hostScreen->dismissViewControllerAnimated_completion(false, nullptr);
        settle();
    }
}

// The host's banner is the list's section 0: one row of the banner's height
// that a tap leaves alone, with the members one section further down.
TEST_F(PeoplePickerEndToEndTests, TheHostsBannerIsTheFirstRowOfTheListAndATapOnItDoesNothing) {
    for (const bool beforeShowing : {true, false}) {
        SCOPED_TRACE(beforeShowing ? "set before the list shows" : "set while it shows");
        // The host outlives both rounds, and the choice heard in the first would break the check
        // for an empty record in the second.
        host->heard.clear();
        picker = KRPeoplePickerNavigationController::initWithKinroll(kinroll.get());
        picker->setPeoplePickerDelegate(host.get());
        if (beforeShowing) picker->setBannerTitle_value(std::string("Sharing with"), std::string("Mary"));
        hostScreen->presentViewController_animated_completion(picker.get(), true, nullptr);
        settle();
        // A count without the banner exists only when the banner is set later. In the other round
        // -1 is a filler that is never compared.
        const int64_t sectionsWithout = beforeShowing ? -1 : members().tableView()->numberOfSections();
        if (!beforeShowing) picker->setBannerTitle_value(std::string("Sharing with"), std::string("Mary"));

        tk::TableView* table = members().tableView();
        if (!beforeShowing) {
            EXPECT_EQ(table->numberOfSections(), sectionsWithout + 1);
        }
        ASSERT_EQ(table->numberOfRowsInSection(0), 1);
        EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).size.height, KRBannerView::defaultHeight());
        table->layoutIfNeeded();
        auto* banner = dynamic_cast<KRBannerView*>(table->cellForRowAtIndexPath({0, 0}));
        ASSERT_TRUE(banner);
        EXPECT_EQ(banner->title(), "Sharing with");
        EXPECT_EQ(banner->value(), "Mary");
        table->tapRowAtIndexPath({0, 0});
        settle();
        EXPECT_TRUE(host->heard.empty());
        EXPECT_FALSE(topCard());

        // With the banner in section 0, John moves from {0, 0} to {1, 0}. This tap also shows that
        // the list still reacts after the one the banner ignored.
        tapRow(*table, {1, 0});
        EXPECT_EQ(host->heard, std::vector<std::string>{"chose John Appleseed"});
        settle();

        // Neither a title nor a value: no banner.
        picker->popToRootViewControllerAnimated(false);
        settle();
        // The card was popped first, so the list is on top again when the banner goes. The first
        // cell must then no longer be a banner.
        picker->setBannerTitle_value(std::nullopt, std::nullopt);
        EXPECT_FALSE(members().membersDataSource().bannerView());
        EXPECT_FALSE(dynamic_cast<KRBannerView*>(table->cellForRowAtIndexPath({0, 0})));
        hostScreen->dismissViewControllerAnimated_completion(false, nullptr);
        settle();
    }
}

TEST_F(PeoplePickerEndToEndTests, ABehaviourOneHostHearsWhetherTheValueWasStored) {
    present(1);
    // The value is given after presenting but before the tap, which is when the host is asked
    // about adding it.
    picker->setInsertionValue_property(base::Value("555-0100"), kKRPersonPhoneProperty);
    tapRow(*members().tableView(), {0, 0});
    EXPECT_EQ(host->heard, std::vector<std::string>{"add to John Appleseed"});
    ASSERT_TRUE(topCard());
    // The card is there right after the tap, but its editing state is checked only after settling.
    settle();
    ASSERT_TRUE(topCard()->isEditing());

    // Done stores the number and reports it.
    ASSERT_TRUE(topCard()->navigationItem()->rightBarButtonItem());
    ASSERT_TRUE(topCard()->navigationItem()->rightBarButtonItem()->sendAction());
    settle();
    // Only the last line is compared, since "add to John Appleseed" is still in front of it.
    EXPECT_EQ(host->heard.back(), "stored in John Appleseed");
    // Reading through a new handle proves that Done saved the number and did not merely change the
    // record in the picker's own handle.
    Ref<KRKinroll> reader = open();
    KRRecordRef stored = KRKinrollGetPersonWithRecordID(reader.ptr(), KRRecordGetRecordID(people[0].ptr()));
    ASSERT_TRUE(stored);
    RefPtr<KRMultiValue> phones = KRRecordCopyValue(stored, kKRPersonPhoneProperty).asObjectOf<KRMultiValue>();
    ASSERT_TRUE(phones);
    ASSERT_EQ(KRMultiValueGetCount(phones.get()), 1);
    EXPECT_EQ(KRMultiValueCopyValueAtIndex(phones.get(), 0).stringOr(""), "555-0100");

    // Cancel on the next one is reported as nothing stored.
    picker->popToDefaultViewController(false);
    // Back to the list for a second insertion. The value and property are not set again before
    // Johanna's row is tapped.
    settle();
    tapRow(*members().tableView(), {1, 0});
    settle();
    ASSERT_TRUE(topCard());
    ASSERT_TRUE(topCard()->isEditing());
    ASSERT_TRUE(topCard()->navigationItem()->leftBarButtonItem());
    ASSERT_TRUE(topCard()->navigationItem()->leftBarButtonItem()->sendAction());
    settle();
    EXPECT_EQ(host->heard.back(), "nothing stored in nobody");
    EXPECT_FALSE(topCard()) << "the cancelled card is popped";
}

TEST_F(PeoplePickerEndToEndTests, AChangeSavedElsewhereDuringAPushIsAppliedOnceTheBarStopped) {
    present();
    tapRow(*members().tableView(), {2, 0});
    ASSERT_TRUE(topCard());
    // No settle after the tap, on purpose: the rest of the test needs the push to be still under
    // way.
    ASSERT_TRUE(picker->navigationBarIsAnimating());

    Ref<KRKinroll> other = open();
    // Records belong to their handle, so Mary is fetched by ID from the second one before being
    // removed there.
    KRRecordRef mary = KRKinrollGetPersonWithRecordID(other.ptr(), KRRecordGetRecordID(people[2].ptr()));
    ASSERT_TRUE(mary);
    ASSERT_TRUE(KRKinrollRemoveRecord(other.ptr(), mary));
    ASSERT_TRUE(KRKinrollSave(other.ptr()));
    // Makes the picker's handle look for the other handle's save. The loads and the idle run loop
    // then deliver the change without moving the clock past the transition, whereas settle would
    // end the push.
    KRTestCheckForExternalChanges(kinroll.get());
    runLoads();
    base::RunLoop::main().runUntilIdle();
    // The list drops from three members to two during the push, while the removed person's card
    // stays on the stack.
    EXPECT_EQ(picker->model()->numberOfDisplayedMembers(), 2u) << "the list follows at once";
    EXPECT_TRUE(topCard()) << "the card waits for the bar";

    // Moves the clock just past the end of the transition, so the bar has stopped and the waiting
    // change can pop the card.
    base::RunLoop::main().advanceBy(tk::kNavigationTransitionDuration + 0.01);
    EXPECT_FALSE(picker->navigationBarIsAnimating());
    settle();
    EXPECT_FALSE(topCard());
    EXPECT_EQ(picker->topViewController(), picker->membersViewController());
}

}  // namespace
