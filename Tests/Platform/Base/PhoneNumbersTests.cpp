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
