#include "KRAddressFormatting.h"

#include "Base/Locale.h"
#include "ContactsDatabase/KRAddressFormat.h"
#include "ContactsDatabase/KRPhoneFormatting.h"
#include "Testing/TestEnvironment.h"

namespace {

const std::string kSep = "\xE2\x80\x8E ";

// "a/b+c" -> "a\nb" kSep "c": lines and the in-line separator, written short.
std::string expand(std::string_view shorthand) {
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
        base::Locale::setCurrentIdentifier("en_US");
        KRPhoneFormatting::setKrDefaultCountryCode("us");
    }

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
    const Case cases[] = {
        {"us", "Street/City+State+ZIP/Land"}, {"au", "Street/City+State+ZIP/Land"}, {"ca", "Street/City+State+ZIP/Land"},
        {"DE", "Street/ZIP+City/Land"},       {"fr", "Street/ZIP+City/Land"},       {"at", "Street/ZIP+City/Land"},
        {"ch", "Street/ZIP+City/Land"},       {"nl", "Street/ZIP+City/Land"},       {"it", "Street/ZIP+City+State/Land"},
        {"mx", "Street/ZIP+City+State/Land"}, {"tr", "Street/ZIP+City+State/Land"}, {"es", "Street/ZIP+City/State/Land"},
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
        EXPECT_EQ(KRCreateStringWithAddressDictionary(&address, false), expand(c.expected)) << c.code;
    }
}

TEST_F(KRAddressFormattingTests, ChoosesTheFormatByCodeThenDefaultCountryThenUs) {
    KRPhoneFormatting::setKrDefaultCountryCode("de");
    base::Dictionary unknown = fullAddress("zz");
    EXPECT_EQ(KRCreateStringWithAddressDictionary(&unknown, false), expand("Street/ZIP+City/Land"));
    base::Dictionary nullCode = fullAddress("us");
    nullCode.set("CountryCode", base::Value::null());
    EXPECT_EQ(KRCreateStringWithAddressDictionary(&nullCode, false), expand("Street/ZIP+City/Land"));

    KRPhoneFormatting::setKrDefaultCountryCode("zz");
    EXPECT_EQ(KRCreateStringWithAddressDictionary(&unknown, false), expand("Street/City+State+ZIP/Land"));
    // The chosen code ("us"), not the address's, names the country.
    base::Dictionary noCountry = fullAddress("zz");
    noCountry.remove("Country");
    EXPECT_EQ(KRCreateStringWithAddressDictionary(&noCountry, true), expand("Street/City+State+ZIP/United States"));
}

TEST_F(KRAddressFormattingTests, MissingValuesJoinTheirNeighbours) {
    struct Case {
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
        base::Dictionary address = fullAddress("us");
        for (const std::string& key : c.removed) address.remove(key);
        EXPECT_EQ(KRCreateStringWithAddressDictionary(&address, false), expand(c.expected));
    }
}

TEST_F(KRAddressFormattingTests, ValuesThatAreNotStringsCountAsAbsent) {
    base::Dictionary address = fullAddress("us");
    address.set("City", 42);
    address.set("Country", base::Value::null());
    EXPECT_EQ(KRCreateStringWithAddressDictionary(&address, false), expand("Street+State+ZIP"));
    address.set("CountryCode", 7);
    KRPhoneFormatting::setKrDefaultCountryCode("de");
    EXPECT_EQ(KRCreateStringWithAddressDictionary(&address, false), expand("Street/ZIP"));
}

TEST_F(KRAddressFormattingTests, ReadyMadeTextIsReturnedUnchanged) {
    base::Dictionary address = fullAddress("us");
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
    EXPECT_EQ(KRCreateStringWithAddressDictionary(&address, false), expand("Street/ZIP+City"));
    address.set("Country", "Deutschland");
    EXPECT_EQ(KRCreateStringWithAddressDictionary(&address, true), expand("Street/ZIP+City/Deutschland"));

    base::Dictionary noCode{{"City", "Springfield"}};
    EXPECT_EQ(KRCreateStringWithAddressDictionary(&noCode, true), expand("Springfield/United States"));
    EXPECT_EQ(KRCreateStringWithAddressDictionary(nullptr, true), "United States");
    EXPECT_EQ(KRCreateStringWithAddressDictionary(nullptr, false), "");
}

TEST_F(KRAddressFormattingTests, LabelFormatPlacesTheNameOrPrependsIt) {
    base::Dictionary address = fullAddress("us");
    address.set("Name", "Ada Park");
    std::string text;
    KRGetFormattedAddressInfoForAddressInfo(&address, nullptr, &text, nullptr, kKRAddressFormatOptionLabelFormat);
    EXPECT_EQ(text, expand("Ada Park/Street/City+State+ZIP/Land"));
    address.set("CountryCode", "jp");
    KRGetFormattedAddressInfoForAddressInfo(&address, nullptr, &text, nullptr, kKRAddressFormatOptionLabelFormat);
    EXPECT_EQ(text, expand("Land/ZIP/State+City/Street/Ada Park"));

    // A country without a label format: the name goes in front.
    const base::Dictionary format{{"FORMAT", "Street\nCity"}, {"Street", "Street"}, {"City", "City"}};
    kr_detail::formatAddressWithFormatDictionary(&address, format, "xx", nullptr, &text, nullptr,
                                                 kKRAddressFormatOptionLabelFormat);
    EXPECT_EQ(text, expand("Ada Park/Street/City"));
    kr_detail::formatAddressWithFormatDictionary(&address, format, "xx", nullptr, &text, nullptr, 0);
    EXPECT_EQ(text, expand("Street/City"));
}

TEST_F(KRAddressFormattingTests, EditPartsOfACountryGroupedByLineWithWeights) {
    const base::Dictionary address{{"CountryCode", "de"}};
    std::string text = "untouched";
    base::Array parts;
    KRGetFormattedAddressInfoForAddressInfo(&address, nullptr, nullptr, &parts, 14);
    EXPECT_EQ(text, "untouched");
    ASSERT_EQ(parts.size(), 3u);  // Street / ZIP City / Country
    struct Expected {
        size_t line;
        size_t index;
        const char* property;
        const char* label;
        double weight;
    };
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
        EXPECT_NEAR(part->get("krPropertyLayoutWeight").asReal().value_or(0), e.weight, 1e-6) << e.property;
        const base::Dictionary* keyboard =
            KRCGetPreferredKeyboardSettingsForCountryCodeAndAddressPartKey("de", e.property);
        ASSERT_NE(keyboard, nullptr);
        EXPECT_EQ(part->get("krPropertyKeyboardSettings"), base::Value(*keyboard));
    }
    EXPECT_EQ(parts[1].asArray()->size(), 2u);

    // Flat: every part weighs 1, one part per labelled token.
    KRGetFormattedAddressInfoForAddressInfo(&address, nullptr, nullptr, &parts, 10);
    ASSERT_EQ(parts.size(), 4u);
    for (const base::Value& part : parts) EXPECT_EQ(part.asDictionary()->get("krPropertyLayoutWeight").asReal(), 1.0);
}

TEST_F(KRAddressFormattingTests, SecondStreetRowReadsTheStreetButKeepsItsName) {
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
    EXPECT_EQ(text, expand("1 Long Road/1 Long Road/Leeds+X"));
    ASSERT_EQ(parts.size(), 3u);  // the unlabelled token gives no part
    const base::Dictionary& second = *parts[1].asDictionary();
    EXPECT_EQ(second.get("krProperty").stringOr(), "Street2");
    EXPECT_EQ(second.get("krLocalizedProperty").stringOr(), "Street");
    EXPECT_EQ(second.get("krPropertyKeyboardSettings"),
              base::Value(*KRCGetPreferredKeyboardSettingsForCountryCodeAndAddressPartKey("gb", "Street")));
    EXPECT_EQ(parts[2].asDictionary()->get("krLocalizedProperty").stringOr(), "Town");

    // Without the edit option "Street2" is a key of its own.
    const base::Dictionary displayFormat{{"FORMAT", "Street\nStreet2"}, {"Street", "Street"}};
    kr_detail::formatAddressWithFormatDictionary(&address, displayFormat, "gb", nullptr, &text, &parts, 0);
    EXPECT_EQ(text, expand("1 Long Road/Flat 2"));
    EXPECT_EQ(parts.size(), 1u);
}

TEST_F(KRAddressFormattingTests, ExcludedKeysLeaveNoValueAndNoPart) {
    const base::Dictionary address = fullAddress("us");
    const std::set<std::string, std::less<>> excluded{"Country", "City"};
    std::string text;
    base::Array parts;
    KRGetFormattedAddressInfoForAddressInfo(&address, &excluded, &text, &parts, kKRAddressFormatOptionAddCountryName);
    EXPECT_EQ(text, expand("Street+State+ZIP"));
    std::vector<std::string> properties;
    for (const base::Value& part : parts) properties.push_back(part.asDictionary()->get("krProperty").stringOr());
    EXPECT_EQ(properties, (std::vector<std::string>{"Street", "State", "ZIP"}));
}

TEST_F(KRAddressFormattingTests, LineWeightsShareTheRowByTheFormatsShares) {
    struct Case {
        std::vector<std::string> properties;
        base::Dictionary weights;
        std::vector<float> expected;
    };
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
        base::Array parts{base::Value(line)};
        const base::Dictionary format{{"EDIT_WEIGHTS", c.weights}};
        kr_detail::addWeightsToOrderedParts(format, parts, 14);
        const base::Array& weighted = *parts[0].asArray();
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_FLOAT_EQ(float(weighted[i].asDictionary()->get("krPropertyLayoutWeight").asReal().value_or(-1)),
                            c.expected[i])
                << c.properties[0] << " " << i;
    }
}

TEST_F(KRAddressFormattingTests, OneLineAddressFollowsTheUrlFormat) {
    base::Dictionary address = fullAddress("US");  // stored upper-case
    address.set("Street", "1 Main St\nSuite 4");
    EXPECT_EQ(KRCreateStringForAddress(&address, false), "1 Main St Suite 4 City State ZIP Land");
    address.remove("Country");
    address.remove("State");
    EXPECT_EQ(KRCreateStringForAddress(&address, false), "1 Main St Suite 4 City ZIP");
    EXPECT_EQ(KRCreateStringForAddress(&address, true), "1 Main St Suite 4 City ZIP United States");

    base::Dictionary german = fullAddress("de");
    EXPECT_EQ(KRCreateStringForAddress(&german, false), "Street ZIP City Land");
    // No fallback to "us" for a code without a format.
    base::Dictionary unknown = fullAddress("zz");
    EXPECT_EQ(KRCreateStringForAddress(&unknown, false), "");
    KRPhoneFormatting::setKrDefaultCountryCode("de");
    base::Dictionary noCode{{"City", "Berlin"}, {"ZIP", "10115"}};
    EXPECT_EQ(KRCreateStringForAddress(&noCode, true), "10115 Berlin Germany");
}

TEST_F(KRAddressFormattingTests, StreetNumberPosition) {
    EXPECT_EQ(KRAddressGetStreetFormatForCountryCode(std::nullopt), 1);
    EXPECT_EQ(KRAddressGetStreetFormatForCountryCode("US"), 0);
    EXPECT_EQ(KRAddressGetStreetFormatForCountryCode("de"), 1);
    EXPECT_EQ(KRAddressGetStreetFormatForCountryCode("zz"), 1);
    KRPhoneFormatting::setKrDefaultCountryCode("fr");
    EXPECT_EQ(KRDefaultCountryCode(), "fr");
}

}  // namespace
