/*
 * Checks integer formatting with and without group separators, first for named locales and then
 * through the shortcuts that read the current locale.
 */
#include "Base/NumberFormatter.h"

#include "Base/Locale.h"
#include "Testing/TestEnvironment.h"

namespace {

using base::NumberFormatter;

class NumberFormatterTests : public testing_support::KRTest {};

TEST_F(NumberFormatterTests, DefaultAndGroupingFormattersByLocale) {
    struct Case {
        const char* locale;
        int64_t value;
        const char* plain;
        const char* grouped;
    } cases[] = {
        {"en_US", 1234567, "1234567", "1,234,567"}, {"de_DE", 1234567, "1234567", "1.234.567"},
        {"en_IN", 1234567, "1234567", "1,234,567"},  // groups of 3, not the locale's 2
        {"en_US", -1000, "-1000", "-1,000"},        {"en_US", 999, "999", "999"},
        {"ar_EG", 1234, "١٢٣٤", "١٬٢٣٤"},
    };
    // Both formatters use the locale's own digits, as ar_EG shows, and differ in the separators
    // alone. A value such as 999 is too short for one, so both give the same text.
    for (const auto& c : cases) {
        auto plain = NumberFormatter::defaultFormatter(c.locale);
        auto grouped = NumberFormatter::groupingFormatter(c.locale);
        ASSERT_TRUE(plain && grouped) << c.locale;
        EXPECT_EQ(plain->stringFromInteger(c.value), c.plain) << c.locale;
        EXPECT_EQ(grouped->stringFromInteger(c.value), c.grouped) << c.locale;
    }
}

TEST_F(NumberFormatterTests, ConveniencesUseTheCurrentLocale) {
    // The shortcuts take no locale, so it has to be set before they are called.
    base::Locale::setCurrentIdentifier("de_DE");
    EXPECT_EQ(NumberFormatter::groupedStringFromInteger(12345), "12.345");
    EXPECT_EQ(NumberFormatter::localizedStringFromInteger(12345), "12345");
}

}  // namespace
