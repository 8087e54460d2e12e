/*
 * Checks the data that tells, for a country code, how an address is laid out, labelled and typed.
 * A text resource is parsed into two dictionaries, formats and keyboard settings, and lookups by
 * country hand out pointers, or null for an unknown code. In a template such as FORMAT a newline
 * ends an address line and blanks separate the part names. Some tests compare chosen countries
 * with expected layouts, one walks the whole table for rules the editors need, and the last feeds
 * faulty text to the parser.
 */
#include "ContactsDatabase/KRAddressFormat.h"

#include "Testing/TestEnvironment.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

class KRAddressFormatTests : public testing_support::KRTest {};

// Splits a template into lines and those into part names. A run of blanks counts as one separator,
// and a blank line gives an empty list, which lets the check over the whole table find stray empty
// lines.
std::vector<std::vector<std::string>> templateLines(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string w; words >> w;) tokens.push_back(w);
        lines.push_back(tokens);
    }
    return lines;
}

TEST_F(KRAddressFormatTests, ShippedResourceParses) {
    std::ifstream file(KR_SOURCE_ROOT "/Platform/ContactsDatabase/Resources/AddressFormats.txt");
    std::stringstream text;
    text << file.rdbuf();
    base::Dictionary formats, keyboards;
    std::string error;
    EXPECT_TRUE(KRAddressFormatsParse(text.str(), formats, keyboards, error)) << error;
    // Parsing must also be silent: a good resource leaves nothing in the log.
    EXPECT_TRUE(logs().lines().empty());
}

TEST_F(KRAddressFormatTests, LooksUpCountriesInAnyCase) {
    const base::Dictionary* de = KRGetLocalizedAddressFormatDictionaryForCountryCode("de");
    ASSERT_NE(de, nullptr);
    // The same pointer, not just equal content, is expected for any spelling of the code.
    EXPECT_EQ(KRGetLocalizedAddressFormatDictionaryForCountryCode("DE"), de);
    EXPECT_EQ(KRGetLocalizedAddressFormatDictionaryForCountryCode("De"), de);
    EXPECT_EQ(KRGetLocalizedAddressFormatDictionaryForCountryCode(""), nullptr);
    EXPECT_EQ(KRGetLocalizedAddressFormatDictionaryForCountryCode("zz"), nullptr);
    // Three letters are refused rather than cut to the known code de.
    EXPECT_EQ(KRGetLocalizedAddressFormatDictionaryForCountryCode("deu"), nullptr);
    // Comparing addresses shows that two calls reach the same stored entry and not a copy made for
    // the call.
    EXPECT_EQ(&KRKinrollGetSharedAddressFormatsDictionary().get("de"),
              &KRKinrollGetSharedAddressFormatsDictionary().get("de"));
}

TEST_F(KRAddressFormatTests, CountriesFollowTheirPostalConventions) {
    struct Case {
        const char* code;
        const char* format;
        const char* zipLabel;
        bool numberFirst;
    } cases[] = {
        {"us", "Street\nCity State ZIP\nCountry", "ZIP", true},
        {"de", "Street\nZIP City\nCountry", "Postal Code", false},
        {"gb", "Street\nCity\nState\nZIP\nCountry", "Postcode", true},
        {"jp", "Country\nZIP\nState City\nStreet", "Postal Code", false},
        {"it", "Street\nZIP City State\nCountry", "Postal Code", false},
        {"hu", "City\nStreet\nZIP\nCountry", "Postal Code", false},
        {"in", "Street\nCity ZIP\nState\nCountry", "PIN", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const base::Dictionary* format = KRGetLocalizedAddressFormatDictionaryForCountryCode(c.code);
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->get("FORMAT").stringOr(), c.format);
        EXPECT_EQ(format->get("ZIP").stringOr(), c.zipLabel);
        // Compared as an optional, so a missing or non-boolean entry fails whether true or false
        // is expected.
        EXPECT_EQ(format->get("STREET_NUMBER_BEFORE_NAME").asBoolean(), c.numberFirst);
    }
    // A country without postcodes neither shows nor edits one.
    const base::Dictionary* ae = KRGetLocalizedAddressFormatDictionaryForCountryCode("ae");
    ASSERT_NE(ae, nullptr);
    EXPECT_EQ(ae->get("FORMAT").stringOr().find("ZIP"), std::string::npos);
    EXPECT_FALSE(ae->contains("ZIP"));
    EXPECT_EQ(ae->get("State").stringOr(), "Emirate");
}

// A sample address (7 Main Street, 12345 Town, Region) written by a country's
// "FORMAT", without the country line; the house number goes where the
// country writes it.
std::string sampleAddress(const base::Dictionary& format) {
    // A missing flag counts as number last, giving Main Street 7.
    const bool numberFirst = format.get("STREET_NUMBER_BEFORE_NAME").asBoolean().value_or(false);
    const std::map<std::string, std::string> parts = {{"Street", numberFirst ? "7 Main Street" : "Main Street 7"},
                                                      {"ZIP", "12345"},
                                                      {"City", "Town"},
                                                      {"State", "Region"}};
    std::string text;
    // For de, the lines Street, ZIP City and Country give Main Street 7 and then 12345 Town; the
    // Country line holds no part from the map, so it stays empty and is dropped below.
    for (const auto& line : templateLines(format.get("FORMAT").stringOr())) {
        std::string written;
        for (const std::string& token : line) {
            auto part = parts.find(token);
            // The separator goes in front of a part only when one is already written, so a skipped
            // token leaves no stray blank.
            if (part != parts.end()) written += (written.empty() ? "" : " ") + part->second;
        }
        if (!written.empty()) text += (text.empty() ? "" : "\n") + written;
    }
    return text;
}

// Postcode, region, house number and the order of postcode and town, as the
// postal conventions of each country write them.
TEST_F(KRAddressFormatTests, SampleAddressesFollowEachCountrysConventions) {
    struct Case {
        const char* code;
        const char* sample;
    } cases[] = {
        // The postcode on its own line before the town.
        {"mu", "7 Main Street\n12345\nTown"},
        {"om", "7 Main Street\n12345\nTown"},
        {"am", "Main Street 7\n12345\nTown\nRegion"},
        // The postcode before the town on one line.
        {"tz", "7 Main Street\n12345 Town"},
        {"kw", "7 Main Street\n12345 Town"},
        {"zm", "7 Main Street\n12345 Town"},
        {"gn", "Main Street 7\n12345 Town"},
        {"kg", "Main Street 7\n12345 Town"},
        {"ad", "Main Street 7\n12345 Town"},
        {"az", "Main Street 7\n12345 Town"},
        {"ne", "Main Street 7\n12345 Town"},
        {"xk", "Main Street 7\n12345 Town"},
        // The postcode after the town.
        {"jo", "7 Main Street\nTown 12345"},
        {"sd", "7 Main Street\nTown\n12345"},
        {"ps", "Main Street 7\nTown\n12345"},
        // No postcodes.
        {"bf", "Main Street 7\nTown"},
        {"ug", "7 Main Street\nTown"},
        {"bj", "Main Street 7\nTown"},
        {"cd", "Main Street 7\nTown\nRegion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const base::Dictionary* format = KRGetLocalizedAddressFormatDictionaryForCountryCode(c.code);
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(sampleAddress(*format), c.sample);
        // Every part it writes can be edited.
        for (const char* key : {"ZIP", "State"}) {
            // Compares two yes-or-no answers: the part must be in both templates or in neither. A
            // country without postcodes passes for ZIP because both searches fail.
            EXPECT_EQ(format->get("FORMAT").stringOr().find(key) != std::string::npos,
                      format->get("EDIT_FORMAT").stringOr().find(key) != std::string::npos)
                << key;
        }
    }
    // Mauritian postcodes may hold letters.
    const base::Dictionary* zip = KRCGetPreferredKeyboardSettingsForCountryCodeAndAddressPartKey("mu", "ZIP");
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(zip->get("fmt").stringOr(), "alpha");
}

// What the formatter and both editors rely on, checked over every country.
TEST_F(KRAddressFormatTests, EveryShippedFormatIsUsableByTheEditors) {
    const base::Dictionary& all = KRKinrollGetSharedAddressFormatsDictionary();
    // A floor rather than an exact count, so countries can be added while a table cut short still
    // fails.
    EXPECT_GE(all.size(), 200u);
    // A new address part has to be added here before a shipped template may use it.
    const std::set<std::string> keys = {"Street", "City", "State", "ZIP", "Country"};
    for (const auto& [code, value] : all) {
        SCOPED_TRACE(code);
        const base::Dictionary* format = value.asDictionary();
        ASSERT_NE(format, nullptr);
        EXPECT_FALSE(format->get("COUNTRY").stringOr().empty());
        EXPECT_TRUE(format->get("PHONETIC_COUNTRY").isString());
        EXPECT_TRUE(format->get("STREET_NUMBER_BEFORE_NAME").isBoolean());
        for (const char* templateKey : {"FORMAT", "EDIT_FORMAT"}) {
            for (const auto& line : templateLines(format->get(templateKey).stringOr())) {
                ASSERT_FALSE(line.empty());
                for (const std::string& token : line) {
                    EXPECT_TRUE(keys.count(token)) << token;
                    EXPECT_TRUE(format->get(token).isString()) << "no label for " << token;
                    EXPECT_NE(KRCGetPreferredKeyboardSettingsForCountryCodeAndAddressPartKey(code, token), nullptr);
                }
                // Only the edit template is bound to the width of an editor row: two parts at
                // most, and the street with no neighbour. FORMAT may hold three, as City State ZIP
                // does for us.
                if (std::string(templateKey) == "EDIT_FORMAT") {
                    EXPECT_LE(line.size(), 2u);
                    if (std::find(line.begin(), line.end(), "Street") != line.end()) {
                        EXPECT_EQ(line.size(), 1u);
                    }
                }
            }
        }
        std::istringstream url(format->get("URL_FORMAT").stringOr());
        // Splitting Street, ZIP, City at the commas leaves a blank before ZIP and City. The
        // comparison with a blank gives 0 or 1, which substr takes as the number of characters to
        // skip.
        for (std::string key; std::getline(url, key, ',');)
            EXPECT_TRUE(format->get(key.substr(key[0] == ' ')).isString()) << key;
        if (const base::Dictionary* weights = format->get("EDIT_WEIGHTS").asDictionary()) {
            for (const auto& [key, weight] : *weights) {
                // An entry that is not a number gives an empty optional, and both comparisons must
                // hold, so it fails as well: an empty optional is not greater than 0.0. Zero is
                // out of range, 1.0 is in.
                EXPECT_TRUE(weight.asReal() > 0.0 && weight.asReal() <= 1.0);
            }
        }
    }
}

TEST_F(KRAddressFormatTests, KeyboardSettingsFollowThePostcodeAlphabet) {
    struct Case {
        const char* code;
        const char* key;
        const char* fmt;
        const char* caps;
    } cases[] = {
        {"US", "ZIP", "num", "none"},    {"gb", "ZIP", "alpha", "all"},      {"ca", "ZIP", "alpha", "all"},
        {"de", "City", "alpha", "word"}, {"de", "Street2", "alpha", "word"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.key);
        // US in capitals shows that this lookup also ignores case, and Street2 that it knows a
        // part outside the five template names.
        const base::Dictionary* settings = KRCGetPreferredKeyboardSettingsForCountryCodeAndAddressPartKey(c.code, c.key);
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->get("fmt").stringOr(), c.fmt);
        EXPECT_EQ(settings->get("caps").stringOr(), c.caps);
        for (const char* key : {"suggest", "sep", "single", "suggest-delegate"}) EXPECT_TRUE(settings->contains(key));
    }
    // Null comes back for a part the country does not use as well as for an unknown country, so
    // callers have to check before reading.
    EXPECT_EQ(KRCGetPreferredKeyboardSettingsForCountryCodeAndAddressPartKey("ae", "ZIP"), nullptr);
    EXPECT_EQ(KRCGetPreferredKeyboardSettingsForCountryCodeAndAddressPartKey("zz", "City"), nullptr);
}

TEST_F(KRAddressFormatTests, ParserRejectsMalformedDataWithTheLine) {
    const std::string layout =
        "layout a\nFORMAT Street / ZIP City\nEDIT_FORMAT Street / ZIP City\nURL_FORMAT Street, ZIP, City\nend\n";
    struct Case {
        std::string text;
        const char* fault;
    } cases[] = {
        {layout + "country xx a num last : X\ncountry xx a num last : Y\n", "line 7: country 'xx' listed twice"},
        {layout + "country xy b num last : X\n", "line 6: unknown layout 'b'"},
        {layout + "country xy a none last : X\n",
         "line 6: country 'xy': the layout's postcode does not match its postcode kind"},
        {layout + "country XY a num last : X\n", "line 6: a country code is two lower-case letters"},
        {layout + "country xy a num last State=Region : X\n", "line 6: label for 'State', which the layout does not use"},
        {layout + "country xy a num last\n", "line 6: a country line ends with ' : <name>'"},
        {"layout a\nFORMAT Street Town\n", "line 2: unknown address key 'Town'"},
        {"layout a\nEDIT_FORMAT Street City\n", "line 2: the street must be alone on its edit line"},
        {"layout a\nEDIT_FORMAT ZIP City State\n", "line 2: an edit line holds at most two parts"},
        {"layout a\nEDIT_WEIGHTS ZIP=1.5\n", "line 2: a weight is a number in (0, 1]"},
        {"layout a\nFORMAT Street\n", "line 2: layout 'a' is not closed"},
        {"stray\n", "line 1: unexpected 'stray'"},
    };
    for (const Case& c : cases) {
        base::Dictionary formats{{"kept", 1}}, keyboards;
        std::string error;
        EXPECT_FALSE(KRAddressFormatsParse(c.text, formats, keyboards, error));
        EXPECT_EQ(error, c.fault);
        EXPECT_TRUE(formats.contains("kept")) << "a rejected text leaves the output alone";
    }
    base::Dictionary formats, keyboards;
    std::string error;
    ASSERT_TRUE(
        KRAddressFormatsParse(layout + "country xy a alnum first City=Town_or_City : Xland\n", formats, keyboards, error))
        << error;
    const base::Dictionary* xy = formats.get("xy").asDictionary();
    ASSERT_NE(xy, nullptr);
    // In the source text an underscore stands for a blank inside a label, and a slash between
    // parts for a line break in the template.
    EXPECT_EQ(xy->get("City").stringOr(), "Town or City");
    EXPECT_EQ(xy->get("FORMAT").stringOr(), "Street\nZIP City");
    // The layout gave no such line, so the key is left out rather than set to an empty string.
    EXPECT_FALSE(xy->contains("LABEL_FORMAT"));
}

}  // namespace
