/*
 * Checks how person records of several sources are linked into one set, how the set is stored,
 * read back, merged into a unified person and taken apart. Most tests start from linkThree, which
 * fills the fixture's three record references and saves; each then works on that handle or opens a
 * second one to see what was really stored. A link is pending until KRKinrollSave, and
 * KRKinrollRevert drops it. The link property tells the state: -1 for unlinked, 0 for linked but
 * unsaved, a positive number once saved.
 */
#include "ContactsDatabase/KRLinking.h"

#include "ContactsDatabase/KRPersonList.h"
#include "ContactsDatabase/KRPersonNames.h"
#include "Testing/DatabaseTest.h"

namespace {

class KRLinkingTests : public testing_support::DatabaseTest {
protected:
    // The fixture object is destroyed only after TearDown has returned, so without this reset the
    // records would still be held while the base class tears down.
    void TearDown() override {
        local = office = social3 = nullptr;
        DatabaseTest::TearDown();
    }
    static KRTestSourceSeed sourceNamed(std::string name) {
        KRTestSourceSeed seed;
        seed.name = std::move(name);
        return seed;
    }

    // Three records of one person in three sources, linked and saved:
    // local "Ann Lee" (phones 0 and 1), work "Annie Lee" (phone 0, an e-mail),
    // social "A. Lee" (a birthday).
    void linkThree(KRKinrollRef kinroll) {
        // The two sources must exist before a person can be created in them, so they are seeded
        // first.
        KRRecordRef workSource = KRTestSeedSource(kinroll, sourceNamed("Work"));
        KRRecordRef socialSource = KRTestSeedSource(kinroll, sourceNamed("Social"));
        local = addPerson(kinroll, Saving::Pending, "Ann", "Lee");
        // The entries are numbered from 0, so these phones get identifiers 0 and 1. The single
        // phone of the work record also gets 0, which sets up the collision that the unified
        // person has to resolve.
        EXPECT_TRUE(KRRecordSetValue(local.get(), kKRPersonPhoneProperty,
                                     asValue(multiString({{"111", "_$!<Home>!$_"}, {"222", nullptr}}))));
        office = KRPersonCreateInSource(workSource);
        EXPECT_TRUE(KRRecordSetValue(office.get(), kKRPersonFirstNameProperty, base::Value("Annie")));
        EXPECT_TRUE(KRRecordSetValue(office.get(), kKRPersonLastNameProperty, base::Value("Lee")));
        EXPECT_TRUE(
            KRRecordSetValue(office.get(), kKRPersonPhoneProperty, asValue(multiString({{"333", "_$!<Work>!$_"}}))));
        EXPECT_TRUE(KRRecordSetValue(office.get(), kKRPersonEmailProperty,
                                     asValue(multiString({{"ann@work.example", nullptr}}))));
        // A person made with KRPersonCreateInSource belongs to no database until it is added.
        // Linking refuses such a person, so both adds must come before the links below.
        EXPECT_TRUE(KRKinrollAddRecord(kinroll, office.get()));
        // Only this record has a birthday, and it has no last name and no phone, so a read that
        // finds the birthday must have gone past the first two members.
        social3 = KRPersonCreateInSource(socialSource);
        EXPECT_TRUE(KRRecordSetValue(social3.get(), kKRPersonFirstNameProperty, base::Value("A.")));
        EXPECT_TRUE(KRRecordSetValue(social3.get(), kKRPersonBirthdayProperty, base::Value(base::Date{1000.0})));
        EXPECT_TRUE(KRKinrollAddRecord(kinroll, social3.get()));
        EXPECT_TRUE(KRPersonLinkPerson(local.get(), office.get()));
        // Links through the office record, not the local one: a person joins the set its partner
        // is already in, so all three end up with one link value.
        EXPECT_TRUE(KRPersonLinkPerson(office.get(), social3.get()));
        // The two preferences go to different members, neither of them the first, so a test can
        // tell a stored preference from a fallback to the first member and the name choice from
        // the image choice.
        KRPersonSetPreferredLinkedPersonForName(office.get());
        KRPersonSetPreferredLinkedPersonForImage(social3.get());
        EXPECT_TRUE(KRKinrollSave(kinroll));
    }

    // Gives an empty list when the value is not a multi-value, and an empty string for an entry
    // that is not text, so a wrong type shows up as a failed comparison and not as a crash.
    static std::vector<std::string> strings(const base::Value& v) {
        std::vector<std::string> out;
        if (auto mv = v.asObjectOf<KRMultiValue>())
            for (const auto& e : mv->entries()) out.push_back(e.value.stringOr(""));
        return out;
    }
    // Keeps the order of the people, so comparing the result checks order as well as membership.
    // Identifiers also allow records from two handles to be compared, where the pointers would
    // differ.
    static std::vector<KRRecordID> ids(const std::vector<base::Ref<KRRecord>>& people) {
        std::vector<KRRecordID> out;
        for (auto& p : people) out.push_back(KRRecordGetRecordID(p.ptr()));
        return out;
    }

    // Null until linkThree runs; only the tests that call it may use them.
    base::RefPtr<KRRecord> local, office, social3;
};

TEST_F(KRLinkingTests, UnlinkedPersonIsItsOwnSetAndPreferredPerson) {
    auto kinroll = open();
    auto alone = addPerson(kinroll.ptr(), Saving::Pending, "Solo");
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    // -1 stands for no link even after a save, unlike 0, which marks a link waiting to be saved.
    EXPECT_EQ(KRRecordGetIntValue(alone.ptr(), kKRPersonLinkProperty), -1);
    EXPECT_EQ(ids(KRPersonCopyArrayOfAllLinkedPeople(alone.ptr())),
              (std::vector<KRRecordID>{KRRecordGetRecordID(alone.ptr())}));
    base::Ref<KRRecord> name = KRPersonCopyPreferredLinkedPersonForName(alone.ptr());
    base::Ref<KRRecord> image = KRPersonCopyPreferredLinkedPersonForImage(alone.ptr());
    // Pointers are compared, not identifiers: an unlinked person is handed back itself, not a
    // copy.
    EXPECT_EQ(name.ptr(), alone.ptr());
    EXPECT_EQ(image.ptr(), alone.ptr());
    // A person in no database is unlinked too.
    base::Ref<KRRecord> loose = KRPersonCreate();
    EXPECT_EQ(KRPersonCopyArrayOfAllLinkedPeople(loose.ptr()).size(), 1u);
}

// Reads the set through a second handle, so the order, the link and both preferences must come
// from the database and not from the state of the handle that made them.
TEST_F(KRLinkingTests, ThreeLinkedRecordsShareOneStoredSetSeenByAnotherHandle) {
    auto kinroll = open();
    linkThree(kinroll.ptr());
    int64_t link = KRRecordGetIntValue(local.get(), kKRPersonLinkProperty);
    EXPECT_GT(link, 0);
    // The local and the social record were never linked directly; an equal value proves that the
    // second link extended the first set instead of making another.
    EXPECT_EQ(KRRecordGetIntValue(social3.get(), kKRPersonLinkProperty), link);

    auto other = open();
    KRRecordRef again = KRKinrollGetPersonWithRecordID(other.ptr(), KRRecordGetRecordID(social3.get()));
    ASSERT_TRUE(again);
    // The question is asked of the social record, yet the local one comes first: the order of the
    // set does not depend on the member it is reached through.
    EXPECT_EQ(ids(KRPersonCopyArrayOfAllLinkedPeople(again)),
              (std::vector<KRRecordID>{KRRecordGetRecordID(local.get()), KRRecordGetRecordID(office.get()),
                                       KRRecordGetRecordID(social3.get())}));
    base::Ref<KRRecord> name = KRPersonCopyPreferredLinkedPersonForName(again);
    EXPECT_EQ(KRRecordGetRecordID(name.ptr()), KRRecordGetRecordID(office.get()));
    base::Ref<KRRecord> image = KRPersonCopyPreferredLinkedPersonForImage(again);
    EXPECT_EQ(KRRecordGetRecordID(image.ptr()), KRRecordGetRecordID(social3.get()));

    // The list shows the set once, by its preferred person for the name.
    auto rows = KRCopyArrayOfPreferredNamePeopleAtOffset(other.ptr(), 0, 10, 0);
    EXPECT_EQ(ids(rows), (std::vector<KRRecordID>{KRRecordGetRecordID(office.get())}));
}

TEST_F(KRLinkingTests, UnifiedPersonAnswersEveryReadFromTheRightMember) {
    auto kinroll = open();
    linkThree(kinroll.ptr());
    // Set on the local record alone, so that finding "bell" on the unified person shows that
    // sounds come from the person it was created from.
    ASSERT_TRUE(KRPersonSetSoundIdentifierForMultiValueIdentifier(local.get(), kKRPersonRingtoneSoundSlot, "bell"));
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    // Created from the local record, which is therefore the "original" below, although the office
    // record is preferred for the name.
    base::Ref<KRRecord> unified = KRPersonCreateUnifiedPerson(local.get());

    // Names from the preferred person for the name, values joined, the rest from the first member having it.
    EXPECT_EQ(KRPersonCopyCompositeName(unified.ptr()), "Annie Lee");
    // Phones are joined in set order: "111" and "222" from the local record, then "333" from the
    // office one. The social record has none and adds nothing.
    EXPECT_EQ(strings(KRRecordCopyValueUnfiltered(unified.ptr(), kKRPersonPhoneProperty)),
              (std::vector<std::string>{"111", "222", "333"}));
    EXPECT_EQ(strings(KRRecordCopyValue(unified.ptr(), kKRPersonEmailProperty)),
              (std::vector<std::string>{"ann@work.example"}));
    EXPECT_TRUE(KRRecordCopyValueUnfiltered(unified.ptr(), kKRPersonBirthdayProperty).asDate());
    EXPECT_EQ(KRRecordGetIntValue(unified.ptr(), kKRPersonLinkProperty),
              KRRecordGetIntValue(local.get(), kKRPersonLinkProperty));

    // Identifiers: the original's kept, a colliding one renumbered.
    auto phones = KRRecordCopyValueUnfiltered(unified.ptr(), kKRPersonPhoneProperty).asObjectOf<KRMultiValue>();
    ASSERT_TRUE(phones);
    std::vector<KRMultiValueIdentifier> identifiers;
    for (const auto& e : phones->entries()) identifiers.push_back(e.identifier);
    // Local phones keep 0 and 1. The office phone also had 0, which is taken, so it gets the next
    // free number, 2.
    EXPECT_EQ(identifiers, (std::vector<KRMultiValueIdentifier>{0, 1, 2}));

    // Source, identifier and sounds are the original's; values are read-only.
    base::Ref<KRRecord> source = KRPersonCopySource(unified.ptr()).releaseNonNull();
    EXPECT_EQ(KRRecordGetRecordID(source.ptr()), 0);
    EXPECT_EQ(KRRecordGetRecordID(unified.ptr()), KRRecordGetRecordID(local.get()));
    EXPECT_EQ(KRRecordGetKinroll(unified.ptr()), kinroll.ptr());
    EXPECT_EQ(KRPersonCopySoundIdentifierForMultiValueIdentifier(unified.ptr(), kKRPersonRingtoneSoundSlot), "bell");
    base::RefPtr<KRError> error;
    // A unified person is a merged view, so a write has no single member to go to; it is refused
    // and the error is filled in.
    EXPECT_FALSE(KRRecordSetValue(unified.ptr(), kKRPersonNoteProperty, base::Value("x"), &error));
    ASSERT_TRUE(error);
    // The unified person carries the local record's identifier, so this refusal also keeps a
    // removal from reaching the real local record by that number.
    EXPECT_FALSE(KRKinrollRemoveRecord(kinroll.ptr(), unified.ptr()));
    EXPECT_EQ(KRPersonCopyArrayOfAllLinkedPeople(unified.ptr()).size(), 3u);
    base::Ref<KRRecord> image = KRPersonCopyPreferredLinkedPersonForImage(unified.ptr());
    // Within one handle the member comes back as the same object, so the pointers can be compared
    // here.
    EXPECT_EQ(image.ptr(), social3.get());
}

// Shrinks the set step by step: three members, two after the unlink, then none when the removal
// leaves a single person. A new link is made at the end only to be reverted.
TEST_F(KRLinkingTests, UnlinkAndRemovalLeaveTheRestLinkedAndRevertDropsPendingLinks) {
    auto kinroll = open();
    linkThree(kinroll.ptr());
    // The preferred person for the name leaves: the set picks another one, and
    // the list still shows the set once.
    ASSERT_TRUE(KRPersonUnlink(office.get()));
    // The handle that unlinks sees the change at once, before the save.
    EXPECT_EQ(KRRecordGetIntValue(office.get(), kKRPersonLinkProperty), -1);
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    EXPECT_EQ(KRPersonCopyArrayOfAllLinkedPeople(local.get()).size(), 2u);
    // Two rows for three people: the office record alone, and the local and social records as one
    // set.
    EXPECT_EQ(KRCopyArrayOfPreferredNamePeopleAtOffset(kinroll.ptr(), 0, 10, 0).size(), 2u);

    ASSERT_TRUE(KRKinrollRemoveRecord(kinroll.ptr(), social3.get()));
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    // A set of one is dissolved: the last member goes back to -1 and does not keep the old link
    // value.
    EXPECT_EQ(KRRecordGetIntValue(local.get(), kKRPersonLinkProperty), -1);
    // Still two rows, now the local and the office record, each on its own.
    EXPECT_EQ(KRCopyArrayOfPreferredNamePeopleAtOffset(kinroll.ptr(), 0, 10, 0).size(), 2u);

    ASSERT_TRUE(KRPersonLinkPerson(local.get(), office.get()));
    EXPECT_EQ(KRRecordGetIntValue(local.get(), kKRPersonLinkProperty), 0);  // pending
    KRKinrollRevert(kinroll.ptr());
    EXPECT_EQ(KRRecordGetIntValue(local.get(), kKRPersonLinkProperty), -1);
    // The revert undoes the link on both ends, not just on the record the property was read from.
    EXPECT_EQ(KRPersonCopyArrayOfAllLinkedPeople(office.get()).size(), 1u);
}

TEST_F(KRLinkingTests, LinkingIsRefusedAcrossDatabasesAndWhenInjected) {
    auto kinroll = open();
    auto a = addPerson(kinroll.ptr(), Saving::Pending, "A");
    base::Ref<KRRecord> loose = KRPersonCreate();
    base::RefPtr<KRError> error;
    // The loose person was never added to a database, so the two do not share one and the link
    // fails with WrongDatabase.
    EXPECT_FALSE(KRPersonLinkPerson(a.ptr(), loose.ptr(), &error));
    EXPECT_EQ(error->code(), KRErrorCode::WrongDatabase);
    auto b = addPerson(kinroll.ptr(), Saving::Pending, "B");
    // Both records could be linked here, so the failure comes from the injected fault alone.
    // Afterwards the first one must still be a set of one, with no half-made link left behind.
    KRTestFailOperation(KRTestOperation::Link);
    EXPECT_FALSE(KRPersonLinkPerson(a.ptr(), b.ptr()));
    EXPECT_EQ(KRPersonCopyArrayOfAllLinkedPeople(a.ptr()).size(), 1u);
}

// The new person is in "Work", while the stored ones are not. Both stored spellings of the name
// match it, so both join its set although they share a source with each other.
TEST_F(KRLinkingTests, LinkerLinksTheSamePersonOfAnotherSourceOnly) {
    auto kinroll = open();
    KRRecordRef work = KRTestSeedSource(kinroll.ptr(), sourceNamed("Work"));
    // The accent here, the lower case below and the capitals of the added person differ on
    // purpose: the comparison has to ignore both case and accents.
    auto stored = addPerson(kinroll.ptr(), Saving::Pending, "Émile", "Zola");
    auto sameSource = addPerson(kinroll.ptr(), Saving::Pending, "emile", "zola");
    // Differs by one trailing letter, which shows that the whole last name must match and not just
    // its beginning.
    auto otherName = addPerson(kinroll.ptr(), Saving::Pending, "Emile", "Zolas");
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));

    base::Ref<KRRecord> added = KRPersonCreateInSource(work);
    ASSERT_TRUE(KRRecordSetValue(added.ptr(), kKRPersonFirstNameProperty, base::Value("EMILE")));
    ASSERT_TRUE(KRRecordSetValue(added.ptr(), kKRPersonLastNameProperty, base::Value("Zola")));
    // The new person is added but not yet saved when the linker runs, so the linker must cope with
    // a pending record.
    ASSERT_TRUE(KRKinrollAddRecord(kinroll.ptr(), added.ptr()));
    auto linker = KRPersonLinker::initWithKinroll(kinroll.ptr());
    auto linked = linker->linkNewlyAddedPerson(added.ptr());
    // The result lists the people found, without the new person; the set checked after the save
    // counts it too, hence 3.
    EXPECT_EQ(ids(linked),
              (std::vector<KRRecordID>{KRRecordGetRecordID(stored.ptr()), KRRecordGetRecordID(sameSource.ptr())}));
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    EXPECT_EQ(KRPersonCopyArrayOfAllLinkedPeople(added.ptr()).size(), 3u);
    EXPECT_EQ(KRPersonCopyArrayOfAllLinkedPeople(otherName.ptr()).size(), 1u);
}

}  // namespace
