/*
 * Checks time zone lookup, the process-wide current calendar and zone, and the conversion between
 * instants and calendar fields. A Calendar combines an identifier with a zone, and most tests turn
 * a fixed instant into DateComponents, or the reverse, and compare with values worked out by hand.
 * The current calendar and zone are shared state that resetProcessStateForTesting restores.
 */
#include "Base/Calendar.h"

#include "Testing/TestEnvironment.h"

namespace {

using base::Calendar;
using base::CalendarIdentifier;
using base::DateComponents;
using base::TimeZone;

class CalendarTests : public testing_support::KRTest {};

TEST_F(CalendarTests, TimeZonesByNameAndOffset) {
    const base::Date summer = base::Date::fromUnixTime(1593561600);  // 2020-07-01 00:00 GMT
    struct Case {
        const char* name;
        int offset;
    } cases[] = {
        {"GMT", 0},
        {"UTC", 0},
        {"UTC+14", 14 * 3600},
        {"UTC-12", -12 * 3600},
        {"GMT+10", 10 * 3600},
        {"GMT-8", -8 * 3600},
        {"GMT+05:30", 19800},
        {"Europe/Berlin", 7200},
    };
    // Offsets are seconds east of GMT, so UTC-12 is -43200. Berlin depends on the date: 7200 holds
    // because the instant is in July, when daylight saving applies.
    for (const auto& c : cases) {
        auto zone = TimeZone::named(c.name);
        // The zone is dereferenced on the next line, so a failed lookup has to end the test here.
        ASSERT_TRUE(zone) << c.name;
        EXPECT_EQ(zone->secondsFromGMT(summer), c.offset) << c.name;
    }
    EXPECT_FALSE(TimeZone::named("Nowhere/Land"));
    EXPECT_FALSE(TimeZone::named("UTC+99"));
    EXPECT_EQ(TimeZone::withSecondsFromGMT(-8 * 3600), *TimeZone::named("GMT-8"));
}

TEST_F(CalendarTests, CurrentCalendarAndZoneAreSettableAndReset) {
    // The host's zone varies between machines, so it is noted before the change and compared after
    // the reset.
    TimeZone hostZone = TimeZone::current();
    Calendar::setCurrentIdentifier(CalendarIdentifier::Buddhist);
    TimeZone::setCurrent(*TimeZone::named("GMT+10"));
    EXPECT_EQ(Calendar::current().identifier(), CalendarIdentifier::Buddhist);
    EXPECT_EQ(Calendar::current().timeZone(), *TimeZone::named("GMT+10"));

    // The Gregorian GMT calendar ignores the user's choice.
    Calendar gregorian = Calendar::gregorianGMT();
    EXPECT_EQ(gregorian.identifier(), CalendarIdentifier::Gregorian);
    EXPECT_EQ(gregorian.timeZone(), TimeZone::gmt());

    base::resetProcessStateForTesting();
    EXPECT_EQ(Calendar::currentIdentifier(), CalendarIdentifier::Gregorian);
    EXPECT_EQ(TimeZone::current(), hostZone);
}

TEST_F(CalendarTests, ComponentsAndDatesInEachCalendar) {
    // 2020-05-03 12:00:00 GMT
    const base::Date date = base::Date::fromUnixTime(1588507200);
    struct Case {
        CalendarIdentifier calendar;
        // The fields run era, year, month, day, hour, minute, second. The year counts within its
        // calendar: 2020 is 2563 in the Buddhist one (2020 + 543) and 2 in Japanese era 236.
        DateComponents expected;
    } cases[] = {
        {CalendarIdentifier::Gregorian, {1, 2020, 5, 3, 12, 0, 0}},
        {CalendarIdentifier::Buddhist, {0, 2563, 5, 3, 12, 0, 0}},
        {CalendarIdentifier::Japanese, {236, 2, 5, 3, 12, 0, 0}}  // Reiwa 2,
    };
    for (const auto& c : cases) {
        Calendar calendar(c.calendar, TimeZone::gmt());
        EXPECT_EQ(calendar.componentsFromDate(date), c.expected) << Calendar::icuName(c.calendar);
        // The era has to be part of the input here, since year 2 alone would not identify 2020 in
        // the Japanese calendar.
        EXPECT_EQ(calendar.dateFromComponents(c.expected), date) << Calendar::icuName(c.calendar);
    }
}

TEST_F(CalendarTests, TheSameInstantFallsOnAnotherDayInAnotherZone) {
    // 23:30 on 3 May in GMT+10 is 13:30 on 3 May in GMT; 04:00 on 3 May in GMT-8 is 12:00 GMT.
    Calendar eastern(CalendarIdentifier::Gregorian, *TimeZone::named("GMT+10"));
    auto late = eastern.dateFromComponents({1, 2020, 5, 3, 23, 30, 0});
    ASSERT_TRUE(late);
    DateComponents inGMT = Calendar::gregorianGMT().componentsFromDate(*late);
    EXPECT_EQ(inGMT.day, 3);
    EXPECT_EQ(inGMT.hour, 13);

    Calendar western(CalendarIdentifier::Gregorian, *TimeZone::named("GMT-8"));
    DateComponents west =
        western.componentsFromDate(*Calendar::gregorianGMT().dateFromComponents({1, 2020, 5, 3, 12, 0, 0}));
    EXPECT_EQ(west.day, 3);
    EXPECT_EQ(west.hour, 4);
}

TEST_F(CalendarTests, UndefinedFieldsAndOutOfRangeFields) {
    Calendar gmt = Calendar::gregorianGMT();
    // A year without a time of day is midnight; the yearless marker year 1604 works.
    auto birthday = gmt.dateFromComponents({std::nullopt, 1604, 5, 3, std::nullopt, std::nullopt, std::nullopt});
    ASSERT_TRUE(birthday);
    // Reading the date back fills in what was left undefined: the era becomes 1 and the time
    // 0:00:00.
    EXPECT_EQ(gmt.componentsFromDate(*birthday), (DateComponents{1, 1604, 5, 3, 0, 0, 0}));

    // Fields that do not exist give no date instead of rolling over, so 29 February 2021 does not
    // become 1 March. The same day in 2020 is accepted because that is a leap year.
    EXPECT_FALSE(gmt.dateFromComponents({1, 2020, 13, 1, 0, 0, 0}));
    EXPECT_FALSE(gmt.dateFromComponents({1, 2021, 2, 29, 0, 0, 0}));
    EXPECT_FALSE(gmt.dateFromComponents({1, 2020, 4, 31, 0, 0, 0}));
    EXPECT_TRUE(gmt.dateFromComponents({1, 2020, 2, 29, 0, 0, 0}));
}

}  // namespace
