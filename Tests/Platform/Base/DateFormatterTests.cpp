/*
 * Checks the text DateFormatter produces for one fixed instant, using styles, templates and
 * explicit patterns. Where locale, zone and calendar are passed in, the result does not depend on
 * the host; one test leaves them out to show that the process-wide settings are used.
 */
#include "Base/DateFormatter.h"

#include "Base/Locale.h"
#include "Testing/TestEnvironment.h"

namespace {

using base::DateFormatter;
using base::DateFormatterStyle;
using base::TimeZone;

class DateFormatterTests : public testing_support::KRTest {
protected:
    // 2020-05-03 12:00:00 GMT
    const base::Date date = base::Date::fromUnixTime(1588507200);
};

TEST_F(DateFormatterTests, LongDateAndMonthDayTemplateInSeveralLocales) {
    struct Case {
        const char* locale;
        const char* longDate;
        const char* monthDay;
    } cases[] = {
        {"en_US", "May 3, 2020", "May 3"},
        {"de_DE", "3. Mai 2020", "3. Mai"},
        {"ja_JP", "2020年5月3日", "5月3日"},
    };
    for (const auto& c : cases) {
        auto longDate = DateFormatter::withStyles(DateFormatterStyle::Long, DateFormatterStyle::None, c.locale,
                                                  TimeZone::gmt(), base::CalendarIdentifier::Gregorian);
        EXPECT_EQ(longDate.stringFromDate(date), c.longDate) << c.locale;
        // The template only names the wanted fields, and the locale decides their order and
        // punctuation: "MMMMd" gives "May 3" in English and "3. Mai" in German.
        auto monthDay =
            DateFormatter::withTemplate("MMMMd", c.locale, TimeZone::gmt(), base::CalendarIdentifier::Gregorian);
        EXPECT_EQ(monthDay.stringFromDate(date), c.monthDay) << c.locale;
    }
}

TEST_F(DateFormatterTests, ReplacingTheLongPatternByTheTemplatePattern) {
    auto formatter =
        DateFormatter::withStyles(DateFormatterStyle::Long, DateFormatterStyle::None, "de_DE", TimeZone::gmt());
    // Setting a pattern replaces the one the style chose, so the year disappears: "3. Mai 2020"
    // becomes "3. Mai".
    formatter.setPattern(DateFormatter::patternFromTemplate("MMMMd", "de_DE"));
    EXPECT_EQ(formatter.pattern(), "d. MMMM");
    EXPECT_EQ(formatter.stringFromDate(date), "3. Mai");
}

TEST_F(DateFormatterTests, FollowsTheCurrentSettingsByDefault) {
    // All three settings are made before the formatter is created, so the test says nothing about
    // a formatter that already exists when they change.
    base::Locale::setCurrentIdentifier("en_US");
    TimeZone::setCurrent(*TimeZone::named("GMT+14"));
    base::Calendar::setCurrentIdentifier(base::CalendarIdentifier::Buddhist);
    auto formatter = DateFormatter::withStyles(DateFormatterStyle::Long, DateFormatterStyle::None);
    // 12:00 GMT is 02:00 the next day at GMT+14, in the Buddhist era.
    EXPECT_EQ(formatter.stringFromDate(date), "May 4, 2563 BE");
}

TEST_F(DateFormatterTests, NoStylesGiveNoText) {
    // With neither a date nor a time style there is nothing to show, and the answer is an empty
    // string, not some default format.
    auto none = DateFormatter::withStyles(DateFormatterStyle::None, DateFormatterStyle::None, "en_US", TimeZone::gmt());
    EXPECT_EQ(none.stringFromDate(date), "");
}

}  // namespace
