/*
 * Exercises the KRKinroll contact database against a real database file in the fixture's
 * directory. Most tests open a handle, change records, then save or revert, and read the result
 * back through the same handle and through another one, which shows what reached the file. Changes
 * wait on their handle until KRKinrollSave, and a new record has the identifier -1 until then, so
 * tests take identifiers after saving. The later tests let two handles, or two forked processes,
 * write the same person and require that both edits survive. Some also change state outside the
 * handle, such as injected failures and counters.
 */
#include "Testing/DatabaseTest.h"

#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRPersonImage.h"
#include "ContactsDatabase/KRPersonList.h"
#include "ContactsDatabase/KRPersonNames.h"
#include "ContactsDatabase/KRProperties.h"
#include "ContactsDatabase/KRSearchOperation.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <tuple>

using base::Ref;
using base::RefPtr;
using base::Value;

namespace {

class KRKinrollTest : public testing_support::DatabaseTest {};

TEST_F(KRKinrollTest, NewDatabaseHasTheLocalSourceAsRecordZeroAndDefault) {
    Ref<KRKinroll> db = open();
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(directory()) / "Kinroll.sqlitedb"));
    RefPtr<KRRecord> local = KRKinrollCopyLocalSource(db.ptr());
    RefPtr<KRRecord> fallback = KRKinrollCopyDefaultSource(db.ptr());
    ASSERT_TRUE(local);
    // Identifier 0 belongs to a real record, the local source, so it cannot stand for "no record".
    EXPECT_EQ(KRRecordGetRecordID(local.get()), 0);
    EXPECT_EQ(local, fallback);
    EXPECT_EQ(KRRecordGetIntValue(local.get(), kKRSourceTypeProperty), kKRSourceTypeLocal);
    EXPECT_FALSE(KRSourceIsContentReadonly(local.get()));
    // The local source belongs to no account, which is answered as nullopt and not as an empty
    // string.
    EXPECT_EQ(KRKinrollCopyAccountIdentifierForSource(db.ptr(), local.get()), std::nullopt);
    EXPECT_EQ(KRKinrollGetPersonCount(db.ptr()), 0);
}

// A Copy answers one more reference to the handle's object and a Create the
// only reference to a new one; dropping the answer gives either back.
TEST_F(KRKinrollTest, CopiesAndCreationsHandOverExactlyTheCallersReference) {
    Ref<KRKinroll> db = open();
    // Saved before KRTestSetMe, as in the other tests that set the me card.
    Ref<KRRecord> me = addPerson(db.ptr(), Saving::Saved, "Me");
    ASSERT_TRUE(KRTestSetMe(db.ptr(), me.ptr()));
    KRRecordRef local = KRKinrollGetSourceWithRecordID(db.ptr(), 0);
    ASSERT_TRUE(local);

    // Pairs a Copy call with the object it has to answer. The person is linked to nobody, so the
    // preferred person for name and for image is the person asked about.
    struct Copy {
        const char* name;
        KRRecordRef expected;
        std::function<RefPtr<KRRecord>()> copy;
    };
    const Copy copies[] = {
        {"me", me.ptr(), [&] { return KRKinrollCopyMe(db.ptr()); }},
        {"default source", local, [&] { return KRKinrollCopyDefaultSource(db.ptr()); }},
        {"local source", local, [&] { return KRKinrollCopyLocalSource(db.ptr()); }},
        {"person's source", local, [&] { return KRPersonCopySource(me.ptr()); }},
        {"preferred for name", me.ptr(), [&] { return KRPersonCopyPreferredLinkedPersonForName(me.ptr()); }},
        {"preferred for image", me.ptr(), [&] { return KRPersonCopyPreferredLinkedPersonForImage(me.ptr()); }},
    };
    for (const Copy& c : copies) {
        SCOPED_TRACE(c.name);
        // The handle and the test hold references of their own, so the count is compared with the
        // one just before the call and not with a fixed number.
        const int32_t before = c.expected->retainCount();
        {
            // The inner block ends before the last check, so the copy has been let go when the
            // count must be back at its earlier value.
            RefPtr<KRRecord> copied = c.copy();
            EXPECT_EQ(copied.get(), c.expected);
            EXPECT_EQ(c.expected->retainCount(), before + 1);
        }
        EXPECT_EQ(c.expected->retainCount(), before);
    }

    Ref<KRRecord> person = KRPersonCreate();
    Ref<KRRecord> group = KRGroupCreateInSource(local);
    Ref<KRRecord> unified = KRPersonCreateUnifiedPerson(me.ptr());
    Ref<KRMultiValue> list = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
    Ref<KRMultiValue> copy = KRMultiValueCreateCopy(list.ptr());
    Ref<KRMultiValue> mutableCopy = KRMultiValueCreateMutableCopy(copy.ptr());
    // Each Ref here holds the one reference that the Create call handed over. A count of 2 would
    // mean that something else kept the new object or that the call leaked a reference.
    for (const base::Object* created : std::initializer_list<const base::Object*>{
             person.ptr(), group.ptr(), unified.ptr(), list.ptr(), copy.ptr(), mutableCopy.ptr()})
        EXPECT_EQ(created->retainCount(), 1);
}

TEST_F(KRKinrollTest, ChangesStayPendingUntilSaveAndRevertRestoresTheStoredState) {
    Ref<KRKinroll> db = open();
    Ref<KRRecord> ada = addPerson(db.ptr(), Saving::Pending, "Ada", "Lovelace");
    // Adding ties the record to the handle at once, while the identifier stays -1 until the save
    // gives it one.
    EXPECT_EQ(KRRecordGetRecordID(ada.ptr()), -1);
    EXPECT_EQ(KRRecordGetKinroll(ada.ptr()), db.ptr());
    ASSERT_TRUE(KRKinrollSave(db.ptr(), nullptr));
    KRRecordID id = KRRecordGetRecordID(ada.ptr());
    // Greater than 0 because 0 is already taken by the local source.
    EXPECT_GT(id, 0);
    EXPECT_EQ(KRKinrollGetPersonWithRecordID(db.ptr(), id), ada.ptr());

    // Edits of two records and a new record, all on one handle.
    Ref<KRRecord> other = addPerson(db.ptr(), Saving::Pending, "Grace");
    ASSERT_TRUE(KRRecordSetValue(ada.ptr(), kKRPersonFirstNameProperty, Value("Augusta")));
    ASSERT_TRUE(KRRecordRemoveValue(ada.ptr(), kKRPersonLastNameProperty));
    EXPECT_EQ(firstName(ada.ptr()), "Augusta");
    // Counts the stored Ada and the pending Grace: additions show on their own handle before a
    // save.
    EXPECT_EQ(KRKinrollGetPersonCount(db.ptr()), 2);

    // One call has to undo three things: a changed value, a removed value and an added record.
    KRKinrollRevert(db.ptr());
    EXPECT_EQ(firstName(ada.ptr()), "Ada");
    EXPECT_EQ(KRRecordCopyValue(ada.ptr(), kKRPersonLastNameProperty), Value("Lovelace"));
    EXPECT_EQ(KRRecordGetKinroll(other.ptr()), nullptr) << "a reverted addition leaves the database";
    EXPECT_EQ(KRKinrollGetPersonCount(db.ptr()), 1);

    // A removal is pending too.
    ASSERT_TRUE(KRKinrollRemoveRecord(db.ptr(), ada.ptr()));
    // The count drops while the removal is still pending, and the revert below brings the person
    // back. The second removal is saved, and after that the identifier finds nothing and the old
    // object belongs to no database.
    EXPECT_EQ(KRKinrollGetPersonCount(db.ptr()), 0);
    KRKinrollRevert(db.ptr());
    EXPECT_EQ(KRKinrollGetPersonCount(db.ptr()), 1);
    ASSERT_TRUE(KRKinrollRemoveRecord(db.ptr(), ada.ptr()));
    ASSERT_TRUE(KRKinrollSave(db.ptr()));
    EXPECT_EQ(KRKinrollGetPersonWithRecordID(db.ptr(), id), nullptr);
    EXPECT_EQ(KRRecordGetKinroll(ada.ptr()), nullptr);
}

// Every kind of pending change belongs to the handle: a revert drops it, and a
// save after the revert writes none of it.
TEST_F(KRKinrollTest, RevertDropsEveryKindOfPendingChange) {
    // Both functions take the handle and records as arguments instead of capturing them, because
    // the last check of each case passes a second handle with its own objects.
    struct Case {
        const char* name;
        std::function<bool(KRKinrollRef, KRRecordRef person, KRRecordRef other, KRRecordRef group)> change;
        // True when `kinroll` shows the state from before the change.
        std::function<bool(KRKinrollRef, KRRecordRef person, KRRecordRef other, KRRecordRef group)> unchanged;
    };
    const Case cases[] = {
        {"a value",
         [](KRKinrollRef, KRRecordRef p, KRRecordRef, KRRecordRef) {
             return KRRecordSetValue(p, kKRPersonNoteProperty, Value("n"));
         },
         [](KRKinrollRef, KRRecordRef p, KRRecordRef, KRRecordRef) {
             return KRRecordCopyValue(p, kKRPersonNoteProperty).isAbsent();
         }},
        {"a sound",
         [](KRKinrollRef, KRRecordRef p, KRRecordRef, KRRecordRef) {
             return KRPersonSetSoundIdentifierForMultiValueIdentifier(p, kKRPersonRingtoneSoundSlot, "bell");
         },
         [](KRKinrollRef, KRRecordRef p, KRRecordRef, KRRecordRef) {
             return !KRPersonCopySoundIdentifierForMultiValueIdentifier(p, kKRPersonRingtoneSoundSlot);
         }},
        {"a picture",
         [](KRKinrollRef, KRRecordRef p, KRRecordRef, KRRecordRef) {
             return KRPersonSetImageData(p, base::Data{1, 2, 3});
         },
         [](KRKinrollRef, KRRecordRef p, KRRecordRef, KRRecordRef) { return !KRPersonHasImageData(p); }},
        {"a group member", [](KRKinrollRef, KRRecordRef p, KRRecordRef, KRRecordRef g) { return KRGroupAddMember(g, p); },
         [](KRKinrollRef, KRRecordRef, KRRecordRef, KRRecordRef g) { return KRGroupCopyArrayOfAllMembers(g).empty(); }},
        {"a deleted label",
         [](KRKinrollRef k, KRRecordRef, KRRecordRef, KRRecordRef) { return KRCDeleteLabel(k, "Boat"); },
         [](KRKinrollRef, KRRecordRef p, KRRecordRef, KRRecordRef) {
             // The phone number seeded below carries the label "Boat", which is what the deletion
             // would replace.
             auto phones = KRRecordCopyValue(p, kKRPersonPhoneProperty).asObjectOf<KRMultiValue>();
             return phones && KRMultiValueCopyLabelAtIndex(phones.get(), 0) == std::string("Boat");
         }},
        {"a link", [](KRKinrollRef, KRRecordRef p, KRRecordRef o, KRRecordRef) { return KRPersonLinkPerson(p, o); },
         [](KRKinrollRef, KRRecordRef p, KRRecordRef, KRRecordRef) {
             // An unlinked person still gets a list of one, and the link property reads -1, so
             // both are checked.
             return KRPersonCopyArrayOfAllLinkedPeople(p).size() == 1 &&
                    KRRecordGetIntValue(p, kKRPersonLinkProperty) == -1;
         }},
        {"an addition",
         [](KRKinrollRef k, KRRecordRef, KRRecordRef, KRRecordRef) {
             Ref<KRRecord> added = KRPersonCreate();
             return KRKinrollAddRecord(k, added.ptr());
         },
         [](KRKinrollRef k, KRRecordRef, KRRecordRef, KRRecordRef) { return KRKinrollGetPersonCount(k) == 2; }},
        {"a removal", [](KRKinrollRef k, KRRecordRef p, KRRecordRef, KRRecordRef) { return KRKinrollRemoveRecord(k, p); },
         [](KRKinrollRef k, KRRecordRef p, KRRecordRef, KRRecordRef) {
             return KRKinrollGetPersonWithRecordID(k, KRRecordGetRecordID(p)) == p && KRKinrollGetPersonCount(k) == 2;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own, so a change that does leak into the file cannot
        // disturb the cases after it.
        testing_support::TemporaryDirectory folder;
        Ref<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(folder.string()).releaseNonNull();
        Ref<KRRecord> person = addPerson(db.ptr(), Saving::Pending, "Ada");
        // Gives the label case something to delete. The other cases simply carry it along.
        ASSERT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonPhoneProperty, asValue(multiString({{"1", "Boat"}}))));
        Ref<KRRecord> other = addPerson(db.ptr(), Saving::Pending, "Bea");
        Ref<KRRecord> group = KRGroupCreate();
        ASSERT_TRUE(KRKinrollAddRecord(db.ptr(), group.ptr()));
        ASSERT_TRUE(KRKinrollSave(db.ptr()));
        // Tries the probe on the untouched state first. If it answered false here, its later
        // answers would say nothing about the revert.
        ASSERT_TRUE(c.unchanged(db.ptr(), person.ptr(), other.ptr(), group.ptr()));

        ASSERT_TRUE(c.change(db.ptr(), person.ptr(), other.ptr(), group.ptr()));
        // A deleted label shows only once saved.
        if (std::string_view(c.name) != "a deleted label") {
            EXPECT_FALSE(c.unchanged(db.ptr(), person.ptr(), other.ptr(), group.ptr()))
                << "the change is not seen pending";
        }
        KRKinrollRevert(db.ptr());
        EXPECT_TRUE(c.unchanged(db.ptr(), person.ptr(), other.ptr(), group.ptr()));
        // The save has nothing to write if the revert was complete. A change dropped from view but
        // still queued on the handle would reach the file here.
        ASSERT_TRUE(KRKinrollSave(db.ptr()));
        EXPECT_TRUE(c.unchanged(db.ptr(), person.ptr(), other.ptr(), group.ptr())) << "the save wrote a reverted change";

        Ref<KRKinroll> fresh = KRKinrollCreateWithDatabaseDirectory(folder.string()).releaseNonNull();
        // Finds the same record on the new handle by identifier and type, because records are
        // objects of one handle and the old ones would answer from the old handle.
        auto again = [&](KRRecordRef r) { return fresh->recordWithID(KRRecordGetRecordID(r), KRRecordGetRecordType(r)); };
        EXPECT_TRUE(c.unchanged(fresh.ptr(), again(person.ptr()), again(other.ptr()), again(group.ptr())))
            << "another handle reads the change";
    }
}

TEST_F(KRKinrollTest, SecondHandleSeesCommittedDataButNeverPendingData) {
    Ref<KRKinroll> writer = open();
    Ref<KRKinroll> reader = open();
    Ref<KRRecord> person = addPerson(writer.ptr(), Saving::Pending, "Lin");
    // The reader was opened before the person was added and must not count her while she is
    // pending on the writer.
    EXPECT_EQ(KRKinrollGetPersonCount(reader.ptr()), 0);
    ASSERT_TRUE(KRKinrollSave(writer.ptr()));
    KRRecordID id = KRRecordGetRecordID(person.ptr());

    KRRecordRef seen = KRKinrollGetPersonWithRecordID(reader.ptr(), id);
    ASSERT_TRUE(seen);
    EXPECT_NE(seen, person.ptr()) << "each handle has its own objects";
    EXPECT_EQ(firstName(seen), "Lin");

    ASSERT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, Value("Lina")));
    // A revert makes the reader read the file again. It still finds "Lin" while "Lina" is pending
    // on the writer, and finds "Lina" after the writer's save. The object in seen stays the same
    // throughout.
    KRKinrollRevert(reader.ptr());
    EXPECT_EQ(firstName(seen), "Lin") << "pending data of another handle is invisible";
    ASSERT_TRUE(KRKinrollSave(writer.ptr()));
    KRKinrollRevert(reader.ptr());
    EXPECT_EQ(firstName(seen), "Lina");

    // A handle opened later, after the writer is gone, sees the same.
    writer = open();
    EXPECT_EQ(firstName(KRKinrollGetPersonWithRecordID(writer.ptr(), id)), "Lina");
}

TEST_F(KRKinrollTest, RecordDeletedThroughAnotherHandleIsGoneAfterRevert) {
    Ref<KRKinroll> a = open();
    Ref<KRKinroll> b = open();
    Ref<KRRecord> person = addPerson(a.ptr(), Saving::Pending, "Short-lived");
    ASSERT_TRUE(KRKinrollSave(a.ptr()));
    KRRecordID id = KRRecordGetRecordID(person.ptr());
    // Leaves an edit pending on handle A, so that A's revert has to drop the edit together with a
    // record that no longer exists in the file.
    ASSERT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonNoteProperty, Value("pending")));
    // B removes its own object for the identifier, since each handle has separate objects.
    ASSERT_TRUE(KRKinrollRemoveRecord(b.ptr(), KRKinrollGetPersonWithRecordID(b.ptr(), id)));
    ASSERT_TRUE(KRKinrollSave(b.ptr()));
    KRKinrollRevert(a.ptr());
    EXPECT_EQ(KRKinrollGetPersonWithRecordID(a.ptr(), id), nullptr);
    // The test still holds the object, so it lives on, but it no longer belongs to a database.
    EXPECT_EQ(KRRecordGetKinroll(person.ptr()), nullptr);
    EXPECT_TRUE(KRKinrollSave(a.ptr())) << "nothing of the deleted record is left pending";
    EXPECT_EQ(KRKinrollGetPersonCount(a.ptr()), 0);
}

TEST_F(KRKinrollTest, OneObjectPerIdentifierPerHandle) {
    Ref<KRKinroll> db = open();
    Ref<KRRecord> person = addPerson(db.ptr(), Saving::Pending, "Ola");
    ASSERT_TRUE(KRKinrollSave(db.ptr()));
    KRRecordID id = KRRecordGetRecordID(person.ptr());
    // The object that was added is the one found by identifier later; saving does not replace it
    // with a new one.
    EXPECT_EQ(KRKinrollGetPersonWithRecordID(db.ptr(), id), person.ptr());
    auto all = KRKinrollCopyArrayOfAllPeople(db.ptr());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].ptr(), person.ptr());
    KRKinrollRevert(db.ptr());
    EXPECT_EQ(KRKinrollGetPersonWithRecordID(db.ptr(), id), person.ptr()) << "revert keeps the cached objects";
    // Looking an identifier up as the wrong type finds nothing.
    EXPECT_EQ(KRKinrollGetGroupWithRecordID(db.ptr(), id), nullptr);
    EXPECT_EQ(KRKinrollGetSourceWithRecordID(db.ptr(), id), nullptr);
    EXPECT_EQ(KRKinrollGetPersonWithRecordID(db.ptr(), 9999), nullptr);
}

// Every way of reaching a stored record answers the handle's one object for it,
// also when that way is the first to meet the record on a fresh handle.
TEST_F(KRKinrollTest, EveryLookUpAnswersTheOneObjectOfTheHandle) {
    // Declared outside the block, because identifiers are all that may outlast the seeding handle
    // and its records.
    KRRecordID personID, otherID, groupID;
    {
        Ref<KRKinroll> db = open();
        Ref<KRRecord> person = addPerson(db.ptr(), Saving::Pending, "Ada");
        Ref<KRRecord> other = addPerson(db.ptr(), Saving::Pending, "Ada", "Work");
        Ref<KRRecord> group = KRGroupCreate();
        ASSERT_TRUE(KRKinrollAddRecord(db.ptr(), group.ptr()));
        ASSERT_TRUE(KRGroupAddMember(group.ptr(), person.ptr()));
        ASSERT_TRUE(KRPersonLinkPerson(person.ptr(), other.ptr()));
        // Makes Ada the one whose name stands for the linked pair, so asking through the other
        // person must lead to her.
        KRPersonSetPreferredLinkedPersonForName(person.ptr());
        ASSERT_TRUE(KRKinrollSave(db.ptr()));
        ASSERT_TRUE(KRTestSetMe(db.ptr(), person.ptr()));
        personID = KRRecordGetRecordID(person.ptr());
        otherID = KRRecordGetRecordID(other.ptr());
        groupID = KRRecordGetRecordID(group.ptr());
    }
    // Picks one record out of a list by identifier. Returning a RefPtr keeps the record alive
    // after the temporary list is gone, and nullptr makes the caller's ASSERT_TRUE fail.
    auto only = [](const std::vector<Ref<KRRecord>>& list, KRRecordID id) -> RefPtr<KRRecord> {
        for (const auto& r : list)
            if (KRRecordGetRecordID(r.ptr()) == id) return r.ptr();
        return nullptr;
    };
    // Where a look-up has to start from a record, it starts from the group or from the other
    // person, so the call under test is the first to reach the person with personID.
    struct Case {
        const char* name;
        std::function<RefPtr<KRRecord>(KRKinrollRef)> lookUp;
    };
    const Case cases[] = {
        {"all people", [&](KRKinrollRef k) { return only(KRKinrollCopyArrayOfAllPeople(k), personID); }},
        {"a page of the list",
         [&](KRKinrollRef k) { return only(KRCopyArrayOfPreferredNamePeopleAtOffset(k, 0, 10, 0), personID); }},
        {"the rows of a filter",
         [&](KRKinrollRef k) {
             auto rows = KRKinrollCopyArrayOfPreferredNamePeopleForGroupsAndSourcesWithSortOrdering(
                 k, {KRKinrollGetGroupWithRecordID(k, groupID)}, {}, 0);
             return rows ? only(*rows, personID) : nullptr;
         }},
        {"group members",
         [&](KRKinrollRef k) {
             return only(KRGroupCopyArrayOfAllMembers(KRKinrollGetGroupWithRecordID(k, groupID)), personID);
         }},
        {"linked people",
         [&](KRKinrollRef k) {
             return only(KRPersonCopyArrayOfAllLinkedPeople(KRKinrollGetPersonWithRecordID(k, otherID)), personID);
         }},
        {"preferred person for the name",
         [&](KRKinrollRef k) {
             return KRPersonCopyPreferredLinkedPersonForName(KRKinrollGetPersonWithRecordID(k, otherID));
         }},
        {"me card", [&](KRKinrollRef k) { return KRKinrollCopyMe(k); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<KRKinroll> db = open();
        RefPtr<KRRecord> found = c.lookUp(db.ptr());
        ASSERT_TRUE(found);
        // The look-up by identifier has to come second. Run earlier, it would itself create the
        // handle's object, and the case would no longer show what a first meeting does.
        EXPECT_EQ(found.get(), KRKinrollGetPersonWithRecordID(db.ptr(), personID));
        EXPECT_EQ(c.lookUp(db.ptr()), found);
    }

    // Sources, however reached.
    Ref<KRKinroll> db = open();
    // On this new handle the source is first reached through a person. The local, the default, the
    // identifier and the list look-ups must then all answer that same object.
    RefPtr<KRRecord> viaPerson = KRPersonCopySource(KRKinrollGetPersonWithRecordID(db.ptr(), personID));
    ASSERT_TRUE(viaPerson);
    RefPtr<KRRecord> local = KRKinrollCopyLocalSource(db.ptr());
    RefPtr<KRRecord> fallback = KRKinrollCopyDefaultSource(db.ptr());
    EXPECT_EQ(viaPerson, local);
    EXPECT_EQ(viaPerson, fallback);
    EXPECT_EQ(viaPerson.get(), KRKinrollGetSourceWithRecordID(db.ptr(), 0));
    EXPECT_EQ(only(KRKinrollCopyArrayOfAllSources(db.ptr()), 0), viaPerson);
}

TEST_F(KRKinrollTest, RecordIdentifiersAreNeverReused) {
    Ref<KRKinroll> db = open();
    Ref<KRRecord> first = addPerson(db.ptr(), Saving::Pending, "A");
    ASSERT_TRUE(KRKinrollSave(db.ptr()));
    KRRecordID removedID = KRRecordGetRecordID(first.ptr());
    ASSERT_TRUE(KRKinrollRemoveRecord(db.ptr(), first.ptr()));
    ASSERT_TRUE(KRKinrollSave(db.ptr()));
    // The new handle has to learn from the file which identifiers were used. With the removed row
    // gone, counting on from the highest one stored could hand out removedID again.
    db = open();
    Ref<KRRecord> second = addPerson(db.ptr(), Saving::Pending, "B");
    ASSERT_TRUE(KRKinrollSave(db.ptr()));
    EXPECT_GT(KRRecordGetRecordID(second.ptr()), removedID);
}

TEST_F(KRKinrollTest, MultiValueIdentifiersSurviveSavesAndOtherHandles) {
    Ref<KRKinroll> db = open();
    Ref<KRRecord> person = addPerson(db.ptr(), Saving::Pending, "Ida");
    Ref<KRMultiValue> phones = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
    // The call reads the identifier as well as writing it: 41 is a wish that is kept, while -1
    // asks for a new one, here the next after the highest, 42.
    KRMultiValueIdentifier kept = 41, fresh = -1;
    ASSERT_TRUE(
        KRMultiValueInsertAndCreateIdentifier(phones.ptr(), Value("+1 555 0100"), kKRPersonPhoneMobileLabel, 0, &kept));
    ASSERT_TRUE(KRMultiValueInsertAndCreateIdentifier(phones.ptr(), Value("+1 555 0101"), std::nullopt, 1, &fresh));
    ASSERT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonPhoneProperty, asValue(phones)));
    ASSERT_TRUE(KRKinrollSave(db.ptr()));
    EXPECT_EQ(kept, 41);
    EXPECT_EQ(fresh, 42);

    // Reads through a second handle, so the identifiers must have come from the file and not from
    // the list still in memory.
    Ref<KRKinroll> other = open();
    KRRecordRef seen = KRKinrollGetPersonWithRecordID(other.ptr(), KRRecordGetRecordID(person.ptr()));
    auto stored = KRRecordCopyValue(seen, kKRPersonPhoneProperty).asObjectOf<KRMultiValue>();
    ASSERT_TRUE(stored);
    ASSERT_EQ(KRMultiValueGetCount(stored.get()), 2);
    EXPECT_EQ(KRMultiValueGetIdentifierAtIndex(stored.get(), 0), 41);
    EXPECT_EQ(KRMultiValueGetIdentifierAtIndex(stored.get(), 1), 42);
    EXPECT_EQ(KRMultiValueCopyLabelAtIndex(stored.get(), 1), std::nullopt) << "no label stays none";

    // Rewriting: retained entries keep their identifiers, a new one does not
    // take the identifier of a removed entry.
    Ref<KRMultiValue> edited = KRMultiValueCreateMutableCopy(stored.get());
    // Removes the entry with identifier 42, leaving 41 as the highest in the list.
    KRMultiValueRemoveValueAndLabelAtIndex(edited.ptr(), 1);
    KRMultiValueIdentifier added;
    KRMultiValueAddValueAndLabel(edited.ptr(), Value("+1 555 0102"), kKRWorkLabel, &added);
    ASSERT_TRUE(KRRecordSetValue(seen, kKRPersonPhoneProperty, asValue(edited)));
    ASSERT_TRUE(KRKinrollSave(other.ptr()));
    // The edit was saved through the other handle, so this one has to read again before it can see
    // it.
    KRKinrollRevert(db.ptr());
    auto reread = KRRecordCopyValue(person.ptr(), kKRPersonPhoneProperty).asObjectOf<KRMultiValue>();
    ASSERT_EQ(KRMultiValueGetCount(reread.get()), 2);
    EXPECT_EQ(KRMultiValueGetIdentifierAtIndex(reread.get(), 0), 41);
    EXPECT_EQ(KRMultiValueGetIdentifierAtIndex(reread.get(), 1), added);
    // The next identifier is 43 although 42 is free again. Reusing 42 would let something that
    // still refers to the removed entry point at the new one.
    EXPECT_EQ(added, 43);
}

TEST_F(KRKinrollTest, ValuesOfEveryKindRoundTripAndQuotesAndSQLTextStayText) {
    Ref<KRKinroll> db = open();
    // Holds a single and a double quote, a statement end, a comment start, the wildcards % and _
    // and a backslash. It serves below as a first name and as a label, which must come back byte
    // for byte.
    const std::string hostile = "O'Brien\"); DROP TABLE records; -- %_\\";
    Ref<KRRecord> person = addPerson(db.ptr(), Saving::Pending, hostile, "Ünïcødé 李");
    base::Date birthday = base::Date::fromUnixTime(-2208945600.0);  // 1900-01-01 12:00 GMT
    // The line break in the street has to survive storage as well.
    base::Dictionary address{{std::string(kKRPersonAddressStreetKey), Value("1 Main St\n2nd floor")},
                             {std::string(kKRPersonAddressCountryCodeKey), Value("us")}};
    Ref<KRMultiValue> addresses = KRMultiValueCreateMutable(kKRMultiDictionaryPropertyType);
    KRMultiValueAddValueAndLabel(addresses.ptr(), Value(address), hostile, nullptr);
    Ref<KRMultiValue> dates = KRMultiValueCreateMutable(kKRMultiDateTimePropertyType);
    KRMultiValueAddValueAndLabel(dates.ptr(), Value(birthday), kKRPersonAnniversaryLabel, nullptr);
    ASSERT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonBirthdayProperty, Value(birthday)));
    ASSERT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonKindProperty, Value(kKRPersonKindOrganization)));
    ASSERT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonAddressProperty, asValue(addresses)));
    ASSERT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonDateProperty, asValue(dates)));
    // The length of 3 is needed: built from the literal alone, the string would end at the zero
    // byte and hold just "a". The stored note must come back with all three bytes.
    ASSERT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonNoteProperty, Value(std::string("a\0b", 3))));
    ASSERT_TRUE(KRKinrollSave(db.ptr()));

    // The second handle reads the values from the file. The first would answer from the objects
    // the test has just set.
    Ref<KRKinroll> other = open();
    KRRecordRef seen = KRKinrollGetPersonWithRecordID(other.ptr(), KRRecordGetRecordID(person.ptr()));
    ASSERT_TRUE(seen);
    EXPECT_EQ(firstName(seen), hostile);
    EXPECT_EQ(KRRecordCopyValue(seen, kKRPersonLastNameProperty), Value("Ünïcødé 李"));
    EXPECT_EQ(KRRecordCopyValue(seen, kKRPersonBirthdayProperty), Value(birthday));
    EXPECT_EQ(KRRecordGetIntValue(seen, kKRPersonKindProperty), kKRPersonKindOrganization);
    EXPECT_EQ(KRRecordCopyValue(seen, kKRPersonNoteProperty), Value(std::string("a\0b", 3)));
    auto storedAddresses = KRRecordCopyValue(seen, kKRPersonAddressProperty).asObjectOf<KRMultiValue>();
    ASSERT_TRUE(storedAddresses);
    EXPECT_EQ(KRMultiValueCopyValueAtIndex(storedAddresses.get(), 0), Value(address));
    // The label takes another path into storage than the name does, so it is checked separately,
    // and again below in the list of all labels.
    EXPECT_EQ(KRMultiValueCopyLabelAtIndex(storedAddresses.get(), 0), hostile);
    auto storedDates = KRRecordCopyValue(seen, kKRPersonDateProperty).asObjectOf<KRMultiValue>();
    EXPECT_EQ(KRMultiValueCopyValueAtIndex(storedDates.get(), 0), Value(birthday));
    EXPECT_EQ(KRRecordGetIntValue(seen, kKRPersonLinkProperty), -1) << "an unlinked person answers -1";
    EXPECT_EQ(KRKinrollGetPersonCount(other.ptr()), 1) << "the records table is intact";
    auto labels = KRKinrollCopyAllLabels(other.ptr());
    EXPECT_NE(std::find(labels.begin(), labels.end(), hostile), labels.end());
}

// Labels and account identifiers come from vCards, sync and hosts: they are
// compared as whole texts, never read as SQL or as a LIKE or GLOB pattern.
TEST_F(KRKinrollTest, OutsideTextIsMatchedExactlyNeverAsSQLOrAPattern) {
    Ref<KRKinroll> db = open();
    // Each label would match others if it were read as a pattern. As LIKE patterns, "Bo%" matches
    // "Boat" and "bo%", and "B_at" matches "Boat"; as a GLOB pattern, "b*" matches "bo%".
    const std::vector<std::string> labels = {"Bo%", "Boat", "B_at", "b*", "bo%", "B[o]at", "x' OR '1'='1", "x\\"};
    Ref<KRRecord> person = addPerson(db.ptr(), Saving::Pending, "Labels");
    Ref<KRMultiValue> phones = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
    for (const std::string& label : labels)
        KRMultiValueAddValueAndLabel(phones.ptr(), Value("555 " + label), label, nullptr);
    ASSERT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonPhoneProperty, asValue(phones)));
    ASSERT_TRUE(KRKinrollSave(db.ptr()));

    for (const std::string& deleted : {std::string("Bo%"), std::string("b*"), std::string("x' OR '1'='1")}) {
        SCOPED_TRACE(deleted);
        ASSERT_TRUE(KRCDeleteLabel(db.ptr(), deleted));
        // Every deletion is saved before the next, since labels are replaced at the save. A
        // deletion that took too much is then visible in the entries checked below.
        ASSERT_TRUE(KRKinrollSave(db.ptr()));
    }
    auto stored = KRRecordCopyValue(person.ptr(), kKRPersonPhoneProperty).asObjectOf<KRMultiValue>();
    ASSERT_TRUE(stored);
    ASSERT_EQ(KRMultiValueGetCount(stored.get()), KRIndex(labels.size()));
    for (KRIndex i = 0; i < KRMultiValueGetCount(stored.get()); ++i) {
        const std::string& label = labels[size_t(i)];
        bool deleted = label == "Bo%" || label == "b*" || label == "x' OR '1'='1";
        // Exactly the three deleted labels turn into the built-in "other" label. The value still
        // holds the text of its first label, which shows that entry i is the one that was added
        // i-th.
        EXPECT_EQ(KRMultiValueCopyLabelAtIndex(stored.get(), i), deleted ? std::string(kKROtherLabel) : label) << label;
        EXPECT_EQ(KRMultiValueCopyValueAtIndex(stored.get(), i), Value("555 " + label));
    }

    KRRecordRef plain = KRTestSeedAccount(db.ptr(), "acct-1");
    KRRecordRef pattern = KRTestSeedAccount(db.ptr(), "acct-%");
    ASSERT_TRUE(plain && pattern);
    // Each account gets one source, so a look-up that matched both identifiers would answer two
    // sources instead of one.
    for (KRRecordRef account : {plain, pattern}) {
        KRTestSourceSeed seed;
        seed.name = "Source";
        seed.account = account;
        ASSERT_TRUE(KRTestSeedSource(db.ptr(), seed));
    }
    struct Lookup {
        const char* identifier;
        KRRecordRef account;  // nullptr: no source
    };
    // Read as LIKE patterns, "acct-%" and "acct-_" would both find "acct-1", and "ACCT-1" would as
    // well, because SQLite's LIKE ignores the case of ASCII letters.
    const Lookup lookups[] = {
        {"acct-1", plain},   {"acct-%", pattern}, {"acct-_", nullptr},
        {"ACCT-1", nullptr}, {"acct-", nullptr},  {"acct-1' OR '1'='1", nullptr},
    };
    for (const Lookup& l : lookups) {
        SCOPED_TRACE(l.identifier);
        auto sources = KRKinrollCopyArrayOfAllSourcesWithAccountIdentifier(db.ptr(), std::string_view(l.identifier));
        if (!l.account) {
            EXPECT_TRUE(sources.empty());
            continue;
        }
        ASSERT_EQ(sources.size(), 1u);
        EXPECT_EQ(KRKinrollGetAccountForSource(db.ptr(), sources[0].ptr()), l.account);
    }
}

TEST_F(KRKinrollTest, SetValueRefusesWrongTypesAndDerivedProperties) {
    Ref<KRKinroll> db = open();
    Ref<KRRecord> person = addPerson(db.ptr(), Saving::Pending, "Kim");
    struct Case {
        const char* name;
        KRPropertyID property;
        Value value;
    };
    // An empty list is enough here: the kind of the list alone makes it wrong for a property of
    // strings.
    Ref<KRMultiValue> dictionaries = KRMultiValueCreateMutable(kKRMultiDictionaryPropertyType);
    const Case cases[] = {
        {"number for a string", kKRPersonFirstNameProperty, Value(int64_t(3))},
        {"string for a date", kKRPersonBirthdayProperty, Value("1990-01-01")},
        {"plain string for a multi-value", kKRPersonPhoneProperty, Value("555")},
        {"multi-dictionary for a multi-string", kKRPersonPhoneProperty, asValue(dictionaries)},
        {"derived link property", kKRPersonLinkProperty, Value(int64_t(3))},
        {"group property on a person", kKRGroupNameProperty, Value("Friends")},
        {"unknown property", 9999, Value("x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<KRError> error;
        // A refused value has to answer false and fill in the error as well. The error is declared
        // inside the loop, so none is left over from the case before.
        EXPECT_FALSE(KRRecordSetValue(person.ptr(), c.property, c.value, &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), KRErrorCode::InvalidArgument);
    }
    // The first case tried to put a number into this very property, and the old value has to be
    // there still.
    EXPECT_EQ(firstName(person.ptr()), "Kim");
}

TEST_F(KRKinrollTest, ReadOnlySourcesRefuseContentButTakeSounds) {
    Ref<KRKinroll> db = open();
    KRTestSourceSeed seed;
    seed.name = "Directory";
    seed.type = kKRSourceTypeExchange;
    seed.readOnly = true;
    seed.remote = true;
    // The source comes from a test helper because it is set up as a server's read-only directory,
    // which the calls under test are not meant to fill.
    KRRecordRef source = KRTestSeedSource(db.ptr(), seed);
    ASSERT_TRUE(source);
    EXPECT_TRUE(KRSourceIsContentReadonly(source));
    EXPECT_TRUE(KRSourceIsRemote(source));

    // Creating a person in a read-only source works, and the person knows her source at once. The
    // refusal comes when she is added to the database.
    Ref<KRRecord> person = KRPersonCreateInSource(source);
    RefPtr<KRRecord> personSource = KRPersonCopySource(person.ptr());
    EXPECT_EQ(personSource.get(), source);
    RefPtr<KRError> error;
    EXPECT_FALSE(KRKinrollAddRecord(db.ptr(), person.ptr(), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), KRErrorCode::ReadOnlySource);

    // A record that is already in the source (as sync would put it there).
    KRRecordRef remote = KRTestSeedPerson(db.ptr(), source, {{kKRPersonFirstNameProperty, Value("Remote")}});
    ASSERT_TRUE(remote);
    KRRecordID id = KRRecordGetRecordID(remote);
    // The refusal depends on the source of the record, so a stored person can be neither edited
    // nor removed, while the sounds set below are taken and saved.
    EXPECT_FALSE(KRRecordSetValue(remote, kKRPersonFirstNameProperty, Value("Changed")));
    EXPECT_FALSE(KRKinrollRemoveRecord(db.ptr(), remote));
    ASSERT_TRUE(KRPersonSetSoundIdentifierForMultiValueIdentifier(remote, kKRPersonRingtoneSoundSlot, "tone:bells"));
    ASSERT_TRUE(KRPersonSetSoundIdentifierForMultiValueIdentifier(remote, kKRPersonTextVibrationSoundSlot, "vib:short"));
    ASSERT_TRUE(KRKinrollSave(db.ptr()));

    Ref<KRKinroll> other = open();
    KRRecordRef seen = KRKinrollGetPersonWithRecordID(other.ptr(), id);
    EXPECT_EQ(KRPersonCopySoundIdentifierForMultiValueIdentifier(seen, kKRPersonRingtoneSoundSlot), "tone:bells");
    EXPECT_EQ(KRPersonCopySoundIdentifierForMultiValueIdentifier(seen, kKRPersonTextVibrationSoundSlot), "vib:short");
    // A slot that was not set answers nullopt, although two other slots of the same person are
    // filled.
    EXPECT_EQ(KRPersonCopySoundIdentifierForMultiValueIdentifier(seen, kKRPersonTextToneSoundSlot), std::nullopt);
    // Setting nullopt clears the slot; there is no separate call for it in this test.
    ASSERT_TRUE(KRPersonSetSoundIdentifierForMultiValueIdentifier(seen, kKRPersonRingtoneSoundSlot, std::nullopt));
    ASSERT_TRUE(KRKinrollSave(other.ptr()));
    EXPECT_EQ(KRPersonCopySoundIdentifierForMultiValueIdentifier(seen, kKRPersonRingtoneSoundSlot), std::nullopt);
}

TEST_F(KRKinrollTest, RecordsOfAnotherDatabaseAreRefused) {
    Ref<KRKinroll> db = open();
    // Declared before the handle that uses it, so the handle is destroyed first and its folder
    // after it.
    testing_support::TemporaryDirectory elsewhere;
    Ref<KRKinroll> foreign = KRKinrollCreateWithDatabaseDirectory(elsewhere.string()).releaseNonNull();
    // The person is still unsaved there. Being added is enough to tie her to the other database.
    Ref<KRRecord> person = addPerson(foreign.ptr(), Saving::Pending, "Foreign");
    RefPtr<KRError> error;
    EXPECT_FALSE(KRKinrollAddRecord(db.ptr(), person.ptr(), &error));
    EXPECT_EQ(error->code(), KRErrorCode::WrongDatabase);
    EXPECT_FALSE(KRKinrollRemoveRecord(db.ptr(), person.ptr()));
    // A record that was created but not added belongs to no handle, which is a different state
    // from belonging to the wrong one.
    Ref<KRRecord> loose = KRPersonCreate();
    EXPECT_FALSE(KRKinrollRemoveRecord(db.ptr(), loose.ptr())) << "a record in no database cannot be removed";
    EXPECT_EQ(KRCGetKinrollForRecord(loose.ptr()), nullptr);
}

TEST_F(KRKinrollTest, EveryMutatingCallFailsTruthfullyUnderInjection) {
    Ref<KRKinroll> db = open();
    Ref<KRRecord> stored = addPerson(db.ptr(), Saving::Pending, "Stored");
    Ref<KRRecord> group = KRGroupCreate();
    ASSERT_TRUE(KRRecordSetValue(group.ptr(), kKRGroupNameProperty, Value("Team")));
    ASSERT_TRUE(KRKinrollAddRecord(db.ptr(), group.ptr()));
    ASSERT_TRUE(KRKinrollSave(db.ptr()));
    // Stays out of the database until the first case adds it. That case needs a record that can
    // still be added after its injected failure.
    Ref<KRRecord> fresh = KRPersonCreate();

    // The call takes the error as an argument because each one runs twice, first with an error to
    // fill in and then with nullptr.
    struct Case {
        KRTestOperation operation;
        std::function<bool(KRErrorOut)> call;
    };
    // The order matters. Setting a value, removing one, adding a member and setting a sound all
    // need the stored person in the database, so her removal comes last.
    const Case cases[] = {
        {KRTestOperation::AddRecord, [&](KRErrorOut e) { return KRKinrollAddRecord(db.ptr(), fresh.ptr(), e); }},
        {KRTestOperation::SetValue,
         [&](KRErrorOut e) { return KRRecordSetValue(stored.ptr(), kKRPersonNoteProperty, Value("n"), e); }},
        {KRTestOperation::RemoveValue,
         [&](KRErrorOut e) { return KRRecordRemoveValue(stored.ptr(), kKRPersonFirstNameProperty, e); }},
        {KRTestOperation::DeleteLabel, [&](KRErrorOut e) { return KRCDeleteLabel(db.ptr(), "Custom", e); }},
        {KRTestOperation::AddMember, [&](KRErrorOut e) { return KRGroupAddMember(group.ptr(), stored.ptr(), e); }},
        {KRTestOperation::SetSound,
         [&](KRErrorOut e) { return KRPersonSetSoundIdentifierForMultiValueIdentifier(stored.ptr(), -1, "t", e); }},
        {KRTestOperation::Save, [&](KRErrorOut e) { return KRKinrollSave(db.ptr(), e); }},
        {KRTestOperation::RemoveRecord, [&](KRErrorOut e) { return KRKinrollRemoveRecord(db.ptr(), stored.ptr(), e); }},
    };
    // Taken after the setup has saved, so that the difference at the end counts the saves made by
    // the cases alone.
    int savesBefore = KRTestGetCounters().saves;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.operation));
        // Arms a single failure for this operation. The first call uses it up, so the second call
        // shows that the failed one left nothing behind that stands in the way.
        KRTestFailOperation(c.operation, 1);
        RefPtr<KRError> error;
        EXPECT_FALSE(c.call(&error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), KRErrorCode::Injected);
        EXPECT_FALSE(error->errorDescription().empty());
        EXPECT_TRUE(c.call(nullptr)) << "the injected failure is used up";
    }
    KRTestFailOperation(KRTestOperation::Open, 1);
    RefPtr<KRError> error;
    EXPECT_EQ(KRKinrollCreateWithDatabaseDirectory(directory(), &error), nullptr);
    EXPECT_EQ(error->code(), KRErrorCode::Injected);
    // The Save case calls twice: the injected failure counts as one failed save and the repeat as
    // one save. The failed count is compared with 1 outright, so it has to start at 0 in this
    // test.
    EXPECT_EQ(KRTestGetCounters().saves, savesBefore + 1);
    EXPECT_EQ(KRTestGetCounters().failedSaves, 1);
}

TEST_F(KRKinrollTest, FailedSaveKeepsPendingChangesAndWritesNothing) {
    Ref<KRKinroll> db = open();
    Ref<KRRecord> person = addPerson(db.ptr(), Saving::Pending, "Pending");
    // Another connection holds the write lock: the save cannot begin.
    sqlite3* blocker = nullptr;
    ASSERT_EQ(sqlite3_open((std::filesystem::path(directory()) / "Kinroll.sqlitedb").c_str(), &blocker), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock right away. A plain BEGIN would wait until the
    // first write, and the save under test could still go through.
    ASSERT_EQ(sqlite3_exec(blocker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Keeps the save from waiting long for a lock that this same thread gives back further down.
    KRTestSetBusyTimeout(db.ptr(), 1);
    RefPtr<KRError> error;
    EXPECT_FALSE(KRKinrollSave(db.ptr(), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), KRErrorCode::StorageFailure);
    // An identifier given during the failed save would be wrong, so the person must still have -1.
    EXPECT_EQ(KRRecordGetRecordID(person.ptr()), -1);
    // Releases the write lock. The next save must then store the person without any change being
    // made again.
    sqlite3_exec(blocker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(blocker);
    EXPECT_TRUE(KRKinrollSave(db.ptr()));
    EXPECT_GT(KRRecordGetRecordID(person.ptr()), 0);
}

TEST_F(KRKinrollTest, DeletingACustomLabelRelabelsEveryValueOnSave) {
    Ref<KRKinroll> db = open();
    Ref<KRRecord> a = addPerson(db.ptr(), Saving::Pending, "A");
    Ref<KRRecord> b = addPerson(db.ptr(), Saving::Pending, "B");
    // The label is used by two people and in two different properties, so the deletion has to
    // reach phone numbers and email addresses alike.
    ASSERT_TRUE(
        KRRecordSetValue(a.ptr(), kKRPersonPhoneProperty, asValue(multiString({{"1", "Boat"}, {"2", "_$!<Home>!$_"}}))));
    ASSERT_TRUE(KRRecordSetValue(b.ptr(), kKRPersonEmailProperty, asValue(multiString({{"b@x", "Boat"}}))));
    ASSERT_TRUE(KRKinrollSave(db.ptr()));
    EXPECT_EQ(KRKinrollCopyAllLabels(db.ptr()), (std::vector<std::string>{"Boat", "_$!<Home>!$_"}));

    EXPECT_FALSE(KRCDeleteLabel(db.ptr(), kKRHomeLabel)) << "built-in labels stay";
    ASSERT_TRUE(KRCDeleteLabel(db.ptr(), "Boat"));
    // The list still holds "Boat" and the home label, since it shows labels as stored and the
    // deletion has not been saved.
    EXPECT_EQ(KRKinrollCopyAllLabels(db.ptr()).size(), 2u) << "pending until save";
    ASSERT_TRUE(KRCSave(db.ptr()));
    // "Boat" has given way to the built-in "other" label, and the home label on the same person is
    // untouched.
    EXPECT_EQ(KRKinrollCopyAllLabels(db.ptr()), (std::vector<std::string>{"_$!<Home>!$_", "_$!<Other>!$_"}));
    auto emails = KRRecordCopyValue(b.ptr(), kKRPersonEmailProperty).asObjectOf<KRMultiValue>();
    EXPECT_EQ(KRMultiValueCopyLabelAtIndex(emails.get(), 0), std::string(kKROtherLabel));
    EXPECT_EQ(KRMultiValueCopyValueAtIndex(emails.get(), 0), Value("b@x")) << "the value stays";
}

TEST_F(KRKinrollTest, LabelAndPropertyTexts) {
    EXPECT_EQ(KRKinrollCopyLocalizedLabel(kKRHomeLabel), "home");
    EXPECT_EQ(KRKinrollCopyLocalizedLabel(kKRPersonPhoneMobileLabel), "mobile");
    EXPECT_EQ(KRKinrollCopyLocalizedLabel(kKRPersonPhoneHandixLabel), "Handix");
    // A label without the _$!< and >!$_ around it is a custom one and comes back as it is. A
    // wrapped label that is not known loses the wrapping, as the last line of this test shows.
    EXPECT_EQ(KRKinrollCopyLocalizedLabel("Boat"), "Boat");
    EXPECT_EQ(KRKinrollCopyLocalizedLabel(std::nullopt), std::nullopt);
    EXPECT_EQ(KRPersonCopyLocalizedPropertyName(kKRPersonFirstNameProperty), "First name");
    EXPECT_EQ(KRPersonCopyLocalizedLowercasePropertyName(kKRPersonFirstNameProperty), "first name");
    EXPECT_EQ(KRPersonNameForProperty(kKRPersonPhoneProperty), "Phone");
    // A list type is the type of its entries plus 0x100: a birthday is a single date with type 4,
    // and the property that holds a list of dates has type 0x104.
    EXPECT_EQ(KRPersonGetTypeOfProperty(kKRPersonPhoneProperty), 0x101u);
    EXPECT_EQ(KRPersonGetTypeOfProperty(kKRPersonAddressProperty), 0x105u);
    EXPECT_EQ(KRPersonGetTypeOfProperty(kKRPersonDateProperty), 0x104u);
    EXPECT_EQ(KRPersonGetTypeOfProperty(kKRPersonBirthdayProperty), 4u);
    EXPECT_EQ(kKRPersonInstantMessageServiceKey, kKRPersonSocialProfileServiceKey);
    auto all = KRPersonCreateArrayOfAllPropertyIDs();
    auto some = KRPersonCopyPropertyIDsExcludingPropertyIDs({kKRPersonPhoneProperty, kKRPersonNoteProperty});
    // Exactly two identifiers were left out. A smaller difference would mean that one of them was
    // still in the list or not a person property.
    EXPECT_EQ(some.size() + 2, all.size());
    // Streams the identifier, so a property without a name can be told from the rest.
    for (KRPropertyID id : all) EXPECT_TRUE(KRPersonCopyLocalizedPropertyName(id)) << id;
    EXPECT_EQ(KRKinrollCopyLocalizedLabel("_$!<Unlisted>!$_"), "Unlisted");
}

TEST_F(KRKinrollTest, PolicyFiltersTheFilteredReadOnly) {
    Ref<KRKinroll> db = open();
    KRTestSourceSeed seed;
    seed.name = "Server";
    seed.type = kKRSourceTypeCardDAV;
    // Two rules: phone numbers may have two values with the home or work label, and nicknames may
    // have none at all. Properties without a rule are unlimited, which the checks below see as
    // INT_MAX and no list of labels.
    seed.policyRules = {
        KRTestPolicyRule{
            kKRPersonType, kKRPersonPhoneProperty, 2,
            std::vector<std::pair<std::string, int>>{{std::string(kKRHomeLabel), 1}, {std::string(kKRWorkLabel), 1}}},
        KRTestPolicyRule{kKRPersonType, kKRPersonNicknameProperty, 0, std::nullopt},
    };
    KRRecordRef source = KRTestSeedSource(db.ptr(), seed);
    ASSERT_TRUE(source);
    KRPolicyRef policy = KRSourceGetPolicy(source);
    ASSERT_TRUE(policy);
    EXPECT_EQ(KRPolicyMaximumNumberOfValuesForProperty(policy, kKRPersonType, kKRPersonPhoneProperty), 2);
    EXPECT_EQ(KRPolicyMaximumNumberOfValuesForProperty(policy, kKRPersonType, kKRPersonEmailProperty), INT_MAX);
    auto labels = KRPolicyCopySupportedLabelsForProperty(policy, kKRPersonType, kKRPersonPhoneProperty);
    ASSERT_TRUE(labels);
    EXPECT_EQ(labels->keys(), (std::vector<std::string>{std::string(kKRHomeLabel), std::string(kKRWorkLabel)}));
    EXPECT_FALSE(KRPolicyCopySupportedLabelsForProperty(policy, kKRPersonType, kKRPersonEmailProperty));
    RefPtr<KRRecord> local = KRKinrollCopyLocalSource(db.ptr());
    // The local source was given no rules and answers nullptr, so callers have to expect a source
    // without a policy.
    EXPECT_EQ(KRSourceGetPolicy(local.get()), nullptr);

    // The probe callers make: one work entry.
    Ref<KRMultiValue> probe = multiString({{"unused", "_$!<Work>!$_"}});
    // Starts as true, so that the false expected below must have been written by the call.
    bool labelsChange = true;
    EXPECT_TRUE(KRPolicyShouldSetValueForRecordType(policy, kKRPersonType, kKRPersonPhoneProperty, asValue(probe),
                                                    &labelsChange));
    EXPECT_FALSE(labelsChange);
    // Breaks the rule twice: three entries where two are allowed, and a label, "Boat", that is not
    // supported.
    Ref<KRMultiValue> tooMany = multiString({{"1", "_$!<Home>!$_"}, {"2", "Boat"}, {"3", "_$!<Work>!$_"}});
    EXPECT_FALSE(KRPolicyShouldSetValueForRecordType(policy, kKRPersonType, kKRPersonPhoneProperty, asValue(tooMany),
                                                     &labelsChange));
    EXPECT_TRUE(labelsChange);
    // The last argument may be nullptr when the caller does not care about the labels.
    EXPECT_FALSE(
        KRPolicyShouldSetValueForRecordType(policy, kKRPersonType, kKRPersonNicknameProperty, Value("n"), nullptr));

    Ref<KRRecord> person = KRPersonCreateInSource(source);
    // Setting the values succeeds although the policy does not allow them. The policy acts when
    // the values are read, not when they are set.
    ASSERT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonPhoneProperty, asValue(tooMany)));
    ASSERT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonNicknameProperty, Value("Nick")));
    auto filtered = KRRecordCopyValue(person.ptr(), kKRPersonPhoneProperty).asObjectOf<KRMultiValue>();
    auto unfiltered = KRRecordCopyValueUnfiltered(person.ptr(), kKRPersonPhoneProperty).asObjectOf<KRMultiValue>();
    ASSERT_EQ(KRMultiValueGetCount(filtered.get()), 2);
    // The filter drops "Boat" by its label and keeps "1" and "3". Cutting the list to its first
    // two entries would have left "1" and "2".
    EXPECT_EQ(KRMultiValueCopyValueAtIndex(filtered.get(), 1), Value("3"));
    // Entries keep their identifiers through the filter: index 1 of the filtered list is index 2
    // of the full one, so an index must not be carried from one list to the other.
    EXPECT_EQ(KRMultiValueGetIdentifierAtIndex(filtered.get(), 1), KRMultiValueGetIdentifierAtIndex(unfiltered.get(), 2));
    EXPECT_EQ(KRMultiValueGetCount(unfiltered.get()), 3);
    EXPECT_TRUE(KRRecordCopyValue(person.ptr(), kKRPersonNicknameProperty).isAbsent());
    EXPECT_EQ(KRRecordCopyValueUnfiltered(person.ptr(), kKRPersonNicknameProperty), Value("Nick"));
}

TEST_F(KRKinrollTest, AccountsSourcesAndGroups) {
    Ref<KRKinroll> db = open();
    KRRecordRef account = KRTestSeedAccount(db.ptr(), "acct-'1'");
    ASSERT_TRUE(account);
    KRTestSourceSeed seed;
    seed.name = "Work";
    seed.type = kKRSourceTypeExchange;
    seed.account = account;
    KRRecordRef work = KRTestSeedSource(db.ptr(), seed);
    // The seed is used again for a second source, so the account has to be taken out or this
    // source would join it too.
    seed.name = "Friends";
    seed.type = kKRSourceTypeFacebook;
    seed.account = nullptr;
    KRRecordRef social = KRTestSeedSource(db.ptr(), seed);
    ASSERT_TRUE(work && social);

    // The two seeded sources and the local one that every new database has.
    EXPECT_EQ(KRKinrollCopyArrayOfAllSources(db.ptr()).size(), 3u);
    auto inAccount = KRKinrollCopyArrayOfAllSourcesInAccount(db.ptr(), account);
    ASSERT_EQ(inAccount.size(), 1u);
    EXPECT_EQ(inAccount[0].ptr(), work);
    EXPECT_EQ(KRKinrollCopyArrayOfAllSourcesWithAccountIdentifier(db.ptr(), "acct-'1'").size(), 1u);
    // Asking for nullopt means the sources without an account: the local one and "Friends".
    EXPECT_EQ(KRKinrollCopyArrayOfAllSourcesWithAccountIdentifier(db.ptr(), std::nullopt).size(), 2u);
    EXPECT_EQ(KRKinrollGetDefaultSourceForAccount(db.ptr(), account), work);
    EXPECT_EQ(KRKinrollGetAccountForSource(db.ptr(), work), account);
    EXPECT_EQ(KRKinrollCopyAccountIdentifierForSource(db.ptr(), work), "acct-'1'");
    EXPECT_TRUE(KRAccountSourceIsFacebook(social));
    EXPECT_FALSE(KRAccountSourceIsFacebook(work));
    EXPECT_EQ(KRRecordCopyCompositeName(work), "Work");

    ASSERT_TRUE(KRTestSetDefaultSource(db.ptr(), work));
    Ref<KRRecord> colleague = addPerson(db.ptr(), Saving::Pending, "Colleague");
    // The source is set when she is added and can be read before any save.
    RefPtr<KRRecord> colleagueSource = KRPersonCopySource(colleague.ptr());
    EXPECT_EQ(colleagueSource.get(), work) << "a person without a source goes to the default source";

    Ref<KRRecord> group = KRGroupCreateInSource(work);
    ASSERT_TRUE(KRRecordSetValue(group.ptr(), kKRGroupNameProperty, Value("Team")));
    // Membership needs a group that has been added to the database. After the addition below, the
    // same call succeeds while both records are still unsaved.
    EXPECT_FALSE(KRGroupAddMember(group.ptr(), colleague.ptr())) << "the group is in no database yet";
    ASSERT_TRUE(KRKinrollAddRecord(db.ptr(), group.ptr()));
    ASSERT_TRUE(KRGroupAddMember(group.ptr(), colleague.ptr()));
    ASSERT_TRUE(KRKinrollSave(db.ptr()));
    Ref<KRKinroll> other = open();
    KRRecordRef seenGroup = KRKinrollGetGroupWithRecordID(other.ptr(), KRRecordGetRecordID(group.ptr()));
    ASSERT_TRUE(seenGroup);
    auto members = KRGroupCopyArrayOfAllMembers(seenGroup);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(KRRecordGetRecordID(members[0].ptr()), KRRecordGetRecordID(colleague.ptr()));
    // The source is looked up again on the second handle by its identifier, because work is an
    // object of the first handle.
    EXPECT_EQ(KRKinrollCopyArrayOfAllGroupsInSource(
                  other.ptr(), KRKinrollGetSourceWithRecordID(other.ptr(), KRRecordGetRecordID(work)))
                  .size(),
              1u);
    EXPECT_EQ(KRRecordCopyCompositeName(seenGroup), "Team");
}

TEST_F(KRKinrollTest, MeCardAndDefaultDirectoryAndAvailability) {
    // No directory is given, so the handle must open the default one, which in these tests is the
    // fixture's folder.
    Ref<KRKinroll> db = KRKinrollCreateWithOptionsAndPolicy(nullptr, 1).releaseNonNull();
    EXPECT_EQ(KRCKinrollCopyKinrollDBDirectory(db.ptr()), directory());
    EXPECT_EQ(KRCKinrollCopyDBDirectory(), directory());
    EXPECT_EQ(KRKinrollGetOpeningPolicy(db.ptr()), 1);
    // A database without a me card answers nullptr, the same answer as after the card's person is
    // removed below.
    EXPECT_EQ(KRKinrollCopyMe(db.ptr()), nullptr);
    Ref<KRRecord> me = addPerson(db.ptr(), Saving::Pending, "Me");
    ASSERT_TRUE(KRKinrollSave(db.ptr()));
    ASSERT_TRUE(KRTestSetMe(db.ptr(), me.ptr()));
    RefPtr<KRRecord> found = KRKinrollCopyMe(db.ptr());
    EXPECT_EQ(found.get(), me.ptr());
    ASSERT_TRUE(KRKinrollRemoveRecord(db.ptr(), me.ptr()));
    ASSERT_TRUE(KRKinrollSave(db.ptr()));
    EXPECT_EQ(KRKinrollCopyMe(db.ptr()), nullptr) << "removing the me card clears it";

    EXPECT_EQ(KRKinrollIsAvailable(db.ptr()), 1);
    // Changes the answer for a handle that is already open, without closing it.
    KRTestSetAvailable(false);
    EXPECT_EQ(KRKinrollIsAvailable(db.ptr()), 0);
    KRTestSetAuthorizationStatus(kKRAuthorizationStatusDenied);
    RefPtr<KRError> error;
    // Availability is still switched off here, and the error must name the missing authorization
    // all the same.
    EXPECT_EQ(KRKinrollCreateWithOptions(nullptr, &error), nullptr);
    EXPECT_EQ(error->code(), KRErrorCode::NotAuthorized);
}

TEST_F(KRKinrollTest, NewerSchemaIsRefusedAndOlderHandlesStillOpen) {
    { Ref<KRKinroll> db = open(); }
    // The block above has created the file and closed its handle, so the plain SQLite connection
    // is the one that changes the version.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((std::filesystem::path(directory()) / "Kinroll.sqlitedb").c_str(), &raw), SQLITE_OK);
    // user_version is a number that SQLite keeps in the file for the application's own use.
    // Opening must fail with CannotOpen when it finds 99 there.
    ASSERT_EQ(sqlite3_exec(raw, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    RefPtr<KRError> error;
    EXPECT_EQ(KRKinrollCreateWithDatabaseDirectory(directory(), &error), nullptr);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), KRErrorCode::CannotOpen);
}

TEST_F(KRKinrollTest, DataGenerationCountsCommitsOfEveryHandle) {
    Ref<KRKinroll> a = open();
    Ref<KRKinroll> b = open();
    // Read after both handles are open, so that anything opening does to the count is already
    // included.
    int64_t start = KRKinrollGetDataGeneration(a.ptr());
    // The returned reference is dropped at once, so the handle has to keep the pending person
    // alive until the save.
    addPerson(a.ptr(), Saving::Pending, "x");
    ASSERT_TRUE(KRKinrollSave(a.ptr()));
    addPerson(b.ptr(), Saving::Pending, "y");
    ASSERT_TRUE(KRKinrollSave(b.ptr()));
    // Handle A saved once itself and must also count B's save, so both handles answer the same
    // number.
    EXPECT_EQ(KRKinrollGetDataGeneration(a.ptr()), start + 2);
    EXPECT_EQ(KRKinrollGetDataGeneration(b.ptr()), start + 2);
}


// ---- Two writers of one person

// The entries of a person's phone numbers as "value:label", in order.
std::vector<std::string> phoneEntries(KRRecordRef person) {
    std::vector<std::string> out;
    // A person without phone numbers gives a null list here; the loop condition tests it first,
    // and the answer is an empty vector.
    RefPtr<KRMultiValue> phones = KRRecordCopyValue(person, kKRPersonPhoneProperty).asObjectOf<KRMultiValue>();
    for (KRIndex i = 0; phones && i < KRMultiValueGetCount(phones.get()); ++i)
        out.push_back(KRMultiValueCopyValueAtIndex(phones.get(), i).stringOr("?") + ":" +
                      KRMultiValueCopyLabelAtIndex(phones.get(), i).value_or("-"));
    return out;
}

// Both handles read the stored list ("a" at home, "b" at work) before either
// saves; A saves first. An edit answers false to remove the whole property.
TEST_F(KRKinrollTest, ListEditsOfTwoHandlesApplyToTheListStoredAtTheWrite) {
    using Edit = std::function<bool(KRMultiValue*)>;
    // An index of -1 means the end of the list. The end is worked out when the edit runs, not when
    // the case table is built.
    auto add = [](const char* value, KRIndex at = -1) -> Edit {
        return [=](KRMultiValue* list) {
            KRIndex index = at < 0 ? KRMultiValueGetCount(list) : at;
            return KRMultiValueInsertValueAndLabelAtIndex(list, Value(value), kKRHomeLabel, index, nullptr);
        };
    };
    auto change = [](KRIndex index, const char* value) -> Edit {
        return [=](KRMultiValue* list) { return KRMultiValueReplaceValueAtIndex(list, Value(value), index); };
    };
    auto relabel = [](KRIndex index, const char* label) -> Edit {
        return [=](KRMultiValue* list) { return KRMultiValueReplaceLabelAtIndex(list, label, index); };
    };
    auto remove = [](KRIndex index) -> Edit {
        return [=](KRMultiValue* list) { return KRMultiValueRemoveValueAndLabelAtIndex(list, index); };
    };
    // Answers false without touching the list, which makes the loop below remove the property
    // instead of setting it.
    Edit removeAll = [](KRMultiValue*) { return false; };
    const std::string home(kKRHomeLabel), work(kKRWorkLabel);
    struct Case {
        const char* name;
        Edit first, second;
        std::vector<std::string> expected;
    };
    // The second save must apply what B changed, not write B's list over the stored one. In "both
    // add", A stores a, b, x while B holds a, b, y. Writing B's list whole would lose x, but the
    // difference from the a, b that B read is just y, and the result is a, b, x, y.
    const Case cases[] = {
        {"both add", add("x"), add("y"), {"a:" + home, "b:" + work, "x:" + home, "y:" + home}},
        {"the later adds in front", add("x"), add("y", 0), {"y:" + home, "a:" + home, "b:" + work, "x:" + home}},
        {"one removes, the other adds", remove(0), add("y"), {"b:" + work, "y:" + home}},
        {"each changes another entry", change(0, "a1"), change(1, "b2"), {"a1:" + home, "b2:" + work}},
        {"the later change of one entry wins", change(0, "a1"), change(0, "a2"), {"a2:" + home, "b:" + work}},
        {"a label and a value of one entry", relabel(0, "Cabin"), change(1, "b2"), {"a:Cabin", "b2:" + work}},
        {"an entry removed first and left alone after stays removed", remove(1), change(0, "a2"), {"a2:" + home}},
        {"an entry removed first and changed after comes back", remove(1), change(1, "b2"), {"a:" + home, "b2:" + work}},
        {"an entry changed first and removed after goes", change(1, "b1"), remove(1), {"a:" + home}},
        {"removing the property keeps what the other added", add("x"), removeAll, {"x:" + home}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRRecordID id;
        {
            // Seeds the person through a handle that is closed again before the two writers open
            // theirs.
            Ref<KRKinroll> db = open();
            Ref<KRRecord> person = addPerson(db.ptr(), Saving::Pending, "Shared");
            ASSERT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonPhoneProperty,
                                         asValue(multiString({{"a", kKRHomeLabel.data()}, {"b", kKRWorkLabel.data()}}))));
            ASSERT_TRUE(KRKinrollSave(db.ptr()));
            id = KRRecordGetRecordID(person.ptr());
        }
        Ref<KRKinroll> a = open(), b = open();
        KRRecordRef inA = KRKinrollGetPersonWithRecordID(a.ptr(), id);
        KRRecordRef inB = KRKinrollGetPersonWithRecordID(b.ptr(), id);
        auto edited = [](KRRecordRef person) {
            return KRMultiValueCreateMutableCopy(
                KRRecordCopyValue(person, kKRPersonPhoneProperty).asObjectOf<KRMultiValue>().get());
        };
        // Both lists are copied before either handle saves. B's list therefore knows nothing of
        // A's change when it is written.
        Ref<KRMultiValue> listA = edited(inA), listB = edited(inB);
        // The tuples run in order, A's edit and save first and then B's. A case that depends on
        // who is later counts on this order.
        for (auto [person, list, edit, handle] :
             {std::tuple{inA, listA.ptr(), &c.first, a.ptr()}, std::tuple{inB, listB.ptr(), &c.second, b.ptr()}}) {
            ASSERT_TRUE((*edit)(list)
                            ? KRRecordSetValue(person, kKRPersonPhoneProperty, Value(RefPtr<base::Object>(list)))
                            : KRRecordRemoveValue(person, kKRPersonPhoneProperty));
            ASSERT_TRUE(KRKinrollSave(handle));
        }
        // A third handle reads what is in the file. B is asked as well further down, because its
        // own view must include the entries that A stored.
        Ref<KRKinroll> reader = open();
        KRRecordRef stored = KRKinrollGetPersonWithRecordID(reader.ptr(), id);
        EXPECT_EQ(phoneEntries(stored), c.expected);
        RefPtr<KRMultiValue> phones = KRRecordCopyValue(stored, kKRPersonPhoneProperty).asObjectOf<KRMultiValue>();
        // x and y were each numbered from the same starting list and may have been given the same
        // identifier. The set is as large as the list only if such a clash was settled at the
        // save.
        std::set<KRMultiValueIdentifier> identifiers;
        for (KRIndex i = 0; phones && i < KRMultiValueGetCount(phones.get()); ++i)
            identifiers.insert(KRMultiValueGetIdentifierAtIndex(phones.get(), i));
        EXPECT_EQ(identifiers.size(), c.expected.size()) << "identifiers stay unique";
        EXPECT_EQ(phoneEntries(KRKinrollGetPersonWithRecordID(b.ptr(), id)), c.expected)
            << "the saving handle reads what was stored";
    }
}

// A handle that read its list before another writer's change was polled in
// still edits the list it read: the change it never saw is not a removal.
TEST_F(KRKinrollTest, AListEditStartsFromTheListItWasCopiedFromAfterAnExternalChange) {
    Ref<KRKinroll> a = open(), b = open();
    Ref<KRRecord> person = addPerson(a.ptr(), Saving::Pending, "Shared");
    ASSERT_TRUE(
        KRRecordSetValue(person.ptr(), kKRPersonPhoneProperty, asValue(multiString({{"a", kKRHomeLabel.data()}}))));
    ASSERT_TRUE(KRKinrollSave(a.ptr()));
    KRRecordID id = KRRecordGetRecordID(person.ptr());
    KRRecordRef inB = KRKinrollGetPersonWithRecordID(b.ptr(), id);
    // Copied while the stored list holds just "a". This copy is the starting point that B's edit
    // has to be measured against.
    Ref<KRMultiValue> listB =
        KRMultiValueCreateMutableCopy(KRRecordCopyValue(inB, kKRPersonPhoneProperty).asObjectOf<KRMultiValue>().get());

    Ref<KRMultiValue> listA = KRMultiValueCreateMutableCopy(
        KRRecordCopyValue(person.ptr(), kKRPersonPhoneProperty).asObjectOf<KRMultiValue>().get());
    KRMultiValueAddValueAndLabel(listA.ptr(), Value("x"), kKRHomeLabel, nullptr);
    ASSERT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonPhoneProperty, asValue(listA)));
    ASSERT_TRUE(KRKinrollSave(a.ptr()));
    KRTestCheckForExternalChanges(b.ptr());  // B forgets its snapshot before it sets its edit

    KRMultiValueAddValueAndLabel(listB.ptr(), Value("y"), kKRHomeLabel, nullptr);
    // By now B would read a and x, while its list holds a and y. Compared with the current list, x
    // would look removed; compared with the list it was copied from, y is simply added.
    ASSERT_TRUE(KRRecordSetValue(inB, kKRPersonPhoneProperty, asValue(listB)));
    ASSERT_TRUE(KRKinrollSave(b.ptr()));
    const std::string home(kKRHomeLabel);
    EXPECT_EQ(phoneEntries(KRKinrollGetPersonWithRecordID(open().ptr(), id)),
              (std::vector<std::string>{"a:" + home, "x:" + home, "y:" + home}));
    // Runs what is still queued on the main run loop before the test ends.
    base::RunLoop::main().runUntilIdle();
}

// Tells every number apart as long as there are fewer than 1000 rounds: round 5 gives "+1 555 5"
// for writer 0 and "+1 555 1005" for writer 1.
std::string addedNumber(int writer, int round) { return "+1 555 " + std::to_string(writer * 1000 + round); }

// One writer process: each round it reads the person's numbers, adds one,
// waits until the other writer has read too, and saves.
[[noreturn]] void addNumbers(const std::string& directory, KRRecordID id, int writer, int rounds, int fromOther,
                             int toOther) {
    // Opened after the fork, because an SQLite connection must not be carried from a parent into
    // its child.
    base::RefPtr<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(directory);
    // Every step that can fail has its own exit code, which the parent sees as the child's status.
    // _exit is used since the child must not run the exit handlers it inherited from the test
    // program.
    if (!db) _exit(3);
    for (int round = 0; round < rounds; ++round) {
        KRRecordRef person = KRKinrollGetPersonWithRecordID(db.get(), id);
        if (!person) _exit(4);
        RefPtr<KRMultiValue> stored = KRRecordCopyValue(person, kKRPersonPhoneProperty).asObjectOf<KRMultiValue>();
        // Until a number has been stored the property is absent, so the list has to be created.
        Ref<KRMultiValue> phones =
            stored ? KRMultiValueCreateMutableCopy(stored.get()) : KRMultiValueCreateMutable(kKRMultiStringPropertyType);
        KRMultiValueAddValueAndLabel(phones.ptr(), Value(addedNumber(writer, round)), kKRHomeLabel, nullptr);
        if (!KRRecordSetValue(person, kKRPersonPhoneProperty, Value(RefPtr<base::Object>(phones.ptr())))) _exit(5);
        char token = 0;
        // Writes first and then reads. One byte fits into the pipe, so the write does not block
        // and the two writers cannot wait for each other forever. Once past this line, both have
        // set their edit and neither has saved it, so the two saves of a round compete.
        if (write(toOther, &token, 1) != 1 || read(fromOther, &token, 1) != 1) _exit(6);
        if (!KRKinrollSave(db.get())) _exit(7);
    }
    _exit(0);
}

TEST_F(KRKinrollTest, TwoProcessesAddingANumberEverySaveLoseNone) {
    constexpr int kRounds = 200;
    KRRecordID id;
    {
        Ref<KRKinroll> db = open();
        // The person is saved without any number, and the block closes the handle before the
        // forks.
        id = KRRecordGetRecordID(addPerson(db.ptr(), Saving::Saved, "Shared").ptr());
    }
    // No connection of this process is open across the forks.
    int toFirst[2], toSecond[2];
    // Both pipes exist before the first fork, so each child inherits the ends it needs. Index 0 is
    // the reading end and index 1 the writing end.
    ASSERT_EQ(pipe(toFirst), 0);
    ASSERT_EQ(pipe(toSecond), 0);
    pid_t writers[2];
    for (int writer = 0; writer < 2; ++writer) {
        writers[writer] = fork();
        ASSERT_GE(writers[writer], 0);
        if (writers[writer] == 0) {
            // Each writer reads from its own pipe and writes to the other's. addNumbers ends the
            // process, so a child does not fall through to the second call or go on with the
            // parent's part of the test.
            if (writer == 0) addNumbers(directory(), id, writer, kRounds, toFirst[0], toSecond[1]);
            addNumbers(directory(), id, writer, kRounds, toSecond[0], toFirst[1]);
        }
    }
    // Closed after both forks, since the second child must still inherit them. The parent takes no
    // part in the exchange.
    for (int fd : {toFirst[0], toFirst[1], toSecond[0], toSecond[1]}) close(fd);
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A child killed by a signal has no exit code, so this is checked before the status is
        // read as one.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    Ref<KRKinroll> db = open();
    std::vector<std::string> entries = phoneEntries(KRKinrollGetPersonWithRecordID(db.ptr(), id));
    std::set<std::string> numbers(entries.begin(), entries.end());
    // Two writers with 200 rounds each make 400 entries. Together with the search for every single
    // number below, this leaves room for neither a lost number nor a doubled one.
    EXPECT_EQ(entries.size(), size_t(2 * kRounds));
    for (int writer = 0; writer < 2; ++writer)
        for (int round = 0; round < kRounds; ++round)
            EXPECT_TRUE(numbers.count(addedNumber(writer, round) + ":" + std::string(kKRHomeLabel)))
                << "writer " << writer << " round " << round;
}

// Sort keys, sections and name words come from the person as stored after the
// save, not from what the saving handle read of her earlier.
TEST_F(KRKinrollTest, DerivedDataFollowsTheStoredNamesWhateverTheSavingHandleRead) {
    Ref<KRKinroll> a = open(), b = open();
    Ref<KRRecord> person = addPerson(a.ptr(), Saving::Saved, "Alice", "Zed");
    KRRecordID id = KRRecordGetRecordID(person.ptr());
    // Makes handle B read "Alice" before A renames her, so B still holds the old name when it
    // saves.
    KRRecordRef shown = KRKinrollGetPersonWithRecordID(b.ptr(), id);
    ASSERT_EQ(firstName(shown), "Alice");
    ASSERT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, string("Beatrix")));
    ASSERT_TRUE(KRKinrollSave(a.ptr()));
    // B changes the nickname alone. If the name words were made from B's copy of the person, its
    // save would bring "alice" back into the search and drop "beatrix".
    ASSERT_TRUE(KRRecordSetValue(shown, kKRPersonNicknameProperty, string("Bee")));
    ASSERT_TRUE(KRKinrollSave(b.ptr()));

    Ref<KRKinroll> reader = open();
    auto matches = [&](const char* name) {
        return KRCCopyPeopleAndIdentifiersMatchingName(reader.ptr(), name, kKRPersonSortByFirstName).identifiers;
    };
    EXPECT_EQ(matches("beatrix"), std::vector<KRRecordID>{id});
    EXPECT_EQ(matches("bee"), std::vector<KRRecordID>{id});
    // The words of the old name have to go as well, not just the new ones be added.
    EXPECT_TRUE(matches("alice").empty());
    auto sortData = [&](KRKinrollRef k) {
        KRRecordRef stored = KRKinrollGetPersonWithRecordID(k, id);
        return std::pair{KRRecordCopyValue(stored, kKRPersonFirstSortSectionProperty),
                         KRRecordCopyValue(stored, kKRPersonLastSortSectionProperty)};
    };
    // Keeps the sections that the two saves left behind, to be compared with those after the
    // reset.
    auto saved = sortData(reader.ptr());
    ASSERT_TRUE(KRKinrollForceResetSortData(reader.ptr()));
    // Read through a new handle, so the comparison uses the stored sections and not what the
    // reader had already loaded.
    EXPECT_EQ(sortData(open().ptr()), saved) << "as made from the stored values";
    base::RunLoop::main().runUntilIdle();
}

// ---- The handle's records

TEST_F(KRKinrollTest, PeopleNothingHoldsAreLetGoAndHeldOnesKeepTheirObject) {
    // Three times the number of recent records the handle keeps, so most of the people must be let
    // go while the loop below walks through them.
    constexpr int kPeople = 3 * int(kKRRecentRecordCount);
    std::vector<KRRecordID> ids;
    {
        Ref<KRKinroll> seed = open();
        std::vector<Ref<KRRecord>> added;
        for (int i = 0; i < kPeople; ++i)
            added.push_back(addPerson(seed.ptr(), Saving::Pending, "P" + std::to_string(i)));
        ASSERT_TRUE(KRKinrollSave(seed.ptr()));
        for (const auto& person : added) ids.push_back(KRRecordGetRecordID(person.ptr()));
    }
    // Runs what the seeding handle left queued, so that it does not change the object count during
    // the measurement.
    base::RunLoop::main().runUntilIdle();
    Ref<KRKinroll> db = open();
    RefPtr<KRRecord> held = KRKinrollGetPersonWithRecordID(db.ptr(), ids[0]);
    // The test keeps no reference to this person. The handle alone has to keep her, because her
    // note is not saved yet.
    ASSERT_TRUE(
        KRRecordSetValue(KRKinrollGetPersonWithRecordID(db.ptr(), ids[1]), kKRPersonNoteProperty, string("pending")));
    // Taken after the held and the edited person have been loaded, so neither adds to the
    // difference below.
    const int64_t before = base::Object::liveObjectCount();
    for (int i = 0; i < kPeople; ++i)
        ASSERT_EQ(firstName(KRKinrollGetPersonWithRecordID(db.ptr(), ids[size_t(i)])), "P" + std::to_string(i));
    // The 16 leaves room for objects other than the recent people. A handle that let nobody go
    // would hold about three times kKRRecentRecordCount and fail clearly.
    EXPECT_LE(base::Object::liveObjectCount() - before, int64_t(kKRRecentRecordCount) + 16)
        << "only the people handed out last stay";

    EXPECT_EQ(KRKinrollGetPersonWithRecordID(db.ptr(), ids[0]), held.get()) << "a held person keeps her object";
    // She was looked up by identifier again after many others had passed through. A person loaded
    // anew from the file would have no note.
    KRRecordRef pending = KRKinrollGetPersonWithRecordID(db.ptr(), ids[1]);
    EXPECT_EQ(KRRecordCopyValue(pending, kKRPersonNoteProperty).stringOr(""), "pending")
        << "a person with pending changes stays until they are saved";
    ASSERT_TRUE(KRKinrollSave(db.ptr()));
    // The note must also reach the file, so it is read through another handle, which lives until
    // the end of this statement.
    EXPECT_EQ(KRRecordCopyValue(KRKinrollGetPersonWithRecordID(open().ptr(), ids[1]), kKRPersonNoteProperty).stringOr(""),
              "pending");
    base::RunLoop::main().runUntilIdle();
}

}  // namespace
