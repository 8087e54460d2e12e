#include "ContactsDatabase/KRVCardParser.h"
#include "ContactsDatabase/KRVCardRecord.h"

#include "Base/StringUtilities.h"

#include "Testing/TestEnvironment.h"

#include <limits>
#include <random>
#include <sstream>

void PrintTo(const KRVCardUnknownProperty& p, std::ostream* out) {
    *out << p.group << (p.group.empty() ? "" : ".") << p.name << ";" << p.parameters << ":" << p.value;
}
void PrintTo(const KRVCardLabeledValue& v, std::ostream* out) {
    *out << (v.label ? *v.label : "(no label)") << " = " << v.value.debugText();
}

namespace {

class KRVCardTests : public testing_support::KRTest {};

base::Data bytes(std::string_view s) { return base::Data(s.begin(), s.end()); }
std::string text(const base::Data& d) { return std::string(d.begin(), d.end()); }

KRVCardFields parseOne(std::string_view card) {
    base::RefPtr<KRVCardParser> parser = KRVCardParser::initWithData(bytes(card));
    EXPECT_TRUE(parser);
    if (!parser || parser->people().empty()) return {};
    return parser->people().front()->fields();
}

KRVCardFields fullPerson() {
    KRVCardFields f;
    f.prefix = "Dr.";
    f.firstName = "Zoë";
    f.middleName = "Anne, Marie";
    f.lastName = "Ångström;Łukasz";
    f.suffix = "Jr.";
    f.nickname = "Zo";
    f.firstNamePhonetic = "ゾエ";
    f.lastNamePhonetic = "オングストローム";
    f.organization = "Müller & Söhne";
    f.department = "R&D";
    f.jobTitle = "Engineer";
    f.note = "Line one,\nline two; with \\ backslash";
    f.birthday = KRVCardDateFromDay(1980, 2, 29);
    f.phones = {{"_$!<Mobile>!$_", "+49 170 1234567"},
                {"_$!<WorkFAX>!$_", "030 1234"},
                {"_$!<Main>!$_", "112"},
                {std::nullopt, "555-0100"},
                {"Ferienhaus", "0049 40 123"},
                {"_$!<Other>!$_", "1"}};
    f.emails = {{"_$!<Home>!$_", "zoe@example.com"}, {"Nubilo", "z@example.org"}};
    f.urls = {{"_$!<HomePage>!$_", "https://example.com/a,b"}};
    base::Dictionary address{{"Street", "Hauptstraße 1\nHinterhaus"},
                             {"City", "Köln"},
                             {"ZIP", "50667"},
                             {"Country", "Deutschland"},
                             {"CountryCode", "de"}};
    f.addresses = {{"_$!<Work>!$_", address}, {"Lake house", base::Dictionary{{"City", "Båstad"}}}};
    f.dates = {{"_$!<Anniversary>!$_", KRVCardDateFromDay(1604, 6, 1)}, {"Graduation", KRVCardDateFromDay(2001, 7, 15)}};
    f.relatedNames = {{"_$!<Spouse>!$_", "Émile"}};
    f.instantMessages = {{"_$!<Home>!$_", base::Dictionary{{"username", "zoe.s"}, {"service", "Skype"}}},
                         {std::nullopt, base::Dictionary{{"username", "zoe@jabber.example"}, {"service", "Jabber"}}}};
    f.socialProfiles = {
        {std::nullopt,
         base::Dictionary{{"url", "https://twitter.example/zoe"}, {"username", "zoe"}, {"service", "twitter"}}}};
    for (int i = 0; i < 300; ++i) f.photo.push_back(uint8_t(i * 7));
    f.photo[0] = 0xFF;
    f.photo[1] = 0xD8;
    f.unknownProperties = {
        {"", "X-CUSTOM", "", "kept value"}, {"g7", "X-FOO", "TYPE=bar", "one"}, {"g7", "X-FOO-LABEL", "", "two"}};
    return f;
}

// Field by field, so that a failure names the field.
void expectSameFields(const KRVCardFields& a, const KRVCardFields& b) {
    EXPECT_EQ(a.prefix, b.prefix);
    EXPECT_EQ(a.firstName, b.firstName);
    EXPECT_EQ(a.middleName, b.middleName);
    EXPECT_EQ(a.lastName, b.lastName);
    EXPECT_EQ(a.suffix, b.suffix);
    EXPECT_EQ(a.nickname, b.nickname);
    EXPECT_EQ(a.firstNamePhonetic, b.firstNamePhonetic);
    EXPECT_EQ(a.lastNamePhonetic, b.lastNamePhonetic);
    EXPECT_EQ(a.organization, b.organization);
    EXPECT_EQ(a.department, b.department);
    EXPECT_EQ(a.jobTitle, b.jobTitle);
    EXPECT_EQ(a.note, b.note);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.birthday, b.birthday);
    EXPECT_EQ(a.phones, b.phones);
    EXPECT_EQ(a.emails, b.emails);
    EXPECT_EQ(a.urls, b.urls);
    EXPECT_EQ(a.addresses, b.addresses);
    EXPECT_EQ(a.dates, b.dates);
    EXPECT_EQ(a.relatedNames, b.relatedNames);
    EXPECT_EQ(a.instantMessages, b.instantMessages);
    EXPECT_EQ(a.socialProfiles, b.socialProfiles);
    EXPECT_EQ(a.photo, b.photo);
    ASSERT_EQ(a.unknownProperties.size(), b.unknownProperties.size());
    for (size_t i = 0; i < a.unknownProperties.size(); ++i) {
        EXPECT_EQ(a.unknownProperties[i].name, b.unknownProperties[i].name);
        EXPECT_EQ(a.unknownProperties[i].parameters, b.unknownProperties[i].parameters);
        EXPECT_EQ(a.unknownProperties[i].value, b.unknownProperties[i].value);
        EXPECT_EQ(a.unknownProperties[i].group.empty(), b.unknownProperties[i].group.empty());
    }
}

TEST_F(KRVCardTests, RoundTripKeepsEverythingInBothModes) {
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        base::Ref<KRVCardRecord> original = KRVCardRecord::create(fullPerson());
        base::Data card = original->vCardRepresentationForMode(mode);
        KRVCardFields back = parseOne(text(card));
        expectSameFields(back, original->fields());
        // Unknown properties of one group stay in one group.
        ASSERT_EQ(back.unknownProperties.size(), 3u);
        EXPECT_EQ(back.unknownProperties[1].group, back.unknownProperties[2].group);
        // And a second trip is stable byte for byte.
        EXPECT_EQ(text(KRVCardRecord::create(back)->vCardRepresentationForMode(mode)), text(card));
    }
}

// A card with two of each value a person holds one of.
constexpr const char* kSecondsCard =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane;;;\r\nNOTE:first\r\nNOTE:second\r\nORG:Acme;Sales\r\nORG:Other Inc\r\n"
    "TITLE:Boss\r\nTITLE:Chair\r\nBDAY:1970-01-02\r\nBDAY:1980-03-04\r\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\r\n"
    "PHOTO;ENCODING=b;TYPE=PNG:iVBORw==\r\nNICKNAME:Jo\r\nNICKNAME:Jay\r\nN:Roe;Richard;;;\r\nEND:VCARD\r\n";

// Properties no field holds, in the encodings a phone writes them in; the
// last ends in a soft break just before the card's end.
constexpr const char* kPhoneCard =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Tanaka;;;;\r\nX-SJIS;CHARSET=SHIFT_JIS;ENCODING=QUOTED-PRINTABLE:=93=FA=96=7B\r\n"
    "X-RAW;HOME;CHARSET=SHIFT_JIS:\x93\xFA\x96\x7B\r\nX-LINES;QUOTED-PRINTABLE;CHARSET=UTF-8:one=0D=0Atw=\r\no\r\n"
    "X-END;ENCODING=QUOTED-PRI\r\n NTABLE:x=\r\nEND:VCARD\r\n";

// People whose cards once came back changed or merged with the next card.
std::vector<std::pair<const char*, KRVCardFields>> trickyPeople() {
    std::vector<std::pair<const char*, KRVCardFields>> people;
    KRVCardFields profile;
    profile.lastName = "Profile";
    // In vCard 2.1 the address is quoted-printable and its soft break falls
    // just before "EMAIL:"; the service's colon is quoted in the head.
    profile.socialProfiles = {
        {std::nullopt, base::Dictionary{{"url", "éxxEMAIL:someone@example.com"}, {"service", "a:b"}}}};
    people.emplace_back("a colon in a social profile's service", profile);
    // The writer shows the organisation as the formatted name of both.
    KRVCardFields employee;
    employee.organization = "Acme";
    employee.jobTitle = "Buyer";
    people.emplace_back("a person with an organisation and no name", employee);
    KRVCardFields company;
    company.organization = "Acme";
    company.kind = 1;
    people.emplace_back("an organisation", company);
    // Text that reads "END:VCARD" where a soft break of its 2.1 form falls:
    // one of nine shifts puts it at the start of an encoded line.
    for (int shift = 0; shift < 9; ++shift) {
        KRVCardFields ending;
        ending.lastName = "Ending";
        ending.note = "é" + std::string(size_t(shift), 'x');
        for (int i = 0; i < 20; ++i) ending.note += "END:VCARD";
        people.emplace_back("the card's end in a soft-broken value", ending);
    }
    people.emplace_back("a second of each single value", parseOne(kSecondsCard));
    people.emplace_back("kept properties of a phone", parseOne(kPhoneCard));
    people.emplace_back(
        "quoted colons in heads",
        parseOne("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Colon;;;;\r\nNOTE;TYPE=\"a:b\";ENCODING=QUOTED-PRINTABLE:x=\r\n"
                 "BEGIN:VCARD\r\nX-KEPT;TYPE=\"c:d\";ENCODING=QUOTED-PRINTABLE:caf=C3=A9=\r\nEMAIL:a@example.com\r\n"
                 "END:VCARD\r\n"));
    people.emplace_back(
        "instant-message schemes of their own",
        parseOne("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Chat;;;;\r\nIMPP;X-SERVICE-TYPE=Prosody:xmpp:a@example.org\r\n"
                 "IMPP:sip:b@example.org\r\nIMPP;X-SERVICE-TYPE=Matrix:@c:example.org\r\nEND:VCARD\r\n"));
    people.emplace_back("a stray byte in UTF-8 and folding across CR CR LF",
                        parseOne("BEGIN:VCARD\r\r\nVERSION:2.1\r\r\nN;CHARSET=UTF-8:Zo\xC3\xAB\xFF;;;;\r\r\n"
                                 "PHOTO;ENCODING=BASE64;TYPE=JPEG:\r\r\n  /9j/\r\r\n  4AAQ\r\r\n\r\r\nEND:VCARD\r\r\n"));
    return people;
}

TEST_F(KRVCardTests, TrickyPeopleComeBackAsTheyWereInBothModes) {
    KRVCardFields next;
    next.lastName = "Next";
    for (const auto& [name, person] : trickyPeople()) {
        for (int mode : {1, 0}) {
            SCOPED_TRACE(std::string(name) + (mode ? " 3.0" : " 2.1"));
            base::Data data = KRVCardRecord::vCardRepresentationOfRecords(
                {KRVCardRecord::create(person), KRVCardRecord::create(next)}, mode);
            EXPECT_TRUE(base::isValidUTF8(text(data)));
            base::RefPtr<KRVCardParser> parser = KRVCardParser::initWithData(data);
            ASSERT_TRUE(parser);
            ASSERT_EQ(parser->people().size(), 2u) << text(data);
            expectSameFields(parser->people()[0]->fields(), person);
            EXPECT_EQ(parser->people()[1]->fields().lastName, "Next");
            EXPECT_EQ(parser->skippedLineCount(), 0u);
        }
    }
}

TEST_F(KRVCardTests, Version21SoftBreakCanStartALineWithAPropertyName) {
    // The fixture above reaches the case it is meant for: the soft break
    // falls just before "EMAIL:" (whose "E" is encoded at the start of a
    // line, so that no encoded line reads as the card's end).
    std::string v21 = text(KRVCardRecord::create(trickyPeople()[0].second)->vCardRepresentationForMode(0));
    EXPECT_NE(v21.find("=\r\n=45MAIL:someone@example.com\r\n"), std::string::npos) << v21;
}

TEST_F(KRVCardTests, KeepsTheSecondOfASingleValue) {
    KRVCardFields f = parseOne(kSecondsCard);
    EXPECT_EQ(f.lastName, "Doe");
    EXPECT_EQ(f.note, "first");
    EXPECT_EQ(f.organization, "Acme");
    EXPECT_EQ(f.department, "Sales");
    EXPECT_EQ(f.jobTitle, "Boss");
    EXPECT_EQ(f.birthday, KRVCardDateFromDay(1970, 1, 2));
    EXPECT_EQ(f.photo, (base::Data{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}));
    EXPECT_EQ(f.nickname, "Jo");
    EXPECT_EQ(f.unknownProperties, (std::vector<KRVCardUnknownProperty>{{"", "NOTE", "", "second"},
                                                                        {"", "ORG", "", "Other Inc"},
                                                                        {"", "TITLE", "", "Chair"},
                                                                        {"", "BDAY", "", "1980-03-04"},
                                                                        {"", "PHOTO", "ENCODING=b;TYPE=PNG", "iVBORw=="},
                                                                        {"", "NICKNAME", "", "Jay"},
                                                                        {"", "N", "", "Roe;Richard;;;"}}));
}

TEST_F(KRVCardTests, KeptPropertiesAreWrittenInTheEncodingOfEachVersion) {
    // Kept properties are read into UTF-8 text with vCard 3.0 parameters;
    // those an earlier version kept as they stood are written the same way.
    struct Case {
        const char* parameters;
        const char* value;  // "\n" stands for a soft break as earlier versions kept it
        KRVCardUnknownProperty kept;
        const char* line30;
        const char* line21;
    };
    const Case cases[] = {
        {"CHARSET=SHIFT_JIS;ENCODING=QUOTED-PRINTABLE",
         "=93=FA=96=7B",
         {"", "X-A", "", "日本"},
         "X-A:日本",
         "X-A;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E6=97=A5=E6=9C=AC"},
        {"HOME;CHARSET=SHIFT_JIS",
         "\x93\xFA\x96\x7B",
         {"", "X-A", "TYPE=HOME", "日本"},
         "X-A;TYPE=HOME:日本",
         "X-A;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E6=97=A5=E6=9C=AC"},
        {"QUOTED-PRINTABLE;CHARSET=UTF-8",
         "one=0D=0Atw=\no",
         {"", "X-A", "", "one\\ntwo"},
         "X-A:one\\ntwo",
         "X-A:one\\ntwo"},
        {"ENCODING=QUOTED-PRINTABLE", "x=", {"", "X-A", "", "x"}, "X-A:x", "X-A:x"},
        {"ENCODING=QUOTED-PRINTABLE",
         "caf=C3=A9=",
         {"", "X-A", "", "café"},
         "X-A:café",
         "X-A;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:caf=C3=A9"},
        {"TYPE=WORK,PREF;X-SERVICE=\"a:b\"",
         "v",
         {"", "X-A", "TYPE=WORK,PREF;X-SERVICE=\"a:b\"", "v"},
         "X-A;TYPE=WORK,PREF;X-SERVICE=\"a:b\":v",
         "X-A;WORK;PREF;X-SERVICE=\"a:b\":v"},
        // Named and bare types in a row make one list, as the 2.1 line reads back.
        {"TYPE=L;TYPE=CELL;X-B=1;TYPE=HOME",
         "v",
         {"", "X-A", "TYPE=L,CELL;X-B=1;TYPE=HOME", "v"},
         "X-A;TYPE=L,CELL;X-B=1;TYPE=HOME:v",
         "X-A;L;CELL;X-B=1;HOME:v"},
        // Types parted only by what the kept head leaves out are one list.
        {"HOME;CHARSET=UTF-8;TYPE=WORK;ENCODING=8BIT;CELL",
         "v",
         {"", "X-A", "TYPE=HOME,WORK,CELL", "v"},
         "X-A;TYPE=HOME,WORK,CELL:v",
         "X-A;HOME;WORK;CELL:v"},
        {"TYPE=A,,;TYPE=;B", "v", {"", "X-A", "TYPE=A,B", "v"}, "X-A;TYPE=A,B:v", "X-A;A;B:v"},
        {"TYPE=A;ENCODING=b;TYPE=B", "x*y", {"", "X-A", "TYPE=A,B", "x*y"}, "X-A;TYPE=A,B:x*y", "X-A;A;B:x*y"},
        // An empty type left next to a dropped encoding is left out too.
        {"TYPE=A;ENCODING=BASE64;TYPE=", "x*y", {"", "X-A", "TYPE=A", "x*y"}, "X-A;TYPE=A:x*y", "X-A;A:x*y"},
        // A type that would read back as a parameter or an encoding stays named.
        {"TYPE=A=B;TYPE=BASE64",
         "v",
         {"", "X-A", "TYPE=A=B,BASE64", "v"},
         "X-A;TYPE=A=B,BASE64:v",
         "X-A;TYPE=A=B,BASE64:v"},
        // A value that is no base64 is kept as text.
        {"ENCODING=BASE64;JPEG",
         "/9j*4AAQ",
         {"", "X-A", "TYPE=JPEG", "/9j*4AAQ"},
         "X-A;TYPE=JPEG:/9j*4AAQ",
         "X-A;JPEG:/9j*4AAQ"},
        {"ENCODING=BASE64;GIF",
         "R0lG\n  ODlh",
         {"", "X-A", "ENCODING=b;TYPE=GIF", "R0lGODlh"},
         "X-A;ENCODING=b;TYPE=GIF:R0lGODlh",
         "X-A;ENCODING=BASE64;GIF:R0lGODlh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.parameters) + ":" + c.value);
        std::string value = c.value;
        // As a card of a phone has it.
        std::string line = std::string("X-A;") + c.parameters + ":";
        for (char ch : value) line += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        KRVCardFields read = parseOne("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;;;;\r\n" + line + "\r\nEND:VCARD\r\n");
        EXPECT_EQ(read.unknownProperties, std::vector<KRVCardUnknownProperty>{c.kept});
        // As an earlier version kept it.
        KRVCardFields earlier;
        earlier.lastName = "Doe";
        earlier.unknownProperties = {{"", "X-A", c.parameters, value}};
        for (const KRVCardFields& f : {read, earlier}) {
            for (auto [mode, expected] : {std::pair{1, c.line30}, std::pair{0, c.line21}}) {
                std::string card = text(KRVCardRecord::create(f)->vCardRepresentationForMode(mode));
                EXPECT_NE(card.find(std::string("\r\n") + expected + "\r\nEND:VCARD\r\n"), std::string::npos) << card;
                EXPECT_TRUE(base::isValidUTF8(card));
                EXPECT_EQ(parseOne(card).unknownProperties, std::vector<KRVCardUnknownProperty>{c.kept}) << card;
            }
        }
    }
}

TEST_F(KRVCardTests, WritesWhatReceiversOfEachVersionExpect) {
    KRVCardFields f;
    f.firstName = "Zoë";
    f.lastName = "Doe";
    f.note = std::string(200, 'x') + "é";
    f.phones = {{"_$!<Home>!$_", "1"}};
    std::string v30 = text(KRVCardRecord::create(f)->vCardRepresentationForMode(1));
    std::string v21 = text(KRVCardRecord::create(f)->vCardRepresentationForMode(0));
    EXPECT_NE(v30.find("VERSION:3.0\r\n"), std::string::npos);
    EXPECT_NE(v30.find("N:Doe;Zoë;;;\r\n"), std::string::npos);
    EXPECT_NE(v30.find("TEL;TYPE=HOME,VOICE:1\r\n"), std::string::npos);
    EXPECT_NE(v21.find("VERSION:2.1\r\n"), std::string::npos);
    EXPECT_NE(v21.find("N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Doe;Zo=C3=AB;;;\r\n"), std::string::npos);
    EXPECT_NE(v21.find("TEL;HOME;VOICE:1\r\n"), std::string::npos);
    for (const auto& [card, limit] : {std::pair{v30, 75u}, std::pair{v21, 76u}}) {
        std::istringstream lines(card);
        for (std::string line; std::getline(lines, line);) {
            ASSERT_FALSE(line.empty());
            EXPECT_EQ(line.back(), '\r') << "every line ends with CRLF";
            EXPECT_LE(line.size() - 1, limit) << line;
            // A folded line never starts inside a UTF-8 sequence.
            if (line.size() > 1) {
                EXPECT_NE(uint8_t(line[line[0] == ' ' ? 1 : 0]) & 0xC0, 0x80);
            }
        }
    }
}

TEST_F(KRVCardTests, LeavesOutDatesTheCardCannotHold) {
    // Records take any instant; a card writes the days of years 1 to 9999.
    const double day = 86400;
    struct Case {
        const char* name;
        base::Date date;
        const char* written;  // nullptr when left out
    };
    const Case cases[] = {
        {"first day", KRVCardDateFromDay(1, 1, 1), "0001-01-01"},
        {"last day", KRVCardDateFromDay(9999, 12, 31), "9999-12-31"},
        {"no year", KRVCardDateFromDay(1604, 2, 29), "--0229"},
        {"before the first day", base::Date::fromUnixTime(KRVCardDateFromDay(1, 1, 1).unixTime() - day), nullptr},
        {"after the last day", KRVCardDateFromDay(10000, 1, 1), nullptr},
        {"far past", base::Date{-1e300}, nullptr},
        {"far future", base::Date{1e300}, nullptr},
        {"infinite", base::Date{std::numeric_limits<double>::infinity()}, nullptr},
        {"not a number", base::Date{std::numeric_limits<double>::quiet_NaN()}, nullptr},
    };
    for (const Case& c : cases) {
        for (int mode : {1, 0}) {
            SCOPED_TRACE(std::string(c.name) + (mode ? " 3.0" : " 2.1"));
            KRVCardFields f;
            f.lastName = "Doe";
            f.birthday = c.date;
            f.dates = {{"_$!<Anniversary>!$_", c.date}};
            f.phones = {{std::nullopt, "1"}};
            std::string card = text(KRVCardRecord::create(f)->vCardRepresentationForMode(mode));
            EXPECT_EQ(card.find("BDAY") != std::string::npos, c.written != nullptr) << card;
            EXPECT_EQ(card.find("X-ABDATE") != std::string::npos, c.written != nullptr) << card;
            if (c.written) {
                EXPECT_NE(card.find(std::string("BDAY:") + c.written + "\r\n"), std::string::npos) << card;
                KRVCardFields back = parseOne(card);
                EXPECT_EQ(back.birthday, c.date);
                EXPECT_EQ(back.dates, f.dates);
            }
            EXPECT_NE(card.find("TEL:1\r\n"), std::string::npos);
        }
    }
}

TEST_F(KRVCardTests, ReadsCardsAsOtherProgramsWriteThem) {
    // vCard 2.1: bare types, quoted-printable with a soft break, a Latin-1
    // charset and base64 lines without indentation ended by a blank line.
    KRVCardFields v21 =
        parseOne("BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=\r\n=FCrgen\r\n"
                 "TEL;HOME;VOICE:+49 1\r\nTEL;CELL:+49 2\r\nTEL;WORK;FAX:+49 3\r\nEMAIL;INTERNET:j@example.com\r\n"
                 "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:one=0D=0Atwo\r\n"
                 "PHOTO;ENCODING=BASE64;TYPE=JPEG:\r\n/9j/\r\n4AAQ\r\n\r\nEND:VCARD\r\n");
    EXPECT_EQ(v21.lastName, "Müller");
    EXPECT_EQ(v21.firstName, "Jürgen");
    EXPECT_EQ(v21.phones, (std::vector<KRVCardLabeledValue>{
                              {"_$!<Home>!$_", "+49 1"}, {"_$!<Mobile>!$_", "+49 2"}, {"_$!<WorkFAX>!$_", "+49 3"}}));
    EXPECT_EQ(v21.emails, (std::vector<KRVCardLabeledValue>{{std::nullopt, "j@example.com"}}));
    EXPECT_EQ(v21.note, "one\ntwo");  // line breaks read as line feeds
    EXPECT_EQ(v21.photo, (base::Data{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}));

    // vCard 3.0 in lower case, folded, grouped labels, a byte-order mark.
    KRVCardFields v30 = parseOne(
        "\xEF\xBB\xBF"
        "begin:vcard\nversion:3.0\nn:Doe;Jane;;;\nfn:Jane Doe\nitem1.email;type=INTERNET:jane@exa\n mple.com\n"
        "item1.x-ablabel:Book club\nitem2.adr;type=home:;;1 Main St;Springfield;IL;62701;USA\nitem2.X-ABADR:us\n"
        "tel;type=\"cell,voice\":555\nimpp;x-service-type=Skype:skype:jane.d\nX-AIM:janed\n"
        "x-socialprofile;type=twitter;x-user=jd:https://twitter.example/jd\nbday:1975-03-04T00:00:00Z\nend:vcard\n");
    EXPECT_EQ(v30.firstName, "Jane");
    EXPECT_EQ(v30.emails, (std::vector<KRVCardLabeledValue>{{"Book club", "jane@example.com"}}));
    ASSERT_EQ(v30.addresses.size(), 1u);
    EXPECT_EQ(v30.addresses[0].label, "_$!<Home>!$_");
    EXPECT_EQ(v30.addresses[0].value, base::Value(base::Dictionary{{"Street", "1 Main St"},
                                                                   {"City", "Springfield"},
                                                                   {"State", "IL"},
                                                                   {"ZIP", "62701"},
                                                                   {"Country", "USA"},
                                                                   {"CountryCode", "us"}}));
    EXPECT_EQ(v30.phones, (std::vector<KRVCardLabeledValue>{{"_$!<Mobile>!$_", "555"}}));
    ASSERT_EQ(v30.instantMessages.size(), 2u);
    EXPECT_EQ(v30.instantMessages[0].value, base::Value(base::Dictionary{{"username", "jane.d"}, {"service", "Skype"}}));
    EXPECT_EQ(v30.instantMessages[1].value, base::Value(base::Dictionary{{"username", "janed"}, {"service", "AIM"}}));
    ASSERT_EQ(v30.socialProfiles.size(), 1u);
    EXPECT_EQ(v30.socialProfiles[0].value.asDictionary()->get("service").stringOr(), "twitter");
    EXPECT_EQ(v30.birthday, KRVCardDateFromDay(1975, 3, 4));
    EXPECT_TRUE(v30.unknownProperties.empty());

    // vCard 4.0: kind, a data URI photo, a date without a year.
    KRVCardFields v40 =
        parseOne("BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:org\r\nFN:Acme\r\nORG:Acme;Sales;West\r\nBDAY:--0517\r\n"
                 "PHOTO:data:image/png;base64,iVBORw==\r\nANNIVERSARY:20100601\r\nUID:urn:uuid:1\r\nEND:VCARD\r\n");
    EXPECT_EQ(v40.kind, 1);
    EXPECT_EQ(v40.organization, "Acme");
    EXPECT_EQ(v40.department, "Sales, West");
    EXPECT_EQ(v40.firstName, "");
    EXPECT_EQ(v40.birthday, KRVCardDateFromDay(1604, 5, 17));
    EXPECT_EQ(v40.photo, (base::Data{0x89, 'P', 'N', 'G'}));
    EXPECT_EQ(v40.dates, (std::vector<KRVCardLabeledValue>{{"_$!<Anniversary>!$_", KRVCardDateFromDay(2010, 6, 1)}}));
    ASSERT_EQ(v40.unknownProperties.size(), 1u);
    EXPECT_EQ(v40.unknownProperties[0].value, "urn:uuid:1");
}

TEST_F(KRVCardTests, DecodesValuesInTheirDeclaredCharset) {
    // Bytes the charset cannot read become U+FFFD; the rest keep the charset.
    struct Case {
        const char* note;  // the NOTE line's parameters and value
        const char* text;
    };
    const Case cases[] = {
        {";CHARSET=UTF-8:Zo\xC3\xAB \xFF caf\xC3\xA9", "Zoë \xEF\xBF\xBD café"},
        {";CHARSET=utf-8;ENCODING=QUOTED-PRINTABLE:Zo=C3=AB =C3 caf=C3=A9", "Zoë \xEF\xBF\xBD café"},
        {";CHARSET=ISO-8859-1:Gr\xFC\xDF", "Grüß"},
        {";CHARSET=SHIFT_JIS:\x93\xFA\x96\x7B", "日本"},
        // Without a charset, or with one nobody knows: UTF-8 when it is,
        // else Windows Latin 1.
        {":Gr\xC3\xBC\xC3\x9F", "Grüß"},
        {":Gr\xFC\xDF", "Grüß"},
        {";CHARSET=X-NOBODY-KNOWS:Gr\xFC\xDF", "Grüß"},
        // Only well-formed UTF-8 is taken as such: not overlong forms,
        // surrogates or a sequence cut short.
        {":party \xF0\x9F\x8E\x89 \xE2\x82\xAC\xC3\xAB", "party 🎉 €ë"},
        {":long \xC0\xAF", "long \xC3\x80\xC2\xAF"},
        {":long \xE0\x80\xAF", "long \xC3\xA0\xE2\x82\xAC\xC2\xAF"},
        {":half \xED\xA0\x80", "half \xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {":cut \xE2\x82", "cut \xC3\xA2\xE2\x80\x9A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(parseOne(std::string("BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE") + c.note + "\r\nEND:VCARD\r\n").note,
                  c.text);
    }
}

TEST_F(KRVCardTests, InstantMessageAddressesKeepTheirScheme) {
    // A scheme other than the one the service is written with stays part of
    // the address and is written back as it came.
    struct Case {
        const char* line;
        const char* username;
        const char* service;  // "" for none
        const char* written;
    };
    const Case cases[] = {
        {"IMPP;X-SERVICE-TYPE=Prosody:xmpp:someone@example.org", "xmpp:someone@example.org", "Prosody",
         "IMPP;X-SERVICE-TYPE=Prosody:xmpp:someone@example.org"},
        {"IMPP:sip:me@example.org", "sip:me@example.org", "", "IMPP:sip:me@example.org"},
        {"IMPP;X-SERVICE-TYPE=Matrix:@u:example.org", "@u:example.org", "Matrix",
         "IMPP;X-SERVICE-TYPE=Matrix:x-im:@u:example.org"},
        // The schemes this system writes.
        {"IMPP:xmpp:a@example.org", "a@example.org", "Jabber", "IMPP;X-SERVICE-TYPE=Jabber:xmpp:a@example.org"},
        {"IMPP;X-SERVICE-TYPE=Matrix:x-im:@u:example.org", "@u:example.org", "Matrix",
         "IMPP;X-SERVICE-TYPE=Matrix:x-im:@u:example.org"},
        {"IMPP;X-SERVICE-TYPE=Skype:skype:skype:odd", "skype:odd", "Skype", "IMPP;X-SERVICE-TYPE=Skype:skype:skype:odd"},
        {"X-AIM:janed", "janed", "AIM", "IMPP;X-SERVICE-TYPE=AIM:aim:janed"},
        // An empty service type names none.
        {"IMPP;X-SERVICE-TYPE=:skype:rick", "rick", "Skype", "IMPP;X-SERVICE-TYPE=Skype:skype:rick"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        KRVCardFields f =
            parseOne(std::string("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;;;;\r\n") + c.line + "\r\nEND:VCARD\r\n");
        ASSERT_EQ(f.instantMessages.size(), 1u);
        const base::Dictionary* im = f.instantMessages[0].value.asDictionary();
        ASSERT_TRUE(im);
        EXPECT_EQ(im->get("username").stringOr(), c.username);
        EXPECT_EQ(im->get("service").stringOr(), c.service);
        for (int mode : {1, 0}) {
            std::string written = text(KRVCardRecord::create(f)->vCardRepresentationForMode(mode));
            EXPECT_NE(written.find(std::string("\r\n") + c.written + "\r\n"), std::string::npos) << written;
            EXPECT_EQ(parseOne(written).instantMessages, f.instantMessages);
        }
    }
}

TEST_F(KRVCardTests, ReadsEveryCardOfTheDataAndUTF16) {
    std::string two = "BEGIN:VCARD\nVERSION:3.0\nN:A;Ann;;;\nEND:VCARD\nBEGIN:VCARD\nVERSION:3.0\nN:B;Bo;;;\nEND:VCARD\n";
    base::RefPtr<KRVCardParser> parser = KRVCardParser::initWithData(bytes(two));
    ASSERT_TRUE(parser);
    ASSERT_EQ(parser->people().size(), 2u);
    EXPECT_EQ(parser->people()[1]->fields().firstName, "Bo");

    base::Data utf16 = {0xFF, 0xFE};
    for (char16_t c : std::u16string(u"BEGIN:VCARD\r\nN:Ωmega;Σ;;;\r\nEND:VCARD\r\n")) {
        utf16.push_back(uint8_t(c & 0xFF));
        utf16.push_back(uint8_t(c >> 8));
    }
    parser = KRVCardParser::initWithData(utf16);
    ASSERT_TRUE(parser);
    EXPECT_EQ(parser->people()[0]->fields().lastName, "Ωmega");
}

TEST_F(KRVCardTests, ReadsEveryKindOfLineEnd) {
    // "|" stands for the line end: a quoted-printable soft break, folded
    // lines in several properties of a card, and no end after the last line.
    const std::string card =
        "BEGIN:VCARD|VERSION:2.1|N;ENCODING=QUOTED-PRINTABLE:Doe;Jo=|hn;;;|NOTE:one|  two|item1.EMAIL:a@exa| mple.com|"
        "item1.X-ABLABEL:Cl|\tub|TEL;CELL:1|PHOTO;ENCODING=b;TYPE=JPEG:/9j/| "
        "4AAQ|END:VCARD|BEGIN:VCARD|N:Second;;;;|END:VCARD";
    struct Case {
        const char* name;
        std::vector<std::string> ends;  // used in turn
    };
    const Case cases[] = {{"LF", {"\n"}},
                          {"CRLF", {"\r\n"}},
                          {"CR", {"\r"}},
                          // Written by some phones.
                          {"CR CR LF", {"\r\r\n"}},
                          {"mixed", {"\r\n", "\n", "\r", "\r\r\n"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data;
        size_t used = 0;
        for (char ch : card) {
            if (ch == '|') data += c.ends[used++ % c.ends.size()];
            else data += ch;
        }
        base::RefPtr<KRVCardParser> parser = KRVCardParser::initWithData(bytes(data));
        ASSERT_TRUE(parser);
        ASSERT_EQ(parser->people().size(), 2u);
        const KRVCardFields& f = parser->people()[0]->fields();
        EXPECT_EQ(f.lastName, "Doe");
        EXPECT_EQ(f.firstName, "John");
        EXPECT_EQ(f.note, "one two");
        EXPECT_EQ(f.emails, (std::vector<KRVCardLabeledValue>{{"Club", "a@example.com"}}));
        EXPECT_EQ(f.phones, (std::vector<KRVCardLabeledValue>{{"_$!<Mobile>!$_", "1"}}));
        EXPECT_EQ(f.photo, (base::Data{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}));
        EXPECT_TRUE(f.unknownProperties.empty());
        EXPECT_EQ(parser->people()[1]->fields().lastName, "Second");
        EXPECT_EQ(parser->skippedLineCount(), 0u);
    }
}

TEST_F(KRVCardTests, ReadsTheEncodingFromTheWholeHead) {
    // Whether a line's end is a quoted-printable soft break, or unindented
    // base64 lines follow, is read from the parameters of the head up to its
    // first colon outside quotes, even when the head is folded. A soft break
    // never joins the card's end.
    struct Case {
        const char* name;
        const char* properties;  // of the first card, which has N:One;;;;
        const char* note;
        size_t photoSize;
        size_t phones;
    };
    const Case cases[] = {
        {"quoted colon, continued by BEGIN", "NOTE;TYPE=\"a:b\";ENCODING=QUOTED-PRINTABLE:x=\r\nBEGIN:VCARD\r\n",
         "xBEGIN:VCARD", 0, 0},
        {"quoted colon, continued by a property", "NOTE;TYPE=\"a:b\";QUOTED-PRINTABLE:x=\r\nTEL:1\r\n", "xTEL:1", 0, 0},
        {"folded head", "NOTE;ENCODING=QUOTED-PRI\r\n NTABLE:x=\r\ny\r\n", "xy", 0, 0},
        {"soft break before the end", "NOTE;ENCODING=QUOTED-PRINTABLE:x=\r\n", "x", 0, 0},
        {"folded head, soft break before the end", "NOTE;ENCODING=QUOTED-PRI\r\n NTABLE:x=\r\n", "x", 0, 0},
        {"encoding named in another parameter", "NOTE;X-WAS=QUOTED-PRINTABLE:x=\r\nTEL:1\r\n", "x=", 0, 1},
        {"base64 after a quoted colon", "PHOTO;TYPE=\"x:y\";ENCODING=b:/9j/\r\n4AAQ\r\n", "", 6, 0},
        // A long name folded before its colon starts a property of its own.
        {"base64, then a folded head", "PHOTO;ENCODING=b:/9j/4AAQ\r\nTE\r\n L:1\r\n", "", 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data = std::string("BEGIN:VCARD\r\nVERSION:2.1\r\nN:One;;;;\r\n") + c.properties +
                           "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nN:Two;;;;\r\nEND:VCARD\r\n";
        base::RefPtr<KRVCardParser> parser = KRVCardParser::initWithData(bytes(data));
        ASSERT_TRUE(parser);
        ASSERT_EQ(parser->people().size(), 2u);
        const KRVCardFields& f = parser->people()[0]->fields();
        EXPECT_EQ(f.lastName, "One");
        EXPECT_EQ(f.note, c.note);
        EXPECT_EQ(f.photo.size(), c.photoSize);
        EXPECT_EQ(f.phones.size(), c.phones);
        EXPECT_TRUE(f.unknownProperties.empty());
        EXPECT_EQ(parser->people()[1]->fields().lastName, "Two");
        EXPECT_EQ(parser->skippedLineCount(), 0u);
    }
}

TEST_F(KRVCardTests, MalformedInputIsSkippedOrRefused) {
    std::string error;
    EXPECT_FALSE(KRVCardParser::initWithData(bytes("hello\nworld\n"), &error));
    EXPECT_EQ(error, "The data holds no vCard.");
    EXPECT_FALSE(KRVCardParser::initWithData({}, &error));

    // Unreadable lines, a nested card and a card cut off before its end.
    base::RefPtr<KRVCardParser> parser = KRVCardParser::initWithData(
        bytes("junk before\nBEGIN:VCARD\nno colon here\n;TYPE=X:empty "
              "name\nN:Doe;John;;;\nBEGIN:VCARD\nN:Agent;;;;\nEND:VCARD\n"
              "BDAY:1999-13-45\nPHOTO;ENCODING=b:/9j/@@@@\nTEL:1\nBEGIN:VCARD\nN:Cut;Off;;;\n"));
    ASSERT_TRUE(parser);
    ASSERT_EQ(parser->people().size(), 1u);
    const KRVCardFields& f = parser->people()[0]->fields();
    EXPECT_EQ(f.lastName, "Doe");
    EXPECT_EQ(f.phones.size(), 1u);
    EXPECT_FALSE(f.birthday);
    EXPECT_TRUE(f.photo.empty());
    // What no field can hold is kept, not lost.
    ASSERT_EQ(f.unknownProperties.size(), 2u);
    EXPECT_EQ(f.unknownProperties[0].name, "BDAY");
    EXPECT_EQ(f.unknownProperties[1].name, "PHOTO");
    EXPECT_GE(parser->skippedLineCount(), 6u);

    // A photo is set only from a whole, well-formed value; anything else is kept.
    for (const char* photo : {"PHOTO;ENCODING=b:/9j/4A==junk\n",
                              "PHOTO;ENCODING=QUOTED-PRINTABLE:data:image/png;base64,iVBORw=\n =C3=BF=3D=3D\n",
                              "PHOTO:data:image/png;base64,iVBORw\xFF\xFF==\n"}) {
        KRVCardFields kept = parseOne(std::string("BEGIN:VCARD\nVERSION:2.1\nN:Pic;;;;\n") + photo + "END:VCARD\n");
        EXPECT_TRUE(kept.photo.empty()) << photo;
        ASSERT_EQ(kept.unknownProperties.size(), 1u) << photo;
        EXPECT_EQ(kept.unknownProperties[0].name, "PHOTO");
    }

    // A data address is a picture in any transfer encoding: quoted-printable
    // text spelling one reads as the picture it will be once written.
    KRVCardFields encoded = parseOne("BEGIN:VCARD\nVERSION:2.1\nN:Pic;;;;\nPHOTO;ENCODING=QUOTED-PRINTABLE:data:image/"
                                     "png;base64,QU=\nJD\nEND:VCARD\n");
    EXPECT_EQ(text(encoded.photo), "ABC");
    EXPECT_TRUE(encoded.unknownProperties.empty());

    // An empty photo or text is none: the value after it is the card's.
    KRVCardFields second = parseOne("BEGIN:VCARD\nVERSION:2.1\nN:Pic;;;;\nPHOTO;ENCODING=b:\nPHOTO;ENCODING=b:/9j/4AAQ\n"
                                    "NOTE:\nNOTE:real\nTITLE:\nTITLE:Chief\nORG:;\nORG:Acme\nEND:VCARD\n");
    EXPECT_EQ(second.photo.size(), 6u);
    EXPECT_EQ(second.note, "real");
    EXPECT_EQ(second.jobTitle, "Chief");
    EXPECT_EQ(second.organization, "Acme");
    ASSERT_EQ(second.unknownProperties.size(), 1u);
    EXPECT_EQ(second.unknownProperties[0].value, "");

    // A card after an unterminated nested card is not read as its content.
    parser = KRVCardParser::initWithData(bytes("BEGIN:VCARD\nN:Cut;;;;\n"));
    ASSERT_TRUE(parser);
    EXPECT_EQ(parser->people()[0]->fields().lastName, "Cut");

    // Invalid UTF-8 without a charset reads as Windows Latin 1.
    EXPECT_EQ(parseOne("BEGIN:VCARD\nN:Gr\xFC\xDF;;;;\nEND:VCARD\n").lastName, "Grüß");

    // A line beyond the size bound is skipped, the rest of the card kept.
    std::string huge =
        "BEGIN:VCARD\nNOTE:" + std::string(KRVCardParser::kMaximumLineSize, 'a') + "\nN:Big;;;;\nEND:VCARD\n";
    parser = KRVCardParser::initWithData(bytes(huge));
    ASSERT_TRUE(parser);
    EXPECT_EQ(parser->people()[0]->fields().lastName, "Big");
    EXPECT_TRUE(parser->people()[0]->fields().note.empty());
}

TEST_F(KRVCardTests, DamagedCardsNeverCrash) {
    std::string card = text(KRVCardRecord::create(fullPerson())->vCardRepresentationForMode(0)) +
                       text(KRVCardRecord::create(fullPerson())->vCardRepresentationForMode(1)) + kPhoneCard +
                       kSecondsCard;
    std::mt19937 random(7);
    const char interesting[] = {'\r', '\n', ':', ';', '=', '\\', ' ', '"', ',', '.', '\0', '\xFF', '\xC3'};
    for (int round = 0; round < 300; ++round) {
        std::string damaged = card;
        for (int k = 0; k < 20; ++k) {
            size_t at = random() % damaged.size();
            switch (random() % 3) {
            case 0: damaged[at] = interesting[random() % sizeof interesting]; break;
            case 1: damaged.erase(at, random() % 40); break;
            default: damaged.insert(at, 1, char(random() % 256)); break;
            }
        }
        base::RefPtr<KRVCardParser> parser = KRVCardParser::initWithData(bytes(damaged));
        if (!parser) continue;
        // Whatever was read is written as as many cards, which read back
        // as as many people.
        base::Data cards = KRVCardRecord::vCardRepresentationOfRecords(parser->people(), round % 2);
        base::RefPtr<KRVCardParser> again = KRVCardParser::initWithData(cards);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->people().size(), parser->people().size()) << "round " << round << "\n" << text(cards);
    }
}

}  // namespace
