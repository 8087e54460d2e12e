/*
 * Moves a calendar day between the user's time zone and GMT, and formats it. Both conversions go
 * through noonOfDay, which reads the day in one calendar and builds noon of that day in another. A
 * missing date passes through as nothing, or as false in the test.
 */
#include "KRDateFormatting.h"

#include "Base/Calendar.h"
#include "Base/DateFormatter.h"
#include "Base/Locale.h"

namespace {

// At GMT-5, 23:30 on 5 March is already 04:30 on 6 March in GMT; normalising reads 5 March locally
// and gives 12:00 GMT on 5 March.
std::optional<base::Date> noonOfDay(const base::Calendar& from, const base::Calendar& to, base::Date date) {
    base::DateComponents c = from.componentsFromDate(date);
    base::DateComponents day;
    day.era = c.era;
    day.year = c.year;
    day.month = c.month;
    day.day = c.day;
    day.hour = 12;
    day.minute = 0;
    day.second = 0;
    return to.dateFromComponents(day);
}

}  // namespace

std::optional<base::Date> KRDateByNormalizingToGMT(std::optional<base::Date> date) {
    if (!date) return std::nullopt;
    const base::Calendar local = base::Calendar::current();
    // Both calendars share one identifier, so era, year and month numbers mean the same on either
    // side.
    return noonOfDay(local, base::Calendar(local.identifier(), base::TimeZone::gmt()), *date);
}

std::optional<base::Date> KRDateByConvertingToCurrentTimeZone(std::optional<base::Date> date) {
    if (!date) return std::nullopt;
    const base::Calendar local = base::Calendar::current();
    return noonOfDay(base::Calendar(local.identifier(), base::TimeZone::gmt()), local, *date);
}

bool KRDateIsNormalizedToGMT(std::optional<base::Date> date) {
    if (!date) return false;
    const base::DateComponents c = base::Calendar::gregorianGMT().componentsFromDate(*date);
    return c.hour == 12 && c.minute == 0 && c.second == 0;
}

bool KRDateIsYearless(base::Date date, const base::TimeZone& zone) {
    const base::DateComponents c = base::Calendar(base::CalendarIdentifier::Gregorian, zone).componentsFromDate(date);
    return c.era == 1 && c.year == kKRYearlessDateYear;
}

// Reads the day in the current time zone, so a stored date must be converted first: at GMT+13,
// noon GMT is already 01:00 of the next day.
std::optional<std::string> KRCCopyFormattedStringForDate(std::optional<base::Date> date) {
    if (!date) return std::nullopt;
    base::DateFormatter formatter =
        base::DateFormatter::withStyles(base::DateFormatterStyle::Long, base::DateFormatterStyle::None);
    // The marker is a Gregorian year in whatever calendar the user reads, so a
    // yearless day never shows the marker as a year of the user's calendar.
    if (KRDateIsYearless(*date, base::TimeZone::current()))
        formatter.setPattern(base::DateFormatter::patternFromTemplate("MMMMd", base::Locale::currentIdentifier()));
    return formatter.stringFromDate(*date);
}
