/*
 * Checks how a calendar day passes between an instant, its stored form at noon GMT, date
 * components and the text shown to the user. A local day is normalised to noon GMT for storing and
 * converted back to local noon for showing, so it stays the same day in the zones tried. A day
 * without a year is stored in the Gregorian year 1604, which the formatter and the component
 * functions both take to mean "no year". Locale, zone and calendar are process-wide settings that
 * the code under test reads, so they must be set before the call being checked.
 */
#include "KRDateFormatting.h"

#include "Base/Calendar.h"
#include "Base/Locale.h"
#include "KPUIContact/KPDate.h"
#include "Testing/TestEnvironment.h"

namespace {

// Fixes only the locale, for the English texts. A test whose result depends on the zone or
// calendar sets it itself.
class KRDateFormattingTests : public testing_support::KRTest {
protected:
    void SetUp() override {
        KRTest::SetUp();
        base::Locale::setCurrentIdentifier("en_US");
    }
    static void setZone(const char* name) { base::TimeZone::setCurrent(*base::TimeZone::named(name)); }
    // An instant given in GMT (Gregorian).
    static base::Date gmt(int year, int month, int day, int hour, int minute = 0, int second = 0) {
        return *base::Calendar::gregorianGMT().dateFromComponents({1, year, month, day, hour, minute, second});
    }
    // Reads an instant in the Gregorian calendar at GMT even while another calendar is current, so
    // the stored marker year can be checked directly.
    static base::DateComponents gregorianGMTOf(base::Date date) {
        return base::Calendar::gregorianGMT().componentsFromDate(date);
    }
};

TEST_F(KRDateFormattingTests, NormalisingKeepsTheLocalDayAtNoonGMT) {
    setZone("GMT+10");
    // 23:30 on 3 May at GMT+10 is 13:30 GMT the same day; 00:30 on 4 May is 14:30 GMT on 3 May.
    EXPECT_EQ(KRDateByNormalizingToGMT(gmt(2020, 5, 3, 13, 30)), gmt(2020, 5, 3, 12));
    EXPECT_EQ(KRDateByNormalizingToGMT(gmt(2020, 5, 3, 14, 30)), gmt(2020, 5, 4, 12));
    setZone("GMT-8");
    // 02:00 GMT on 4 May is 18:00 on 3 May at GMT-8. The local day is kept, not the GMT one.
    EXPECT_EQ(KRDateByNormalizingToGMT(gmt(2020, 5, 4, 2)), gmt(2020, 5, 3, 12));
    EXPECT_EQ(KRDateByNormalizingToGMT(std::nullopt), std::nullopt);
}

TEST_F(KRDateFormattingTests, StoredDaysComeBackAsTheSameLocalDay) {
    setZone("GMT-8");
    const std::optional<base::Date> local = KRDateByConvertingToCurrentTimeZone(gmt(2020, 5, 3, 12));
    ASSERT_TRUE(local);
    EXPECT_EQ(*local, gmt(2020, 5, 3, 20));  // 12:00 at GMT-8
    EXPECT_EQ(KRCCopyFormattedStringForDate(local), "May 3, 2020");
    EXPECT_EQ(KRDateByConvertingToCurrentTimeZone(std::nullopt), std::nullopt);
}

TEST_F(KRDateFormattingTests, OnlyExactNoonGMTIsNormalised) {
    EXPECT_TRUE(KRDateIsNormalizedToGMT(gmt(2020, 5, 3, 12)));
    // A single second to either side of noon is enough to make the date an ordinary instant.
    EXPECT_FALSE(KRDateIsNormalizedToGMT(gmt(2020, 5, 3, 12, 0, 1)));
    EXPECT_FALSE(KRDateIsNormalizedToGMT(gmt(2020, 5, 3, 11, 59, 59)));
    EXPECT_FALSE(KRDateIsNormalizedToGMT(std::nullopt));
    // Not normalised: shown as the instant it is, in the user's zone.
    setZone("GMT-8");
    EXPECT_EQ(KRCCopyFormattedStringForDate(gmt(2020, 5, 3, 2)), "May 2, 2020");
}

TEST_F(KRDateFormattingTests, YearlessDaysShowMonthAndDayInEveryCalendar) {
    const base::Date yearless = gmt(1604, 5, 3, 12);
    EXPECT_EQ(KRCCopyFormattedStringForDate(yearless), "May 3");
    // Only 1604 itself is the marker; the year after it is shown like any other.
    EXPECT_EQ(KRCCopyFormattedStringForDate(gmt(1605, 5, 3, 12)), "May 3, 1605");
    base::Locale::setCurrentIdentifier("de_DE");
    EXPECT_EQ(KRCCopyFormattedStringForDate(yearless), "3. Mai");
    base::Locale::setCurrentIdentifier("en_US");
    // The marker is Gregorian: under another calendar it still means "no year".
    base::Calendar::setCurrentIdentifier(base::CalendarIdentifier::Buddhist);
    EXPECT_EQ(KRCCopyFormattedStringForDate(yearless), "May 3");
    // The Buddhist year is the Gregorian one plus 543, so 2020 becomes 2563. Only the year is
    // looked for, leaving the rest of the format open.
    EXPECT_NE(KRCCopyFormattedStringForDate(gmt(2020, 5, 3, 12))->find("2563"), std::string::npos);
    EXPECT_EQ(KRCCopyFormattedStringForDate(std::nullopt), std::nullopt);
}

TEST_F(KRDateFormattingTests, ComponentsOfAStoredDayAreTheGMTDayAtNoon) {
    setZone("GMT+10");
    // 23:30 GMT is already 4 May at GMT+10, yet the result is 3 May: components are read in GMT,
    // and the time is replaced by noon.
    const base::DateComponents c = KPDate::componentsFromDate(gmt(2020, 5, 3, 23, 30));
    EXPECT_EQ(c, (base::DateComponents{1, 2020, 5, 3, 12, 0, 0}));
    const base::DateComponents yearless = KPDate::componentsFromDate(gmt(1604, 5, 3, 12));
    EXPECT_EQ(yearless, (base::DateComponents{std::nullopt, std::nullopt, 5, 3, 12, 0, 0}));
    // Drops the year even from a day that has one, and leaves the time unset where
    // componentsFromDate gives noon.
    EXPECT_EQ(KPDate::yearlessComponentsFromDate(gmt(2020, 12, 31, 23)),
              (base::DateComponents{std::nullopt, std::nullopt, 12, 31, {}, {}, {}}));
}

TEST_F(KRDateFormattingTests, DatesFromComponentsAreNoonGMT) {
    base::DateComponents day{1, 1990, 7, 14, {}, {}, {}};
    EXPECT_EQ(KPDate::dateFromComponents(day), gmt(1990, 7, 14, 12));
    // The argument is changed: the caller finds noon filled in afterwards. The marker year is kept
    // out of it, so components without a year stay that way.
    EXPECT_EQ(day.hour, 12);  // set on the caller's components
    EXPECT_EQ(day.minute, 0);
    base::DateComponents noYear{std::nullopt, std::nullopt, 5, 3, {}, {}, {}};
    EXPECT_EQ(KPDate::dateFromComponents(noYear), gmt(1604, 5, 3, 12));
    EXPECT_EQ(noYear.year, std::nullopt);  // the year goes on a copy only
    base::DateComponents invalid{1, 2021, 2, 30, {}, {}, {}};
    // 30 February gives no date instead of rolling over to 2 March.
    EXPECT_EQ(KPDate::dateFromComponents(invalid), std::nullopt);
}

// Each calendar in a test of its own: the GMT calendars are made once per process.
class KRDateCalendarTests : public KRDateFormattingTests,
                            public ::testing::WithParamInterface<base::CalendarIdentifier> {};

TEST_P(KRDateCalendarTests, YearlessDaysRoundTrip) {
    base::Calendar::setCurrentIdentifier(GetParam());
    // 29 February is the hard case: it can only be stored because 1604 is a leap year.
    base::DateComponents noYear{std::nullopt, std::nullopt, 2, 29, {}, {}, {}};
    const std::optional<base::Date> stored = KPDate::dateFromComponents(noYear);
    ASSERT_TRUE(stored);
    // The marker is checked in Gregorian terms; in the Buddhist calendar the same year would be
    // 2147.
    EXPECT_EQ(gregorianGMTOf(*stored).year, 1604);
    EXPECT_EQ(gregorianGMTOf(*stored).month, 2);
    EXPECT_EQ(KPDate::componentsFromDate(*stored), (base::DateComponents{std::nullopt, std::nullopt, 2, 29, 12, 0, 0}));
    EXPECT_EQ(KRCCopyFormattedStringForDate(*stored), "February 29");
    // A day with a year keeps it, in the user's calendar.
    base::DateComponents withYear = KPDate::componentsFromDate(gmt(2020, 5, 3, 12));
    EXPECT_NE(withYear.year, std::nullopt);
    // The year in withYear is counted in the current calendar, 2563 for the Buddhist one, so
    // reading it back has to use that calendar too.
    EXPECT_EQ(KPDate::dateFromComponents(withYear), gmt(2020, 5, 3, 12));
}

INSTANTIATE_TEST_SUITE_P(Calendars, KRDateCalendarTests,
                         ::testing::Values(base::CalendarIdentifier::Gregorian, base::CalendarIdentifier::Buddhist,
                                           base::CalendarIdentifier::Japanese));

}  // namespace
