// The delete action: its sheet's title by the number of linked contacts,
// deleting, cancelling, and a deletion the database refuses.

#include "KPUIContact/KRContactDeleteContactAction.h"

#include "ContactActionStandIns.h"
#include "ContactsDatabase/KRTestSupport.h"

namespace {

using base::Ref;
using base::RefPtr;

// A test builds its contact with linkedPeople(), wraps it with actionFor(), performs the action
// and then taps a button on `card->sheet`. The outcome is read from `card->heard` and from the
// database.
class KRContactDeleteContactActionTests : public ContactActionTest {
protected:
    // Ann with `count` - 1 other people linked to her, as the card shows her.
    RefPtr<KPContact> linkedPeople(int count) {
        // Ann counts as one of the linked contacts, so the loop starts at 1: a count of 3 adds
        // "Other 1" and "Other 2", and a count of 1 links nobody.
        Ref<KPMutableContact> ann = person("Ann");
        for (int i = 1; i < count; ++i) {
            Ref<KPMutableContact> other = person("Other " + std::to_string(i));
            // EXPECT and not ASSERT, because ASSERT returns without a value and will not compile
            // in a function that returns one.
            EXPECT_TRUE(ann->linkToContact(other.ptr()));
        }
        // The links are made first and the card's contact is taken last, so that its
        // linkedContacts() covers them.
        return shown(*ann);
    }
    Ref<KRContactDeleteContactAction> actionFor(RefPtr<KPContact> contact) {
        Ref<KRContactDeleteContactAction> action = KRContactDeleteContactAction::initWithContact(std::move(contact));
        action->setDestructive(true);
        action->setDelegate(card.get());
        return action;
    }
    // Looks the person up through a handle of its own, so the answer comes from the stored data
    // and not from the contact object a test still holds.
    bool exists(KRRecordID id) {
        Ref<KRKinroll> other = open();
        return KRKinrollGetPersonWithRecordID(other.ptr(), id) != nullptr;
    }
};

TEST_F(KRContactDeleteContactActionTests, TheSheetCountsTwoOrMoreLinkedContactsInTheUsersNumbers) {
    struct Case {
        int linked;
        const char* locale;
        std::string title;
    };
    const Case cases[] = {
        {1, "en_US", ""},
        {2, "en_US", "This will delete 2 linked contacts."},
        {3, "fa_IR", "This will delete \u06F3 linked contacts."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linked);
        base::Locale::setCurrentIdentifier(c.locale);
        RefPtr<KPContact> contact = linkedPeople(c.linked);
        // Makes sure the people are really linked; otherwise a wrong title could be the setup's
        // doing.
        ASSERT_EQ(contact->linkedContacts().size(), size_t(c.linked));
        Ref<KRContactDeleteContactAction> action = actionFor(contact);
        action->performActionWithSender(nullptr);
        ASSERT_TRUE(card->sheet);
        EXPECT_EQ(card->sheet->title(), c.title);
        EXPECT_EQ(card->sheet->buttonTitleAtIndex(card->sheet->destructiveButtonIndex()), "Delete Contact");
        EXPECT_EQ(card->sheet->buttonTitleAtIndex(card->sheet->cancelButtonIndex()), "Cancel");
        card->sheet->tapButtonAtIndex(card->sheet->cancelButtonIndex());
        driver->settle();
        // The sheet is dropped after each round, so the assertion in the next round cannot pass on
        // the sheet of the one before.
        card->sheet = nullptr;
    }
}

TEST_F(KRContactDeleteContactActionTests, DeletingRemovesEveryLinkedRecordAndFinishes) {
    RefPtr<KPContact> contact = linkedPeople(2);
    std::vector<KRRecordID> ids;
    // The IDs are collected before the deletion, while the records are still there to be asked.
    for (const Ref<KPContact>& linked : contact->linkedContacts()) ids.push_back(linked->recordID());
    Ref<KRContactDeleteContactAction> action = actionFor(contact);
    action->performActionWithSender(card->view());
    card->sheet->tapButtonAtIndex(card->sheet->destructiveButtonIndex());
    driver->settle();
    EXPECT_EQ(card->heard, (std::vector<std::string>{"sheet", "finished"}));
    EXPECT_TRUE(tk::AlertView::visibleAlerts().empty());
    for (KRRecordID id : ids) EXPECT_FALSE(exists(id)) << id;
}

TEST_F(KRContactDeleteContactActionTests, CancellingKeepsTheContact) {
    // A count of 1 is Ann alone, so a single lookup is enough to show that nothing was deleted.
    RefPtr<KPContact> contact = linkedPeople(1);
    Ref<KRContactDeleteContactAction> action = actionFor(contact);
    action->performActionWithSender(nullptr);
    card->sheet->tapButtonAtIndex(card->sheet->cancelButtonIndex());
    driver->settle();
    EXPECT_EQ(card->heard, (std::vector<std::string>{"sheet", "canceled"}));
    EXPECT_TRUE(exists(contact->recordID()));
}

// A deletion the database refuses must not look finished: the card would
// report the contact deleted and pop itself from under the alert.
TEST_F(KRContactDeleteContactActionTests, AFailedDeletionShowsTheAlertAndReportsACancel) {
    RefPtr<KPContact> contact = linkedPeople(1);
    Ref<KRContactDeleteContactAction> action = actionFor(contact);
    action->performActionWithSender(nullptr);
    // The failure is armed only now, after the contact has been saved and the sheet is up, so that
    // it strikes the save of the deletion and not the setup.
    KRTestFailOperation(KRTestOperation::Save);
    card->sheet->tapButtonAtIndex(card->sheet->destructiveButtonIndex());
    driver->settle();

    EXPECT_EQ(card->heard, (std::vector<std::string>{"sheet", "canceled"}));
    std::vector<Ref<tk::AlertView>> alerts = tk::AlertView::visibleAlerts();
    // An assertion, because alerts[0] is read next and must exist.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "Unable to Delete Contact");
    EXPECT_EQ(alerts[0]->message(), "The contact could not be deleted. Please try again.");
    ASSERT_EQ(alerts[0]->numberOfButtons(), 1);
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "OK");
    // The refused deletion leaves the person stored, which is why the card has to hear "canceled"
    // here as well.
    EXPECT_TRUE(exists(contact->recordID()));
}

}  // namespace
