#pragma once
// The current card's bridge between the calendar components of a contact date
// and the stored instant: a day is stored at 12:00:00 GMT, and a day without a
// year in the Gregorian year 1604 (see KRDateFormatting.h). The no-year marker
// is written and recognised in the Gregorian calendar whatever the user's
// calendar, so a yearless day keeps its stored form under every calendar.

#include "Base/Calendar.h"

#include <optional>

class KPDate {
public:
    KPDate() = delete;

    // The user's calendar and a Gregorian calendar, both in GMT (made once).
    static const base::Calendar& currentCalendarGMT();
    static const base::Calendar& gregorianCalendarGMT();

    // Era, year, month and day of the date in the current GMT calendar, or
    // month and day only for a day without a year; always at 12:00:00.
    static base::DateComponents componentsFromDate(base::Date date);
    // Month and day in the current GMT calendar.
    static base::DateComponents yearlessComponentsFromDate(base::Date date);
    // Sets 12:00:00 on `components` themselves and answers the instant; a day
    // without a year is stored in the Gregorian year 1604. Nothing when the
    // components name no day.
    static std::optional<base::Date> dateFromComponents(base::DateComponents& components);
};
