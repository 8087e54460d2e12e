/*
 * Checks the favourites list as the rest of the program uses it: one shared instance, or instances
 * made for a given database handle, with the work done by the manager of that handle. Adding,
 * finding, moving and removing change the entries in memory, and the database sees them only after
 * a delayed save or when the application is about to suspend. Persons may come from another handle
 * on the same database, but not from a different database. To see what was really written, the
 * tests read the list back through a fresh handle.
 */
#include "KRFavoritesList.h"

#include "Testing/DatabaseTest.h"
#include "Base/NotificationCenter.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRRecord.h"
#include "Toolkit/Application.h"

#include <string>
#include <vector>

namespace {

using base::Ref;
using base::RefPtr;

// The base class supplies the kinroll handle and open(). This fixture adds persons who have
// numbers to make favourites of, and two ways to compare lists.
class KRFavoritesListTest : public testing_support::DatabaseHandleTest {
protected:
    // A saved person with two phone numbers (identifiers 0 and 1).
    Ref<KRRecord> savedPerson(KRKinrollRef db, const std::string& first) {
        Ref<KRRecord> person = addPerson(db, Saving::Pending, first);
        EXPECT_TRUE(KRRecordSetValue(
            person.ptr(), kKRPersonPhoneProperty,
            asValue(multiString({{"+1 415 555 0100", "_$!<Mobile>!$_"}, {"+1 415 555 0199", nullptr}}))));
        // Saves the person and the numbers together, so what is returned is already in the
        // database and can be found through other handles.
        EXPECT_TRUE(KRKinrollSave(db));
        return person;
    }
    // Lists are compared by uid because entries read through another handle are different objects.
    static std::vector<std::string> uids(const std::vector<Ref<KRFavoritesEntry>>& entries) {
        std::vector<std::string> out;
        for (const auto& entry : entries) out.push_back(entry->uid());
        return out;
    }
    // The list as another handle on the same database reads it.
    std::vector<std::string> storedUids() {
        // Managers go with a handle, so a new handle gets a new manager that reads what is stored.
        // Asking the manager of kinroll would only show what is in memory.
        auto other = open("db");
        return uids(KRFavoritesListManager::sharedInstanceForKinroll(other.get())->entries());
    }
};

TEST_F(KRFavoritesListTest, TheSharedInstanceKeepsTheFirstCallersDatabase) {
    auto other = open("other");
    RefPtr<KRFavoritesList> shared = KRFavoritesList::sharedInstanceWithKinroll(kinroll.get());
    ASSERT_TRUE(shared);
    // The second handle is ignored: once the shared list exists, the argument no longer matters.
    EXPECT_EQ(shared.get(), KRFavoritesList::sharedInstanceWithKinroll(other.get()).get());
    EXPECT_EQ(shared.get(), KRFavoritesList::sharedInstance().get());
    EXPECT_EQ(shared->favoritesListManager().ptr(),
              KRFavoritesListManager::sharedInstanceForKinroll(kinroll.get()).ptr());

    // The list keeps its database open after the caller lets go of it.
    auto ada = savedPerson(kinroll.get(), "Ada");
    // Gives up the fixture's reference to the handle. Adding still works afterwards because the
    // list holds on to the database itself.
    kinroll = nullptr;
    EXPECT_TRUE(shared->addEntryForPerson_property_withIdentifier(ada.ptr(), kKRPersonPhoneProperty, 0));
    EXPECT_EQ(shared->entries().size(), 1u);
}

TEST_F(KRFavoritesListTest, WithoutAHandleTheSharedInstanceOpensTheDefaultDatabase) {
    RefPtr<KRFavoritesList> shared = KRFavoritesList::sharedInstance();
    ASSERT_TRUE(shared);
    // The shared list already exists, so the handle passed here does not replace it.
    EXPECT_EQ(shared.get(), KRFavoritesList::sharedInstanceWithKinroll(kinroll.get()).get());
    // A different manager shows that the list runs on a handle it opened itself and not on the
    // fixture's.
    EXPECT_NE(shared->favoritesListManager().ptr(),
              KRFavoritesListManager::sharedInstanceForKinroll(kinroll.get()).ptr());
}

// The shared list is often made with a handle of its own (a badge asked
// first), while the card adds a favourite for a person of the host's handle:
// that person must be the list's, not refused as foreign.
TEST_F(KRFavoritesListTest, APersonOfAnotherHandleOnTheDatabaseIsTheListsOwnButAnotherDatabasesIsNot) {
    auto ada = savedPerson(kinroll.get(), "Ada");
    RefPtr<KRFavoritesList> shared = KRFavoritesList::sharedInstance();
    ASSERT_TRUE(shared);
    // The rest of the test only means something if the list and Ada are on different handles, so
    // it stops here if they are not.
    ASSERT_NE(shared->favoritesListManager().ptr(),
              KRFavoritesListManager::sharedInstanceForKinroll(kinroll.get()).ptr());

    auto entry = KRFavoritesEntry::initWithPerson(ada.ptr(), kKRPersonPhoneProperty, 1, kKRFavoritesEntryTypePhoneCall);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(shared->addEntry(entry.get()));
    // The same favourite is refused both as an entry and as person, property and identifier. Ada's
    // other number, identifier 0, is a new favourite and goes in.
    EXPECT_FALSE(shared->addEntry(entry.get()));
    EXPECT_FALSE(shared->addEntryForPerson_property_withIdentifier(ada.ptr(), kKRPersonPhoneProperty, 1));
    EXPECT_TRUE(shared->addEntryForPerson_property_withIdentifier(ada.ptr(), kKRPersonPhoneProperty, 0));
    EXPECT_EQ(shared->entriesForPerson(ada.ptr()).size(), 2u);
    EXPECT_TRUE(shared->containsEntryWithType_forPerson_property_identifier(kKRFavoritesEntryTypePhoneCall, ada.ptr(),
                                                                            kKRPersonPhoneProperty, 1));
    EXPECT_TRUE(shared->entryWithType_forPerson_property_identifier(kKRFavoritesEntryTypeAny, ada.ptr(),
                                                                    kKRPersonPhoneProperty, 0));
    EXPECT_TRUE(shared->containsEntryWithIdentifier_forPerson(1, ada.ptr()));
    EXPECT_TRUE(shared->entryWithIdentifier_forPerson(0, ada.ptr()));

    // The first person of another database has Ada's record identifier, and is still someone else.
    auto elsewhere = open("other");
    auto bob = savedPerson(elsewhere.get(), "Bob");
    // Both databases number their records alike, so Bob and Ada share an identifier. A lookup by
    // identifier alone would hand Ada's favourites to Bob, which the checks below rule out.
    ASSERT_EQ(KRRecordGetRecordID(bob.ptr()), KRRecordGetRecordID(ada.ptr()));
    EXPECT_TRUE(shared->entriesForPerson(bob.ptr()).empty());
    EXPECT_FALSE(shared->containsEntryWithIdentifier_forPerson(1, bob.ptr()));
    EXPECT_FALSE(shared->addEntryForPerson_property_withIdentifier(bob.ptr(), kKRPersonPhoneProperty, 0));
    // A complete entry for Bob, made without trouble from his own database, is still refused, so
    // the check covers ready-made entries too.
    auto bobs = KRFavoritesEntry::initWithPerson(bob.ptr(), kKRPersonPhoneProperty, 1, kKRFavoritesEntryTypeVideoCall);
    ASSERT_TRUE(bobs);
    EXPECT_FALSE(shared->addEntry(bobs.get()));
    EXPECT_EQ(shared->entries().size(), 2u);
}

TEST_F(KRFavoritesListTest, OperationsAnswerAsTheManager) {
    auto ada = savedPerson(kinroll.get(), "Ada");
    auto bob = savedPerson(kinroll.get(), "Bob");
    auto list = KRFavoritesList::initWithKinroll(kinroll.get());
    // The list's own manager, used to show that both give the same entries after adding and after
    // reordering.
    const auto& manager = list->favoritesListManager();

    auto adaMobile = list->addEntryForPerson_property_withIdentifier(ada.ptr(), kKRPersonPhoneProperty, 0);
    ASSERT_TRUE(adaMobile);
    // An empty result is how this call reports a refusal; the list is left as it was.
    EXPECT_FALSE(list->addEntryForPerson_property_withIdentifier(ada.ptr(), kKRPersonPhoneProperty, 0));  // duplicate
    auto bobVideo =
        KRFavoritesEntry::initWithPerson(bob.ptr(), kKRPersonPhoneProperty, 1, kKRFavoritesEntryTypeVideoCall);
    ASSERT_TRUE(bobVideo);
    EXPECT_TRUE(list->addEntry(bobVideo.get()));
    EXPECT_FALSE(list->addEntry(bobVideo.get()));
    auto adaOther = list->addEntryForPerson_property_withIdentifier(ada.ptr(), kKRPersonPhoneProperty, 1);
    ASSERT_TRUE(adaOther);
    EXPECT_EQ(uids(list->entries()), uids(manager->entries()));
    EXPECT_EQ(list->entries().size(), 3u);
    EXPECT_FALSE(list->isFull());

    EXPECT_EQ(uids(list->entriesForPerson(ada.ptr())), (std::vector{adaMobile->uid(), adaOther->uid()}));
    EXPECT_TRUE(list->containsEntryWithType_forPerson_property_identifier(kKRFavoritesEntryTypeVideoCall, bob.ptr(),
                                                                          kKRPersonPhoneProperty, 1));
    // The type is part of the lookup: Bob's number is a favourite for video calls, not for phone
    // calls.
    EXPECT_FALSE(list->containsEntryWithType_forPerson_property_identifier(kKRFavoritesEntryTypePhoneCall, bob.ptr(),
                                                                           kKRPersonPhoneProperty, 1));
    // kKRFavoritesEntryTypeAny leaves the type out of the comparison, so the video entry is found.
    EXPECT_EQ(
        list->entryWithType_forPerson_property_identifier(kKRFavoritesEntryTypeAny, bob.ptr(), kKRPersonPhoneProperty, 1),
        bobVideo);
    EXPECT_TRUE(list->containsEntryWithIdentifier_forPerson(1, ada.ptr()));
    // Bob does have an entry, but for identifier 1; Ada's entry for identifier 0 must not answer
    // for him.
    EXPECT_FALSE(list->containsEntryWithIdentifier_forPerson(0, bob.ptr()));
    EXPECT_EQ(list->entryWithIdentifier_forPerson(1, ada.ptr()), adaOther);
    EXPECT_FALSE(list->entryWithIdentifier_forPerson(7, ada.ptr()));

    // Order edits: [adaMobile, bobVideo, adaOther] -> [adaOther, adaMobile, bobVideo] -> [adaOther, bobVideo].
    EXPECT_TRUE(list->moveEntryAtIndex_toIndex(2, 0));
    EXPECT_EQ(uids(list->entries()), (std::vector{adaOther->uid(), adaMobile->uid(), bobVideo->uid()}));
    // Three entries have indexes 0 to 2, so 3 is out of range and the move is refused.
    EXPECT_FALSE(list->moveEntryAtIndex_toIndex(3, 0));
    EXPECT_TRUE(list->removeEntryAtIndex(1));
    // The removal above left two entries, so index 2, valid a moment ago, is now past the end.
    EXPECT_FALSE(list->removeEntryAtIndex(2));
    EXPECT_EQ(uids(list->entries()), (std::vector{adaOther->uid(), bobVideo->uid()}));
    EXPECT_EQ(uids(list->entries()), uids(manager->entries()));
}

TEST_F(KRFavoritesListTest, FullListRefusesEntries) {
    auto list = KRFavoritesList::initWithKinroll(kinroll.get());
    std::vector<Ref<KRRecord>> people;
    while (!list->isFull()) {
        people.push_back(savedPerson(kinroll.get(), "P" + std::to_string(people.size())));
        // Each round uses a new person, so no add is refused as a duplicate. The assertion also
        // ends the loop if one fails, since a list that stopped growing would never become full.
        ASSERT_TRUE(list->addEntryForPerson_property_withIdentifier(people.back().ptr(), kKRPersonPhoneProperty, 0));
    }
    EXPECT_EQ(list->entries().size(), KRFavoritesListManager::kMaximumEntries);
    // The first person's second number is not in the list yet, so only the full list can be the
    // reason for refusing it.
    EXPECT_FALSE(list->addEntryForPerson_property_withIdentifier(people.front().ptr(), kKRPersonPhoneProperty, 1));
}

TEST_F(KRFavoritesListTest, SaveWritesAMomentLaterAndSuspendingWritesAtOnce) {
    auto ada = savedPerson(kinroll.get(), "Ada");
    auto list = KRFavoritesList::initWithKinroll(kinroll.get());
    auto entry = list->addEntryForPerson_property_withIdentifier(ada.ptr(), kKRPersonPhoneProperty, 1);
    ASSERT_TRUE(entry);

    list->save();
    // Saving only arranges for a later write, so a fresh handle still finds nothing.
    EXPECT_TRUE(storedUids().empty());
    // Moves the test's time on by the manager's own delay, after which the write has to be done.
    advanceBy(KRFavoritesListManager::kSaveDelay);
    EXPECT_EQ(storedUids(), std::vector{entry->uid()});

    // No save asked for: suspending the application still writes the list.
    ASSERT_TRUE(list->removeEntryAtIndex(0));
    // The removal is only in memory so far: the database still has the entry.
    EXPECT_EQ(storedUids(), std::vector{entry->uid()});
    tk::Application::shared().setApplicationState(tk::ApplicationStateBackground);
    base::NotificationCenter::defaultCenter().post(tk::ApplicationWillSuspendNotification);
    // Read straight after the notification, without moving time on, so the write has to happen
    // while it is being posted.
    EXPECT_TRUE(storedUids().empty());
}

TEST_F(KRFavoritesListTest, AListThatGoesAwayStopsObservingSuspension) {
    auto& center = base::NotificationCenter::defaultCenter();
    // Others may be observing already, so the checks count from this number and not from zero.
    const size_t before = center.observerCount();
    auto list = KRFavoritesList::initWithKinroll(kinroll.get());
    EXPECT_EQ(center.observerCount(), before + 1);
    // The second list is made before the assignment releases the first, so for a moment both
    // observe. A count of one more than before means the first took itself off.
    list = KRFavoritesList::initWithKinroll(kinroll.get());  // the first one goes away
    EXPECT_EQ(center.observerCount(), before + 1);
    // Would call into the list that is gone if its observer were still registered.
    center.post(tk::ApplicationWillSuspendNotification);
}

TEST_F(KRFavoritesListTest, DuplicateCheckAndRecacheReachTheManager) {
    auto ada = savedPerson(kinroll.get(), "Ada");
    auto list = KRFavoritesList::initWithKinroll(kinroll.get());
    auto first = list->addEntryForPerson_property_withIdentifier(ada.ptr(), kKRPersonPhoneProperty, 0);
    ASSERT_TRUE(first);
    std::string oldUid;
    // The only entry cannot be a duplicate of another, so the check leaves it in the list.
    EXPECT_FALSE(list->entryIsDuplicateAndThusRemoved_oldUid(first.get(), &oldUid));
    EXPECT_EQ(list->entries().size(), 1u);

    // The person is deleted: the recache drops the entry on the next run of the loop.
    ASSERT_TRUE(KRKinrollRemoveRecord(kinroll.get(), ada.ptr()));
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    // Deleting the person does not touch the list by itself; the entry stays until a recache.
    EXPECT_EQ(list->entries().size(), 1u);
    list->recacheIdentitiesSoon();
    // The recache is only scheduled by the call above, so the loop has to run before its result
    // shows.
    runUntilIdle();
    EXPECT_TRUE(list->entries().empty());
}

}  // namespace
