/*
 * Checks that phone numbers written in different ways are reduced to one comparable form, that
 * text is stripped to what can be dialled, and that addresses are built for social profiles.
 * National numbers are read by a home country shared by the whole process, so the fixture sets it
 * before each test and some tests change it midway. No database is involved.
 */
#include "ContactsDatabase/KRPhoneFormatting.h"

#include "Base/Locale.h"

#include "Testing/TestEnvironment.h"

namespace {

class KRPhoneFormattingTests : public testing_support::KRTest {
protected:
    void SetUp() override {
        KRTest::SetUp();
        // Without this, a number such as (415) 555-2671 would be read by the country of the
        // current locale or of an earlier test.
        KRPhoneFormatting::setKrDefaultCountryCode("US");
    }
};

TEST_F(KRPhoneFormattingTests, SameNumberNormalisesAlikeHoweverWritten) {
    const std::optional<std::string> reference = KRPhoneFormatting::krNormalizedPhoneNumberFromString("+1 415 555 2671");
    ASSERT_TRUE(reference);
    EXPECT_FALSE(reference->empty());
    // National, with the trunk digit 1, international, and in full-width digits and brackets: all
    // must give the form of the reference.
    for (const char* written :
         {"(415) 555-2671", "415.555.2671", "1-415-555-2671", "+14155552671", "（４１５） ５５５-２６７１"}) {
        EXPECT_EQ(KRPhoneFormatting::krNormalizedPhoneNumberFromString(written), reference) << written;
    }
    // One digit apart, so a normaliser that mapped everything to the same value would fail here.
    EXPECT_NE(KRPhoneFormatting::krNormalizedPhoneNumberFromString("(415) 555-2672"), reference);
    // A missing number stays missing, while text without digits, such as "hello" below, gives an
    // empty string.
    EXPECT_EQ(KRPhoneFormatting::krNormalizedPhoneNumberFromString(std::nullopt), std::nullopt);
    // Short codes keep their digits.
    EXPECT_EQ(KRPhoneFormatting::krNormalizedPhoneNumberFromString("112"), "112");
    EXPECT_EQ(KRPhoneFormatting::krCopyPhoneNumberFromString("112"), "112");
}

TEST_F(KRPhoneFormattingTests, TextWithoutPhoneCharactersGivesNothing) {
    // "+" and "*#" can be dialled, but without a digit they do not make a number.
    for (const char* text : {"", "hello", "call me", "+", "*#"}) {
        EXPECT_EQ(KRPhoneFormatting::krCopyPhoneNumberFromString(text), "") << text;
    }
    EXPECT_EQ(KRPhoneFormatting::krNormalizedPhoneNumberFromString("hello"), "");
    EXPECT_FALSE(KRPhoneFormatting::krCopyPhoneNumberFromString("4155552671").empty());
}

TEST_F(KRPhoneFormattingTests, DefaultCountryIsLowerCase) {
    EXPECT_EQ(KRPhoneFormatting::krDefaultCountryCode(), "us");
    KRPhoneFormatting::setKrDefaultCountryCode("DE");
    EXPECT_EQ(KRPhoneFormatting::krDefaultCountryCode(), "de");
    // Unset, it is the current locale's country, lower-case too.
    KRPhoneFormatting::setKrDefaultCountryCode(std::nullopt);
    for (auto [locale, country] : {std::pair{"fr_CA", "ca"}, {"en_GB", "gb"}, {"ja_JP", "jp"}}) {
        base::Locale::setCurrentIdentifier(locale);
        EXPECT_EQ(KRPhoneFormatting::krDefaultCountryCode(), country) << locale;
    }
    KRPhoneFormatting::setKrDefaultCountryCode("DE");
    // The home country decides how a national number reads.
    EXPECT_EQ(KRPhoneFormatting::krNormalizedPhoneNumberFromString("030 1234567"),
              KRPhoneFormatting::krNormalizedPhoneNumberFromString("+49 30 1234567"));
}

TEST_F(KRPhoneFormattingTests, DialableCharactersOnly) {
    // Digits of any script become ASCII, and + * # , ; are kept while letters and spaces go:
    // "*21#, ext; 5" gives "*21#,;5". The invalid bytes are a separate literal from "12" because a
    // hex escape would otherwise take in the digits after it.
    struct Case {
        const char* text;
        const char* dialable;
    } cases[] = {
        {"+1 (415) 555-2671", "+14155552671"},
        {"٠١٢٣", "0123"},          // Arabic-Indic digits
        {"＋４９ ３０", "+4930"},  // full-width
        {"*21#, ext; 5", "*21#,;5"},
        {"no digits", ""},
        {"\xFF\xFE"
         "12",
         "12"},  // invalid UTF-8 is skipped
    };
    for (const Case& c : cases) EXPECT_EQ(KRCreateASCIINumericStringFromString(c.text), c.dialable) << c.text;
}

TEST_F(KRPhoneFormattingTests, SocialProfileAddresses) {
    EXPECT_EQ(socialProfileURLForServiceAndUsername("Twitter", "kr_test"), "https://twitter.com/kr_test");
    EXPECT_EQ(socialProfileURLForServiceAndUsername("twitter", "kr_test"), "https://twitter.com/kr_test");
    // The user name is escaped as one path segment, so its slashes and question mark cannot start
    // a new segment or a query.
    EXPECT_EQ(socialProfileURLForServiceAndUsername("linkedin", "a b/../c?d"),
              "https://www.linkedin.com/in/a%20b%2F..%2Fc%3Fd");
    // An unknown service still gets an address, under a scheme of its own; an empty user name
    // gives none.
    std::optional<std::string> other = socialProfileURLForServiceAndUsername("Gadget", "me");
    ASSERT_TRUE(other);
    EXPECT_NE(other->find("x-orvane:"), std::string::npos);
    EXPECT_EQ(socialProfileURLForServiceAndUsername("twitter", ""), std::nullopt);
}

}  // namespace
