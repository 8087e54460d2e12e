// Cards as other programs write them: whole exports under VCards/ (a phone's
// vCard 2.1, a desktop address book's and a web service's vCard 3.0, a mail
// program's Windows charsets, a Japanese phone's Shift_JIS, vCard 4.0), and
// tables of the lines that vary most between writers.
#include "ContactsDatabase/KRVCardParser.h"
#include "ContactsDatabase/KRVCardRecord.h"

#include "Base/ImageCodec.h"
#include "Base/StringUtilities.h"

#include "Testing/TestEnvironment.h"

#include <fstream>
#include <iterator>

void PrintTo(const KRVCardUnknownProperty& p, std::ostream* out);
void PrintTo(const KRVCardLabeledValue& v, std::ostream* out);

namespace {

class KRVCardParserTests : public testing_support::KRTest {};

base::Data bytes(std::string_view s) { return base::Data(s.begin(), s.end()); }
std::string text(const base::Data& d) { return std::string(d.begin(), d.end()); }

base::Data fixture(const std::string& name) {
    std::ifstream file(KR_SOURCE_ROOT "/Tests/Platform/ContactsDatabase/VCards/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    return base::Data(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<KRVCardFields> people(const base::Data& data, size_t* skipped = nullptr) {
    base::RefPtr<KRVCardParser> parser = KRVCardParser::initWithData(data);
    EXPECT_TRUE(parser);
    std::vector<KRVCardFields> out;
    if (!parser) return out;
    for (const auto& card : parser->people()) out.push_back(card->fields());
    if (skipped) *skipped = parser->skippedLineCount();
    return out;
}

// The people of a fixture, which has `count` of them (made up with empty
// ones when it has not, so that a test can go on) and `skipped` lines that
// cannot be read.
std::vector<KRVCardFields> readFixture(const std::string& name, size_t count, size_t skipped = 0) {
    size_t skippedLines = 0;
    std::vector<KRVCardFields> all = people(fixture(name), &skippedLines);
    EXPECT_EQ(all.size(), count) << name;
    EXPECT_EQ(skippedLines, skipped) << name;
    all.resize(count);
    return all;
}

KRVCardFields parseOne(std::string_view card) {
    std::vector<KRVCardFields> all = people(bytes(card));
    return all.empty() ? KRVCardFields() : all.front();
}

// One property in a vCard of the version.
KRVCardFields cardWith(std::string_view version, std::string_view lines) {
    return parseOne("BEGIN:VCARD\r\nVERSION:" + std::string(version) + "\r\nN:Doe;Jane;;;\r\n" + std::string(lines) +
                    "\r\nEND:VCARD\r\n");
}

std::vector<std::string> keptNames(const KRVCardFields& f) {
    std::vector<std::string> names;
    for (const auto& p : f.unknownProperties) names.push_back(p.name);
    return names;
}

base::Value address(std::initializer_list<std::pair<const char*, const char*>> entries) {
    base::Dictionary d;
    for (const auto& [key, value] : entries) d.set(key, base::Value(value));
    return base::Value(std::move(d));
}

// The picture decodes whole, to the size it was made with.
void expectPicture(const base::Data& photo, base::ImageFormat format, uint32_t width, uint32_t height) {
    ASSERT_FALSE(photo.empty());
    EXPECT_EQ(base::ImageCodec::sniffFormat(photo), format);
    base::ImageDecodeResult decoded = base::ImageCodec::decode(photo);
    ASSERT_TRUE(decoded) << decoded.error;
    EXPECT_EQ(decoded.image->width, width);
    EXPECT_EQ(decoded.image->height, height);
}

using Values = std::vector<KRVCardLabeledValue>;

// Prefix, first, middle and last name and suffix, in one line.
std::string nameOf(const KRVCardFields& f) {
    return f.prefix + "|" + f.firstName + "|" + f.middleName + "|" + f.lastName + "|" + f.suffix;
}

TEST_F(KRVCardParserTests, ReadsAPhonesVersion21Export) {
    std::vector<KRVCardFields> all = readFixture("phone-2.1.vcf", 3);

    const KRVCardFields& f = all[0];
    EXPECT_EQ(nameOf(f), "Dr.|Jürgen|Karl|Müller|");
    EXPECT_EQ(f.organization, "Bäckerei Schmidt");
    EXPECT_EQ(f.department, "Verkauf");
    EXPECT_EQ(f.phones, (Values{{"_$!<Mobile>!$_", "+49 170 1234567"},
                                {"_$!<Home>!$_", "+49 30 1234567"},
                                {"_$!<WorkFAX>!$_", "+49 30 7654321"},
                                {std::nullopt, "+49 30 5550000"}}));
    EXPECT_EQ(f.emails, (Values{{"_$!<Home>!$_", "juergen@example.de"}}));
    EXPECT_EQ(
        f.addresses,
        (Values{
            {"_$!<Home>!$_",
             address({{"Street", "Hauptstraße 5"}, {"City", "Köln"}, {"ZIP", "50667"}, {"Country", "Deutschland"}})}}));
    // Soft breaks inside a word and inside a character, and encoded line breaks.
    EXPECT_EQ(f.note, "Erste Zeile mit einem recht langen Text, der über mehrere Zeilen geht\n"
                      "Zweite Zeile mit Grüßen\n— Ende");
    EXPECT_EQ(f.birthday, KRVCardDateFromDay(1985, 4, 12));
    // Base64 lines without indentation, ended by a blank line.
    expectPicture(f.photo, base::ImageFormat::JPEG, 16, 12);
    EXPECT_EQ(keptNames(f), std::vector<std::string>{"X-PHONE-CUSTOM"});

    EXPECT_EQ(nameOf(all[1]), "|Pizza Service|||");
    EXPECT_EQ(all[1].phones, (Values{{"_$!<Work>!$_", "030 999 888"}}));

    // Fewer name components than the five of a name.
    EXPECT_EQ(nameOf(all[2]), "|Anna||Nowak|");
    EXPECT_EQ(all[2].phones, (Values{{"_$!<Mobile>!$_", "+48 600 100 200"}}));
    EXPECT_EQ(all[2].emails, (Values{{std::nullopt, "anna@example.pl"}}));
    EXPECT_EQ(all[2].birthday, KRVCardDateFromDay(1604, 4, 12));
}

TEST_F(KRVCardParserTests, ReadsADesktopAddressBooksVersion30Export) {
    const KRVCardFields f = readFixture("desktop-3.0.vcf", 1)[0];
    EXPECT_EQ(nameOf(f), "|Zoë|Marie|Ångström|");
    EXPECT_EQ(f.nickname, "Zo");
    EXPECT_EQ(f.organization, "Müller, Söhne & Co.");
    EXPECT_EQ(f.department, "Research; Development");
    EXPECT_EQ(f.jobTitle, "Head of R&D");
    EXPECT_EQ(f.emails, (Values{{"Book club", "zoe@example.com"}, {"_$!<Work>!$_", "zoe.angstrom@example.org"}}));
    // Types as separate parameters, a list, a quoted list; a grouped label.
    EXPECT_EQ(f.phones, (Values{{"_$!<Mobile>!$_", "+46 70 123 45 67"},
                                {"_$!<Work>!$_", "+46 8 123 456"},
                                {"_$!<HomeFAX>!$_", "+46 8 654 321"},
                                {"Sommarhus", "+46 8 111 222"}}));
    EXPECT_EQ(f.addresses, (Values{{"_$!<Home>!$_", address({{"Street", "Storgatan 1\nLägenhet 4"},
                                                             {"City", "Stockholm"},
                                                             {"ZIP", "111 22"},
                                                             {"Country", "Sverige"},
                                                             {"CountryCode", "se"}})}}));
    EXPECT_EQ(f.urls, (Values{{"_$!<HomePage>!$_", "https://example.com/zoe?a=1,2"}}));
    // Folded at 75 octets inside a character; every escape of text.
    EXPECT_EQ(f.note, "Met at the conference, 2019.\nLikes tea; no coffee.\nBackslash: \\ Éva på Södermalm – "
                      "hälsningar från Zoë, återigen på Östermalm och i Västerås");
    EXPECT_EQ(f.birthday, KRVCardDateFromDay(1985, 4, 12));
    expectPicture(f.photo, base::ImageFormat::JPEG, 16, 12);
    EXPECT_EQ(keptNames(f), (std::vector<std::string>{"PRODID", "X-UNKNOWN-THING"}));
}

TEST_F(KRVCardParserTests, ReadsAWebServicesExportWithItsLooseEnds) {
    // The last card has no end: it is read up to where the data stops. The
    // line of text between the cards is skipped.
    std::vector<KRVCardFields> all = readFixture("webmail-3.0.vcf", 3, 1);

    const KRVCardFields& john = all[0];
    EXPECT_EQ(nameOf(john), "|John||Smith|");
    EXPECT_EQ(john.emails, (Values{{"_$!<Home>!$_", "john.smith@example.com"}}));
    EXPECT_EQ(john.phones, (Values{{"_$!<Mobile>!$_", "+1 415-555-0100"}}));
    // Components past the seven of an address are not the country's.
    EXPECT_EQ(john.addresses, (Values{{"_$!<Work>!$_", address({{"Street", "1 Market St"},
                                                                {"City", "San Francisco"},
                                                                {"State", "CA"},
                                                                {"ZIP", "94105"},
                                                                {"Country", "USA"}})}}));
    EXPECT_EQ(john.birthday, KRVCardDateFromDay(1985, 4, 12));
    EXPECT_EQ(john.note, "A long note that a web service folds with a tab and then two spaces.");
    // A linked picture is no picture: it is kept as it came, never fetched.
    EXPECT_TRUE(john.photo.empty());
    ASSERT_EQ(john.unknownProperties.size(), 2u);
    EXPECT_EQ(john.unknownProperties[0],
              (KRVCardUnknownProperty{"", "PHOTO", "", "https://images.example.com/u/123/photo.jpg"}));
    EXPECT_EQ(john.unknownProperties[1], (KRVCardUnknownProperty{"", "X-CUSTOM-FIELD", "x-meta=\"a;b:c\"", "v"}));

    EXPECT_EQ(all[1].firstName, "Mary");
    EXPECT_TRUE(all[1].photo.empty());
    EXPECT_EQ(keptNames(all[1]), std::vector<std::string>{"PHOTO"});
    EXPECT_EQ(all[1].birthday, KRVCardDateFromDay(1604, 4, 12));

    EXPECT_EQ(all[2].lastName, "Cut");
    EXPECT_EQ(all[2].phones, (Values{{std::nullopt, "+1 555 0199"}}));
}

TEST_F(KRVCardParserTests, ReadsTheCharsetsOfAMailProgramAndAJapanesePhone) {
    std::vector<KRVCardFields> mail = readFixture("mail-2.1-windows.vcf", 2);
    EXPECT_EQ(nameOf(mail[0]), "|François||Grüß|");
    // 0x80 is the euro sign in Windows Latin 1, a control character in ISO Latin 1.
    EXPECT_EQ(mail[0].organization, "Café €uro");
    EXPECT_EQ(mail[0].note, "Preis: 5 €\n“Zitat”");
    EXPECT_EQ(
        mail[0].addresses,
        (Values{
            {"_$!<Work>!$_",
             address({{"Street", "Rue de l'Église 3"}, {"City", "Paris"}, {"ZIP", "75001"}, {"Country", "France"}})}}));
    EXPECT_EQ(mail[0].emails, (Values{{std::nullopt, "francois@example.fr"}}));
    EXPECT_EQ(keptNames(mail[0]), (std::vector<std::string>{"LABEL", "X-MAIL-DEFAULT-POSTAL-ADDRESS", "REV"}));
    EXPECT_EQ(mail[0].unknownProperties[0].value, "Rue de l'Église 3\\n75001 Paris");
    EXPECT_EQ(nameOf(mail[1]), "|José||Niño|");
    EXPECT_EQ(mail[1].note, "¿Qué tal?");

    const KRVCardFields f = readFixture("japanese-phone-2.1.vcf", 1)[0];
    EXPECT_EQ(nameOf(f), "|太郎||山田|");
    // Second bytes of Shift_JIS characters that are backslashes escape nothing.
    EXPECT_EQ(f.organization, "ソフト開発");
    EXPECT_EQ(f.department, "表計算");
    EXPECT_EQ(f.note, "日本語のメモ");
    EXPECT_EQ(f.phones, (Values{{"_$!<Mobile>!$_", "090-1234-5678"}}));
    EXPECT_EQ(f.unknownProperties, (std::vector<KRVCardUnknownProperty>{{"", "SOUND", "TYPE=X-IRMC-N", "ﾔﾏﾀﾞ;ﾀﾛｳ;;;"}}));
}

TEST_F(KRVCardParserTests, ReadsTheBasicFieldsOfAVersion40Card) {
    const KRVCardFields f = readFixture("version-4.0.vcf", 1)[0];
    EXPECT_EQ(f.kind, 0);
    EXPECT_EQ(nameOf(f), "|Claire||Dubois|ing. jr,M.Sc.");
    EXPECT_EQ(f.birthday, KRVCardDateFromDay(1604, 2, 3));
    EXPECT_EQ(f.dates, (Values{{"_$!<Anniversary>!$_", KRVCardDateFromDay(2009, 8, 8)}}));
    EXPECT_EQ(f.organization, "Exemple Inc.");
    EXPECT_EQ(f.addresses, (Values{{"_$!<Work>!$_", address({{"Street", "Suite 630\n2875 boul. Laurier"},
                                                             {"City", "Quebec"},
                                                             {"State", "QC"},
                                                             {"ZIP", "G1V 2M2"},
                                                             {"Country", "Canada"}})}}));
    // Numbers written as tel: addresses are the numbers.
    EXPECT_EQ(f.phones, (Values{{"_$!<Work>!$_", "+1-418-555-0100;ext=102"}, {"_$!<Mobile>!$_", "+1-418-555-0101"}}));
    EXPECT_EQ(f.emails, (Values{{"_$!<Work>!$_", "claire.dubois@example.ca"}}));
    EXPECT_EQ(f.urls, (Values{{"_$!<Home>!$_", "https://claire.example.org"}}));
    ASSERT_EQ(f.instantMessages.size(), 1u);
    EXPECT_EQ(f.instantMessages[0].value,
              base::Value(base::Dictionary{{"username", "claire@example.ca"}, {"service", "Jabber"}}));
    EXPECT_EQ(f.relatedNames, (Values{{"_$!<Spouse>!$_", "Marc Dubois"}}));
    expectPicture(f.photo, base::ImageFormat::PNG, 5, 4);
    EXPECT_EQ(keptNames(f), (std::vector<std::string>{"GENDER", "LANG", "GEO", "KEY"}));
}

TEST_F(KRVCardParserTests, FindsEveryCardOfExportsPutTogether) {
    // Each export keeps its byte-order mark; the first leaves blanks after
    // its BEGIN and END lines.
    std::vector<KRVCardFields> all = readFixture("put-together.vcf", 2);
    EXPECT_EQ(all[0].lastName, "Berg");
    EXPECT_EQ(all[0].phones, (Values{{"_$!<Home>!$_", "+47 22 00 00 00"}}));
    EXPECT_EQ(all[1].lastName, "Lund");
    EXPECT_TRUE(all[0].unknownProperties.empty());
    EXPECT_TRUE(all[1].unknownProperties.empty());
}

TEST_F(KRVCardParserTests, ReadsCardsWhoseEndAndBeginShareALine) {
    // Files put together without a final line break leave one card's end and
    // the next one's begin on one line, the second file's byte-order mark
    // (when it has one) between them.
    const char* joins[] = {
        "END:VCARDBEGIN:VCARD",
        "end:vcardbegin:vcard",
        ("END:VCARD\xEF\xBB\xBF"
         "BEGIN:VCARD"),
        "NOTE;ENCODING=QUOTED-PRINTABLE:a=\r\nEND:VCARDBEGIN:VCARD",
    };
    for (const char* join : joins) {
        SCOPED_TRACE(join);
        std::string data = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Berg;Ola\r\nTEL;HOME:+47 22 00 00 00\r\n" +
                           std::string(join) +
                           "\r\nVERSION:3.0\r\nN:Lund;Kari;;;\r\nTEL;TYPE=CELL:+47 900 00 000\r\n"
                           "END:VCARD";
        size_t skipped = 0;
        std::vector<KRVCardFields> all = people(bytes(data), &skipped);
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(skipped, 0u);
        EXPECT_EQ(nameOf(all[0]), "|Ola||Berg|");
        EXPECT_EQ(all[0].phones, (Values{{"_$!<Home>!$_", "+47 22 00 00 00"}}));
        EXPECT_EQ(nameOf(all[1]), "|Kari||Lund|");
        EXPECT_EQ(all[1].phones, (Values{{"_$!<Mobile>!$_", "+47 900 00 000"}}));
        EXPECT_TRUE(all[0].unknownProperties.empty());
        EXPECT_TRUE(all[1].unknownProperties.empty());
    }
}

TEST_F(KRVCardParserTests, ReadsTextInEveryEncodingAndEscape) {
    struct Case {
        const char* version;
        const char* line;
        const char* note;
    };
    const Case cases[] = {
        // Base64 text, as some phones write it, with and without a charset.
        {"3.0", "NOTE;ENCODING=b:SGVsbG8sIHdvcmxk", "Hello, world"},
        {"2.1", "NOTE;ENCODING=BASE64;CHARSET=UTF-8:WsO2w6s=", "Zöë"},
        {"2.1", "NOTE;CHARSET=ISO-8859-1;BASE64:R3L83w==", "Grüß"},
        {"2.1", "NOTE;ENCODING=BASE64:not base64!", "not base64!"},
        {"2.1", "note;charset=utf-8;encoding=quoted-printable:caf=C3=A9", "café"},
        {"2.1", "NOTE;CHARSET=\"windows-1252\":5 \x80", "5 €"},
        {"2.1", "NOTE;CHARSET=UTF8:Zo\xC3\xAB", "Zoë"},
        // Escapes of vCard 3.0; any other backslash is text, as in the paths
        // vCard 2.1 writers leave as they are.
        {"3.0", "NOTE:a\\,b\\;c\\nd\\Ne\\\\f\\:g", "a,b;c\nd\ne\\f:g"},
        {"2.1", "NOTE:C:\\Users\\jo\\Documents", "C:\\Users\\jo\\Documents"},
        {"3.0", "NOTE:C:\\Users\\jo\\7", "C:\\Users\\jo\\7"},
        // A backslash before punctuation that has no escape of its own is
        // dropped, as desktop address books and web mail write quotes.
        {"3.0", "NOTE:Sold \\\"AS IS\\\"", "Sold \"AS IS\""},
        {"3.0", "NOTE:it\\'s 1\\/2 \\(or\\) 50\\%\\!", "it's 1/2 (or) 50%!"},
        {"2.1", "NOTE:say \\\"hi\\\"", "say \"hi\""},
        {"3.0", "NOTE:ends in \\", "ends in \\"},
        {"3.0",
         "NOTE:\\\xC3\xBC"
         "ber \\ x",
         "\\\xC3\xBC"
         "ber \\ x"},
        {"2.1", "NOTE;ENCODING=QUOTED-PRINTABLE:D:\\Fotos\\=C3=9Cbersicht", "D:\\Fotos\\Übersicht"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(cardWith(c.version, c.line).note, c.note);
    }
}

TEST_F(KRVCardParserTests, ReadsEscapesAndComponentsOfStructuredValues) {
    using Field = std::string (*)(const KRVCardFields&);
    struct Case {
        const char* line;
        Field field;
        const char* expected;
    };
    const Field last = [](const KRVCardFields& f) { return f.lastName + "|" + f.firstName + "|" + f.suffix; };
    const Field org = [](const KRVCardFields& f) { return f.organization + "|" + f.department; };
    const Field street = [](const KRVCardFields& f) {
        return f.addresses.empty() ? std::string() : f.addresses[0].value.asDictionary()->get("Street").stringOr();
    };
    const Case cases[] = {
        {"N:O\\;Brien;Se\xC3\xA1n;;;", last, "O;Brien|Seán|"},
        {"N:Doe;John;;;Jr.;extra;more", last, "Doe|John|Jr."},
        {"N:Doe", last, "Doe||"},
        {"N;CHARSET=UTF-8;ENCODING=BASE64:RG9lO0rDvHJnZW47Ozs=", last, "Doe|Jürgen|"},
        {"ORG:A\\\\B\\;C;D\\,E;F", org, "A\\B;C|D,E, F"},
        {"ORG:Acme;Sales\\", org, "Acme|Sales\\"},  // a backslash that ends the value is text
        {"ADR:;;Main St\\, 5\\nBack;Town", street, "Main St, 5\nBack"},
        {"ADR:PO Box 1;Suite 2;Main St;Town;;;;", street, "PO Box 1\nSuite 2\nMain St"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Without the card's own name line.
        EXPECT_EQ(c.field(parseOne(std::string("BEGIN:VCARD\r\nVERSION:3.0\r\n") + c.line + "\r\nEND:VCARD\r\n")),
                  c.expected);
    }
}

TEST_F(KRVCardParserTests, ReadsBirthdaysAsWritersSpellThem) {
    struct Case {
        const char* value;
        std::optional<base::Date> birthday;  // none: kept as it came
    };
    const Case cases[] = {
        {"1985-04-12", KRVCardDateFromDay(1985, 4, 12)},
        {"19850412", KRVCardDateFromDay(1985, 4, 12)},
        {"--0412", KRVCardDateFromDay(1604, 4, 12)},
        {"--04-12", KRVCardDateFromDay(1604, 4, 12)},
        {"1985-04-12T10:30:00Z", KRVCardDateFromDay(1985, 4, 12)},
        {"19850412T103000", KRVCardDateFromDay(1985, 4, 12)},
        {"1985-04-12T10:30:00+02:00", KRVCardDateFromDay(1985, 4, 12)},
        {"1985-02-30", std::nullopt},
        {"1985", std::nullopt},
        {"circa 1800", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        KRVCardFields f = cardWith("3.0", std::string("BDAY:") + c.value);
        EXPECT_EQ(f.birthday, c.birthday);
        if (!c.birthday) {
            EXPECT_EQ(f.unknownProperties, (std::vector<KRVCardUnknownProperty>{{"", "BDAY", "", c.value}}));
        }
    }
}

TEST_F(KRVCardParserTests, GroupedLabelsAreReadInAnyCaseAndNeverLost) {
    KRVCardFields f = cardWith("3.0", "ITEM1.TEL:+1 555 0100\r\nitem1.X-ABLabel:Night line\r\n"
                                      "Item2.X-CUSTOM-THING:kept\r\nitem2.X-ABLabel:custom group\r\n"
                                      "item3.X-ABLabel:alone\r\nitem4.X-ABADR:se\r\nitem4.EMAIL:a@example.com");
    EXPECT_EQ(f.phones, (Values{{"Night line", "+1 555 0100"}}));
    EXPECT_EQ(f.emails, (Values{{std::nullopt, "a@example.com"}}));
    // What no value took stays with its group, after the other kept properties.
    ASSERT_EQ(f.unknownProperties.size(), 4u);
    EXPECT_EQ(f.unknownProperties[0], (KRVCardUnknownProperty{"Item2", "X-CUSTOM-THING", "", "kept"}));
    EXPECT_EQ(f.unknownProperties[1], (KRVCardUnknownProperty{"item2", "X-ABLABEL", "", "custom group"}));
    EXPECT_EQ(f.unknownProperties[2], (KRVCardUnknownProperty{"item3", "X-ABLABEL", "", "alone"}));
    EXPECT_EQ(f.unknownProperties[3], (KRVCardUnknownProperty{"item4", "X-ABADR", "", "se"}));
    for (int mode : {1, 0}) {
        KRVCardFields back = parseOne(text(KRVCardRecord::create(f)->vCardRepresentationForMode(mode)));
        EXPECT_EQ(back.phones, f.phones);
        ASSERT_EQ(back.unknownProperties.size(), 4u);
        EXPECT_EQ(back.unknownProperties[0].group, back.unknownProperties[1].group);
        EXPECT_EQ(back.unknownProperties[1].value, "custom group");
    }
}

TEST_F(KRVCardParserTests, TextTakenFromParametersReadsTheSameOnceWritten) {
    // Parameters carry no charset: bytes that are not UTF-8 are read as
    // Windows Latin 1, as they are in the value the writer puts them in.
    KRVCardFields f = cardWith("4.0", "RELATED;TYPE=s\xE9ur;VALUE=text:Marie\r\n"
                                      "IMPP;X-SERVICE-TYPE=Caf\xE9:x-im:zoe\r\n"
                                      "X-SOCIALPROFILE;TYPE=r\xE9seau;X-USER=z\xF6"
                                      "e:https://example.org/zoe");
    EXPECT_EQ(f.relatedNames, (Values{{"_$!<Séur>!$_", "Marie"}}));
    ASSERT_EQ(f.instantMessages.size(), 1u);
    EXPECT_EQ(f.instantMessages[0].value.asDictionary()->get("service").stringOr(), "Café");
    ASSERT_EQ(f.socialProfiles.size(), 1u);
    EXPECT_EQ(f.socialProfiles[0].value.asDictionary()->get("service").stringOr(), "réseau");
    EXPECT_EQ(f.socialProfiles[0].value.asDictionary()->get("username").stringOr(), "zöe");
    for (int mode : {1, 0}) {
        KRVCardFields back = parseOne(text(KRVCardRecord::create(f)->vCardRepresentationForMode(mode)));
        EXPECT_EQ(back.relatedNames, f.relatedNames);
        EXPECT_EQ(back.instantMessages, f.instantMessages);
        EXPECT_EQ(back.socialProfiles, f.socialProfiles);
    }
}

TEST_F(KRVCardParserTests, EveryFixtureComesBackFromTheWriterInBothModes) {
    for (const char* name : {"phone-2.1.vcf", "desktop-3.0.vcf", "webmail-3.0.vcf", "mail-2.1-windows.vcf",
                             "japanese-phone-2.1.vcf", "version-4.0.vcf", "put-together.vcf"}) {
        base::RefPtr<KRVCardParser> parser = KRVCardParser::initWithData(fixture(name));
        ASSERT_TRUE(parser) << name;
        for (int mode : {1, 0}) {
            SCOPED_TRACE(std::string(name) + (mode ? " as 3.0" : " as 2.1"));
            base::Data written = KRVCardRecord::vCardRepresentationOfRecords(parser->people(), mode);
            EXPECT_TRUE(base::isValidUTF8(text(written)));
            size_t skipped = 0;
            std::vector<KRVCardFields> back = people(written, &skipped);
            ASSERT_EQ(back.size(), parser->people().size()) << text(written);
            EXPECT_EQ(skipped, 0u) << text(written);
            for (size_t i = 0; i < back.size(); ++i) {
                KRVCardFields expected = parser->people()[i]->fields();
                // The writer names groups anew.
                for (auto& p : expected.unknownProperties) p.group = p.group.empty() ? "" : "g";
                KRVCardFields got = back[i];
                for (auto& p : got.unknownProperties) p.group = p.group.empty() ? "" : "g";
                EXPECT_EQ(got, expected) << "card " << i << "\n" << text(written);
            }
        }
    }
}

}  // namespace
