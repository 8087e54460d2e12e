// The create-new action over the real new-contact editor: what the editor
// starts from and looks like, and what is left behind after Done and Cancel.

#include "KPUIContact/KRContactCreateNewContactAction.h"

#include "CardControllerStandIn.h"
#include "ContactActionStandIns.h"
#include "KPUIContact/KRContactView.h"
#include "KPUIContact/KRContactViewController.h"
#include "KPUIContact/KRNewPersonViewController_Modern.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationItem.h"

namespace {

using base::Ref;
using base::RefPtr;

class KRContactCreateNewContactActionTests : public ContactActionTest {
protected:
    // An unknown contact: values, but no place in a database.
    static Ref<KPMutableContact> unknown() {
        // The contact is never saved here, so a person found in the database afterwards can only
        // have come from the editor's Done.
        Ref<KPMutableContact> contact = KPMutableContact::contact();
        contact->setGivenName("Ann");
        contact->setPhoneNumbers(KPLabeledValues{labeled(
            base::Value(base::RefPtr<base::Object>(KPPhoneNumber::phoneNumberWithStringValue("555-0100").ptr())))});
        return contact;
    }
    // Performs the action for `contact`; answers the editor it presented.
    KRNewPersonViewController_Modern* perform(KRContactCreateNewContactAction& action, base::Object* sender = nullptr) {
        // The card is both delegate and presenter, so the presentation and the end of the action
        // land in the one `heard` list, in the order they happened.
        action.setDelegate(card.get());
        action.setPresentingViewController(card.get());
        action.performActionWithSender(sender);
        driver->settle();
        // The editor is looked for at the top of a navigation controller. A failed cast at either
        // level answers null, so each test asserts on the result before using it.
        auto* navigation = dynamic_cast<tk::NavigationController*>(card->presented.get());
        return navigation ? dynamic_cast<KRNewPersonViewController_Modern*>(navigation->topViewController()) : nullptr;
    }
};

TEST_F(KRContactCreateNewContactActionTests, DoneLeavesTheSavedContactAndDismissesTheEditor) {
    Ref<KPMutableContact> contact = unknown();
    Ref<KRContactCreateNewContactAction> action = KRContactCreateNewContactAction::initWithContact(contact.ptr());
    KRNewPersonViewController_Modern* editor = perform(*action);
    ASSERT_TRUE(editor);
    // The list holds the presentation and nothing else: "finished" may only follow once a button
    // is tapped.
    EXPECT_EQ(card->heard, std::vector<std::string>{"present NavigationController"});
    EXPECT_EQ(editor->displayedPerson(), contact->originalRecord());
    EXPECT_EQ(editor->newPersonViewDelegate(), action.ptr());
    EXPECT_TRUE(editor->isViewLoaded());
    EXPECT_EQ(phoneNumbers(*editor->contactViewController()->contact()), std::vector<std::string>{"555-0100"});
    // The name is changed before saving, so that the stored "Ann Lee" can be told from the "Ann"
    // the editor started with.
    enterGivenNameOnCard(*editor->contactViewController(), "Ann Lee");
    // Done is the right bar button; the tests that cancel tap the left one.
    tapBarButton(editor->navigationItem()->rightBarButtonItem());

    EXPECT_EQ(card->heard, (std::vector<std::string>{"present NavigationController", "finished"}));
    EXPECT_FALSE(card->presentedViewController());
    KPContact* created = action->createdContact();
    ASSERT_TRUE(created);
    EXPECT_TRUE(created->hasValidRecordID());
    // The person is read back by record ID through a handle newly got from open(), so the check
    // rests on what was stored and not on the object the action hands out.
    Ref<KRKinroll> fresh = open();
    RefPtr<KPContact> stored =
        KPContact::contactWithRecord(KRKinrollGetPersonWithRecordID(fresh.ptr(), created->recordID()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->givenName(), std::optional<std::string>("Ann Lee"));
    EXPECT_EQ(phoneNumbers(*stored), std::vector<std::string>{"555-0100"});
}

// Cancelling is reported as "finished" too, just as Done is. Only a null createdContact() tells
// the two endings apart.
TEST_F(KRContactCreateNewContactActionTests, CancelStillFinishesWithNoContact) {
    Ref<KRContactCreateNewContactAction> action = KRContactCreateNewContactAction::initWithContact(unknown().ptr());
    KRNewPersonViewController_Modern* editor = perform(*action);
    ASSERT_TRUE(editor);
    tapBarButton(editor->navigationItem()->leftBarButtonItem());
    EXPECT_EQ(card->heard, (std::vector<std::string>{"present NavigationController", "finished"}));
    EXPECT_FALSE(action->createdContact());
    EXPECT_FALSE(card->presentedViewController());
    // The count covers the whole database, so it also catches a person saved without being handed
    // out by the action.
    EXPECT_EQ(KRKinrollGetPersonCount(open().ptr()), 0);
}

TEST_F(KRContactCreateNewContactActionTests, TheActionLivesUntilTheEditorCompletes) {
    // Held by RefPtr and not Ref, since this test has to let go of its reference midway.
    RefPtr<KRContactCreateNewContactAction> action = KRContactCreateNewContactAction::initWithContact(unknown().ptr());
    KRNewPersonViewController_Modern* editor = perform(*action);
    ASSERT_TRUE(editor);
    // The card sets up a new set of actions while the editor is up.
    base::WeakPtr<KRContactCreateNewContactAction> weak = action.get();
    // From here the test holds no reference, so the weak pointer stays set only if something on
    // the editor's side keeps the action alive.
    action = nullptr;
    ASSERT_TRUE(weak.get());
    tapBarButton(editor->navigationItem()->leftBarButtonItem());
    EXPECT_EQ(card->heard, (std::vector<std::string>{"present NavigationController", "finished"}));
    // Once completion is reported nothing may hold the action any longer; a reference cycle
    // between it and the editor would keep `weak` set.
    EXPECT_FALSE(weak.get());
}

TEST_F(KRContactCreateNewContactActionTests, TheEditorsTableLooksLikeTheTableOfTheTappedRow) {
    Ref<KPMutableContact> contact = unknown();
    Ref<KRContactView> table = KRContactView::initWithFrame_contact(tk::Rect(0, 0, 320, 480), contact.ptr());
    table->setSeparatorColor(tk::Color::colorWithRed_green_blue_alpha(1, 0, 0, 1));
    table->setBackgroundColor(tk::Color::colorWithRed_green_blue_alpha(0, 0, 1, 1));
    // The sender is a bare view inside the table, not the table itself, so the colours have to be
    // found by way of the row's place in the view tree.
    Ref<tk::View> row = tk::View::create();
    table->addSubview(row.ptr());

    Ref<KRContactCreateNewContactAction> action = KRContactCreateNewContactAction::initWithContact(contact.ptr());
    KRNewPersonViewController_Modern* editor = perform(*action, row.ptr());
    ASSERT_TRUE(editor);
    KRContactView* shown = editor->contactViewController()->contactView();
    EXPECT_TRUE(tk::colorsEqual(shown->separatorColor(), table->separatorColor()));
    EXPECT_TRUE(tk::colorsEqual(shown->backgroundColor(), table->backgroundColor()));
    // Cancelling ends the action and takes the editor down before the test's views go away.
    tapBarButton(editor->navigationItem()->leftBarButtonItem());
}

}  // namespace
