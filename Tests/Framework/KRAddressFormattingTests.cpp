/*
 * Feeds address dictionaries to the address formatter and compares the text, edit parts and
 * weights that come back. Most tests go through the public entry points and so depend on the
 * shipped country formats; a few call the kr_detail functions with a small format built on the
 * spot, which lets them test one rule apart from any country. Expected multi-line text is written
 * in a shorthand that a helper expands into real line breaks and separators. The locale and the
 * default country are process-wide settings that the results depend on, so the fixture sets both
 * before each test and a test may change them freely.
 */
#include "KRAddressFormatting.h"

#include "Base/Locale.h"
#include "ContactsDatabase/KRAddressFormat.h"
#include "ContactsDatabase/KRPhoneFormatting.h"
#include "Testing/TestEnvironment.h"

namespace {

// More than the space at its end: three bytes come before it, so an expected multi-line text typed
// with a plain space would not match. The one-line form is joined by plain spaces and is compared
// without this constant.
const std::string kSep = "\xE2\x80\x8E ";

// "a/b+c" -> "a\nb" kSep "c": lines and the in-line separator, written short.
std::string expand(std::string_view shorthand) {
    // Works byte by byte, which is fine for the Japanese or Cyrillic rows: no byte of a multi-byte
    // UTF-8 character equals '/' or '+'. Those two characters are converted wherever they stand,
    // so an address containing a literal slash or plus cannot be written in this shorthand.
    std::string out;
    for (char c : shorthand) {
        if (c == '/') out += '\n';
        else if (c == '+') out += kSep;
        else out += c;
    }
    return out;
}

class KRAddressFormattingTests : public testing_support::KRTest {
protected:
    void SetUp() override {
        KRTest::SetUp();
        // Names filled in for a country follow the locale; the tests expect "Germany" and "United
        // States", so it has to be English.
        base::Locale::setCurrentIdentifier("en_US");
        // Several tests switch the default country to "de", "fr" or "zz". Setting it again here
        // keeps that from leaking into the next test.
        KRPhoneFormatting::setKrDefaultCountryCode("us");
    }

    // The part values repeat their own keys, so a result reads like the template that made it.
    // Country is the exception: "Land" shows that the text came from the dictionary and was not a
    // name filled in from the code.
    static base::Dictionary fullAddress(std::string code) {
        return base::Dictionary{{"Street", "Street"}, {"City", "City"},    {"State", "State"},
                                {"ZIP", "ZIP"},       {"Country", "Land"}, {"CountryCode", std::move(code)}};
    }
};

// Every layout family of the shipped formats, through the public formatter.
TEST_F(KRAddressFormattingTests, FormatsEachCountryByItsTemplate) {
    struct Case {
        const char* code;
        const char* expected;
    };
    // Each address holds all the parts, so a part absent from the expected text is one the
    // country's template leaves out: "pa" has no ZIP, "ag" neither State nor ZIP. "DE" and "Gb"
    // check that the case of the code does not matter.
    const Case cases[] = {
        {"us", "Street/City+State+ZIP/Land"}, {"au", "Street/City+State+ZIP/Land"}, {"ca", "Street/City+State+ZIP/Land"},
        {"DE", "Street/ZIP+City/Land"},       {"fr", "Street/ZIP+City/Land"},       {"at", "Street/ZIP+City/Land"},
        {"ch", "Street/ZIP+City/Land"},       {"nl", "Street/ZIP+City/Land"},       {"it", "Street/ZIP+City+State/Land"},
        {"mx", "Street/ZIP+City+State/Land"}, {"tr", "Street/ZIP+City+State/Land"}, {"es", "Street/ZIP+City+State/Land"},
        {"cl", "Street/ZIP+City/State/Land"}, {"bb", "Street/City+ZIP/Land"},       {"bd", "Street/City+ZIP/Land"},
        {"in", "Street/City+ZIP/State/Land"}, {"ng", "Street/City+ZIP/State/Land"}, {"ec", "Street/City/ZIP/Land"},
        {"gg", "Street/City/ZIP/Land"},       {"Gb", "Street/City/State/ZIP/Land"}, {"ie", "Street/City/State/ZIP/Land"},
        {"eg", "Street/City/State/ZIP/Land"}, {"id", "Street/City/State+ZIP/Land"}, {"ph", "Street/City/State+ZIP/Land"},
        {"pa", "Street/City+State/Land"},     {"ae", "Street/City/State/Land"},     {"bs", "Street/City/State/Land"},
        {"ag", "Street/City/Land"},           {"ao", "Street/City/Land"},           {"hu", "City/Street/ZIP/Land"},
        {"jp", "Land/ZIP/State+City/Street"}, {"cn", "Land/State+City/Street/ZIP"}, {"kr", "Land/State+City/Street/ZIP"},
        {"tw", "Land/ZIP+State+City/Street"}, {"br", "Street/City+State/ZIP/Land"}, {"hn", "Street/City+State/ZIP/Land"},
    };
    for (const Case& c : cases) {
        base::Dictionary address = fullAddress(c.code);
        // The code is streamed into the message because the loop shares one assertion, and the
        // line number alone would not tell which country failed.
        EXPECT_EQ(KRCreateStringWithAddressDictionary(&address, false), expand(c.expected)) << c.code;
    }
}

// Real addresses of each country laid out as its postal service writes them:
// the postcode before or after the town, on the town's line or its own, the
// region where the country puts it, the country's name on its line. The codes
// come in either case.
TEST_F(KRAddressFormattingTests, RealAddressesFollowTheirCountrysLayout) {
    // A null part means the key is left out of the dictionary altogether; parts that are present
    // but blank have their own test below.
    struct Case {
        const char* code;
        const char* street;
        const char* city;
        const char* state;
        const char* zip;
        const char* expected;
    };
    // No row supplies a Country, so the name in each expected text is filled in from the code, in
    // the locale's wording: "hk" gives "Hong Kong SAR China". Rows with a null part also show that
    // its line closes up: the first "GB" row has no State, and the postcode follows London without
    // an empty line.
    const Case cases[] = {
        {"US", "1 Infinite Loop", "Cupertino", "CA", "95014", "1 Infinite Loop/Cupertino+CA+95014/United States"},
        {"ca", "24 Sussex Drive", "Ottawa", "ON", "K1M 1M4", "24 Sussex Drive/Ottawa+ON+K1M 1M4/Canada"},
        {"GB", "10 Downing Street", "London", nullptr, "SW1A 2AA", "10 Downing Street/London/SW1A 2AA/United Kingdom"},
        {"gb", "1 High Street", "Guildford", "Surrey", "GU1 3AA",
         "1 High Street/Guildford/Surrey/GU1 3AA/United Kingdom"},
        {"de", "Unter den Linden 77", "Berlin", nullptr, "10117", "Unter den Linden 77/10117+Berlin/Germany"},
        {"fr", "55 Rue du Faubourg Saint-Honoré", "Paris", nullptr, "75008",
         "55 Rue du Faubourg Saint-Honoré/75008+Paris/France"},
        {"it", "Via del Corso 1", "Roma", "RM", "00186", "Via del Corso 1/00186+Roma+RM/Italy"},
        {"es", "Calle de Alcalá 50", "Madrid", "Madrid", "28014", "Calle de Alcalá 50/28014+Madrid+Madrid/Spain"},
        {"nl", "Damrak 1", "Amsterdam", nullptr, "1012 LG", "Damrak 1/1012 LG+Amsterdam/Netherlands"},
        {"ch", "Bundesplatz 3", "Bern", nullptr, "3005", "Bundesplatz 3/3005+Bern/Switzerland"},
        {"at", "Stephansplatz 1", "Wien", nullptr, "1010", "Stephansplatz 1/1010+Wien/Austria"},
        {"be", "Rue de la Loi 16", "Bruxelles", nullptr, "1000", "Rue de la Loi 16/1000+Bruxelles/Belgium"},
        {"se", "Drottninggatan 1", "Stockholm", nullptr, "111 51", "Drottninggatan 1/111 51+Stockholm/Sweden"},
        {"no", "Karl Johans gate 1", "Oslo", nullptr, "0154", "Karl Johans gate 1/0154+Oslo/Norway"},
        {"dk", "Strøget 1", "København", nullptr, "1160", "Strøget 1/1160+København/Denmark"},
        {"fi", "Mannerheimintie 1", "Helsinki", nullptr, "00100", "Mannerheimintie 1/00100+Helsinki/Finland"},
        {"pl", "ul. Marszałkowska 1", "Warszawa", nullptr, "00-624", "ul. Marszałkowska 1/00-624+Warszawa/Poland"},
        {"pt", "Avenida da Liberdade 1", "Lisboa", nullptr, "1250-096",
         "Avenida da Liberdade 1/1250-096+Lisboa/Portugal"},
        {"ru", "ул. Тверская, д. 13", "Москва", "Москва", "125009", "ул. Тверская, д. 13/Москва/Москва/125009/Russia"},
        {"jp", "丸の内1-9-1", "千代田区", "東京都", "100-0005", "Japan/100-0005/東京都+千代田区/丸の内1-9-1"},
        {"cn", "东长安街1号", "东城区", "北京市", "100006", "China/北京市+东城区/东长安街1号/100006"},
        {"kr", "세종대로 209", "종로구", "서울특별시", "03171", "South Korea/서울특별시+종로구/세종대로 209/03171"},
        {"tw", "重慶南路一段122號", "中正區", "臺北市", "100", "Taiwan/100+臺北市+中正區/重慶南路一段122號"},
        {"hk", "1 Queen's Road Central", "Central", "Hong Kong Island", nullptr,
         "1 Queen's Road Central/Central/Hong Kong Island/Hong Kong SAR China"},
        {"in", "Rajpath", "New Delhi", "Delhi", "110001", "Rajpath/New Delhi+110001/Delhi/India"},
        {"au", "1 Macquarie Street", "Sydney", "NSW", "2000", "1 Macquarie Street/Sydney+NSW+2000/Australia"},
        {"nz", "1 Queen Street", "Auckland", nullptr, "1010", "1 Queen Street/Auckland+1010/New Zealand"},
        {"br", "Av. Paulista, 1578", "São Paulo", "SP", "01310-200", "Av. Paulista, 1578/São Paulo+SP/01310-200/Brazil"},
        {"mx", "Av. Juárez 1", "Ciudad de México", "CDMX", "06010", "Av. Juárez 1/06010+Ciudad de México+CDMX/Mexico"},
        {"ar", "Av. Corrientes 1234", "Buenos Aires", "CABA", "C1043AAZ",
         "Av. Corrientes 1234/C1043AAZ+Buenos Aires/CABA/Argentina"},
        {"za", "1 Adderley Street", "Cape Town", "Western Cape", "8001",
         "1 Adderley Street/Cape Town/Western Cape/8001/South Africa"},
        {"ie", "1 O'Connell Street", "Dublin", "Co. Dublin", "D01 F5P2",
         "1 O'Connell Street/Dublin/Co. Dublin/D01 F5P2/Ireland"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        base::Dictionary address{{"CountryCode", c.code}};
        const std::pair<const char*, const char*> parts[] = {
            {"Street", c.street}, {"City", c.city}, {"State", c.state}, {"ZIP", c.zip}};
        // Setting a null pointer as a value is avoided here; skipping it leaves the key truly
        // missing.
        for (const auto& [key, value] : parts)
            if (value) address.set(key, value);
        EXPECT_EQ(KRCreateStringWithAddressDictionary(&address, true), expand(c.expected));
    }
}

// Parts left empty, or holding only blanks and line breaks, are absent: they
// leave no empty line and no separator, in the lines and on one line.
TEST_F(KRAddressFormattingTests, EmptyPartsLeaveNoLineAndNoSeparator) {
    struct Case {
        base::Dictionary address;
        const char* lines;
        const char* oneLine;
    };
    // What joins a part to the text before it is the separator directly in front of that part in
    // the template. In the "us" row the blank City opens the second line and takes the line break
    // with it, so CA continues the street's line. In the "gb" row the empty State had a line to
    // itself, and the postcode still starts its own. Outer blanks and line breaks are trimmed too:
    // "1 Main St\n" gives "1 Main St".
    const Case cases[] = {
        {{{"CountryCode", "gb"}, {"Street", "10 Downing Street"}, {"City", "London"}, {"State", ""}, {"ZIP", "SW1A 2AA"}},
         "10 Downing Street/London/SW1A 2AA",
         "10 Downing Street London SW1A 2AA"},
        {{{"CountryCode", "us"}, {"Street", "1 Main St\n"}, {"City", " \n"}, {"State", "CA"}, {"ZIP", "95014"}},
         "1 Main St+CA+95014",
         "1 Main St CA 95014"},
        {{{"CountryCode", "de"}, {"Street", ""}, {"City", "  Berlin "}, {"ZIP", "\t"}, {"Country", ""}},
         "Berlin",
         "Berlin"},
        {{{"CountryCode", "jp"}, {"Country", " "}, {"ZIP", ""}, {"State", "東京都"}, {"Street", "丸の内1-9-1"}},
         "東京都/丸の内1-9-1",
         "東京都 丸の内1-9-1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KRCreateStringWithAddressDictionary(&c.address, false), expand(c.lines));
        // Same address, same absent parts, but plain spaces in place of both line breaks and
        // in-line separators.
        EXPECT_EQ(KRCreateStringForAddress(&c.address, false), c.oneLine);
    }
    // A blank country is filled in like a missing one.
    base::Dictionary blankCountry{{"CountryCode", "de"}, {"City", "Berlin"}, {"Country", "  "}};
    EXPECT_EQ(KRCreateStringWithAddressDictionary(&blankCountry, true), expand("Berlin/Germany"));
    // A blank addressee is no first line of a label, and a name alone is one line.
    const base::Dictionary format{{"FORMAT", "Street\nCity"}, {"Street", "Street"}, {"City", "City"}};
    // The format below has no label layout, so a name would be put in front followed by a line
    // break. Neither half may leave that break behind: a blank name must not give an empty first
    // line, and a name with no address after it must not end in one.
    const std::pair<base::Dictionary, const char*> labels[] = {
        {{{"Name", " "}, {"City", "Leeds"}}, "Leeds"},
        {{{"Name", "Ada Park"}}, "Ada Park"},
    };
    for (const auto& [address, expected] : labels) {
        std::string text;
        kr_detail::formatAddressWithFormatDictionary(&address, format, "xx", nullptr, &text, nullptr,
                                                     kKRAddressFormatOptionLabelFormat);
        EXPECT_EQ(text, expected);
    }
}

TEST_F(KRAddressFormattingTests, ChoosesTheFormatByCodeThenDefaultCountryThenUs) {
    // "zz" has no format of its own, so the layout moves on to the default country, here the
    // German one with the ZIP before the City.
    KRPhoneFormatting::setKrDefaultCountryCode("de");
    base::Dictionary unknown = fullAddress("zz");
    EXPECT_EQ(KRCreateStringWithAddressDictionary(&unknown, false), expand("Street/ZIP+City/Land"));
    base::Dictionary nullCode = fullAddress("us");
    // A null code counts as no code. The German layout comes out, although the dictionary held
    // "us" a moment before.
    nullCode.set("CountryCode", base::Value::null());
    EXPECT_EQ(KRCreateStringWithAddressDictionary(&nullCode, false), expand("Street/ZIP+City/Land"));

    // Now neither the address's code nor the default has a format, which leaves the last step, the
    // "us" layout. The same dictionary as above gives a different result, so the default is read
    // at each call.
    KRPhoneFormatting::setKrDefaultCountryCode("zz");
    EXPECT_EQ(KRCreateStringWithAddressDictionary(&unknown, false), expand("Street/City+State+ZIP/Land"));
    // The chosen code ("us"), not the address's, names the country.
    base::Dictionary noCountry = fullAddress("zz");
    // With "Land" in place the country line would not show which code was used for the name.
    noCountry.remove("Country");
    EXPECT_EQ(KRCreateStringWithAddressDictionary(&noCountry, true), expand("Street/City+State+ZIP/United States"));
}

TEST_F(KRAddressFormattingTests, MissingValuesJoinTheirNeighbours) {
    struct Case {
        // Keys taken out of a full "us" address before formatting.
        std::vector<std::string> removed;
        const char* expected;
    };
    const Case cases[] = {
        {{"Country"}, "Street/City+State+ZIP"},
        {{"Street", "Country"}, "City+State+ZIP"},
        // The first token of the line is empty: the rest continues the street's line.
        {{"City", "Country"}, "Street+State+ZIP"},
        {{"Street", "City", "State", "ZIP", "Country"}, ""},
    };
    for (const Case& c : cases) {
        // Built anew for each case, since the removals change it.
        base::Dictionary address = fullAddress("us");
        for (const std::string& key : c.removed) address.remove(key);
        EXPECT_EQ(KRCreateStringWithAddressDictionary(&address, false), expand(c.expected));
    }
}

TEST_F(KRAddressFormattingTests, ValuesThatAreNotStringsCountAsAbsent) {
    base::Dictionary address = fullAddress("us");
    // The number is not turned into the text "42": the City is dropped, and because it opens its
    // line in the "us" template, State moves up to the street's line.
    address.set("City", 42);
    address.set("Country", base::Value::null());
    EXPECT_EQ(KRCreateStringWithAddressDictionary(&address, false), expand("Street+State+ZIP"));
    // A code that is not a string falls back to the default country as a missing one does. The
    // German template gives Street, then ZIP and City on one line; City is still the number 42, so
    // the ZIP stands alone there.
    address.set("CountryCode", 7);
    KRPhoneFormatting::setKrDefaultCountryCode("de");
    EXPECT_EQ(KRCreateStringWithAddressDictionary(&address, false), expand("Street/ZIP"));
}

TEST_F(KRAddressFormattingTests, ReadyMadeTextIsReturnedUnchanged) {
    base::Dictionary address = fullAddress("us");
    // The stored text wins over the parts, which are all still present, and the request to add a
    // country name does not alter it.
    address.set("KRFormattedAddress", "As the sender wrote it");
    EXPECT_EQ(KRCreateStringWithAddressDictionary(&address, true), "As the sender wrote it");
    // Something other than text there is no ready-made address.
    address.set("KRFormattedAddress", 3);
    EXPECT_EQ(KRCreateStringWithAddressDictionary(&address, false), expand("Street/City+State+ZIP/Land"));
}

TEST_F(KRAddressFormattingTests, CountryNameFillsOnlyAMissingCountry) {
    base::Dictionary address = fullAddress("DE");
    address.remove("Country");
    EXPECT_EQ(KRCreateStringWithAddressDictionary(&address, true), expand("Street/ZIP+City/Germany"));
    // Without the flag a missing country stays missing, and no empty last line is left.
    EXPECT_EQ(KRCreateStringWithAddressDictionary(&address, false), expand("Street/ZIP+City"));
    // A country already given is kept as written and is not replaced by the locale's "Germany".
    address.set("Country", "Deutschland");
    EXPECT_EQ(KRCreateStringWithAddressDictionary(&address, true), expand("Street/ZIP+City/Deutschland"));

    // With no code the name comes from the default country, "us" here.
    base::Dictionary noCode{{"City", "Springfield"}};
    EXPECT_EQ(KRCreateStringWithAddressDictionary(&noCode, true), expand("Springfield/United States"));
    // A null dictionary behaves like an empty address: the country name alone when it is asked
    // for, otherwise an empty string.
    EXPECT_EQ(KRCreateStringWithAddressDictionary(nullptr, true), "United States");
    EXPECT_EQ(KRCreateStringWithAddressDictionary(nullptr, false), "");
}

TEST_F(KRAddressFormattingTests, LabelFormatPlacesTheNameOrPrependsIt) {
    base::Dictionary address = fullAddress("us");
    address.set("Name", "Ada Park");
    std::string text;
    KRGetFormattedAddressInfoForAddressInfo(&address, nullptr, &text, nullptr, kKRAddressFormatOptionLabelFormat);
    EXPECT_EQ(text, expand("Ada Park/Street/City+State+ZIP/Land"));
    // The Japanese label puts the name last, after the street, so a name is not simply put in
    // front for every country. The same string is passed again and compared whole, which shows
    // that the call replaces its content and does not append.
    address.set("CountryCode", "jp");
    KRGetFormattedAddressInfoForAddressInfo(&address, nullptr, &text, nullptr, kKRAddressFormatOptionLabelFormat);
    EXPECT_EQ(text, expand("Land/ZIP/State+City/Street/Ada Park"));

    // A country without a label format: the name goes in front.
    const base::Dictionary format{{"FORMAT", "Street\nCity"}, {"Street", "Street"}, {"City", "City"}};
    // The address still says "jp", but the format passed in decides the layout. With no label
    // layout in it, the name becomes a first line of its own.
    kr_detail::formatAddressWithFormatDictionary(&address, format, "xx", nullptr, &text, nullptr,
                                                 kKRAddressFormatOptionLabelFormat);
    EXPECT_EQ(text, expand("Ada Park/Street/City"));
    // Without the label option the name is ignored, since FORMAT does not mention it.
    kr_detail::formatAddressWithFormatDictionary(&address, format, "xx", nullptr, &text, nullptr, 0);
    EXPECT_EQ(text, expand("Street/City"));
}

TEST_F(KRAddressFormattingTests, EditPartsOfACountryGroupedByLineWithWeights) {
    // Only a code and no values: the parts come from the country's format, so an edit form can be
    // built for an address that is still empty.
    const base::Dictionary address{{"CountryCode", "de"}};
    std::string text = "untouched";
    base::Array parts;
    // 14 and the 10 used further down differ in the bit of value 4. With it set, the result is an
    // array of lines, each an array of parts; without it, one flat array of parts.
    KRGetFormattedAddressInfoForAddressInfo(&address, nullptr, nullptr, &parts, 14);
    EXPECT_EQ(text, "untouched");
    // An ASSERT and not an EXPECT, because the code below indexes into the array and must not run
    // if it is too short.
    ASSERT_EQ(parts.size(), 3u);  // Street / ZIP City / Country
    struct Expected {
        size_t line;
        size_t index;
        const char* property;
        const char* label;
        double weight;
    };
    // A part alone on its line weighs 1, while ZIP and City share theirs as 0.35 + 0.65 = 1. The
    // property is the key in the address; the label is the text shown for it, so ZIP reads "Postal
    // Code".
    const Expected expected[] = {
        {0, 0, "Street", "Street", 1.0},
        {1, 0, "ZIP", "Postal Code", 0.35},
        {1, 1, "City", "City", 0.65},
        {2, 0, "Country", "Country", 1.0},
    };
    for (const Expected& e : expected) {
        const base::Array* line = parts[e.line].asArray();
        ASSERT_NE(line, nullptr);
        const base::Dictionary* part = (*line)[e.index].asDictionary();
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->get("krProperty").stringOr(), e.property);
        EXPECT_EQ(part->get("krLocalizedProperty").stringOr(), e.label);
        // A missing weight reads as 0, which none of the expected values is near, so it fails and
        // does not pass unnoticed.
        EXPECT_NEAR(part->get("krPropertyLayoutWeight").asReal().value_or(0), e.weight, 1e-6) << e.property;
        // Keyboard settings depend on both the country and the part, and are compared by content
        // with what the lookup gives for the same pair.
        const base::Dictionary* keyboard =
            KRCGetPreferredKeyboardSettingsForCountryCodeAndAddressPartKey("de", e.property);
        ASSERT_NE(keyboard, nullptr);
        EXPECT_EQ(part->get("krPropertyKeyboardSettings"), base::Value(*keyboard));
    }
    // The table checks two positions on this line; the size rules out a third.
    EXPECT_EQ(parts[1].asArray()->size(), 2u);

    // Flat: every part weighs 1, one part per labelled token.
    KRGetFormattedAddressInfoForAddressInfo(&address, nullptr, nullptr, &parts, 10);
    // Four parts, not the three earlier lines plus four: the output array is replaced on each
    // call.
    ASSERT_EQ(parts.size(), 4u);
    for (const base::Value& part : parts) EXPECT_EQ(part.asDictionary()->get("krPropertyLayoutWeight").asReal(), 1.0);
}

TEST_F(KRAddressFormattingTests, SecondStreetRowReadsTheStreetButKeepsItsName) {
    // FORMAT and EDIT_FORMAT differ on purpose, to show which one is used. The entries named after
    // a key are the labels: "City" is shown as "Town", while "Street2" and "Unlabelled" have none.
    const base::Dictionary format{{"FORMAT", "Street\nCity"},
                                  {"EDIT_FORMAT", "Street\nStreet2\nCity Unlabelled"},
                                  {"Street", "Street"},
                                  {"City", "Town"}};
    const base::Dictionary address{
        {"Street", "1 Long Road"}, {"Street2", "Flat 2"}, {"City", "Leeds"}, {"Unlabelled", "X"}};
    std::string text;
    base::Array parts;
    kr_detail::formatAddressWithFormatDictionary(&address, format, "gb", nullptr, &text, &parts,
                                                 kKRAddressFormatOptionEditFormat);
    // The second row repeats the Street value, and the "Flat 2" stored under "Street2" does not
    // appear. "X" is printed although its token has no label; a missing label only keeps it out of
    // the parts.
    EXPECT_EQ(text, expand("1 Long Road/1 Long Road/Leeds+X"));
    ASSERT_EQ(parts.size(), 3u);  // the unlabelled token gives no part
    const base::Dictionary& second = *parts[1].asDictionary();
    // The part keeps the name "Street2", so a form can tell the two rows apart, but takes its
    // label and keyboard settings from "Street".
    EXPECT_EQ(second.get("krProperty").stringOr(), "Street2");
    EXPECT_EQ(second.get("krLocalizedProperty").stringOr(), "Street");
    EXPECT_EQ(second.get("krPropertyKeyboardSettings"),
              base::Value(*KRCGetPreferredKeyboardSettingsForCountryCodeAndAddressPartKey("gb", "Street")));
    EXPECT_EQ(parts[2].asDictionary()->get("krLocalizedProperty").stringOr(), "Town");

    // Without the edit option "Street2" is a key of its own.
    const base::Dictionary displayFormat{{"FORMAT", "Street\nStreet2"}, {"Street", "Street"}};
    // Now "Street2" reads its own value, "Flat 2". Having no label of its own and no longer
    // borrowing that of "Street", it gives no part, which leaves one.
    kr_detail::formatAddressWithFormatDictionary(&address, displayFormat, "gb", nullptr, &text, &parts, 0);
    EXPECT_EQ(text, expand("1 Long Road/Flat 2"));
    EXPECT_EQ(parts.size(), 1u);
}

TEST_F(KRAddressFormattingTests, ExcludedKeysLeaveNoValueAndNoPart) {
    const base::Dictionary address = fullAddress("us");
    // Exclusion is stronger than both the address and the options: Country has the value "Land"
    // and the call asks for a country name, yet neither appears. Without City, State joins the
    // street's line as it does for a missing value.
    const std::set<std::string, std::less<>> excluded{"Country", "City"};
    std::string text;
    base::Array parts;
    KRGetFormattedAddressInfoForAddressInfo(&address, &excluded, &text, &parts, kKRAddressFormatOptionAddCountryName);
    EXPECT_EQ(text, expand("Street+State+ZIP"));
    std::vector<std::string> properties;
    // The order is checked along with the content: parts follow the order of the format.
    for (const base::Value& part : parts) properties.push_back(part.asDictionary()->get("krProperty").stringOr());
    EXPECT_EQ(properties, (std::vector<std::string>{"Street", "State", "ZIP"}));
}

TEST_F(KRAddressFormattingTests, LineWeightsShareTheRowByTheFormatsShares) {
    struct Case {
        std::vector<std::string> properties;
        base::Dictionary weights;
        std::vector<float> expected;
    };
    // A part named in the weights gets its clamped share; the others split what is left equally,
    // and all are then divided by the total. City 0.5 leaves 0.5, so A and B get 0.25 each. For
    // two shares of 0.6, what is left counts as the minimum 0.1, the total is 1.3 and each becomes
    // 0.6 / 1.3, about 0.46. A share of 1.7 is cut to 1, B gets 0.1, and both are divided by 1.1.
    const Case cases[] = {
        {{"A", "B", "C"}, {}, {1.f / 3, 1.f / 3, 1.f / 3}},
        {{"City", "A", "B"}, {{"City", 0.5}}, {0.5f, 0.25f, 0.25f}},
        {{"A", "B"}, {{"A", 0.6}, {"B", 0.6}}, {0.6f / 1.3f, 0.6f / 1.3f}},
        // Shares are clamped to 0.1 .. 1, and what is left for the others is at least 0.1.
        {{"A", "B"}, {{"A", 1.7}}, {1.0f / 1.1f, 0.1f / 1.1f}},
        {{"A", "B"}, {{"A", 0.01}}, {0.1f, 0.9f}},
        {{"A"}, {}, {1.0f}},
    };
    for (const Case& c : cases) {
        base::Array line;
        for (const std::string& p : c.properties) line.push_back(base::Dictionary{{"krProperty", p}});
        // The function expects the grouped shape, an array of lines, so the single line is wrapped
        // in an outer array.
        base::Array parts{base::Value(line)};
        const base::Dictionary format{{"EDIT_WEIGHTS", c.weights}};
        // Writes the weights into the parts passed in; the results are read back from the same
        // array.
        kr_detail::addWeightsToOrderedParts(format, parts, 14);
        const base::Array& weighted = *parts[0].asArray();
        // Weights are narrowed to float to match the table, and a missing one reads as -1, which
        // no row expects.
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_FLOAT_EQ(float(weighted[i].asDictionary()->get("krPropertyLayoutWeight").asReal().value_or(-1)),
                            c.expected[i])
                << c.properties[0] << " " << i;
    }
}

TEST_F(KRAddressFormattingTests, OneLineAddressFollowsTheUrlFormat) {
    base::Dictionary address = fullAddress("US");  // stored upper-case
    // A line break inside a value must not survive in the one-line form; it becomes a space.
    address.set("Street", "1 Main St\nSuite 4");
    EXPECT_EQ(KRCreateStringForAddress(&address, false), "1 Main St Suite 4 City State ZIP Land");
    address.remove("Country");
    address.remove("State");
    EXPECT_EQ(KRCreateStringForAddress(&address, false), "1 Main St Suite 4 City ZIP");
    EXPECT_EQ(KRCreateStringForAddress(&address, true), "1 Main St Suite 4 City ZIP United States");

    base::Dictionary german = fullAddress("de");
    // The order within the line still depends on the country: ZIP before City here, City before
    // State and ZIP for "us".
    EXPECT_EQ(KRCreateStringForAddress(&german, false), "Street ZIP City Land");
    // No fallback to "us" for a code without a format.
    base::Dictionary unknown = fullAddress("zz");
    // The default country is "us" at this point and has a format, but a code that is present and
    // unknown does not fall back to it. The multi-line form does fall back for the same
    // dictionary.
    EXPECT_EQ(KRCreateStringForAddress(&unknown, false), "");
    KRPhoneFormatting::setKrDefaultCountryCode("de");
    // A missing code, unlike an unknown one, does use the default country, both for the order of
    // the parts and for the name added at the end.
    base::Dictionary noCode{{"City", "Berlin"}, {"ZIP", "10115"}};
    EXPECT_EQ(KRCreateStringForAddress(&noCode, true), "10115 Berlin Germany");
}

TEST_F(KRAddressFormattingTests, StreetNumberPosition) {
    // No code gives 1 even though the default country is "us", whose own answer is 0: the default
    // country is not consulted here. An unknown code gives 1 as well.
    EXPECT_EQ(KRAddressGetStreetFormatForCountryCode(std::nullopt), 1);
    EXPECT_EQ(KRAddressGetStreetFormatForCountryCode("US"), 0);
    EXPECT_EQ(KRAddressGetStreetFormatForCountryCode("de"), 1);
    EXPECT_EQ(KRAddressGetStreetFormatForCountryCode("zz"), 1);
    KRPhoneFormatting::setKrDefaultCountryCode("fr");
    // Reads back the value set through KRPhoneFormatting, so the address code and the phone code
    // share one default country.
    EXPECT_EQ(KRDefaultCountryCode(), "fr");
}

}  // namespace
