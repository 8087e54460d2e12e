/*
 * Exercises the favorites list of a contacts database: adding, finding, moving and removing
 * entries, the notifications this posts, and what a second handle reads back. Entries point at a
 * person, a property and a value identifier, so the tests first save people and then build entries
 * from them. Changes take effect in the manager at once, while save and recaching wait for the
 * main run loop, which the tests drive by hand. The last test covers the separate log of added
 * properties.
 */
#include "Testing/DatabaseTest.h"

#include "Base/NotificationCenter.h"
#include "Base/ProcessState.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRFavorites.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRPhoneFormatting.h"
#include "ContactsDatabase/KRRecord.h"

#include <gtest/gtest.h>

namespace {

class FavoritesTest : public testing_support::DatabaseTest {
protected:
    // A saved person with two phone numbers (identifiers 0 and 1) and one address.
    base::Ref<KRRecord> savedPerson(KRKinrollRef kinroll, const std::string& first,
                                    const char* phone = "+1 415 555 0100") {
        // Pending leaves the write to the single save below, after the numbers and the address are
        // set. The save matters because an entry for an unsaved person is refused.
        base::Ref<KRRecord> person = addPerson(kinroll, Saving::Pending, first);
        EXPECT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonPhoneProperty,
                                     asValue(multiString({{phone, "_$!<Mobile>!$_"}, {"+1 415 555 0199", nullptr}}))));
        EXPECT_TRUE(
            KRRecordSetValue(person.ptr(), kKRPersonEmailProperty, asValue(multiString({{"a@example.org", nullptr}}))));
        EXPECT_TRUE(KRKinrollSave(kinroll));
        return person;
    }

    // Lists are compared by uid, in order, because another handle's manager has entry objects of
    // its own and pointers would not match.
    static std::vector<std::string> uids(KRFavoritesListManager& manager) {
        std::vector<std::string> out;
        for (const auto& entry : manager.entries()) out.push_back(entry->uid());
        return out;
    }
};

TEST_F(FavoritesTest, ListChangesPostSynchronouslyAndSurviveInTheDatabase) {
    auto kinroll = open();
    auto ada = savedPerson(kinroll.ptr(), "Ada");
    auto bob = savedPerson(kinroll.ptr(), "Bob");
    auto manager = KRFavoritesListManager::sharedInstanceForKinroll(kinroll.ptr());
    // Asking again with the same handle gives the same manager, so code that looks it up
    // separately works on one list.
    EXPECT_EQ(manager.ptr(), KRFavoritesListManager::sharedInstanceForKinroll(kinroll.ptr()).ptr());

    int posted = 0;
    size_t countSeen = 0;
    base::ObserverToken token = base::NotificationCenter::defaultCenter().addObserver(
        std::string(KRFavoritesListChangedNotification), manager.ptr(), [&](const base::Notification&) {
            ++posted;
            countSeen = manager->entries().size();
        });

    // Identifier 1 is the second number, the one ending in 0199. No type is given here, and the
    // entry becomes a phone call.
    auto first = manager->addEntryForPerson(ada.ptr(), kKRPersonPhoneProperty, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(countSeen, 1u);  // posted inside the add, after the entry is in
    EXPECT_EQ(first->type(), kKRFavoritesEntryTypePhoneCall);
    EXPECT_EQ(first->value(), "+1 415 555 0199");

    auto video = KRFavoritesEntry::initWithPerson(bob.ptr(), kKRPersonEmailProperty, 0, kKRFavoritesEntryTypeVideoCall);
    ASSERT_TRUE(video);
    EXPECT_TRUE(manager->addEntry(video.get()));
    auto audio = KRFavoritesEntry::initWithPerson(ada.ptr(), kKRPersonPhoneProperty, 0, kKRFavoritesEntryTypeAudioCall);
    EXPECT_TRUE(manager->addEntry(audio.get()));
    EXPECT_EQ(posted, 3);

    // The Any type matches Bob's video call entry, while asking for a phone call with the same
    // property and identifier does not.
    EXPECT_TRUE(manager->containsEntryWithType(kKRFavoritesEntryTypeAny, bob.ptr(), kKRPersonEmailProperty, 0));
    EXPECT_FALSE(manager->containsEntryWithType(kKRFavoritesEntryTypePhoneCall, bob.ptr(), kKRPersonEmailProperty, 0));
    // The lookup takes no property. Ada's entries have identifiers 1 and 0, so 0 finds the audio
    // call; Bob's one entry has 0, so 1 finds nothing for him.
    EXPECT_EQ(manager->entryWithIdentifier(0, ada.ptr()).get(), audio.get());
    EXPECT_FALSE(manager->containsEntryWithIdentifier(1, bob.ptr()));
    EXPECT_EQ(manager->entriesForPerson(ada.ptr()).size(), 2u);

    // The list goes from first, video, audio to audio, first, video. Index 3 is past the end and
    // is refused. Removing index 2 drops the video entry, after which index 2 is itself out of
    // range. The refused calls post nothing, so the count rises from 3 to 5.
    EXPECT_TRUE(manager->moveEntryAtIndex(2, 0));
    EXPECT_FALSE(manager->moveEntryAtIndex(0, 3));
    EXPECT_TRUE(manager->removeEntryAtIndex(2));
    EXPECT_FALSE(manager->removeEntryAtIndex(2));
    EXPECT_EQ(posted, 5);
    std::vector<std::string> expected = {audio->uid(), first->uid()};
    EXPECT_EQ(uids(*manager), expected);

    // `save` writes a moment later; another handle then reads the same list.
    manager->save();
    // Moves the run loop on by the full delay so that the pending write happens before the second
    // handle reads the list.
    base::RunLoop::main().advanceBy(KRFavoritesListManager::kSaveDelay);
    auto other = open();
    auto reread = KRFavoritesListManager::sharedInstanceForKinroll(other.ptr());
    EXPECT_EQ(uids(*reread), expected);
    // The reread entry resolves to the record belonging to the second handle, found by Ada's
    // record ID, and not to the first handle's object.
    EXPECT_EQ(reread->entries()[0]->person(),
              KRKinrollGetPersonWithRecordID(other.ptr(), KRRecordGetRecordID(ada.ptr())));
}

// Refusals come at two levels. initWithPerson gives no entry for a person, property or type that
// cannot be a favorite, while the manager turns down duplicates, people of another database and
// additions to a full list.
TEST_F(FavoritesTest, RefusesEntriesTheListCannotHold) {
    auto kinroll = open();
    auto ada = savedPerson(kinroll.ptr(), "Ada");
    base::Ref<KRRecord> unsaved = addPerson(kinroll.ptr(), Saving::Pending, "Unsaved");
    auto manager = KRFavoritesListManager::sharedInstanceForKinroll(kinroll.ptr());

    struct Case {
        const char* what;
        KRRecordRef person;
        KRPropertyID property;
        int type;
    };
    // Each case has one thing wrong and is otherwise acceptable, so a refusal points to that one
    // rule.
    for (const Case& c : {Case{"unsaved person", unsaved.ptr(), kKRPersonPhoneProperty, 0},
                          Case{"no person", nullptr, kKRPersonPhoneProperty, 0},
                          Case{"not a callable property", ada.ptr(), kKRPersonURLProperty, 0},
                          Case{"query-only type", ada.ptr(), kKRPersonPhoneProperty, kKRFavoritesEntryTypeAny},
                          Case{"negative type", ada.ptr(), kKRPersonPhoneProperty, -1}}) {
        EXPECT_FALSE(KRFavoritesEntry::initWithPerson(c.person, c.property, 0, c.type)) << c.what;
    }

    EXPECT_TRUE(manager->addEntryForPerson(ada.ptr(), kKRPersonPhoneProperty, 0));
    EXPECT_FALSE(manager->addEntryForPerson(ada.ptr(), kKRPersonPhoneProperty, 0)) << "duplicate";

    auto elsewhere = KRKinrollCreateWithDatabaseDirectory((tempDir().path() / "other").string()).releaseNonNull();
    // Saved in its own database, so this person differs from an acceptable one by the database and
    // not by being unsaved.
    auto stranger = savedPerson(elsewhere.ptr(), "Stranger");
    auto foreign = KRFavoritesEntry::initWithPerson(stranger.ptr(), kKRPersonPhoneProperty, 0, 0);
    EXPECT_FALSE(manager->addEntry(foreign.get())) << "person of another database";

    // Ada has one address, with identifier 0, so these identifiers name no stored value; adding
    // does not check for that. Each is new, so none is refused as a duplicate before the list is
    // full.
    for (KRMultiValueIdentifier id = 1; !manager->isFull(); ++id)
        ASSERT_TRUE(manager->addEntryForPerson(ada.ptr(), kKRPersonEmailProperty, id));
    EXPECT_EQ(manager->entries().size(), KRFavoritesListManager::kMaximumEntries);
    // Her second number is not in the list yet, so this refusal comes from the limit and not from
    // the duplicate rule.
    EXPECT_FALSE(manager->addEntryForPerson(ada.ptr(), kKRPersonPhoneProperty, 1)) << "full";
}

// Four entries shrink to one. The entry for the linked person goes because its number equals the
// kept one, Gone's entry goes with the person, and the email entry goes because its value was
// removed.
TEST_F(FavoritesTest, RecachingDropsGoneValuesAndDuplicatesOfLinkedPeople) {
    // With this country, "(415) 555-0100" and "+1 415 555 0100" count as the same number. The
    // setting outlives the handle, so the end of the test resets it.
    KRPhoneFormatting::setKrDefaultCountryCode("us");
    auto kinroll = open();
    auto ada = savedPerson(kinroll.ptr(), "Ada");
    auto adaAtWork = savedPerson(kinroll.ptr(), "Ada", "(415) 555-0100");  // same mobile number, written differently
    auto gone = savedPerson(kinroll.ptr(), "Gone");
    auto manager = KRFavoritesListManager::sharedInstanceForKinroll(kinroll.ptr());
    auto kept = manager->addEntryForPerson(ada.ptr(), kKRPersonPhoneProperty, 0);
    auto duplicate = manager->addEntryForPerson(adaAtWork.ptr(), kKRPersonPhoneProperty, 0);
    manager->addEntryForPerson(gone.ptr(), kKRPersonPhoneProperty, 0);
    manager->addEntryForPerson(ada.ptr(), kKRPersonEmailProperty, 0);
    ASSERT_EQ(manager->entries().size(), 4u);

    // Not linked yet: the same number of two people is no duplicate.
    std::string oldUid;
    // Run before the link on purpose: it shows that equal numbers alone are not enough and that
    // the link below makes the difference.
    EXPECT_FALSE(manager->entryIsDuplicateAndThusRemoved(duplicate.get(), &oldUid));

    ASSERT_TRUE(KRPersonLinkPerson(ada.ptr(), adaAtWork.ptr()));
    ASSERT_TRUE(KRKinrollRemoveRecord(kinroll.ptr(), gone.ptr()));
    ASSERT_TRUE(KRRecordSetValue(ada.ptr(), kKRPersonEmailProperty, base::Value()));
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));

    int posted = 0;
    base::ObserverToken token = base::NotificationCenter::defaultCenter().addObserver(
        std::string(KRFavoritesListChangedNotification), manager.ptr(), [&](const base::Notification&) { ++posted; });
    manager->recacheIdentitiesSoon();
    // A second request before the loop runs is allowed. The check on posted asks for at least one
    // notification and does not fix how many follow.
    manager->recacheIdentitiesSoon();
    EXPECT_EQ(manager->entries().size(), 4u) << "recaching waits for the run loop";
    base::RunLoop::main().runUntilIdle();
    std::vector<std::string> expected = {kept->uid()};
    EXPECT_EQ(uids(*manager), expected);
    EXPECT_GE(posted, 1);

    // Writes at once, so unlike after save the run loop need not advance before another handle
    // reads the single remaining entry.
    EXPECT_TRUE(manager->saveNow());
    auto other = open();
    EXPECT_EQ(KRFavoritesListManager::sharedInstanceForKinroll(other.ptr())->entries().size(), 1u);
    KRPhoneFormatting::setKrDefaultCountryCode(std::nullopt);
}

TEST_F(FavoritesTest, DataCollectionLogsOnlyWhileEnabled) {
    auto kinroll = open();
    auto ada = savedPerson(kinroll.ptr(), "Ada");
    KRDataCollection::resetLog();
    KRDataCollection::setEnabled(false);
    // Logged while disabled, this is dropped and not held back: after enabling, the expected log
    // has the email entry alone.
    KRDataCollection::logPropertyAdded(kKRPersonPhoneProperty, ada.ptr());
    EXPECT_TRUE(KRDataCollection::loggedProperties().empty());
    KRDataCollection::setEnabled(true);
    EXPECT_TRUE(KRDataCollection::isEnabled());
    KRDataCollection::logPropertyAdded(kKRPersonEmailProperty, ada.ptr());
    std::vector<KRDataCollection::LoggedProperty> expected = {{kKRPersonEmailProperty, KRRecordGetRecordID(ada.ptr())}};
    EXPECT_EQ(KRDataCollection::loggedProperties(), expected);
    // A process-wide switch: the reset between tests turns it off and empties the log.
    base::resetProcessStateForTesting();
    EXPECT_FALSE(KRDataCollection::isEnabled());
    EXPECT_TRUE(KRDataCollection::loggedProperties().empty());
}

}  // namespace
