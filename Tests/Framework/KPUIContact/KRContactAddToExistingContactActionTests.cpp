// The add-to-existing action over the real people picker and new-contact
// editor: the merge editor on the person picked, and what each way out of
// the editor reports.

#include "KPUIContact/KRContactAddToExistingContactAction.h"

#include "ContactActionStandIns.h"
#include "ContactsDatabase/KRRecord.h"
#include "KPUIContact/KRNewPersonViewController_Modern.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationItem.h"

namespace {

using base::Ref;
using base::RefPtr;

// Pairs Bob, who is created without a phone number, with unknown, a contact carrying one. Because
// Bob starts without a number, finding 555-0199 on the stored person later shows that the merge
// took place.
class KRContactAddToExistingContactActionTests : public ContactActionTest {
protected:
    void SetUp() override {
        ContactActionTest::SetUp();
        bob = person("Bob");
        unknown = KPMutableContact::contact();
        unknown->setGivenName("Caller");
        unknown->setPhoneNumbers(KPLabeledValues{labeled(
            base::Value(base::RefPtr<base::Object>(KPPhoneNumber::phoneNumberWithStringValue("555-0199").ptr())))});
    }
    void TearDown() override {
        bob = nullptr;
        unknown = nullptr;
        ContactActionTest::TearDown();
    }
    KRPeoplePickerNavigationController* present(KRContactAddToExistingContactAction& action) {
        action.setDelegate(card.get());
        action.performActionWithSender(card->view());
        // Without settling first, the picker might be asked for before its list is ready for the
        // tap in pickBob().
        settle();
        return presentedPicker();
    }
    // The merge editor pushed for Bob.
    KRNewPersonViewController_Modern* pickBob(KRPeoplePickerNavigationController& picker) {
        tapPerson(picker, bob->recordID());
        return dynamic_cast<KRNewPersonViewController_Modern*>(picker.topViewController());
    }
    RefPtr<KPMutableContact> bob, unknown;
};

TEST_F(KRContactAddToExistingContactActionTests, ThePersonPickedOpensTheMergeEditorAndDoneLeavesTheMergedPerson) {
    Ref<KRContactAddToExistingContactAction> action = KRContactAddToExistingContactAction::initWithContact(unknown);
    KRPeoplePickerNavigationController* picker = present(*action);
    ASSERT_TRUE(picker);
    EXPECT_EQ(card->heard, std::vector<std::string>{"present KRPeoplePickerNavigationController"});

    KRNewPersonViewController_Modern* editor = pickBob(*picker);
    ASSERT_TRUE(editor);
    EXPECT_EQ(picker->viewControllers().size(), 2u) << "only the merge editor is pushed";
    EXPECT_EQ(KRRecordGetRecordID(editor->displayedPerson()), bob->recordID());
    EXPECT_EQ(editor->mergeContact(), unknown.get());
    EXPECT_EQ(editor->newPersonViewDelegate(), action.ptr());

    // The right button is Done. By the time the card's log is read, it must have led to
    // "finished", a closed picker and a chosenContact().
    tapBarButton(editor->navigationItem()->rightBarButtonItem());
    EXPECT_EQ(card->heard, (std::vector<std::string>{"present KRPeoplePickerNavigationController", "finished"}));
    EXPECT_FALSE(card->presentedViewController());
    ASSERT_TRUE(action->chosenContact());
    // Reads the person back by record ID through a newly opened KRKinroll, so the check is on what
    // was stored and not on the contact object that chosenContact() still holds.
    Ref<KRKinroll> fresh = open();
    RefPtr<KPContact> stored =
        KPContact::contactWithRecord(KRKinrollGetPersonWithRecordID(fresh.ptr(), action->chosenContact()->recordID()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(phoneNumbers(*stored), std::vector<std::string>{"555-0199"});
}

TEST_F(KRContactAddToExistingContactActionTests, CancellingTheMergeEditorReportsNothingAndDismissesThePicker) {
    // Held in a RefPtr, not a Ref, because the test sets it to null partway; the weak pointer
    // watches the object without keeping it alive.
    RefPtr<KRContactAddToExistingContactAction> action = KRContactAddToExistingContactAction::initWithContact(unknown);
    base::WeakPtr<KRContactAddToExistingContactAction> weak = action.get();
    KRPeoplePickerNavigationController* picker = present(*action);
    ASSERT_TRUE(picker);
    KRNewPersonViewController_Modern* editor = pickBob(*picker);
    ASSERT_TRUE(editor);
    // The card sets up a new set of actions while the picker is up.
    action = nullptr;
    // The test has given up its reference, so something else must be keeping the action alive
    // while the picker is up; the editor still needs it as its delegate.
    ASSERT_TRUE(weak.get());
    tapBarButton(editor->navigationItem()->leftBarButtonItem());
    EXPECT_EQ(card->heard, std::vector<std::string>{"present KRPeoplePickerNavigationController"});
    EXPECT_FALSE(card->presentedViewController());
    card->presented = nullptr;
    settle();
    EXPECT_FALSE(weak.get()) << "the action lets itself go once the picker is done";
}

}  // namespace
