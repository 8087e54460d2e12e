/*
 * Takes people through vCard data and back, and checks that what comes out equals what went in.
 * Records are built or parsed, written by the exporter, parsed again and compared as
 * KRVCardFields, which covers a whole person in one equality check. Where storage matters, one
 * database handle writes and saves while a second one reads, so the comparison sees saved values
 * and not the objects still in memory. Other checks cover linked people, data that holds no card,
 * and properties the parser keeps without knowing them.
 */
#include "Testing/DatabaseTest.h"

#include "Base/ImageCodec.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRPersonImage.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRVCardExporter.h"
#include "ContactsDatabase/KRVCardParser.h"

#include <gtest/gtest.h>

// GoogleTest finds this overload by argument-dependent lookup when it prints a failed comparison,
// so it belongs beside the type it prints and not in the unnamed namespace below.
void PrintTo(const KRVCardLabeledValue& v, std::ostream* out);

namespace {

// Copies the characters without a terminating zero, so "" becomes data of length zero and
// "\xFF\xFE" exactly two bytes.
base::Data bytes(std::string_view text) { return base::Data(text.begin(), text.end()); }
std::string text(const base::Data& data) { return std::string(data.begin(), data.end()); }

class VCardDatabaseTest : public testing_support::DatabaseTest {
protected:
    // GoogleTest runs this even after a failed ASSERT has left the test early. The codec is set
    // through a free function and belongs to no fixture object, so it is reset here rather than
    // left to a destructor.
    void TearDown() override {
        KRImageSetCodec(std::nullopt);
        DatabaseTest::TearDown();
    }

    // Imports the data into the database, saves, and answers the people as a
    // second handle reads them.
    std::vector<KRRecordRef> importAndReread(KRKinrollRef kinroll, KRKinrollRef reader, const base::Data& data) {
        // These references keep the imported records alive until their IDs have been read below.
        std::vector<base::Ref<KRRecord>> people = KRPersonCreatePeopleFromVCardRepresentation(data);
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile
        // in a function that returns a vector.
        for (const auto& person : people) EXPECT_TRUE(KRKinrollAddRecord(kinroll, person.ptr()));
        EXPECT_TRUE(KRKinrollSave(kinroll));
        // Holds plain handles obtained from the reader, without owning references, so the reader
        // should outlive their use. A failed lookup can leave a null entry, which callers check
        // before reading fields.
        std::vector<KRRecordRef> reread;
        for (const auto& person : people)
            reread.push_back(KRKinrollGetPersonWithRecordID(reader, KRRecordGetRecordID(person.ptr())));
        return reread;
    }

    static base::Value dictionary(std::initializer_list<std::pair<std::string_view, std::string_view>> entries) {
        base::Dictionary d;
        for (const auto& [key, value] : entries) d.set(std::string(key), base::Value(value));
        return base::Value(std::move(d));
    }

    // A person with a value in every field a card carries.
    base::Ref<KRRecord> fullPerson(KRKinrollRef kinroll) {
        // Pending leaves the save to the caller, after all the values below have been set.
        base::Ref<KRRecord> p = addPerson(kinroll, Saving::Pending, "Zoë", "Ōtsuka-李");
        // The first element spells out std::pair, which fixes the element type of the list; the
        // later braces convert to it. The semicolon, comma and line break in the last values are
        // characters a vCard has to escape, and the names and note go beyond ASCII.
        for (auto [property, value] : {std::pair{kKRPersonPrefixProperty, "Dr."},
                                       {kKRPersonMiddleNameProperty, "Renée"},
                                       {kKRPersonSuffixProperty, "Jr."},
                                       {kKRPersonNicknameProperty, "Zo"},
                                       {kKRPersonLastNamePhoneticProperty, "おおつか"},
                                       {kKRPersonOrganizationProperty, "Café Ünited"},
                                       {kKRPersonDepartmentProperty, "R&D; Labs"},
                                       {kKRPersonJobTitleProperty, "Chef, head"},
                                       {kKRPersonNoteProperty, "Line one\nline two: ünïcode"}})
            EXPECT_TRUE(KRRecordSetValue(p.ptr(), property, base::Value(value)));
        // 29 February needs a leap year: 1604 divides by 4 and not by 100, so the date exists.
        EXPECT_TRUE(KRRecordSetValue(p.ptr(), kKRPersonBirthdayProperty, base::Value(KRVCardDateFromDay(1604, 2, 29))));
        // Covers three kinds of label: a built-in one in its _$!<…>!$_ form, a custom one, and
        // none at all. The unlabelled number has to survive as well, which is why the test expects
        // three phones.
        EXPECT_TRUE(KRRecordSetValue(
            p.ptr(), kKRPersonPhoneProperty,
            asValue(multiString({{"+33 1 23 45 67 89", "_$!<Mobile>!$_"}, {"555-0100", "Boat"}, {"112", nullptr}}))));
        EXPECT_TRUE(KRRecordSetValue(p.ptr(), kKRPersonEmailProperty,
                                     asValue(multiString({{"zoe@example.org", "_$!<Work>!$_"}}))));
        EXPECT_TRUE(
            KRRecordSetValue(p.ptr(), kKRPersonURLProperty, asValue(multiString({{"https://example.org/z", "blog"}}))));
        auto addresses = KRMultiValueCreateMutable(kKRMultiDictionaryPropertyType);
        // The line break inside the street has to come back as part of one value, not as a new
        // line of the card.
        KRMultiValueAddValueAndLabel(addresses.ptr(),
                                     dictionary({{"Street", "1 Rue de l'Église\nBât. B"},
                                                 {"City", "Paris"},
                                                 {"ZIP", "75001"},
                                                 {"Country", "France"},
                                                 {"CountryCode", "fr"}}),
                                     std::string_view("_$!<Home>!$_"), nullptr);
        EXPECT_TRUE(KRRecordSetValue(p.ptr(), kKRPersonAddressProperty, asValue(addresses)));
        auto dates = KRMultiValueCreateMutable(kKRMultiDateTimePropertyType);
        KRMultiValueAddValueAndLabel(dates.ptr(), base::Value(KRVCardDateFromDay(2001, 6, 9)),
                                     std::string_view("_$!<Anniversary>!$_"), nullptr);
        EXPECT_TRUE(KRRecordSetValue(p.ptr(), kKRPersonDateProperty, asValue(dates)));
        // Width 4 by height 3 by 4 bytes a pixel gives 48 bytes, all set to 180.
        base::RGBAImage image{4, 3, std::vector<uint8_t>(4 * 3 * 4, 180)};
        EXPECT_TRUE(KRPersonSetImageData(p.ptr(), base::ImageCodec::encodePNG(image)));
        return p;
    }
};

TEST_F(VCardDatabaseTest, APersonSurvivesExportAndImportInBothModes) {
    auto kinroll = open();
    auto person = fullPerson(kinroll.ptr());
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    auto reader = open();
    // The expected fields are read through the second handle too, so both sides of the comparison
    // have been through the database.
    KRVCardFields expected =
        KRVCardFieldsFromPerson(KRKinrollGetPersonWithRecordID(reader.ptr(), KRRecordGetRecordID(person.ptr())));
    ASSERT_EQ(expected.phones.size(), 3u);
    ASSERT_FALSE(expected.photo.empty());

    // Mode 1 writes version 3.0 and mode 0 writes 2.1. Each pass adds another person to the same
    // database; looking the person up by record ID keeps the copies apart.
    for (int mode : {1, 0}) {
        base::Data card = KRVCardExporter::vCardRepresentationOfRecord(person.ptr(), mode);
        EXPECT_NE(text(card).find(mode == 1 ? "VERSION:3.0" : "VERSION:2.1"), std::string::npos);
        std::vector<KRRecordRef> reread = importAndReread(kinroll.ptr(), reader.ptr(), card);
        ASSERT_EQ(reread.size(), 1u) << mode;
        // Checked before the fields are read, because the lookup by ID may have found nobody.
        ASSERT_TRUE(reread[0]);
        EXPECT_EQ(KRVCardFieldsFromPerson(reread[0]), expected) << "mode " << mode << "\n" << text(card);
    }
}

TEST_F(VCardDatabaseTest, UnknownPropertiesAndGroupedLabelsAreKeptWithTheRecordAndWrittenBack) {
    auto kinroll = open();
    auto reader = open();
    // The label in group item1 belongs to a known property, so it becomes the phone's label. Group
    // item2 names an unknown one, so its label has to be kept beside it. The X-LONG value is
    // longer than the 75 octets at which vCard lines are customarily folded, so folding must not
    // alter it.
    const char* card =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane;;;\r\nFN:Jane Doe\r\n"
        "item1.TEL:+1 555 0101\r\nitem1.X-ABLabel:Night line\r\n"
        "X-PRONOUNS;TYPE=pref:she/her\r\n"
        "item2.X-CUSTOM-THING:kept\r\nitem2.X-ABLabel:custom group\r\n"
        "X-LONG:"
        "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789\r\n"
        "END:VCARD\r\n";
    std::vector<KRRecordRef> reread = importAndReread(kinroll.ptr(), reader.ptr(), bytes(card));
    ASSERT_EQ(reread.size(), 1u);
    KRVCardFields fields = KRVCardFieldsFromPerson(reread[0]);
    ASSERT_EQ(fields.phones.size(), 1u);
    EXPECT_EQ(fields.phones[0].label, "Night line");
    // A lower bound: X-PRONOUNS, X-CUSTOM-THING and X-LONG make three, and the label of item2 may
    // count as an entry of its own.
    ASSERT_GE(fields.unknownProperties.size(), 3u);

    // Written back, parsed again: the same kept properties, in their order,
    // the grouped ones still in one group.
    base::Data exported = KRVCardExporter::vCardRepresentationOfRecord(reread[0], 1);
    std::vector<base::Ref<KRRecord>> again = KRPersonCreatePeopleFromVCardRepresentation(exported);
    ASSERT_EQ(again.size(), 1u);
    KRVCardFields fieldsAgain = KRVCardFieldsFromPerson(again[0].ptr());
    EXPECT_EQ(fieldsAgain.unknownProperties, fields.unknownProperties) << text(exported);
    EXPECT_EQ(fieldsAgain.phones, fields.phones);
    EXPECT_NE(text(exported).find("she/her"), std::string::npos);
    // The search is case-sensitive: the card came in with "X-ABLabel" and the exporter writes the
    // name in capitals.
    EXPECT_NE(text(exported).find("X-ABLABEL:custom group"), std::string::npos) << "the label of a kept property";
}

TEST_F(VCardDatabaseTest, ManyPeoplePerDataAndTheUnifiedPerson) {
    auto kinroll = open();
    // Two records with the same name and one phone each. Once they are linked, the unified person
    // must show both numbers, so a count of 2 proves that values were gathered from both.
    auto ada = addPerson(kinroll.ptr(), Saving::Pending, "Ada", "Ünal");
    auto adaAtWork = addPerson(kinroll.ptr(), Saving::Pending, "Ada", "Ünal");
    ASSERT_TRUE(KRRecordSetValue(ada.ptr(), kKRPersonPhoneProperty, asValue(multiString({{"111", "_$!<Home>!$_"}}))));
    ASSERT_TRUE(
        KRRecordSetValue(adaAtWork.ptr(), kKRPersonPhoneProperty, asValue(multiString({{"222", "_$!<Work>!$_"}}))));
    ASSERT_TRUE(KRPersonLinkPerson(ada.ptr(), adaAtWork.ptr()));
    auto bob = addPerson(kinroll.ptr(), Saving::Pending, "Bob");
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));

    auto unified = KRPersonCreateUnifiedPerson(ada.ptr());
    std::vector<base::Ref<KRRecord>> people =
        KRPersonCreatePeopleFromVCardRepresentation(KRVCardExporter::vCardRepresentationOfRecord(unified.ptr(), 1));
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(KRVCardFieldsFromPerson(people[0].ptr()).phones.size(), 2u) << "values of every linked person";

    // One card per listed person, in the order of the list: Ada is parsed first and Bob second, in
    // both versions.
    for (int mode : {0, 1}) {
        base::Data data = KRVCardExporter::vCardRepresentationOfRecords({ada, bob}, mode);
        std::vector<base::Ref<KRRecord>> parsed = KRPersonCreatePeopleFromVCardRepresentation(data);
        ASSERT_EQ(parsed.size(), 2u) << mode;
        EXPECT_EQ(KRRecordCopyValueUnfiltered(parsed[0].ptr(), kKRPersonLastNameProperty).stringOr(), "Ünal")
            << text(data);
        EXPECT_EQ(firstName(parsed[1].ptr()), "Bob");
    }
    // The function without a mode argument gives the same bytes as mode 1.
    EXPECT_EQ(KRPersonCreateVCardRepresentationWithPeople({bob}),
              KRVCardExporter::vCardRepresentationOfRecord(bob.ptr(), 1));

    // The card object itself: a record in no database with the card's values.
    auto card = KRVCardRecord::initWithRecord(ada.ptr());
    base::Ref<KRRecord> record = card->record();
    EXPECT_EQ(KRRecordGetKinroll(record.ptr()), nullptr);
    EXPECT_EQ(KRVCardFieldsFromPerson(record.ptr()), card->fields());
    EXPECT_TRUE(KRPersonCreatePeopleFromVCardRepresentation(bytes("not a card")).empty());

    // Data that holds no people says why, as the reader does; a card leaves
    // the reason alone.
    struct Refused {
        base::Data data;
        const char* reason;
    };
    const Refused refused[] = {
        {bytes("not a card"), "The data holds no vCard."},
        {bytes(""), "The data holds no vCard."},
        {bytes("BEGIN:VCARX\r\nN:Doe;Jo\r\nEND:VCARD\r\n"), "The data holds no vCard."},
        {bytes("\xFF\xFE"), "The data holds no vCard."},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.reason);
        std::string error;
        EXPECT_TRUE(KRPersonCreatePeopleFromVCardRepresentation(r.data, &error).empty());
        EXPECT_EQ(error, r.reason);
        // Emptied so that the second call has to write the reason itself; otherwise the text left
        // by the first would pass the check.
        error.clear();
        EXPECT_TRUE(KRPersonCreatePeopleInSourceWithVCardRepresentation(nullptr, r.data, &error).empty());
        EXPECT_EQ(error, r.reason);
    }
    // Starts out empty, so finding it still empty after a successful parse shows that nothing was
    // written to it.
    std::string error;
    EXPECT_EQ(
        KRPersonCreatePeopleFromVCardRepresentation(KRPersonCreateVCardRepresentationWithPeople({ada}), &error).size(),
        1u);
    EXPECT_EQ(error, "");

    // initWithData answers a RefPtr, which can be null, hence the check before the parser is used.
    base::RefPtr<KRVCardParser> parser =
        KRVCardParser::initWithData(KRVCardExporter::vCardRepresentationOfRecords({ada, bob}, 1));
    ASSERT_TRUE(parser);
    // Pairs each parsed person with the properties the card gave. Ada has a first name, last name
    // and phone, and Bob just a first name. The vectors compare in order, so the sequence of the
    // property IDs matters too.
    auto sorted = parser->sortedPeopleAndProperties();
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted[0].properties,
              (std::vector<int32_t>{kKRPersonFirstNameProperty, kKRPersonLastNameProperty, kKRPersonPhoneProperty}));
    EXPECT_EQ(sorted[1].properties, (std::vector<int32_t>{kKRPersonFirstNameProperty}));
    EXPECT_EQ(firstName(sorted[1].person.ptr()), "Bob");
}

// Card fields that bring only kept properties to a stored person are a
// change of hers like any other: held by the handle and saved.
TEST_F(VCardDatabaseTest, KeptPropertiesWrittenIntoAStoredPersonAreSaved) {
    auto kinroll = open();
    // Saved before the fields are set, so the second save has nothing to write but the kept
    // property. If setting it did not mark the person as changed, the reader would not find it.
    base::Ref<KRRecord> person = addPerson(kinroll.ptr(), Saving::Saved, "Jane");
    KRRecordID id = KRRecordGetRecordID(person.ptr());
    KRVCardFields fields;
    fields.unknownProperties = {KRVCardUnknownProperty{"", "X-PRONOUNS", "", "she/her"}};
    ASSERT_TRUE(KRPersonSetVCardFields(person.ptr(), fields));
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    // Opened after the save, so the property can reach this handle only by way of the database.
    auto reader = open();
    EXPECT_EQ(KRVCardFieldsFromPerson(KRKinrollGetPersonWithRecordID(reader.ptr(), id)).unknownProperties,
              fields.unknownProperties);
    // Runs what is waiting on the main loop while both handles are still alive; they are destroyed
    // when the test body ends, just after this.
    base::RunLoop::main().runUntilIdle();
}

}  // namespace
