// The people picker end to end, headless and driven as a person does: a host
// presents it, searches, taps a result and hears the person while the card
// comes; a behaviour-1 host hears how its insertion ended; and a change saved
// through another handle while a card is pushed reaches the stack only once
// the bar stopped.

#include "KPUIContact/KRContactViewController.h"
#include "KRMembersController.h"
#include "KRMembersViewController.h"
#include "KRModel.h"
#include "KRPeoplePickerNavigationController.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRRecord.h"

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
    std::vector<std::string> heard;
    void peoplePickerNavigationControllerDidCancel(KRPeoplePickerNavigationController*) override {
        heard.push_back("cancel");
    }
    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson(KRPeoplePickerNavigationController*,
                                                                             KRRecordRef person) override {
        heard.push_back("chose " + fullName(person));
        return true;
    }
    bool peoplePickerNavigationController_shouldShowInsertEditorForPerson_insertProperty_copyInsertValue_copyInsertLabel(
        KRPeoplePickerNavigationController*, KRRecordRef person, KRPropertyID*, std::optional<base::Value>*,
        std::optional<std::string>*) override {
        heard.push_back("add to " + fullName(person));
        return true;
    }
    void peoplePickerNavigationController_insertEditorDidConfirm_forPerson(KRPeoplePickerNavigationController*,
                                                                           bool confirmed, KRRecordRef person) override {
        heard.push_back(std::string(confirmed ? "stored in " : "nothing stored in ") +
                        (person ? fullName(person) : std::string("nobody")));
    }
};

class PeoplePickerEndToEndTests : public testing_support::ContactListTest {
protected:
    void SetUp() override {
        ContactListTest::SetUp();
        kinroll = open();
        for (auto [first, last] : {std::pair{"John", "Appleseed"}, {"Johanna", "Berg"}, {"Mary", "Jones"}})
            people.push_back(addPerson(kinroll.get(), Saving::Saved, first, last));
        window = tk::Window::create();
        driver = std::make_unique<testing_support::ToolkitDriver>(*window);
        hostScreen = tk::ViewController::create();
        host = base::adoptRef(new Host);
        driver->show(hostScreen.get());
    }
    void TearDown() override {
        window->endEditing(true);
        if (hostScreen->presentedViewController()) hostScreen->dismissViewControllerAnimated_completion(false, nullptr);
        settle();
        window->setRootViewController(nullptr);
        settle();
        picker = nullptr;
        hostScreen = nullptr;
        host = nullptr;
        people.clear();
        settle();
        driver.reset();
        window = nullptr;
        kinroll = nullptr;
        base::RunLoop::main().reset();
        tk::Keyboard::shared().reset();
        ContactListTest::TearDown();
    }
    void present(int64_t behavior = 0) {
        picker = KRPeoplePickerNavigationController::initWithKinroll(kinroll.get());
        picker->setBehavior(behavior);
        picker->setPeoplePickerDelegate(host.get());
        hostScreen->presentViewController_animated_completion(picker.get(), true, nullptr);
        settle();
    }
    void settle() {
        runLoads();
        driver->settle();
        runLoads();
    }
    KRMembersController& members() { return *picker->membersViewController()->membersController(); }
    void waitForSearch() {
        members().operationQueue().waitUntilAllOperationsAreFinished();
        base::RunLoop::main().runUntilIdle();
    }
    std::vector<std::string> shownResults() {
        std::vector<std::string> names;
        const KRMembersFilteredDataSource& results = members().searchDataSource();
        for (size_t i = 0; i < results.records().size(); ++i) names.push_back(fullName(results.personAtIndex(i)));
        return names;
    }
    // Taps a shown row, as a finger does: at the middle of its cell on the screen.
    void tapRow(tk::TableView& table, tk::IndexPath path) {
        table.scrollToRowAtIndexPath_atScrollPosition_animated(path, tk::TableViewScrollPositionTop, false);
        table.layoutIfNeeded();
        tk::TableViewCell* cell = table.cellForRowAtIndexPath(path);
        ASSERT_TRUE(cell);
        const tk::Rect bounds = cell->bounds();
        tk::View* hit = driver->tapAt(cell->convertPoint_toView(tk::Point(bounds.midX(), bounds.midY()), nullptr));
        ASSERT_TRUE(hit && hit->isDescendantOfView(cell));
    }
    KRContactViewController* topCard() { return dynamic_cast<KRContactViewController*>(picker->topViewController()); }

    RefPtr<KRKinroll> kinroll;
    std::vector<Ref<KRRecord>> people;
    RefPtr<tk::Window> window;
    std::unique_ptr<testing_support::ToolkitDriver> driver;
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
    driver->type("joh");
    waitForSearch();
    EXPECT_EQ(shownResults(), (std::vector<std::string>{"John Appleseed", "Johanna Berg"}));
    driver->type("n");
    waitForSearch();
    ASSERT_EQ(shownResults(), std::vector<std::string>{"John Appleseed"});

    tk::Recorder::shared().clear();
    tapRow(*members().__searchController()->searchResultsTableView(), {0, 0});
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

TEST_F(PeoplePickerEndToEndTests, ABehaviourOneHostHearsWhetherTheValueWasStored) {
    present(1);
    picker->setInsertionValue_property(base::Value("555-0100"), kKRPersonPhoneProperty);
    tapRow(*members().tableView(), {0, 0});
    EXPECT_EQ(host->heard, std::vector<std::string>{"add to John Appleseed"});
    ASSERT_TRUE(topCard());
    settle();
    ASSERT_TRUE(topCard()->isEditing());

    // Done stores the number and reports it.
    ASSERT_TRUE(topCard()->navigationItem()->rightBarButtonItem());
    ASSERT_TRUE(topCard()->navigationItem()->rightBarButtonItem()->sendAction());
    settle();
    EXPECT_EQ(host->heard.back(), "stored in John Appleseed");
    Ref<KRKinroll> reader = open();
    KRRecordRef stored = KRKinrollGetPersonWithRecordID(reader.ptr(), KRRecordGetRecordID(people[0].ptr()));
    ASSERT_TRUE(stored);
    RefPtr<KRMultiValue> phones = KRRecordCopyValue(stored, kKRPersonPhoneProperty).asObjectOf<KRMultiValue>();
    ASSERT_TRUE(phones);
    ASSERT_EQ(KRMultiValueGetCount(phones.get()), 1);
    EXPECT_EQ(KRMultiValueCopyValueAtIndex(phones.get(), 0).stringOr(""), "555-0100");

    // Cancel on the next one is reported as nothing stored.
    picker->popToDefaultViewController(false);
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
    ASSERT_TRUE(picker->navigationBarIsAnimating());

    Ref<KRKinroll> other = open();
    KRRecordRef mary = KRKinrollGetPersonWithRecordID(other.ptr(), KRRecordGetRecordID(people[2].ptr()));
    ASSERT_TRUE(mary);
    ASSERT_TRUE(KRKinrollRemoveRecord(other.ptr(), mary));
    ASSERT_TRUE(KRKinrollSave(other.ptr()));
    KRTestCheckForExternalChanges(kinroll.get());
    runLoads();
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(picker->model()->numberOfDisplayedMembers(), 2u) << "the list follows at once";
    EXPECT_TRUE(topCard()) << "the card waits for the bar";

    base::RunLoop::main().advanceBy(tk::kNavigationTransitionDuration + 0.01);
    EXPECT_FALSE(picker->navigationBarIsAnimating());
    settle();
    EXPECT_FALSE(topCard());
    EXPECT_EQ(picker->topViewController(), picker->membersViewController());
}

}  // namespace
