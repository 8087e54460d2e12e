/*
 * Exercises KRUIPerson, a wrapper around a database record, from making and comparing people to
 * linking, photos and merging. Most tests put people and sources into the fixture's database with
 * the plain record functions, wrap the records and compare the wrapper's answers with them. Where
 * it matters what was really stored, a second handle is opened on the same database, since the
 * first one also sees its own unsaved changes. A wrapper keeps the list of linked people it has
 * once read, so after a link changes the tests make a new wrapper.
 */
#include "KRUIPerson.h"

#include "Testing/DatabaseTest.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRPersonImage.h"
#include "ContactsDatabase/KRProperties.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Drawing/BitmapContext.h"
#include "Services/DeviceCapabilities.h"

#include <unordered_set>

namespace {

using base::Ref;
using base::RefPtr;

// Adds sources with chosen restrictions to the database handle of the base fixture.
class KRUIPersonTest : public testing_support::DatabaseHandleTest {
protected:
    KRRecordRef seedSource(const std::string& name, bool readOnly, bool remote = false, bool hasPolicy = false) {
        KRTestSourceSeed seed;
        seed.name = name;
        seed.readOnly = readOnly;
        seed.remote = remote;
        seed.hasPolicy = hasPolicy;
        return KRTestSeedSource(kinroll.get(), seed);
    }
    // Sources take no new people once read-only: a source is filled first and
    // then closed, and a new handle reads it closed.
    RefPtr<KRKinroll> closeSourcesAndReopen(const std::vector<KRRecordRef>& sources) {
        // The sources are closed through the old handle, and the returned one reads that state.
        // Records belong to the handle they came from, so callers carry record IDs across and look
        // the people up again.
        for (KRRecordRef source : sources) EXPECT_TRUE(KRTestSetSourceReadOnly(kinroll.get(), source, true));
        return open("db");
    }
};

// Returns the record pointers in the order of the people, so a comparison checks both which record
// objects are wrapped and how they are sorted.
std::vector<KRRecordRef> recordsOf(const std::vector<Ref<KRUIPerson>>& people) {
    std::vector<KRRecordRef> records;
    for (const auto& person : people) records.push_back(person->record());
    return records;
}

TEST_F(KRUIPersonTest, MakersAndTheirProgrammingErrors) {
    // A missing record or an unknown ID is an ordinary result and gives null. A missing database,
    // source or group is a mistake of the caller and asserts.
    EXPECT_FALSE(KRUIPerson::personWithKRPerson(nullptr));
    EXPECT_FALSE(KRUIPerson::personWithKRRecordID_fromKinroll(4242, kinroll.get()));
    EXPECT_ASSERTION(KRUIPerson::personWithKRRecordID_fromKinroll(1, nullptr),
                     "A database must be given to find a person by record ID");
    EXPECT_ASSERTION(KRUIPerson::personInSource(nullptr), "Expected a valid source to create a person in");
    EXPECT_ASSERTION(KRUIPerson::personInKinroll(nullptr), "Expected a valid database to create a person in");
    EXPECT_ASSERTION(KRUIPerson::person()->addToGroup(nullptr), "Trying to add record to a NULL group");

    auto loose = KRUIPerson::person();
    EXPECT_FALSE(loose->kinroll());
    EXPECT_FALSE(loose->source());
    EXPECT_FALSE(loose->hasValidRecordID());
    // A kind that was never set also reads as 0, so this value alone does not show whether a kind
    // has been chosen.
    EXPECT_EQ(loose->kind(), 0);

    Ref<KRRecord> saved = addPerson(kinroll.get(), Saving::Saved, "Anna");
    auto found = KRUIPerson::personWithKRRecordID_fromKinroll(KRRecordGetRecordID(saved.ptr()), kinroll.get());
    ASSERT_TRUE(found);
    // Looking up the ID through the same handle gives the same record object, not a second copy of
    // it.
    EXPECT_EQ(found->record(), saved.ptr());
    EXPECT_EQ(found->kinroll(), kinroll.get());
    EXPECT_TRUE(found->source());
}

TEST_F(KRUIPersonTest, EqualityComparesRecordDatabaseAndSource) {
    Ref<KRRecord> saved = addPerson(kinroll.get(), Saving::Saved, "Anna");
    auto a = KRUIPerson::personWithKRPerson(saved.ptr());
    auto b = KRUIPerson::personWithKRPerson(saved.ptr());
    EXPECT_TRUE(a->isEqual(b.get()));
    // Equal people must have equal hashes, or hashed collections would treat them as different.
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_TRUE(a->isEqual(a->copy().ptr()));

    // The same record read through a second handle on the same database.
    RefPtr<KRKinroll> again = open("db");
    auto c = KRUIPerson::personWithKRRecordID_fromKinroll(a->recordID(), again.get());
    ASSERT_TRUE(c);
    // The two handles hold separate record objects, so this equality has to come from the record
    // ID, database and source and not from the pointer.
    EXPECT_TRUE(a->isEqual(c.get()));
    EXPECT_EQ(a->hash(), c->hash());

    // The same record identifier in another database is another person.
    RefPtr<KRKinroll> other = open("other");
    Ref<KRRecord> stranger = addPerson(other.get(), Saving::Saved, "Bob");
    // Both databases must have given out the same ID. Without that, the difference below would
    // follow from the IDs alone and say nothing about the database.
    ASSERT_EQ(KRRecordGetRecordID(stranger.ptr()), a->recordID());
    EXPECT_FALSE(a->isEqual(KRUIPerson::personWithKRPerson(stranger.ptr()).get()));

    // Unsaved records are equal only to wrappers of the same record object.
    auto n1 = KRUIPerson::person();
    auto n2 = KRUIPerson::person();
    // Neither person has a valid record ID yet. Comparing IDs alone would make all new people
    // equal, so the record object decides here.
    EXPECT_FALSE(n1->isEqual(n2.ptr()));
    EXPECT_TRUE(n1->isEqual(KRUIPerson::personWithKRPerson(n1->record()).get()));
    EXPECT_FALSE(n1->isEqual(saved.ptr()));  // not a wrapper at all
}

TEST_F(KRUIPersonTest, AnAbandonedNewPersonIsNotStoredByAnotherSave) {
    // The new person already knows its database and source, although it has not been added to the
    // database.
    auto abandoned = KRUIPerson::personInKinroll(kinroll.get());
    EXPECT_EQ(abandoned->kinroll(), kinroll.get());
    EXPECT_TRUE(abandoned->source());
    // Taken after the abandoned person was made, which must not be part of this count.
    const int64_t before = KRKinrollGetPersonCount(kinroll.get());

    addPerson(kinroll.get(), Saving::Saved, "Unrelated");
    RefPtr<KRKinroll> reader = open("db");
    // Only "Unrelated" was stored. If the save had carried the abandoned person along, the reader
    // would find before + 2.
    EXPECT_EQ(KRKinrollGetPersonCount(reader.get()), before + 1);

    // Kept, it is added and saved by its owner.
    auto kept = KRUIPerson::personInKinroll(kinroll.get());
    kept->setValue_forProperty(base::Value("Carol"), kKRPersonFirstNameProperty);
    // Being added and then saved is what gives the person a valid record ID and makes it visible
    // to other handles.
    EXPECT_TRUE(kept->addToKinroll(kinroll.get()));
    EXPECT_TRUE(KRKinrollSave(kinroll.get()));
    EXPECT_TRUE(kept->hasValidRecordID());
    EXPECT_FALSE(kept->recordWasDeleted());
    RefPtr<KRKinroll> reader2 = open("db");
    // The two stored people are "Unrelated" and "Carol"; the abandoned one is still missing.
    EXPECT_EQ(KRKinrollGetPersonCount(reader2.get()), before + 2);

    EXPECT_TRUE(KRKinrollRemoveRecord(kinroll.get(), kept->record()));
    EXPECT_TRUE(KRKinrollSave(kinroll.get()));
    // The wrapper holds on to its record after the removal, so it can still be asked whether that
    // record was deleted.
    EXPECT_TRUE(kept->recordWasDeleted());
}

TEST_F(KRUIPersonTest, ValuesAsDisplayText) {
    auto person = KRUIPerson::person();
    person->setValue_forProperty(base::Value("Anna"), kKRPersonFirstNameProperty);
    EXPECT_EQ(person->valueForProperty(kKRPersonFirstNameProperty), base::Value("Anna"));

    // Two numbers share the home label and the third has no label, to show how entries are turned
    // into dictionary keys.
    Ref<KRMultiValue> phones = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
    KRMultiValueAddValueAndLabel(phones.ptr(), base::Value("111"), std::string_view(kKRHomeLabel), nullptr);
    KRMultiValueAddValueAndLabel(phones.ptr(), base::Value("222"), std::string_view(kKRHomeLabel), nullptr);
    KRMultiValueAddValueAndLabel(phones.ptr(), base::Value("333"), std::nullopt, nullptr);
    person->setValue_forProperty(base::Value(RefPtr<base::Object>(phones.ptr())), kKRPersonPhoneProperty);

    const base::Value shown = person->valueForProperty(kKRPersonPhoneProperty);
    ASSERT_TRUE(shown.asDictionary());
    // The expected keys come from the same localization functions, so the test does not depend on
    // the language it runs in.
    const std::string home = KRKinrollCopyLocalizedLabel(kKRHomeLabel).value();
    const std::string phone = KRPersonCopyLocalizedLowercasePropertyName(kKRPersonPhoneProperty).value();
    // The localized label is the key, so the later home number 222 replaces 111. The number
    // without a label is filed under the lowercase name of the property.
    EXPECT_EQ(*shown.asDictionary(), (base::Dictionary{{home, base::Value("222")}, {phone, base::Value("333")}}));
    // A multi-value property without entries gives an empty dictionary and not an absent value.
    EXPECT_EQ(person->valueForProperty(kKRPersonEmailProperty), base::Value(base::Dictionary{}));

    // A birthday has no conversion to display text here, and asking for one is treated as a
    // programming error.
    EXPECT_ASSERTION(person->valueForProperty(kKRPersonBirthdayProperty),
                     "Couldn’t convert property: " +
                         KRPersonCopyLocalizedPropertyName(kKRPersonBirthdayProperty).value());

    // Setting an absent value removes the property.
    person->setValue_forProperty(base::Value(), kKRPersonFirstNameProperty);
    EXPECT_TRUE(person->copyPropertyValue(kKRPersonFirstNameProperty).isAbsent());
}

TEST_F(KRUIPersonTest, KindFollowsTheNames) {
    auto company = KRUIPerson::person();
    // The result tells whether the kind was changed, not whether a kind could be worked out.
    EXPECT_FALSE(company->updatePersonKindFromName());  // no names at all: unchanged
    company->setValue_forProperty(base::Value("Acme"), kKRPersonOrganizationProperty);
    EXPECT_TRUE(company->updatePersonKindFromName());
    EXPECT_EQ(company->kind(), 1);
    // The kind is already 1, so a second update has nothing to change.
    EXPECT_FALSE(company->updatePersonKindFromName());

    // A first name makes it a person, unless the kind of a new person is preserved.
    company->setValue_forProperty(base::Value("Anna"), kKRPersonFirstNameProperty);
    // The company has not been saved and so counts as a new person: this variant leaves its kind
    // at 1 although it now has a first name. The plain update just below moves it to 0.
    EXPECT_FALSE(company->updateNewPersonKindFromName());
    EXPECT_EQ(company->kind(), 1);
    EXPECT_TRUE(company->updatePersonKindFromName());
    EXPECT_EQ(company->kind(), 0);

    // An unset kind differs from both.
    auto anna = KRUIPerson::person();
    anna->setValue_forProperty(base::Value("Anna"), kKRPersonFirstNameProperty);
    // The kind reads as 0 before and after, yet the first update reports a change because 0 was
    // only the reading of an unset kind. The second finds it set and returns false.
    EXPECT_TRUE(anna->updatePersonKindFromName());
    EXPECT_FALSE(anna->updatePersonKindFromName());
}

TEST_F(KRUIPersonTest, SourceNames) {
    // The model name is fixed so that the expected source names do not depend on the device
    // settings of the machine.
    svc::Capabilities::standIn().setModelName("Kinphone");
    KRTestSourceSeed seed;
    seed.name = "";
    KRRecordRef unnamed = KRTestSeedSource(kinroll.get(), seed);
    auto person = KRUIPerson::personInSource(unnamed);
    EXPECT_EQ(person->primarySourceName(), "Kinphone");
    EXPECT_EQ(person->secondarySourceName(), "Kinphone");
    seed.name = "Phone book";
    auto named = KRUIPerson::personInSource(KRTestSeedSource(kinroll.get(), seed));
    EXPECT_EQ(named->secondarySourceName(), "Phone book");
}

TEST_F(KRUIPersonTest, ReadOnlyAndRemoteFollowTheSource) {
    KRTestSourceSeed directory;
    directory.name = "Directory";
    directory.remote = true;
    directory.readOnly = true;
    auto remote = KRUIPerson::personInSource(KRTestSeedSource(kinroll.get(), directory));
    // Checked first because linked people are not reported as remote. The next result depends on
    // this person standing alone.
    EXPECT_FALSE(remote->hasLinkedPeople());
    EXPECT_TRUE(remote->isRemote());
    EXPECT_TRUE(remote->isReadonly());
    auto local = KRUIPerson::personInKinroll(kinroll.get());
    EXPECT_FALSE(local->isRemote());
    EXPECT_FALSE(local->isReadonly());
    // Without a source there is nothing that could make a person remote.
    EXPECT_FALSE(KRUIPerson::person()->isRemote());
}

TEST_F(KRUIPersonTest, LinkedPeopleAreReadOnceAndPreferredPeopleComeFromTheDatabase) {
    // The source is remote but not read-only, so people can still be added to it, and it has a
    // policy for the checks further down.
    KRRecordRef work = seedSource("Work", /*readOnly*/ false, /*remote*/ true, /*hasPolicy*/ true);
    Ref<KRRecord> anna = addPerson(kinroll.get(), Saving::Saved, "Anna");
    Ref<KRRecord> annaAtWork = addPerson(kinroll.get(), Saving::Saved, "Ann", {}, work);

    auto person = KRUIPerson::personWithKRPerson(anna.ptr());
    auto atWork = KRUIPerson::personWithKRPerson(annaAtWork.ptr());
    // The list contains the person itself, so someone without links has a count of 1. This call
    // also makes the wrapper read and keep its list before the link exists.
    EXPECT_EQ(recordsOf(person->linkedPeople()), (std::vector<KRRecordRef>{anna.ptr()}));
    EXPECT_EQ(person->preferredPersonForName().ptr(), person.get());  // unlinked: itself
    EXPECT_FALSE(person->areAllLinkedPeopleReadonly());
    EXPECT_TRUE(atWork->isRemote());

    // This second wrapper has not read its linked people yet, so it can pick up the link made
    // next.
    auto fresh = KRUIPerson::personWithKRPerson(anna.ptr());
    EXPECT_TRUE(fresh->linkToPerson(*atWork));
    EXPECT_TRUE(KRKinrollSave(kinroll.get()));
    // The first wrapper keeps the list it read; a new one sees the link.
    EXPECT_EQ(person->linkedPeopleCount(), 1u);
    EXPECT_EQ(recordsOf(fresh->linkedPeople()), (std::vector<KRRecordRef>{anna.ptr(), annaAtWork.ptr()}));
    EXPECT_NE(fresh->description().find(", 2 linked, "), std::string::npos) << fresh->description();
    // The record is still in the remote source, and its wrapper answered true before it was
    // linked.
    EXPECT_FALSE(KRUIPerson::personWithKRPerson(annaAtWork.ptr())->isRemote());  // linked: never remote

    // Linking keeps the first person's preferences; setting one moves it.
    EXPECT_EQ(fresh->preferredPersonForName()->record(), anna.ptr());
    EXPECT_EQ(fresh->preferredName(), "Anna");
    // The preference is set through one wrapper and seen at once through another, because it is
    // read from the database and not kept in the wrapper as the linked list is.
    atWork->setAsPreferredPersonForName();
    atWork->setAsPreferredPersonForPhoto();
    EXPECT_EQ(fresh->preferredPersonForName()->record(), annaAtWork.ptr());
    EXPECT_EQ(fresh->preferredPersonForPhoto()->record(), annaAtWork.ptr());
    EXPECT_EQ(fresh->preferredName(), "Ann");
    // The name stays that of the wrapped record; only preferredName follows the preference to
    // "Ann".
    EXPECT_EQ(fresh->name(), "Anna");

    // Policies over the linked people, in their order.
    std::vector<KRPolicyRef> expected;
    // People whose source has no policy are left out, so the expected list may be shorter than the
    // list of linked people.
    for (const auto& linked : fresh->linkedPeople())
        if (linked->policy()) expected.push_back(linked->policy());
    EXPECT_EQ(fresh->policiesForAllLinkedPeople(), expected);
    // Makes sure the policy of the Work source is really in the list; otherwise two empty lists
    // would also be equal.
    EXPECT_NE(std::find(expected.begin(), expected.end(), KRSourceGetPolicy(work)), expected.end());

    // Outside any database a person stands alone.
    auto loose = KRUIPerson::person();
    // Even without a database the person is in its own list, and it is its own preferred person.
    EXPECT_EQ(loose->linkedPeopleCount(), 1u);
    EXPECT_EQ(loose->preferredPersonForPhoto().ptr(), loose.ptr());
    EXPECT_FALSE(loose->isMeCard());
}

TEST_F(KRUIPersonTest, AllLinkedPeopleReadOnly) {
    // Both sources start writable because people still have to be added to them. They are closed
    // later by closeSourcesAndReopen.
    KRRecordRef directory = seedSource("Directory", false);
    KRRecordRef archive = seedSource("Archive", false);
    // IDs are kept instead of records, since the people are looked up again through another
    // handle.
    const KRRecordID a = KRRecordGetRecordID(addPerson(kinroll.get(), Saving::Saved, "Anna", {}, directory).ptr());
    const KRRecordID b = KRRecordGetRecordID(addPerson(kinroll.get(), Saving::Saved, "Anna", {}, archive).ptr());
    const KRRecordID local = KRRecordGetRecordID(addPerson(kinroll.get(), Saving::Saved, "Anna").ptr());
    // Anna is still unlinked here and her source is writable.
    EXPECT_FALSE(KRUIPerson::personWithKRRecordID_fromKinroll(a, kinroll.get())->areAllLinkedPeopleReadonly());

    RefPtr<KRKinroll> reader = closeSourcesAndReopen({directory, archive});
    KRRecordRef first = KRKinrollGetPersonWithRecordID(reader.get(), a);
    // Links Anna in Directory with Anna in Archive. Both sources are closed now, so everyone in
    // the list is read-only.
    EXPECT_TRUE(KRPersonLinkPerson(first, KRKinrollGetPersonWithRecordID(reader.get(), b)));
    EXPECT_TRUE(KRUIPerson::personWithKRPerson(first)->areAllLinkedPeopleReadonly());
    EXPECT_TRUE(KRPersonLinkPerson(first, KRKinrollGetPersonWithRecordID(reader.get(), local)));
    // One linked person from a writable source is enough to make the answer false. The wrapper is
    // made anew because an earlier one would keep the list without that person.
    EXPECT_FALSE(KRUIPerson::personWithKRPerson(first)->areAllLinkedPeopleReadonly());
}

TEST_F(KRUIPersonTest, TheMeCardIsFoundThroughEitherSideOfALink) {
    KRRecordRef work = seedSource("Work", false);
    Ref<KRRecord> me = addPerson(kinroll.get(), Saving::Saved, "Me");
    Ref<KRRecord> meAtWork = addPerson(kinroll.get(), Saving::Saved, "Me", {}, work);
    Ref<KRRecord> other = addPerson(kinroll.get(), Saving::Saved, "Other");
    EXPECT_FALSE(KRUIPerson::personWithKRPerson(me.ptr())->isMeCard());  // no me card yet

    ASSERT_TRUE(KRTestSetMe(kinroll.get(), me.ptr()));
    EXPECT_TRUE(KRUIPerson::personWithKRPerson(me.ptr())->isMeCard());
    // The same name is not enough: until the link exists, the person at work is not the me card.
    EXPECT_FALSE(KRUIPerson::personWithKRPerson(meAtWork.ptr())->isMeCard());
    EXPECT_FALSE(KRUIPerson::personWithKRPerson(other.ptr())->isMeCard());

    // The link starts from the work record and the me card is the other end, so the card must be
    // found through the linked people and not only by comparing the record itself.
    EXPECT_TRUE(KRPersonLinkPerson(meAtWork.ptr(), me.ptr()));
    EXPECT_TRUE(KRUIPerson::personWithKRPerson(meAtWork.ptr())->isMeCard());
}

TEST_F(KRUIPersonTest, ReloadAfterADeletionFallsBackToALinkedPerson) {
    KRRecordRef work = seedSource("Work", false);
    Ref<KRRecord> anna = addPerson(kinroll.get(), Saving::Saved, "Anna");
    Ref<KRRecord> annaAtWork = addPerson(kinroll.get(), Saving::Saved, "Anna", {}, work);
    Ref<KRRecord> loner = addPerson(kinroll.get(), Saving::Saved, "Loner");
    EXPECT_TRUE(KRPersonLinkPerson(anna.ptr(), annaAtWork.ptr()));
    EXPECT_TRUE(KRKinrollSave(kinroll.get()));

    auto person = KRUIPerson::personWithKRPerson(anna.ptr());
    auto alone = KRUIPerson::personWithKRPerson(loner.ptr());
    EXPECT_EQ(person->reloadFromDB().get(), person.get());  // still there: itself
    // Both lists are read while everyone still exists. The wrappers keep them, so the linked
    // person is still known after Anna has been removed.
    ASSERT_EQ(person->linkedPeopleCount(), 2u);
    EXPECT_EQ(alone->linkedPeopleCount(), 1u);

    EXPECT_TRUE(KRKinrollRemoveRecord(kinroll.get(), anna.ptr()));
    EXPECT_TRUE(KRKinrollRemoveRecord(kinroll.get(), loner.ptr()));
    EXPECT_TRUE(KRKinrollSave(kinroll.get()));
    // Anna is gone, so the result is a wrapper around the linked record at work instead of the
    // same wrapper as before.
    RefPtr<KRUIPerson> reloaded = person->reloadFromDB();
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->record(), annaAtWork.ptr());
    // The only person in this list is the deleted one, so the result is null.
    EXPECT_FALSE(alone->reloadFromDB());

    // Once every linked person is gone there is nothing to fall back to.
    EXPECT_TRUE(KRKinrollRemoveRecord(kinroll.get(), annaAtWork.ptr()));
    EXPECT_TRUE(KRKinrollSave(kinroll.get()));
    // The old wrapper still lists two people, but neither can be found any more, so reloading
    // gives null rather than a wrapper around a deleted record.
    EXPECT_FALSE(person->reloadFromDB());
}

TEST_F(KRUIPersonTest, CustomLabelsFollowTheSourcePolicy) {
    KRTestSourceSeed seed;
    seed.name = "Exchange";
    // The rule covers the phone property alone and names just the home label. Phone numbers in
    // this source therefore allow no custom labels, while email, which has no rule, still does.
    seed.policyRules.push_back({kKRPersonType, kKRPersonPhoneProperty, std::nullopt,
                                std::vector<std::pair<std::string, int>>{{std::string(kKRHomeLabel), 1}}});
    auto limited = KRUIPerson::personInSource(KRTestSeedSource(kinroll.get(), seed));
    EXPECT_FALSE(limited->allowsCustomLabelsForProperty(kKRPersonPhoneProperty));
    EXPECT_TRUE(limited->allowsCustomLabelsForProperty(kKRPersonEmailProperty));
    EXPECT_TRUE(KRUIPerson::personInKinroll(kinroll.get())->allowsCustomLabelsForProperty(kKRPersonPhoneProperty));
    // A person without a source has no policy either, and nothing limits the labels.
    EXPECT_TRUE(KRUIPerson::person()->allowsCustomLabelsForProperty(kKRPersonPhoneProperty));
}

TEST_F(KRUIPersonTest, NamesAreCopiedOnlyWhereTheRecordHasNone) {
    auto from = KRUIPerson::person();
    from->setValue_forProperty(base::Value("Anna"), kKRPersonFirstNameProperty);
    from->setValue_forProperty(base::Value("Smith"), kKRPersonLastNameProperty);
    auto to = KRUIPerson::person();
    to->setValue_forProperty(base::Value("Jones"), kKRPersonLastNameProperty);
    // Each name is decided by itself: the missing first name becomes "Anna", while "Jones" is kept
    // and not replaced by "Smith".
    to->setNamePropertiesFromPerson(*from);
    EXPECT_EQ(to->copyPropertyValue(kKRPersonFirstNameProperty), base::Value("Anna"));
    EXPECT_EQ(to->copyPropertyValue(kKRPersonLastNameProperty), base::Value("Jones"));
}

TEST_F(KRUIPersonTest, PhotosOfPeopleWithAndWithoutPicture) {
    Ref<KRRecord> anna = addPerson(kinroll.get(), Saving::Saved, "Anna");
    Ref<KRRecord> annaAtWork = addPerson(kinroll.get(), Saving::Saved, "Ann");
    Ref<KRRecord> bob = addPerson(kinroll.get(), Saving::Saved, "Bob");
    // Draws a small picture and stores it as PNG data, so the database has a real image to make
    // the thumbnail from.
    auto context = gfx::BitmapContext::create({8, 8}, 1);
    context->setFillColor(gfx::Color(0, 0, 1, 1));
    context->fillRect({0, 0, 8, 8});
    ASSERT_TRUE(KRPersonSetImageData(annaAtWork.ptr(), context->pngData()));
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    ASSERT_TRUE(
        KRUIPerson::personWithKRPerson(anna.ptr())->linkToPerson(*KRUIPerson::personWithKRPerson(annaAtWork.ptr())));
    // Has to follow the linking: a new link keeps the preferences of the first person, which would
    // leave Anna without a preferred photo.
    KRUIPerson::personWithKRPerson(annaAtWork.ptr())->setAsPreferredPersonForPhoto();
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));

    // The expected thumbnail is read directly from the record that owns the picture, so the
    // wrapper's answers can be compared with it byte for byte.
    const std::optional<base::Data> thumbnail =
        KRPersonCopyImageDataWithFormat(annaAtWork.ptr(), kKRImageFormatThumbnail);
    // Without this check a missing thumbnail would equal the empty result expected for people
    // without a photo, and the comparisons below would prove little.
    ASSERT_TRUE(thumbnail && !thumbnail->empty());
    // hasPhoto is about the record's own picture, hasPreferredPhoto about that of the person
    // preferred for the photo. The two differ for Anna.
    struct Case {
        const char* name;
        KRRecordRef record;
        bool hasPhoto, hasPreferredPhoto;
    };
    // Anna has no picture of her own but is linked with the picture of Ann, preferred for the photo.
    const Case cases[] = {
        {"with picture", annaAtWork.ptr(), true, true},
        {"linked with a picture", anna.ptr(), false, true},
        {"without picture", bob.ptr(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto person = KRUIPerson::personWithKRPerson(c.record);
        EXPECT_EQ(person->hasPhoto(), c.hasPhoto);
        EXPECT_EQ(person->photoThumbnail(), c.hasPhoto ? thumbnail : std::nullopt);
        EXPECT_EQ(person->hasPreferredPhoto(), c.hasPreferredPhoto);
        // Anna gets the thumbnail of Ann's record here, although her own photoThumbnail is absent.
        EXPECT_EQ(person->preferredPhotoThumbnail(), c.hasPreferredPhoto ? thumbnail : std::nullopt);
    }
}

}  // namespace

namespace {

// Reads the values of a multi-value property through the given handle, in stored order. The result
// is empty both when the person is missing and when the property is, so an empty list alone does
// not show that the person exists.
std::vector<std::string> storedValues(KRKinrollRef db, KRRecordID id, KRPropertyID property) {
    std::vector<std::string> out;
    KRRecordRef record = KRKinrollGetPersonWithRecordID(db, id);
    if (!record) return out;
    RefPtr<KRMultiValue> multi = KRRecordCopyValueUnfiltered(record, property).asObjectOf<KRMultiValue>();
    // An absent property leaves multi null, and the loop condition then ends the loop before it is
    // used.
    for (KRIndex i = 0; multi && i < KRMultiValueGetCount(multi.get()); ++i)
        out.push_back(KRMultiValueCopyValueAtIndex(multi.get(), i).stringOr());
    return out;
}

// Builds a multi-value property from plain strings without labels, in the given order.
base::Value stringList(std::initializer_list<const char*> values) {
    Ref<KRMultiValue> multi = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
    for (const char* v : values) KRMultiValueAddValueAndLabel(multi.ptr(), base::Value(v), std::nullopt, nullptr);
    return base::Value(RefPtr<base::Object>(multi.ptr()));
}

TEST_F(KRUIPersonTest, MergingACardAddsOnlyTheChosenPropertiesAndSaves) {
    Ref<KRRecord> stored = addPerson(kinroll.get(), Saving::Saved, "Ann");
    ASSERT_TRUE(KRRecordSetValue(stored.ptr(), kKRPersonPhoneProperty, stringList({"555 0100"})));
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    RefPtr<KRUIPerson> person = KRUIPerson::initWithKRPerson(stored.ptr());
    ASSERT_TRUE(person);

    Ref<KRRecord> card = KRPersonCreate();
    // The first number is the stored one written with a hyphen instead of a space, and the second
    // is new. The email address is there to show that it is left out at first.
    ASSERT_TRUE(KRRecordSetValue(card.ptr(), kKRPersonPhoneProperty, stringList({"555-0100", "555 0199"})));
    ASSERT_TRUE(KRRecordSetValue(card.ptr(), kKRPersonEmailProperty, stringList({"ann@example.org"})));

    // The test does not save after merging. The values can only reach the second handle because
    // the merge saves them itself.
    person->mergeProperties_fromRecord(std::vector<KRPropertyID>{kKRPersonPhoneProperty}, card.ptr());
    RefPtr<KRKinroll> other = open("db");
    // 555-0100 matches the stored 555 0100, which keeps its own spelling, and 555 0199 is added
    // after it.
    EXPECT_EQ(storedValues(other.get(), person->recordID(), kKRPersonPhoneProperty),
              (std::vector<std::string>{"555 0100", "555 0199"}));  // the same number is not added twice
    // The phone check above has already found this person, so the empty list does mean that no
    // email was merged.
    EXPECT_TRUE(storedValues(other.get(), person->recordID(), kKRPersonEmailProperty).empty());

    // Without a list of chosen properties, the email address of the card is merged as well.
    person->mergeValuesFromRecord(card.ptr());
    // Opened again after the second merge, so the check does not depend on what the earlier handle
    // has already read.
    other = open("db");
    EXPECT_EQ(storedValues(other.get(), person->recordID(), kKRPersonEmailProperty),
              std::vector<std::string>{"ann@example.org"});
}

}  // namespace
