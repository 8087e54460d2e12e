/*
 * Checks how a name group merges the names of several linked people: which rows it shows, when a
 * placeholder stands in for differing values, and which records an edit reaches. The fixture saves
 * linked records through one database handle and reads them through a second, so the group sees
 * only stored data. An edit is held by the group until updateRecord() passes it to the people, and
 * it reaches the database when their handle is saved; results are then read through a fresh
 * handle. Later tests cover phonetic filling, composite names, the preferred person and the
 * delegate.
 */
#include "KRNamePropertyGroup.h"

#include "Testing/DatabaseTest.h"
#include "Base/Locale.h"
#include "Base/TextServices.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRPersonNames.h"
#include "ContactsDatabase/KRTestSupport.h"

#include <map>

namespace {

using base::Ref;
using base::RefPtr;

constexpr KRPropertyID kFirst = kKRPersonFirstNameProperty;
constexpr KRPropertyID kLast = kKRPersonLastNameProperty;
constexpr KRPropertyID kMiddle = kKRPersonMiddleNameProperty;
constexpr KRPropertyID kPrefix = kKRPersonPrefixProperty;
constexpr KRPropertyID kSuffix = kKRPersonSuffixProperty;
constexpr KRPropertyID kNickname = kKRPersonNicknameProperty;
constexpr KRPropertyID kFirstPhonetic = kKRPersonFirstNamePhoneticProperty;
constexpr KRPropertyID kLastPhonetic = kKRPersonLastNamePhoneticProperty;
constexpr KRPropertyID kOrganization = kKRPersonOrganizationProperty;

using Names = std::map<KRPropertyID, std::string>;

// One linked person of a contact: its names and whether its source is read-only.
struct Seed {
    // A property left out of the map is not set on the record, which is how the tables express a
    // missing name.
    Names names;
    // Takes effect only once the names are saved, since they must first be written into the
    // source.
    bool readOnly = false;
};

class KRNamePropertyGroupTest : public testing_support::DatabaseHandleTest {
protected:
    void TearDown() override {
        // The second handle is let go first, so that it does not outlive what the base class tears
        // down.
        reader = nullptr;
        DatabaseHandleTest::TearDown();
    }

    // Saves the seeds as one contact, each in a source of its own, linked in
    // order with the seed at `preferred` preferred for the name; read-only
    // seeds then have their sources closed. The linked people are read
    // through a new handle, `reader`, as a card opened afterwards reads them.
    std::vector<Ref<KRUIPerson>> seedContact(const std::vector<Seed>& seeds, size_t preferred = 0) {
        // The order of steps matters: records are added unsaved, linked, given a preferred person
        // and saved together, and only then are sources closed and the people read. It needs at
        // least one seed, and `preferred` must be an index into the seeds.
        std::vector<KRRecordRef> readOnlySources;
        std::vector<Ref<KRRecord>> records;
        for (size_t i = 0; i < seeds.size(); ++i) {
            KRTestSourceSeed source;
            source.name = "Source " + std::to_string(i);
            KRRecordRef made = KRTestSeedSource(kinroll.get(), source);
            // Only noted here. Closing the source now would come before the names below are
            // written into it.
            if (seeds[i].readOnly) readOnlySources.push_back(made);
            Ref<KRRecord> record = addPerson(kinroll.get(), Saving::Pending, "", "", made);
            for (const auto& [property, value] : seeds[i].names)
                EXPECT_TRUE(KRRecordSetValue(record.ptr(), property, base::Value(value)));
            // Each later record is linked to the first, so three seeds need two links to form one
            // contact.
            if (i > 0) {
                EXPECT_TRUE(KRPersonLinkPerson(records.front().ptr(), record.ptr()));
            }
            records.push_back(record);
        }
        // Set after the linking, when the contact is complete, so that the choice holds for the
        // whole set of linked people.
        KRPersonSetPreferredLinkedPersonForName(records[preferred].ptr());
        EXPECT_TRUE(KRKinrollSave(kinroll.get()));
        // Table tests seed a new contact for each case, so the ids of the previous one are
        // dropped; otherwise ids[0] would still name the first case's person.
        ids.clear();
        for (const Ref<KRRecord>& record : records) ids.push_back(KRRecordGetRecordID(record.ptr()));
        for (KRRecordRef source : readOnlySources) EXPECT_TRUE(KRTestSetSourceReadOnly(kinroll.get(), source, true));

        // Opened after the save and after the sources are closed, so that the people read through
        // it show both. It replaces the reader of an earlier seeding.
        reader = open("db");
        std::vector<Ref<KRUIPerson>> people;
        for (KRRecordID id : ids) people.push_back(*KRUIPerson::personWithKRRecordID_fromKinroll(id, reader.get()));
        return people;
    }

    // The preinserted person is handed over before the people, so the group already knows it when
    // it takes them in.
    static Ref<KRNamePropertyGroup> groupOf(std::vector<Ref<KRUIPerson>> people,
                                            RefPtr<KRUIPerson> preinserted = nullptr) {
        Ref<KRNamePropertyGroup> group = KRNamePropertyGroup::init();
        group->setPreinsertedPerson(std::move(preinserted));
        group->setPeople(std::move(people));
        return group;
    }

    // Saves the reader and reads the seed's stored names through another handle.
    Names savedNames(size_t seed) {
        // Saving the reader stores only what updateRecord() has already passed to the people;
        // edits still held by the group do not show up here. The fresh handle then reads from the
        // database and not from the reader's own records.
        EXPECT_TRUE(KRKinrollSave(reader.get()));
        Ref<KRKinroll> check = open("db");
        return namesOf(KRKinrollGetPersonWithRecordID(check.get(), ids.at(seed)));
    }
    static Names namesOf(KRRecordRef person) {
        Names names;
        // A person that was not found reads as having no names, so a comparison with expected
        // names fails instead of crashing.
        if (!person) return names;
        for (KRPropertyID property : KRPersonAdditions::copyNamePropertiesWithCurrentNameFormat()) {
            const base::Value stored = KRRecordCopyValue(person, property);
            // Only properties that hold a string are entered, so comparing whole maps also proves
            // that a name is absent.
            if (const std::string* text = stored.asString()) names[property] = *text;
        }
        return names;
    }

    // Entry i belongs to seed i of the latest seedContact() call.
    std::vector<KRRecordID> ids;
    // The handle the people under test belong to; their edits are stored by saving this one.
    RefPtr<KRKinroll> reader;
};

TEST_F(KRNamePropertyGroupTest, DifferingValuesShowThePlaceholderInsteadOfAValue) {
    struct Case {
        const char* what;
        std::vector<Seed> seeds;
        // Index into seeds of the person preferred for the name.
        size_t preferred;
        KRPropertyID property;
        bool placeholder;
        std::optional<std::string> current;  // valueForProperty
        // The joined values when they differ, otherwise the name of the property.
        std::string placeholderText;
    };
    // The preferred person's value comes first and repeats are dropped: with Anna, Ann, Ann and
    // the first preferred the text is "Anna / Ann". A missing value counts as a difference but
    // adds nothing to the text, so "Lee" against none gives a placeholder reading just "Lee".
    const Case cases[] = {
        {"two first names, the second person preferred",
         {{{{kFirst, "Anna"}}}, {{{kFirst, "Ann"}}}},
         1,
         kFirst,
         true,
         "Ann",
         "Ann / Anna"},
        {"three people, the two others agreeing: their name is listed once",
         {{{{kFirst, "Anna"}}}, {{{kFirst, "Ann"}}}, {{{kFirst, "Ann"}}}},
         0,
         kFirst,
         true,
         "Anna",
         "Anna / Ann"},
        {"three people, the preferred one agreeing with the last",
         {{{{kFirst, "Ann"}}}, {{{kFirst, "Anna"}}}, {{{kFirst, "Ann"}}}},
         2,
         kFirst,
         true,
         "Ann",
         "Ann / Anna"},
        {"a middle name against none: the value of the one who has it",
         {{{{kFirst, "Anna"}}}, {{{kFirst, "Anna"}, {kMiddle, "Lee"}}}},
         0,
         kMiddle,
         true,
         "Lee",
         "Lee"},
        {"the preferred person's value against a missing one",
         {{{{kLast, "Berg"}}}, {{{kFirst, "Anna"}}}},
         0,
         kLast,
         true,
         "Berg",
         "Berg"},
        {"equal values", {{{{kLast, "Berg"}}}, {{{kLast, "Berg"}}}}, 1, kLast, false, "Berg", "Last name"},
        {"missing on both sides", {{{{kFirst, "Anna"}}}, {{{kFirst, "Anna"}}}}, 0, kLast, false, {}, "Last name"},
        {"one person", {{{{kFirst, "Anna"}}}}, 0, kFirst, false, "Anna", "First name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<KRNamePropertyGroup> group = groupOf(seedContact(c.seeds, c.preferred));
        ASSERT_TRUE(group->preferredPerson());
        EXPECT_EQ(group->preferredPerson()->recordID(), ids[c.preferred]);
        const int64_t row = group->rowForProperty(c.property);
        // A wrong row would make the checks below read as nothing, so the test stops here if the
        // property has none.
        ASSERT_NE(row, kKRNamePropertyGroupNoRow);
        EXPECT_EQ(group->showsMultipleValuePlaceholderAtRow(row), c.placeholder);
        EXPECT_EQ(group->valueForProperty(c.property), c.current);
        // The two lookups differ on purpose: the row gives no value while its placeholder shows,
        // but the property still gives the current one.
        EXPECT_EQ(group->valueForRow_whenEditing(row, true), c.placeholder ? std::nullopt : c.current);
        EXPECT_EQ(group->placeholderTextForRow(row), c.placeholderText);
        EXPECT_FALSE(group->hasChanges());
    }
}

TEST_F(KRNamePropertyGroupTest, RowsFollowTheNameFormatAndAddedRowsTakeTheirPlace) {
    struct Case {
        const char* what;
        int nameFormat;
        Names names;
        std::vector<KRPropertyID> rows;  // after the reload
        KRPropertyID added;
        std::vector<KRPropertyID> rowsAfterAdding;
    };
    // First name, last name and company have a row even when empty; the others appear when the
    // person has a value or when they are added. With the last name first, a middle name still
    // follows the first name: last, first, middle, company.
    const Case cases[] = {
        {"a suffix goes before the company",
         kKRPersonCompositeNameFormatFirstNameFirst,
         {{kFirst, "Anna"}},
         {kFirst, kLast, kOrganization},
         kSuffix,
         {kFirst, kLast, kSuffix, kOrganization}},
        {"a prefix goes first",
         kKRPersonCompositeNameFormatFirstNameFirst,
         {{kFirst, "Anna"}},
         {kFirst, kLast, kOrganization},
         kPrefix,
         {kPrefix, kFirst, kLast, kOrganization}},
        {"an optional row somebody has is kept in its place",
         kKRPersonCompositeNameFormatFirstNameFirst,
         {{kFirst, "Anna"}, {kNickname, "Nan"}},
         {kFirst, kLast, kNickname, kOrganization},
         kFirstPhonetic,
         {kFirst, kFirstPhonetic, kLast, kNickname, kOrganization}},
        {"a middle name after the first name, last name first",
         kKRPersonCompositeNameFormatLastNameFirst,
         {{kFirst, "Anna"}},
         {kLast, kFirst, kOrganization},
         kMiddle,
         {kLast, kFirst, kMiddle, kOrganization}},
        {"a phonetic last name after the last name, last name first",
         kKRPersonCompositeNameFormatLastNameFirst,
         {{kFirst, "Anna"}, {kMiddle, "Lee"}},
         {kLast, kFirst, kMiddle, kOrganization},
         kLastPhonetic,
         {kLast, kLastPhonetic, kFirst, kMiddle, kOrganization}},
        {"a row already shown stays where it is",
         kKRPersonCompositeNameFormatFirstNameFirst,
         {{kFirst, "Anna"}, {kSuffix, "Jr."}},
         {kFirst, kLast, kSuffix, kOrganization},
         kSuffix,
         {kFirst, kLast, kSuffix, kOrganization}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the group is made, because the rows are laid out when it takes in its people.
        // Each case sets its own format, so none depends on the one before.
        KRTestSetNameFormatAndSortOrdering(c.nameFormat, kKRPersonSortByLastName);
        Ref<KRNamePropertyGroup> group = groupOf(seedContact({{c.names}}));
        EXPECT_EQ(group->nameProperties(), c.rows);
        group->addNameProperty(c.added);
        EXPECT_EQ(group->nameProperties(), c.rowsAfterAdding);
        const int64_t row = group->rowForProperty(c.added);
        EXPECT_EQ(group->propertyForRow(row), c.added);
        EXPECT_FALSE(group->showsMultipleValuePlaceholderAtRow(row));
        // A newly added row is empty, while adding one that is already shown must keep its value,
        // as with the suffix "Jr.".
        const auto had = c.names.find(c.added);
        EXPECT_EQ(group->valueForRow_whenEditing(row, true),
                  had == c.names.end() ? std::nullopt : std::optional<std::string>(had->second));
    }
}

TEST_F(KRNamePropertyGroupTest, RowsOutsideTheGroupReadAsNothing) {
    Ref<KRNamePropertyGroup> group = groupOf(seedContact({{{{kFirst, "Anna"}}}}));
    // One row before the first, one just past the last, and one far outside.
    for (int64_t row : {int64_t(-1), group->namePropertiesCount(), int64_t(0x7FFFFFFF)}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(group->propertyForRow(row), kKRInvalidPropertyID);
        EXPECT_EQ(group->valueForRow_whenEditing(row, false), std::nullopt);
        EXPECT_EQ(group->placeholderTextForRow(row), "");
        EXPECT_TRUE(group->keyboardSettingsForRow(row).empty());
        EXPECT_FALSE(group->autofillValuesForRow(row));
        group->setValue_atRow(base::Value("Bob"), row);
    }
    // Proves that the setValue_atRow() calls on rows outside the group were dropped without an
    // assertion.
    EXPECT_FALSE(group->hasChanges());
    EXPECT_EQ(group->rowForProperty(kKRPersonEmailProperty), kKRNamePropertyGroupNoRow);
    EXPECT_ASSERTION(group->addNameProperty(kKRPersonEmailProperty), "expected to find name property");
    // Row 0 exists, so it is the integer that is turned down here and not the row.
    EXPECT_ASSERTION(group->setValue_atRow(base::Value(int64_t(3)), 0),
                     "Should only have string properties in name property group.");
}

TEST_F(KRNamePropertyGroupTest, TypedTextIsTrimmedAndItsInnerWhiteSpaceCollapsed) {
    struct Case {
        const char* typed;
        const char* stored;
    };
    // Each inner run of white space becomes one plain space, whatever it is made of: "Anna \n
    // Maria" has a space, a line break and a space between the words and ends up with one space.
    const Case cases[] = {
        {"  Anna   Maria  ", "Anna Maria"},
        {"\tAnna\t\tMaria\n", "Anna Maria"},
        {"Anna \n Maria", "Anna Maria"},
        {"\u00A0Anna\u2003\u2003Maria\u3000", "Anna Maria"},  // Unicode spaces too
        {"Anna", "Anna"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Ref<KRNamePropertyGroup> group = groupOf(seedContact({{{{kFirst, "Ann"}}}, {{{kFirst, "Ann"}}}}));
        group->setValue_atRow(base::Value(c.typed), group->rowForProperty(kFirst));
        EXPECT_TRUE(group->hasChanges());
        // The text is already tidied when it is set, before anything is written to the people.
        EXPECT_EQ(group->valueForProperty(kFirst), c.stored);
        group->updateRecord();
        EXPECT_FALSE(group->hasChanges());
        // Both people get the new name, although it was typed once.
        EXPECT_EQ(savedNames(0).at(kFirst), c.stored);
        EXPECT_EQ(savedNames(1).at(kFirst), c.stored);
    }
}

TEST_F(KRNamePropertyGroupTest, SavingWritesWhatWasSetAndLeavesUntouchedPlaceholdersAlone) {
    // Different first names and middle names, equal last names.
    Ref<KRNamePropertyGroup> group = groupOf(
        seedContact({{{{kFirst, "Anna"}, {kLast, "Berg"}}}, {{{kFirst, "Ann"}, {kMiddle, "Lee"}, {kLast, "Berg"}}}}, 1));
    ASSERT_TRUE(group->showsMultipleValuePlaceholderForProperty(kFirst));
    ASSERT_TRUE(group->showsMultipleValuePlaceholderForProperty(kMiddle));

    // Nothing typed: nothing to write, and saving changes no record.
    group->updateRecord();
    // The first person still has no middle name, so the "Lee" known from the other was not copied
    // over.
    EXPECT_EQ(savedNames(0), (Names{{kFirst, "Anna"}, {kLast, "Berg"}}));

    // Typing a middle name ends its placeholder and goes to both people; the
    // first names still disagree and each person keeps its own.
    group->setValue_atRow(base::Value("Maria"), group->rowForProperty(kMiddle));
    // The last names agree, so this is a plain edit without a placeholder; it too must reach both
    // people.
    group->setValue_atRow(base::Value("Lund"), group->rowForProperty(kLast));
    EXPECT_FALSE(group->showsMultipleValuePlaceholderForProperty(kMiddle));
    EXPECT_TRUE(group->showsMultipleValuePlaceholderForProperty(kFirst));
    group->updateRecord();
    EXPECT_EQ(savedNames(0), (Names{{kFirst, "Anna"}, {kMiddle, "Maria"}, {kLast, "Lund"}}));
    EXPECT_EQ(savedNames(1), (Names{{kFirst, "Ann"}, {kMiddle, "Maria"}, {kLast, "Lund"}}));

    // The placeholder comes back only with a reload, and only where the people still disagree.
    group->reloadFromModel();
    EXPECT_TRUE(group->showsMultipleValuePlaceholderForProperty(kFirst));
    // Both people now have "Maria", so the reload finds nothing to disagree about, while "Anna"
    // and "Ann" are still stored as they were.
    EXPECT_FALSE(group->showsMultipleValuePlaceholderForProperty(kMiddle));
}

TEST_F(KRNamePropertyGroupTest, ClearingRemovesTheNameFromWritablePeopleOnly) {
    struct Case {
        const char* what;
        Names readOnlyNames;  // the third, read-only person's
    };
    const Case cases[] = {
        {"everybody agrees", {{kFirst, "Anna"}, {kLast, "Berg"}}},
        {"the read-only person disagrees (a placeholder is cleared)", {{kFirst, "Ann"}, {kLast, "Berg"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Names names{{kFirst, "Anna"}, {kLast, "Berg"}};
        // The third person's source is closed after seeding, so it can be read but not written.
        Ref<KRNamePropertyGroup> group = groupOf(seedContact({{names}, {names}, {c.readOnlyNames, true}}));
        // An absent value, a null and an empty string all mean clearing. They are set one after
        // another on the same group, so the second and third meet a field that is already empty
        // and must not undo the change.
        for (const base::Value& cleared : {base::Value(), base::Value::null(), base::Value("")}) {
            group->setValue_atRow(cleared, group->rowForProperty(kFirst));
            EXPECT_TRUE(group->hasChanges());
            // The read-only person still has a first name, but that must not bring the placeholder
            // back once the user has cleared the row.
            EXPECT_FALSE(group->showsMultipleValuePlaceholderForProperty(kFirst));
            EXPECT_EQ(group->valueForProperty(kFirst), std::nullopt);
        }
        EXPECT_TRUE(group->canSave());  // the last name is left
        group->updateRecord();
        EXPECT_EQ(savedNames(0), (Names{{kLast, "Berg"}}));
        EXPECT_EQ(savedNames(1), (Names{{kLast, "Berg"}}));
        // The read-only person keeps every name, including the one cleared for the others.
        EXPECT_EQ(savedNames(2), c.readOnlyNames);
    }
}

TEST_F(KRNamePropertyGroupTest, ClearingAnEmptyFieldIsNoChangeAndNothingLeftCannotBeSaved) {
    Ref<KRNamePropertyGroup> group = groupOf(seedContact({{{{kFirst, "Anna"}}}}));
    // The last name was empty to begin with, so setting it to nothing leaves the group unchanged.
    group->setValue_atRow(base::Value(""), group->rowForProperty(kLast));
    EXPECT_FALSE(group->hasChanges());
    EXPECT_TRUE(group->canSave());
    group->setValue_atRow(base::Value(), group->rowForProperty(kFirst));
    EXPECT_TRUE(group->hasChanges());
    // Having changes is not enough for saving: the only name is gone, and at least one must be
    // left.
    EXPECT_FALSE(group->canSave());
    EXPECT_FALSE(KRNamePropertyGroup::init()->canSave());  // no rows
}

TEST_F(KRNamePropertyGroupTest, APreinsertedPersonTakesTheNameAndBecomesPreferredForIt) {
    // Every linked person is read-only: the card gives the name group a new
    // local person, linked with them, that receives the edits. The link set
    // keeps its preferred person, the first read-only one.
    std::vector<Ref<KRUIPerson>> people =
        seedContact({{{{kFirst, "Anna"}, {kLast, "Berg"}}, true}, {{{kFirst, "Ann"}, {kLast, "Berg"}}, true}});
    // Made through the same handle as the other people, then added and linked before the group is
    // built, as the group expects to find it already part of the contact.
    Ref<KRUIPerson> preinserted = KRUIPerson::personInKinroll(reader.get());
    ASSERT_TRUE(preinserted->addToKinroll(reader.get()));
    ASSERT_TRUE(people.front()->linkToPerson(*preinserted));
    // Linking alone must not change the preferred person; otherwise the check at the end could not
    // show that updateRecord() did it.
    ASSERT_EQ(people.front()->preferredPersonForName()->recordID(), ids[0]);
    Ref<KRNamePropertyGroup> group = groupOf(people, preinserted);

    group->setValue_atRow(base::Value("Anne"), group->rowForProperty(kFirst));
    EXPECT_EQ(group->valueForProperty(kFirst), "Anne");
    group->updateRecord();
    EXPECT_TRUE(KRKinrollSave(reader.get()));

    Ref<KRKinroll> check = open("db");
    KRRecordRef stored = KRKinrollGetPersonWithRecordID(check.get(), preinserted->recordID());
    // Only the first name was typed, yet "Berg" is stored too: the new person receives the whole
    // name and not just the edit, since it becomes the one the contact is shown by.
    EXPECT_EQ(namesOf(stored), (Names{{kFirst, "Anne"}, {kLast, "Berg"}}));
    EXPECT_EQ(KRRecordGetRecordID(
                  KRPersonCopyPreferredLinkedPersonForName(KRKinrollGetPersonWithRecordID(check.get(), ids[0])).ptr()),
              preinserted->recordID());
    // The read-only people keep what they had, so the typed "Anne" exists only on the new person.
    EXPECT_EQ(savedNames(0), (Names{{kFirst, "Anna"}, {kLast, "Berg"}}));
    EXPECT_EQ(savedNames(1), (Names{{kFirst, "Ann"}, {kLast, "Berg"}}));
}

TEST_F(KRNamePropertyGroupTest, PhoneticNamesAreFilledFromTheNameWhenEmpty) {
    // A Latin index: names of other scripts are read in Latin letters, names
    // of ideographs in Pinyin (the family-name reading for the last name).
    base::Locale::setPreferredLanguages({"en"});
    base::Locale::setCurrentIdentifier("zh_CN");
    struct Case {
        const char* what;
        Names names;
        KRPropertyID row;
        // Expected both as the result of the filling and as the group's changed state: nothing
        // filled must also mean nothing to save.
        bool filled;
        KRPropertyID phonetic;
        std::optional<std::string> phoneticValue;
    };
    // The first two expected values come from the text service itself, so they hold whatever
    // reading it gives. An existing phonetic value, an empty name, a name already in Latin letters
    // and a property without a counterpart each leave everything as it was.
    const Case cases[] = {
        {"a last name of ideographs",
         {{kLast, "单王"}},
         kLast,
         true,
         kLastPhonetic,
         base::TextServices::pinyin("单王", true)},
        {"a first name of ideographs",
         {{kFirst, "单王"}},
         kFirst,
         true,
         kFirstPhonetic,
         base::TextServices::pinyin("单王", false)},
        {"a Cyrillic middle name", {{kMiddle, "Иван"}}, kMiddle, true, kKRPersonMiddleNamePhoneticProperty, "Ivan"},
        {"a phonetic value already there stays",
         {{kLast, "单王"}, {kLastPhonetic, "Shan"}},
         kLast,
         false,
         kLastPhonetic,
         "Shan"},
        {"a Latin name reads as itself", {{kLast, "Berg"}}, kLast, false, kLastPhonetic, std::nullopt},
        {"an empty name", {{kFirst, "Иван"}}, kLast, false, kLastPhonetic, std::nullopt},
        {"no phonetic counterpart", {{kOrganization, "Иван"}}, kOrganization, false, kFirstPhonetic, std::nullopt},
    };
    ASSERT_NE(cases[0].phoneticValue, cases[1].phoneticValue);  // the family reading matters
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<KRNamePropertyGroup> group = groupOf(seedContact({{c.names}, {c.names}}));
        EXPECT_EQ(group->autofillValuesForRow(group->rowForProperty(c.row)), c.filled);
        EXPECT_EQ(group->hasChanges(), c.filled);
        // Read by property and not by row, because a phonetic name that nobody had gets no row
        // when the group loads.
        EXPECT_EQ(group->valueForProperty(c.phonetic), c.phoneticValue);
    }

    // A filled phonetic name shown in a row is written to every person.
    Ref<KRNamePropertyGroup> group = groupOf(seedContact({{{{kLast, "Иванов"}}}, {{{kLast, "Иванов"}}}}));
    // Neither person has a phonetic name, so its row has to be added before the filling.
    group->addNameProperty(kLastPhonetic);
    EXPECT_TRUE(group->autofillValuesForRow(group->rowForProperty(kLast)));
    EXPECT_FALSE(group->showsMultipleValuePlaceholderForProperty(kLastPhonetic));
    group->updateRecord();
    EXPECT_EQ(savedNames(0).at(kLastPhonetic), "Ivanov");
    EXPECT_EQ(savedNames(1).at(kLastPhonetic), "Ivanov");
}

TEST_F(KRNamePropertyGroupTest, CompositeNamesUseThePreferredPersonsNamePieces) {
    // The other person has a prefix, a middle name and another first name;
    // the header shows the preferred person's name pieces, other rows at their
    // current value.
    std::vector<Ref<KRUIPerson>> people =
        seedContact({{{{kFirst, "Anna"}, {kLast, "Berg"}, {kOrganization, "Acme"}, {kLastPhonetic, "Bairi"}}},
                     {{{kPrefix, "Dr."}, {kFirst, "Ann"}, {kMiddle, "Lee"}, {kLast, "Berg"}}}});
    Ref<KRNamePropertyGroup> group = groupOf(people);
    // "Dr." comes from the second person because the prefix row has no other value. That person's
    // "Ann" and "Lee" stay out, since the first name and the missing middle name are taken from
    // the preferred person.
    EXPECT_EQ(group->copyCompositeName(), "Dr. Anna Berg");
    EXPECT_EQ(group->copyCompositePhoneticName(), "Bairi");

    group->setValue_atRow(base::Value("Maria"), group->rowForProperty(kMiddle));
    group->setValue_atRow(base::Value("Prof."), group->rowForProperty(kPrefix));
    // Typed values count at once, without updateRecord(): the middle name joins in and the new
    // prefix replaces "Dr.".
    EXPECT_EQ(group->copyCompositeName(), "Prof. Anna Maria Berg");

    // The preferred person's kind decides whether the company is the name.
    people[0]->setValue_forProperty(base::Value(int64_t(kKRPersonKindOrganization)), kKRPersonKindProperty);
    // The kind was set on the person object that the group holds, so it applies without a reload.
    EXPECT_EQ(group->copyCompositeName(), "Acme");
    EXPECT_EQ(group->copyCompositeNameIgnoringOrganization(true), "Prof. Anna Maria Berg");

    // Without people there is no name at all, which is told apart from an empty one.
    EXPECT_EQ(KRNamePropertyGroup::init()->copyCompositeName(), std::nullopt);
    EXPECT_EQ(KRNamePropertyGroup::init()->copyCompositePhoneticName(), std::nullopt);
}

TEST_F(KRNamePropertyGroupTest, ThePreferredPersonIsAmongThePeopleAndRefreshingTellsAChange) {
    std::vector<Ref<KRUIPerson>> people = seedContact({{{{kFirst, "Anna"}}}, {{{kFirst, "Ann"}}}}, 1);
    Ref<KRNamePropertyGroup> group = groupOf(people);
    EXPECT_EQ(group->preferredPerson(), people[1].ptr());
    EXPECT_FALSE(group->refreshPreferredPerson());  // the same object again

    // The database's preferred person is not among the people: the first one is.
    Ref<KRNamePropertyGroup> partial = groupOf({people[0]});
    EXPECT_EQ(partial->preferredPerson(), people[0].ptr());

    // Changes the preference on the record, behind the group's back; refreshPreferredPerson() is
    // what makes the group look again and says whether the person is another one.
    KRPersonSetPreferredLinkedPersonForName(people[0]->record());
    EXPECT_TRUE(group->refreshPreferredPerson());
    EXPECT_EQ(group->preferredPerson(), people[0].ptr());

    Ref<KRNamePropertyGroup> empty = KRNamePropertyGroup::init();
    EXPECT_FALSE(empty->refreshPreferredPerson());
    EXPECT_EQ(empty->preferredPerson(), nullptr);
    EXPECT_EQ(empty->namePropertiesCount(), 0);
    // A group without people or rows still answers with the first name as its property.
    EXPECT_EQ(empty->property(), kKRPersonFirstNameProperty);
}

// Stands in for the group's owner: it has a primary value for the first name only and remembers
// which group asked.
class PrimaryValues : public base::Object, public KRPrimaryValueDelegate {
public:
    std::optional<std::string> namePropertyGroup_primaryValueForProperty(KRNamePropertyGroup* group,
                                                                         KRPropertyID property) override {
        asked = group;
        return property == kFirst ? std::optional<std::string>("Anna") : std::nullopt;
    }
    KRNamePropertyGroup* asked = nullptr;
};

TEST_F(KRNamePropertyGroupTest, PrimaryValuesComeFromTheDelegateWhileItLives) {
    Ref<KRNamePropertyGroup> group = KRNamePropertyGroup::init();
    EXPECT_EQ(group->primaryValueForProperty(kFirst), std::nullopt);
    {
        // The inner scope holds the only reference to the delegate, so leaving it destroys the
        // object while the group lives on.
        Ref<PrimaryValues> delegate = base::makeRef<PrimaryValues>();
        group->setDelegate(delegate.ptr());
        EXPECT_EQ(group->primaryValueForProperty(kFirst), "Anna");
        EXPECT_EQ(delegate->asked, group.ptr());
        EXPECT_EQ(group->primaryValueForProperty(kLast), std::nullopt);
        EXPECT_EQ(delegate->retainCount(), 1);  // not kept by the group
    }
    // The group must notice that its delegate is gone and answer with nothing, instead of calling
    // an object that no longer exists.
    EXPECT_EQ(group->delegate(), nullptr);
    EXPECT_EQ(group->primaryValueForProperty(kFirst), std::nullopt);
}

}  // namespace
