// Keyboard settings: the dictionary built for each kind of property, and the
// readers over dictionaries of any origin (exact keys, values in any case,
// the defaults of missing or unknown values).

#include "KRKeyboardSettings.h"

#include "ContactsDatabase/KRAddressFormat.h"
#include "Testing/TestEnvironment.h"

namespace {

using testing_support::KRTest;

class KRKeyboardSettingsTests : public KRTest {};

// What a field configured from the settings ends up with.
struct Traits {
    // As the cases below show, the layouts are 0 default, 2 numbers, 3 URL, 5 phone and 7 email;
    // capitalization is 0 none, 1 words, 2 sentences and 3 all; correction is 1 off and 2 on.
    int keyboard, capitalization, correction;
    bool single, suggestionDelegate;
    friend bool operator==(const Traits&, const Traits&) = default;
};

// Takes a pointer so that a null dictionary can go through the same readers as a real one.
Traits traitsOf(const base::Dictionary* settings) {
    // The order must follow the members of Traits. The first three are all int and the last two
    // both bool, so a swap would still compile and only show as wrong results.
    return {KRKeyboardSettings::keyboardTypeFromDictionary(settings),
            KRKeyboardSettings::autocapitalizationTypeFromDictionary(settings),
            KRKeyboardSettings::autocorrectionTypeFromDictionary(settings),
            KRKeyboardSettings::contentsIsSingleValue(settings),
            KRKeyboardSettings::usesTextSuggestionDelegate(settings)};
}

// Lets a failed comparison print the five values. It has to be in the namespace of Traits for the
// test library to find it.
std::ostream& operator<<(std::ostream& out, const Traits& t) {
    return out << "{" << t.keyboard << ", " << t.capitalization << ", " << t.correction << ", " << t.single << ", "
               << t.suggestionDelegate << "}";
}

// The values are of the general type, not strings, so that a case can also store a number or a
// boolean under a key.
base::Dictionary dictionary(std::initializer_list<std::pair<const char*, base::Value>> entries) {
    base::Dictionary d;
    for (const auto& [key, value] : entries) d.set(key, value);
    return d;
}

TEST_F(KRKeyboardSettingsTests, EachPropertyGetsAllSixKeysOfItsRow) {
    // Each row gives both the strings to be written and the traits to be read back. For the phone
    // property "phone", "none" and "never" become 5, 0 and 1, and the two "yes" values become
    // true.
    struct Case {
        KRPropertyID property;
        const char *format, *caps, *suggest, *sep, *single, *delegate;
        Traits traits;
    } cases[] = {
        {kKRPersonPhoneProperty, "phone", "none", "never", "", "yes", "yes", {5, 0, 1, true, true}},
        {kKRPersonNoteProperty, "alpha", "sentence", "context", " ", "no", "no", {0, 2, 2, false, false}},
        {kKRPersonURLProperty, "url", "none", "never", "", "no", "no", {3, 0, 1, false, false}},
        {kKRPersonEmailProperty, "email", "none", "never", "", "no", "no", {7, 0, 1, false, false}},
        {kKRPersonInstantMessageProperty, "alpha", "none", "never", "", "no", "no", {0, 0, 1, false, false}},
        {kKRPersonSocialProfileProperty, "alpha", "none", "never", "", "no", "no", {0, 0, 1, false, false}},
        // Names, organisation, dates and anything else: the last row.
        {kKRPersonFirstNameProperty, "alpha", "word", "never", "", "no", "no", {0, 1, 1, false, false}},
        {kKRPersonOrganizationProperty, "alpha", "word", "never", "", "no", "no", {0, 1, 1, false, false}},
        {12345, "alpha", "word", "never", "", "no", "no", {0, 1, 1, false, false}},
    };
    for (const Case& c : cases) {
        const base::Dictionary settings = KRKeyboardSettings::newKeyboardSettingsForProperty(c.property);
        // Whole dictionaries are compared, so a missing key fails and so does an extra one. It is
        // also the only check on "sep", which none of the readers in traitsOf looks at.
        EXPECT_EQ(settings, dictionary({{"fmt", c.format},
                                        {"caps", c.caps},
                                        {"suggest", c.suggest},
                                        {"sep", c.sep},
                                        {"single", c.single},
                                        {"suggest-delegate", c.delegate}}))
            << c.property;
        EXPECT_EQ(traitsOf(&settings), c.traits) << c.property;
    }
}

TEST_F(KRKeyboardSettingsTests, ReadersMatchValuesInAnyCaseButKeysExactly) {
    // Most cases set a single key and leave the other traits at their defaults {0, 1, 1, false,
    // false}, so a reader that looks at the wrong key shows up. An absent "caps" means words, not
    // none.
    struct Case {
        const char* what;
        base::Dictionary settings;
        Traits traits;
    } cases[] = {
        {"empty: default layout, words, no correction", {}, {0, 1, 1, false, false}},
        {"numbers", dictionary({{"fmt", "num"}}), {2, 1, 1, false, false}},
        {"phone in capitals", dictionary({{"fmt", "PHONE"}}), {5, 1, 1, false, false}},
        {"url mixed case", dictionary({{"fmt", "Url"}}), {3, 1, 1, false, false}},
        {"email", dictionary({{"fmt", "email"}}), {7, 1, 1, false, false}},
        {"the key in capitals is not the key", dictionary({{"FMT", "phone"}, {"Caps", "none"}}), {0, 1, 1, false, false}},
        {"unknown layout", dictionary({{"fmt", "hex"}}), {0, 1, 1, false, false}},
        {"caps all", dictionary({{"caps", "ALL"}}), {0, 3, 1, false, false}},
        {"caps none", dictionary({{"caps", "none"}}), {0, 0, 1, false, false}},
        {"caps sentence", dictionary({{"caps", "Sentence"}}), {0, 2, 1, false, false}},
        {"unknown caps capitalise words", dictionary({{"caps", "some"}}), {0, 1, 1, false, false}},
        {"context corrects", dictionary({{"suggest", "CONTEXT"}}), {0, 1, 2, false, false}},
        {"never does not", dictionary({{"suggest", "never"}}), {0, 1, 1, false, false}},
        {"single and delegate", dictionary({{"single", "YES"}, {"suggest-delegate", "Yes"}}), {0, 1, 1, true, true}},
        {"no is no", dictionary({{"single", "no"}, {"suggest-delegate", "no"}}), {0, 1, 1, false, false}},
        {"a value that is no string counts as absent",
         dictionary({{"fmt", int64_t(5)}, {"caps", int64_t(0)}, {"single", true}}),
         {0, 1, 1, false, false}},
    };
    // The non-string case matters for "caps": a stored number 0 must not be taken as the raw value
    // 0, no capitals, but gives the default 1.
    for (const Case& c : cases) EXPECT_EQ(traitsOf(&c.settings), c.traits) << c.what;
    // A null dictionary reads exactly like an empty one, so callers without settings need no check
    // of their own.
    EXPECT_EQ(traitsOf(nullptr), (Traits{0, 1, 1, false, false}));
}

TEST_F(KRKeyboardSettingsTests, ReadsTheDatabaseSettingsOfAddressParts) {
    // The library's dictionaries for address parts use the same keys and the values tables leave out.
    const base::Dictionary* zip = KRCGetPreferredKeyboardSettingsForCountryCodeAndAddressPartKey("us", "ZIP");
    // The readers accept null and would answer with defaults, so a failed lookup has to be caught
    // here to be seen as one.
    ASSERT_TRUE(zip);
    // Digits only, no capitals and a single value. The country code is in lower case here and in
    // upper case for the street below, so the lookup has to take both.
    EXPECT_EQ(traitsOf(zip), (Traits{2, 0, 1, true, false}));
    const base::Dictionary* postcode = KRCGetPreferredKeyboardSettingsForCountryCodeAndAddressPartKey("GB", "ZIP");
    ASSERT_TRUE(postcode);
    // Same part key, other country: these codes contain letters, so the layout is the default one
    // and everything is capitalized.
    EXPECT_EQ(traitsOf(postcode), (Traits{0, 3, 1, true, false}));
    const base::Dictionary* street = KRCGetPreferredKeyboardSettingsForCountryCodeAndAddressPartKey("US", "Street");
    // Most needed here: the traits expected of a street are the same as those of a null
    // dictionary, so without this check a missing entry would pass.
    ASSERT_TRUE(street);
    EXPECT_EQ(traitsOf(street), (Traits{0, 1, 1, false, false}));
}

}  // namespace
