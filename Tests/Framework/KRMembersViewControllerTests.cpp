// The picker's list screen: which bar buttons it shows and when it rebuilds
// them, how it follows database changes (held while the picker's bar
// animates), and the behaviour-1 insertion edit and what its delegate hears.

#include "KRMembersViewController.h"

#include "KRAccessDeniedView.h"
#include "KPUIContact/KRContactViewController.h"
#include "KRModel.h"
#include "KRPeoplePickerNavigationController.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRSearchOperation.h"

#include "Base/RunLoop.h"
#include "Testing/DatabaseTest.h"
#include "Testing/WindowHarness.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/Window.h"

#include <gtest/gtest.h>

namespace {

using base::Ref;
using base::RefPtr;
using Delegate = KRPeoplePickerNavigationControllerDelegate;
using Right = KRMembersRightButton;

// A behaviour-1 host: it names the value to add and hears how the edit ended.
class InsertingHost
    : public base::Object,
      public Delegate,
      public Delegate::
          Opt_peoplePickerNavigationController_shouldShowInsertEditorForPerson_insertProperty_copyInsertValue_copyInsertLabel,
      public Delegate::Opt_peoplePickerNavigationController_insertEditorDidConfirm_forPerson {
public:
    // Callbacks append in order of arrival. Tests clear it between steps so that each comparison
    // covers one edit.
    std::vector<std::string> heard;
    // The answer given to the editor question; false makes the list refuse to open a card.
    bool showEditor = true;
    void peoplePickerNavigationControllerDidCancel(KRPeoplePickerNavigationController*) override {
        heard.push_back("cancel");
    }
    // Fills in only the label and leaves the property and the value untouched, so the list has to
    // take those from the picker. The label is written even when the answer is no.
    bool peoplePickerNavigationController_shouldShowInsertEditorForPerson_insertProperty_copyInsertValue_copyInsertLabel(
        KRPeoplePickerNavigationController*, KRRecordRef, KRPropertyID*, std::optional<base::Value>*,
        std::optional<std::string>* label) override {
        heard.push_back("editor?");
        *label = "work";
        return showEditor;
    }
    void peoplePickerNavigationController_insertEditorDidConfirm_forPerson(KRPeoplePickerNavigationController*,
                                                                           bool confirmed, KRRecordRef person) override {
        // Keeps the flag and the presence of a person apart: a cancelled card gives "not confirmed
        // none", a refused save "not confirmed person".
        heard.push_back(std::string(confirmed ? "confirmed " : "not confirmed ") + (person ? "person" : "none"));
    }
};

// Puts a real picker into a window over a test database. Loads and the clock move only when a test
// asks, so a test can stop in the middle of an animation or before a load is done.
class ListScreenTest : public testing_support::WindowTest<testing_support::ContactListTest> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        kinroll = open();
    }
    void settleForTearDown() override { advanceBy(1); }
    // The picker goes first, then the records, and the loop runs once more before the handle is
    // dropped, so work still queued finds the database there. Clearing the injected failures keeps
    // a refused save from reaching the next test.
    void releaseTestObjects() override {
        picker = nullptr;
        people.clear();
        advanceBy(1);
        kinroll = nullptr;
        KRTestClearInjectedFailures();
    }
    // The behaviour is set before the picker becomes the root controller, so the list is first
    // shown with it already in place.
    void showPicker(bool application, int64_t behavior = 0) {
        picker = KRPeoplePickerNavigationController::initAsKinroll_withKinroll(application, kinroll.get());
        picker->setBehavior(behavior);
        window->setRootViewController(picker.get());
        settle();
    }
    // Loads run on both sides of the time step: the first call finishes what is waiting, the
    // second what the passing second has started.
    void settle() {
        runLoads();
        base::RunLoop::main().advanceBy(1);
        runLoads();
    }
    KRMembersViewController& list() { return *picker->membersViewController(); }
    KRModel& model() { return *picker->model(); }
    // Returns a bare pointer. The reference in people keeps the record alive until
    // releaseTestObjects, so tests may hold the pointer for their whole length.
    KRRecordRef person(const std::string& first, const std::string& last) {
        people.push_back(addPerson(kinroll.get(), Saving::Saved, first, last));
        return people.back().ptr();
    }
    // Reads through the model's displayed rows, so it tells the order on screen; a person without
    // a last name gives an empty string.
    std::string lastNameAt(uint32_t row) {
        return KRRecordCopyValue(model().displayedMemberAtIndex(row), kKRPersonLastNameProperty).stringOr("");
    }

    RefPtr<KRKinroll> kinroll;
    RefPtr<KRPeoplePickerNavigationController> picker;
    std::vector<Ref<KRRecord>> people;
};

TEST(KRMembersViewControllerButtons, SearchModeIsDecidedFirst) {
    struct Case {
        const char* name;
        bool searchMode, allowsCancel, alwaysActive, allowsEditing, takesNewPeople, available;
        Right expected;
    } cases[] = {
        {"search ends the search", true, true, false, true, true, true, Right::Done},
        {"an always-active search keeps Cancel", true, true, true, true, true, true, Right::Cancel},
        {"Cancel outside the search", false, true, false, true, true, true, Right::Cancel},
        {"search without cancelling adds", true, false, false, true, true, true, Right::Add},
        {"Add needs editing", false, false, false, false, true, true, Right::None},
        {"Add needs a filter that takes people", false, false, false, true, false, true, Right::None},
        {"Add needs the database", false, false, false, true, true, false, Right::None},
    };
    // Search mode alone does not give Done. With cancelling allowed the result is Done, or Cancel
    // when the search is always active; with cancelling not allowed the choice falls through to
    // Add, which needs editing, a filter that takes people and an available database, all three
    // together.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KRMembersViewController::rightButtonKind(c.searchMode, c.allowsCancel, c.alwaysActive, c.allowsEditing,
                                                           c.takesNewPeople, c.available),
                  c.expected);
    }
}

TEST_F(ListScreenTest, AddFollowsTheDisplayedFilterAndIsRebuiltOnlyOnAChange) {
    person("Ann", "Zeller");
    // A directory takes no new people, so showing it must remove Add although editing is still
    // allowed.
    KRRecordRef directory = addDirectorySource(kinroll.get());
    showPicker(true);
    EXPECT_EQ(list().rightButtonBehavior(), Right::Add);
    tk::BarButtonItem* add = list().navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(add);
    EXPECT_EQ(add->systemItem(), tk::BarButtonSystemItemAdd);
    list().updateNavigationButtonsAnimated(false);
    // Compares the item's address: an update that changes nothing must keep the same button object
    // and not put an equal one in its place.
    EXPECT_EQ(list().navigationItem()->rightBarButtonItem(), add);

    // The selected filter stays all contacts; the list shows the directory.
    picker->showMembersOfContactsFilter(
        KRContactsFilter::initWithDirectorySource_kinroll(directory, kinroll.get()).ptr());
    ASSERT_TRUE(model().displayedContactsFilter()->isDirectory());
    EXPECT_EQ(list().rightButtonBehavior(), Right::None);
    EXPECT_FALSE(list().navigationItem()->rightBarButtonItem());

    picker->showMembersOfContactsFilter(KRContactsFilter::initWithKinroll(kinroll.get()).ptr());
    EXPECT_EQ(list().rightButtonBehavior(), Right::Add);
    // Add would still be possible here, but Cancel is chosen before it. The setter alone must
    // refresh the button, as the test asks for no update.
    picker->setAllowsCancel(true);
    EXPECT_EQ(list().navigationItem()->rightBarButtonItem()->systemItem(), tk::BarButtonSystemItemCancel);
}

TEST_F(ListScreenTest, WithoutAccessOrDatabaseTheListSaysSoAndOffersNothingToAdd) {
    person("Ann", "Zeller");
    // Set before the picker exists, so the very first view the list makes is already the denied
    // one.
    KRTestSetAuthorizationStatus(kKRAuthorizationStatusDenied);
    showPicker(true);
    EXPECT_TRUE(dynamic_cast<KRAccessDeniedView*>(list().view()));

    KRTestSetAuthorizationStatus(kKRAuthorizationStatusAuthorized);
    // The test asks for the update itself after changing the status. The list must then swap the
    // denied view for its controller's content view and bring Add back.
    list().updateView();
    EXPECT_EQ(list().view(), list().membersController()->contentView());
    EXPECT_EQ(list().rightButtonBehavior(), Right::Add);

    KRTestSetAvailable(false);
    // Showing the filter again makes the list work out its title and buttons anew while the
    // database is unavailable.
    picker->showMembersOfContactsFilter(KRContactsFilter::initWithKinroll(kinroll.get()).ptr());
    EXPECT_EQ(list().title(), "All Contacts");
    EXPECT_EQ(list().rightButtonBehavior(), Right::None);
    EXPECT_EQ(list().leftButtonBehavior(), KRMembersLeftButton::None);
    // The switch takes no handle, so dropping this test's handle would not undo it.
    KRTestSetAvailable(true);
}

TEST_F(ListScreenTest, ALocalRenameMovesThePersonInTheList) {
    person("Ann", "Young");
    KRRecordRef bob = person("Bob", "Zeller");
    showPicker(false);
    ASSERT_EQ(model().numberOfDisplayedMembers(), 2u);
    EXPECT_EQ(lastNameAt(0), "Young");

    // Zeller to Abbot moves Bob from behind Young to in front of it, so a list that only redrew
    // the row in place would fail.
    ASSERT_TRUE(KRRecordSetValue(bob, kKRPersonLastNameProperty, base::Value("Abbot")));
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    settle();
    EXPECT_EQ(lastNameAt(0), "Abbot");
    EXPECT_EQ(lastNameAt(1), "Young");
}

TEST_F(ListScreenTest, ACardOfADeletedPersonGoesOnceTheBarStopped) {
    KRRecordRef ann = person("Ann", "Young");
    showPicker(false);
    // Animated on purpose: the rest of the test depends on the bar still moving when the person is
    // deleted.
    ASSERT_TRUE(picker->showCardForPerson_withMemberCell_animate_forceDisableEditing(ann, nullptr, true, false));
    ASSERT_TRUE(picker->navigationBarIsAnimating());

    // Deleted through this handle while the push still moves: the list
    // follows at once, the card waits for the bar.
    ASSERT_TRUE(KRKinrollRemoveRecord(kinroll.get(), ann));
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    // Not settle(), which would let a whole second pass. Only work that is ready now may run, so
    // the push is still under way at the next checks.
    runLoads();
    base::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(list().shouldHandleExternalChangeOnPersonViewControllers());
    EXPECT_EQ(picker->viewControllers().size(), 2u);

    // Stops just past the end of the transition. The held change is released here, and the further
    // second below gives the card time to leave, so the stack goes from two controllers to one.
    base::RunLoop::main().advanceBy(tk::kNavigationTransitionDuration + 0.01);
    EXPECT_FALSE(picker->navigationBarIsAnimating());
    EXPECT_FALSE(list().shouldHandleExternalChangeOnPersonViewControllers());
    base::RunLoop::main().advanceBy(1);
    EXPECT_EQ(picker->viewControllers().size(), 1u);
}

TEST_F(ListScreenTest, TheInsertionEditReportsWhatWasStored) {
    KRRecordRef ann = person("Ann", "Young");
    Ref<InsertingHost> host = base::adoptRef(new InsertingHost);
    showPicker(false, 1);
    picker->setPeoplePickerDelegate(host.ptr());
    // This is the value the list falls back on, since the host supplies nothing but a label.
    picker->setInsertionValue_property(base::Value("555-0100"), kKRPersonPhoneProperty);

    // The host declines: no card.
    host->showEditor = false;
    EXPECT_FALSE(list().showInsertEditorForPerson_animate(ann, false));
    EXPECT_EQ(picker->viewControllers().size(), 1u);

    // It accepts: the card opens in editing with the value added, and the
    // picker's value fills what the host left out.
    host->showEditor = true;
    // Drops the "editor?" left by the declined attempt, so the comparison after the cancel covers
    // the accepted edit alone.
    host->heard.clear();
    ASSERT_TRUE(list().showInsertEditorForPerson_animate(ann, false));
    EXPECT_EQ(list().insertionProperty(), kKRPersonPhoneProperty);
    ASSERT_TRUE(list().insertionValue());
    EXPECT_EQ(list().insertionLabel(), std::optional<std::string>("work"));
    auto* card = dynamic_cast<KRContactViewController*>(picker->topViewController());
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isEditing());
    ASSERT_TRUE(card->contact()->phoneNumbers());
    // Ann was added without a phone number, so the single entry can only be the inserted one.
    EXPECT_EQ(card->contact()->phoneNumbers()->size(), 1u);
    base::RunLoop::main().advanceBy(1);

    // Cancel on the card is an edit that stored nothing.
    picker->contactViewController_didCompleteWithContact(card, nullptr);
    EXPECT_EQ(host->heard, (std::vector<std::string>{"editor?", "not confirmed none"}));
    base::RunLoop::main().advanceBy(1);
    EXPECT_EQ(picker->viewControllers().size(), 1u);

    // A confirmed edit whose save the database refuses did not add the value.
    struct Case {
        const char* name;
        bool confirmed, saveFails;
        const char* heard;
    } cases[] = {
        {"stored", true, false, "confirmed person"},
        {"refused save", true, true, "not confirmed person"},
        {"not confirmed", false, false, "not confirmed person"},
    };
    // The delegate hears whether the value was stored, not what the user pressed: with confirmed
    // true and the save refused, it is told "not confirmed person".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host->heard.clear();
        // Leaves an unsaved change on the person, so that each case has something to store, refuse
        // or leave behind.
        ASSERT_TRUE(KRRecordSetValue(ann, kKRPersonNicknameProperty, base::Value("Annie")));
        if (c.saveFails) KRTestFailOperation(KRTestOperation::Save);
        // False in every case, stored or not: the list ends the edit itself and the card must not
        // go on to its own next step.
        EXPECT_FALSE(
            list().personViewController_shouldContinueAfterEditingConfirmed_forPerson(nullptr, c.confirmed, ann));
        EXPECT_EQ(host->heard, std::vector<std::string>{c.heard});
        // Minus one means that no insertion is under way; the property is cleared after a failed
        // save just as after a good one.
        EXPECT_EQ(list().insertionProperty(), -1);
        // Throws away the nickname that a refused or unconfirmed edit leaves unsaved, so it cannot
        // slip into a later save.
        KRKinrollRevert(kinroll.get());
    }
}

}  // namespace
