#include "Base/PhoneNumbers.h"

#include "Base/Locale.h"
#include "Testing/TestEnvironment.h"

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using base::PhoneNumbers;

class PhoneNumbersTests : public testing_support::KRTest {};

struct Forms {
    const char* text;
    const char* country;
    const char* display;
    const char* normalized;
};

// The forms of a text under a country, named and as the home country. Either
// way the display form is its own display form and names the same number.
void expectForms(const Forms& c) {
    SCOPED_TRACE(std::string(c.text) + " in " + c.country);
    PhoneNumbers::setDefaultCountryCode(c.country);
    using Country = std::optional<std::string>;
    for (const Country& country : {Country(c.country), Country()}) {
        const std::string display = PhoneNumbers::formattedForDisplay(c.text, country);
        EXPECT_EQ(display, c.display);
        EXPECT_EQ(PhoneNumbers::normalized(c.text, country), c.normalized);
        EXPECT_EQ(PhoneNumbers::formattedForDisplay(display, country), display);
        EXPECT_EQ(PhoneNumbers::normalized(display, country), c.normalized);
    }
}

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
    for (const char* written :
         {"(415) 555-2671", "415.555.2671", "+1 415 555 2671", "1-415-555-2671", "４１５５５５２６７１"})
        EXPECT_EQ(PhoneNumbers::normalized(written), "+14155552671") << written;
    EXPECT_EQ(PhoneNumbers::normalized("030 1234567", "de"), "+49301234567");
    EXPECT_EQ(PhoneNumbers::normalized("+49 30 1234567"), "+49301234567");
    EXPECT_EQ(PhoneNumbers::normalized("415 555 2671 ext. 12"), "+14155552671;ext=12");
}

TEST_F(PhoneNumbersTests, ShortCodesAndTextThatIsNoNumber) {
    const Forms cases[] = {
        {"112", "de", "112", "112"},
        {"112", "us", "112", "112"},
        {"911", "us", "911", "911"},
        {"116 117", "de", "116 117", "116117"},
        {"*#06#", "de", "*#06#", "*#06#"},
        {"hello", "de", "hello", ""},
        {"", "de", "", ""},
        {"- ( )", "de", "- ( )", ""},
    };
    for (const auto& c : cases) expectForms(c);
}

// The display form names the same number as the text, and is its own display
// form: a number is reformatted only when the library holds it valid, and
// service codes and text with "*" or "#" stay as written.
TEST_F(PhoneNumbersTests, DisplayFormNamesTheNumberAsWritten) {
    const Forms cases[] = {
        // Full numbers in national and international form.
        {"(415) 555-2671", "us", "(415) 555-2671", "+14155552671"},
        {"+1 415 555 2671", "us", "(415) 555-2671", "+14155552671"},
        {"+1 415 555 2671", "jp", "+1 415-555-2671", "+14155552671"},
        {"415 555 2671 ext. 12", "us", "(415) 555-2671 ext. 12", "+14155552671;ext=12"},
        {"020 7946 0958", "gb", "020 7946 0958", "+442079460958"},
        {"+44 20 7946 0958", "us", "+44 20 7946 0958", "+442079460958"},
        {"07700 900123", "gb", "07700 900123", "+447700900123"},
        {"0312345678", "jp", "03-1234-5678", "+81312345678"},
        {"+81 90 1234 5678", "jp", "090-1234-5678", "+819012345678"},
        {"+81 3 1234 5678", "de", "+81 3-1234-5678", "+81312345678"},
        {"030 1234567", "de", "030 1234567", "+49301234567"},
        {"+49 30 1234567", "gb", "+49 30 1234567", "+49301234567"},
        // Short and service codes.
        {"110", "jp", "110", "110"},
        {"*#06#", "jp", "*#06#", "*#06#"},
        // "*" and "#" are dialled as written: a star code before a number, a
        // PIN after it.
        {"*867946 99", "jp", "*867946 99", "*86794699"},
        {"*67 415 555 2671", "us", "*67 415 555 2671", "*674155552671"},
        {"415 555 2671 #123", "us", "415 555 2671 #123", "4155552671#123"},
        {"+49 30 1234567#", "de", "+49 30 1234567#", "+49301234567#"},
        {"＊67 415 555 2671", "us", "＊67 415 555 2671", "*674155552671"},
        // Possible but not valid: the national form would add a trunk prefix
        // and read as another number.
        {"10-204-5567", "jp", "10-204-5567", "+81102045567"},
        {"007777777777777773", "jp", "007777777777777773", "+8107777777777777773"},
    };
    for (const auto& c : cases) expectForms(c);
}

// Real numbers of many regions: the national form at home, the international
// form elsewhere, and the region's own international prefix.
TEST_F(PhoneNumbersTests, NationalAndInternationalFormsOfManyRegions) {
    const Forms cases[] = {
        {"+33 1 23 45 67 89", "fr", "01 23 45 67 89", "+33123456789"},
        {"+33123456789", "us", "+33 1 23 45 67 89", "+33123456789"},
        {"06 1234 5678", "it", "06 1234 5678", "+390612345678"},
        {"+34 912 345 678", "es", "912 34 56 78", "+34912345678"},
        {"+31 20 123 4567", "nl", "020 123 4567", "+31201234567"},
        {"+41 44 668 18 00", "ch", "044 668 18 00", "+41446681800"},
        {"+46 8 123 456 78", "se", "08-123 456 78", "+46812345678"},
        {"+7 495 123-45-67", "ru", "8 (495) 123-45-67", "+74951234567"},
        {"13812345678", "cn", "138 1234 5678", "+8613812345678"},
        {"010-1234-5678", "kr", "010-1234-5678", "+821012345678"},
        {"+886 2 2345 6789", "tw", "02 2345 6789", "+886223456789"},
        {"+852 2123 4567", "hk", "2123 4567", "+85221234567"},
        {"+91 98765 43210", "in", "098765 43210", "+919876543210"},
        {"+61 2 9876 5432", "au", "(02) 9876 5432", "+61298765432"},
        {"+55 11 91234-5678", "br", "(11) 91234-5678", "+5511912345678"},
        {"+27 21 123 4567", "za", "021 123 4567", "+27211234567"},
        {"+353 1 234 5678", "ie", "(01) 234 5678", "+35312345678"},
        {"+61 2 9876 5432", "gb", "+61 2 9876 5432", "+61298765432"},
        // Each region's international prefix, and only its own.
        {"011 49 30 1234567", "us", "+49 30 1234567", "+49301234567"},
        {"00 49 30 1234567", "de", "030 1234567", "+49301234567"},
        {"0049 30 1234567", "us", "0049 30 1234567", "0049301234567"},
    };
    for (const auto& c : cases) expectForms(c);
}

// A vanity number shows the letters its owner chose and matches the same
// number written in digits; one the library cannot read as a number is
// normalised by the digits of its keys, not by its digits alone.
TEST_F(PhoneNumbersTests, VanityNumbersKeepTheirLetters) {
    const Forms cases[] = {
        {"1-800-FLOWERS", "us", "1-800-FLOWERS", "+18003569377"},
        {"1 800 356 9377", "us", "(800) 356-9377", "+18003569377"},
        {"+1 800 FLOWERS", "de", "+1 800 FLOWERS", "+18003569377"},
        {"+49 800 FLOWERS1", "de", "+49 800 FLOWERS1", "+4980035693771"},
        // Words beside a number are no vanity letters.
        {"Tel. 030 1234567", "de", "030 1234567", "+49301234567"},
        {"1-800-CALL-NOW-PLEASE", "us", "1-800-CALL-NOW-PLEASE", "18002255669753273"},
        {"1-800-CALL-NOW-LATER", "us", "1-800-CALL-NOW-LATER", "1800225566952837"},
    };
    for (const auto& c : cases) expectForms(c);
}

// Pauses (",") and waits (";") are part of what is dialled: after a full
// number the library reads them as an extension; in text that is no full
// number they stay in the normalised form, so that a code keyed after a pause
// is not run into the digits before it.
TEST_F(PhoneNumbersTests, PausesAndWaitsAreKept) {
    const Forms cases[] = {
        {"+1 415 555 2671,,123", "us", "(415) 555-2671 ext. 123", "+14155552671;ext=123"},
        {"415 555 2671;123", "us", "(415) 555-2671 ext. 123", "+14155552671;ext=123"},
        {"*86,1234", "us", "*86,1234", "*86,1234"},
        {"*86;1234", "us", "*86;1234", "*86;1234"},
        {"*861234", "us", "*861234", "*861234"},
        {"＊86，1234", "us", "＊86，1234", "*86,1234"},
    };
    for (const auto& c : cases) expectForms(c);
}

// The as-you-type form is made of the digits alone; text holding anything a
// person types on purpose besides digits and grouping gets none, so that
// nothing typed is replaced away.
TEST_F(PhoneNumbersTests, TypingSuggestionsNeverDropWhatWasTyped) {
    struct Case {
        const char* typed;
        const char* country;
        std::optional<std::string> suggestion;
    } cases[] = {
        {"4155552671", "us", "(415) 555-2671"},
        {"415 555-2671", "us", "(415) 555-2671"},
        {"+4930123", "us", "+49 30 123"},
        {"＋４９３０１２３", "us", "+49 30 123"},
        {"02079460958", "gb", "020 7946 0958"},
        // Letters of a vanity number or an extension.
        {"1800F", "us", std::nullopt},
        {"1-800-FLOWERS", "us", std::nullopt},
        {"415 555 2671 e", "us", std::nullopt},
        {"415 555 2671 x12", "us", std::nullopt},
        // Pauses and waits.
        {"4155552671,", "us", std::nullopt},
        {"4155552671,1", "us", std::nullopt},
        {"4155552671;", "us", std::nullopt},
        // A number still being typed, one that is never valid, and a
        // separator just typed: kept as typed.
        {"1-", "us", std::nullopt},
        {"1-800-", "us", std::nullopt},
        {"+1 555 099", "us", std::nullopt},
        {"+1 555 0999", "us", std::nullopt},
        {"0800 ", "us", std::nullopt},
        {"+44 20 7946 0958 ", "us", std::nullopt},
        {"415 555 2671 ", "us", std::nullopt},
        // Star and service codes, a "+" after digits, no digits at all.
        {"*67 415", "us", std::nullopt},
        {"#31#415", "us", std::nullopt},
        {"41+5", "us", std::nullopt},
        {"abc", "us", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string typed(c.typed);
        auto answer = PhoneNumbers::suggestionWhileTyping(typed, typed.size(), "", std::string(c.country));
        EXPECT_EQ(answer ? std::optional<std::string>(answer->text) : std::nullopt, c.suggestion);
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

// Forms are kept per text and region: a text asked for again under another
// home country, or in another spelling, gets that country's forms.
TEST_F(PhoneNumbersTests, KeptFormsFollowTheCountryAndTheText) {
    const Forms steps[] = {
        {"030 1234567", "de", "030 1234567", "+49301234567"},   {"030 1234567", "us", "030 1234567", "+10301234567"},
        {"030 1234567", "de", "030 1234567", "+49301234567"},   {"4155552671", "us", "(415) 555-2671", "+14155552671"},
        {"4155552671", "de", "04155 552671", "+494155552671"},  {"4155552672", "us", "(415) 555-2672", "+14155552672"},
        {"4155552671", "us", "(415) 555-2671", "+14155552671"},
    };
    for (const Forms& step : steps) {
        expectForms(step);
        // Named, the country counts whatever the home country is.
        PhoneNumbers::setDefaultCountryCode(std::string(step.country) == "us" ? "de" : "us");
        EXPECT_EQ(PhoneNumbers::formattedForDisplay(step.text, std::string(step.country)), step.display) << step.text;
        EXPECT_EQ(PhoneNumbers::normalized(step.text, std::string(step.country)), step.normalized) << step.text;
    }
}

class PhoneNumbersThreadedTests : public testing_support::KRTest {};

// The kept forms are shared by every thread (the name search's worker reads
// numbers too), and more numbers than are kept push the oldest out meanwhile.
TEST_F(PhoneNumbersThreadedTests, ThreadsSharingTheKeptFormsAnswerAlike) {
    PhoneNumbers::setDefaultCountryCode("us");
    // Half the numbers are asked for by every thread, half by one thread each.
    constexpr int kThreads = 4, kNumbers = 1200;
    auto numberOf = [](int t, int i) { return i % 2 == 0 ? i : kNumbers * (t + 1) + i; };
    std::vector<std::vector<std::string>> answers(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kNumbers; ++i) {
                const std::string text = "415 555 " + std::to_string(1000 + numberOf(t, i));
                answers[t].push_back(PhoneNumbers::formattedForDisplay(text, std::string("us")) + " " +
                                     PhoneNumbers::normalized(text, std::string("us")));
            }
        });
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(answers[t].size(), size_t(kNumbers));
        for (int i = 0; i < kNumbers; ++i) {
            const std::string digits = std::to_string(1000 + numberOf(t, i));
            ASSERT_EQ(answers[t][i], "(415) 555-" + digits + " +1415555" + digits) << t << " " << i;
        }
    }
}

}  // namespace
