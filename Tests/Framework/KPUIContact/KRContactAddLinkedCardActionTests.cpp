// The link action over the real people picker: the contact's own records
// cannot be chosen, the person picked is confirmed on a card with a Link
// button, and Link reports the confirmed person.

#include "KPUIContact/KRContactAddLinkedCardAction.h"

#include "ContactActionStandIns.h"
#include "ContactsDatabase/KRRecord.h"
#include "KPUIContact/KRContactViewController.h"
#include "KPUIContact/KRPersonViewController_Modern.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationItem.h"

namespace {

using base::Ref;
using base::RefPtr;

// Gives the test a contact made of two linked records, Ann and Annie, plus an unlinked Bob. A
// picker for this contact has to refuse both of its own records and still offer Bob, so one
// fixture covers both answers.
class KRContactAddLinkedCardActionTests : public ContactActionTest {
protected:
    void SetUp() override {
        ContactActionTest::SetUp();
        ann = person("Ann", {"555-0100"});
        annie = person("Annie");
        // Linking has to come before shown(*ann) below, because unified is meant to hold both
        // records; linked afterwards, it could miss Annie.
        EXPECT_TRUE(ann->linkToContact(annie.get()));
        bob = person("Bob", {"555-0101"});
        unified = shown(*ann);
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so nothing
        // runs on a contact that failed to unify.
        ASSERT_EQ(unified->linkedContacts().size(), 2u);
    }
    void TearDown() override {
        ann = annie = bob = nullptr;
        unified = nullptr;
        ContactActionTest::TearDown();
    }
    // Performs the action; answers the picker shown with its list loaded.
    KRPeoplePickerNavigationController* present(KRContactAddLinkedCardAction& action) {
        // The delegate goes in before the action is performed, since the card is what presents the
        // picker. settle() lets pending work finish, so the list has its rows when the picker is
        // returned.
        action.setDelegate(card.get());
        action.performActionWithSender(card->view());
        settle();
        return presentedPicker();
    }
    RefPtr<KPMutableContact> ann, annie, bob;
    RefPtr<KPContact> unified;
};

TEST_F(KRContactAddLinkedCardActionTests, LinkedRecordsCannotBeChosenAndLinkConfirmsThePersonPicked) {
    Ref<KRContactAddLinkedCardAction> action = KRContactAddLinkedCardAction::initWithContact(unified);
    KRPeoplePickerNavigationController* picker = present(*action);
    ASSERT_TRUE(picker);
    EXPECT_EQ(card->heard, std::vector<std::string>{"present KRPeoplePickerNavigationController"});
    EXPECT_EQ(action->peoplePicker(), picker);

    // Every record of the contact is refused, the other person is not; the
    // list draws the refused row disabled.
    for (const KPMutableContact* own : {ann.get(), annie.get()})
        EXPECT_FALSE(
            action->peoplePickerNavigationController_shouldAllowSelectingPersonWithRecordID(picker, own->recordID()));
    EXPECT_TRUE(action->peoplePickerNavigationController_shouldAllowSelectingPersonWithRecordID(picker, bob->recordID()));
    std::vector<ListRow> rows = listRows(*picker);
    ASSERT_EQ(rows.size(), 2u);
    // Three records give two rows, since Ann and Annie share one. The check does not depend on
    // which of their two IDs that row carries: anything other than Bob's must be disabled.
    for (const ListRow& row : rows) EXPECT_EQ(row.enabled, row.person == bob->recordID()) << row.person;

    tapPerson(*picker, bob->recordID());
    auto* confirmation = dynamic_cast<KRPersonViewController_Modern*>(picker->topViewController());
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(picker->viewControllers().size(), 2u) << "only the confirmation card is pushed";
    EXPECT_EQ(KRRecordGetRecordID(confirmation->displayedPerson()), bob->recordID());
    EXPECT_FALSE(confirmation->allowsActions());
    EXPECT_FALSE(confirmation->allowsEditing());
    EXPECT_FALSE(confirmation->allowsConferencing());
    EXPECT_EQ(confirmation->personViewDelegate(), action.ptr());
    EXPECT_FALSE(action->personViewController_shouldPerformDefaultActionForPerson_property_identifier(
        confirmation, confirmation->displayedPerson(), kKRPersonPhoneProperty, 0));
    // Two stages are kept apart: picking Bob sets selectedContact(), while chosenContact() stays
    // null until Link is pressed, so a person merely looked at does not count as the result.
    ASSERT_TRUE(action->selectedContact());
    EXPECT_EQ(action->selectedContact()->recordID(), bob->recordID());
    EXPECT_FALSE(action->chosenContact());

    tk::BarButtonItem* link = confirmation->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(link);
    EXPECT_EQ(link->title(), "Link");
    EXPECT_EQ(link->style(), tk::BarButtonItemStyleDone);
    link->action().perform(*link->target(), link);
    settle();
    // The whole list is compared, so a second "finished" or any message in between would fail too.
    EXPECT_EQ(card->heard, (std::vector<std::string>{"present KRPeoplePickerNavigationController", "finished"}));
    ASSERT_TRUE(action->chosenContact());
    EXPECT_EQ(action->chosenContact()->recordID(), bob->recordID());
    EXPECT_FALSE(card->presentedViewController());
}

}  // namespace
