/*
 * Reading and writing pick the calendar by the same test, Gregorian for a day without a year and
 * the user's for the rest, so components from componentsFromDate go back through
 * dateFromComponents to the same day.
 */
#include "KPUIContact/KPDate.h"

#include "Base/Once.h"
#include "KRDateFormatting.h"

namespace {

// Noon GMT falls on the same calendar day in zones from 12 hours behind to just under 12 hours
// ahead.
void setNoon(base::DateComponents& c) {
    c.hour = 12;
    c.minute = 0;
    c.second = 0;
}

}  // namespace

const base::Calendar& KPDate::currentCalendarGMT() {
    static base::OnceValue<base::Calendar> calendar;
    return calendar.get([] { return base::Calendar(base::Calendar::currentIdentifier(), base::TimeZone::gmt()); });
}

const base::Calendar& KPDate::gregorianCalendarGMT() {
    static base::OnceValue<base::Calendar> calendar;
    return calendar.get([] { return base::Calendar::gregorianGMT(); });
}

base::DateComponents KPDate::componentsFromDate(base::Date date) {
    base::DateComponents result;
    if (KRDateIsYearless(date, base::TimeZone::gmt())) {
        const base::DateComponents g = gregorianCalendarGMT().componentsFromDate(date);
        result.month = g.month;
        result.day = g.day;
    } else {
        const base::DateComponents c = currentCalendarGMT().componentsFromDate(date);
        // The era is needed where year numbers restart with each era, as in the Japanese calendar.
        result.era = c.era;
        result.year = c.year;
        result.month = c.month;
        result.day = c.day;
    }
    setNoon(result);
    return result;
}

base::DateComponents KPDate::yearlessComponentsFromDate(base::Date date) {
    const base::DateComponents c = currentCalendarGMT().componentsFromDate(date);
    base::DateComponents result;
    result.month = c.month;
    result.day = c.day;
    return result;
}

std::optional<base::Date> KPDate::dateFromComponents(base::DateComponents& components) {
    setNoon(components);
    if (!components.year) {
        // The marker year goes into a copy, so the caller's components stay yearless and gain only
        // the time. 29 February without a year becomes 29 February 1604, which exists because 1604
        // is a leap year.
        base::DateComponents yearless = components;
        yearless.era = 1;
        yearless.year = kKRYearlessDateYear;
        return gregorianCalendarGMT().dateFromComponents(yearless);
    }
    return currentCalendarGMT().dateFromComponents(components);
}
