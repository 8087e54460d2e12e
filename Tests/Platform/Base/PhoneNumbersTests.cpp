#include "Base/PhoneNumbers.h"

#include "Base/Locale.h"
#include "Testing/TestEnvironment.h"

namespace {

using base::PhoneNumbers;

class PhoneNumbersTests : public testing_support::KRTest {};

TEST_F(PhoneNumbersTests, DefaultCountryComesFromTheLocaleUnlessSet) {
    base::Locale::setCurrentIdentifier("de_DE");
    EXPECT_EQ(PhoneNumbers::defaultCountryCode(), "de");
    base::Locale::setCurrentIdentifier("ja");
    EXPECT_EQ(PhoneNumbers::defaultCountryCode(), "us");
    PhoneNumbers::setDefaultCountryCode("GB");
    EXPECT_EQ(PhoneNumbers::defaultCountryCode(), "gb");
    base::resetProcessStateForTesting();
    base::Locale::setCurrentIdentifier("fr_FR");
    EXPECT_EQ(PhoneNumbers::defaultCountryCode(), "fr");
}

TEST_F(PhoneNumbersTests, TheSameNumberNormalisesToTheSameString) {
    PhoneNumbers::setDefaultCountryCode("us");
    for (const char* written : {"(415) 555-2671", "415.555.2671", "+1 415 555 2671", "1-415-555-2671", "４１５５５５２６７１"})
        EXPECT_EQ(PhoneNumbers::normalized(written), "+14155552671") << written;
    EXPECT_EQ(PhoneNumbers::normalized("030 1234567", "de"), "+49301234567");
    EXPECT_EQ(PhoneNumbers::normalized("+49 30 1234567"), "+49301234567");
    EXPECT_EQ(PhoneNumbers::normalized("415 555 2671 ext. 12"), "+14155552671;ext=12");
}

TEST_F(PhoneNumbersTests, ShortCodesAndTextThatIsNoNumber) {
    struct Case {
        const char* text;
        const char* country;
        const char* normalized;
        const char* display;
    } cases[] = {
        {"112", "de", "112", "112"},
        {"112", "us", "112", "112"},
        {"911", "us", "911", "911"},
        {"116 117", "de", "116117", "116 117"},
        {"*#06#", "de", "*#06#", "*#06#"},
        {"hello", "de", "", "hello"},
        {"", "de", "", ""},
        {"- ( )", "de", "", "- ( )"},
    };
    for (const auto& c : cases) {
        PhoneNumbers::setDefaultCountryCode(c.country);
        EXPECT_EQ(PhoneNumbers::normalized(c.text), c.normalized) << c.text << " in " << c.country;
        EXPECT_EQ(PhoneNumbers::formattedForDisplay(c.text), c.display) << c.text << " in " << c.country;
    }
}

TEST_F(PhoneNumbersTests, DisplayFormByCountry) {
    EXPECT_EQ(PhoneNumbers::formattedForDisplay("4155552671", "us"), "(415) 555-2671");
    EXPECT_EQ(PhoneNumbers::formattedForDisplay("+14155552671", "us"), "(415) 555-2671");
    EXPECT_EQ(PhoneNumbers::formattedForDisplay("+14155552671", "de"), "+1 415-555-2671");
    EXPECT_EQ(PhoneNumbers::formattedForDisplay("+49301234567", "de"), "030 1234567");
    PhoneNumbers::setDefaultCountryCode("gb");
    EXPECT_EQ(PhoneNumbers::formattedForDisplay("02079460958"), "020 7946 0958");
}

}  // namespace
