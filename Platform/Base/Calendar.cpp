/*
 * Converts between dates and calendar fields through ICU, for one calendar system and time zone.
 * Each conversion builds its own ICU calendar, so Calendar values share no ICU state. Only the
 * current identifier is a process-wide setting, Gregorian until it is set.
 */
#include "Base/Calendar.h"

#include "Base/ICUSupport.h"
#include "Base/ProcessSetting.h"

#include <unicode/calendar.h>

#include <memory>
#include <string>

namespace base {

namespace {

struct CurrentCalendarTag;
using CurrentCalendar = ProcessSetting<CalendarIdentifier, CurrentCalendarTag>;

// The calendar system is chosen by a locale keyword, as in "en_US@calendar=buddhist". ICU takes
// ownership of the time zone passed in, so it is not deleted here. The result is null on failure,
// and both callers check for that.
std::unique_ptr<icu::Calendar> makeICUCalendar(CalendarIdentifier identifier, const TimeZone& zone) {
    std::string localeName = "en_US@calendar=" + std::string(Calendar::icuName(identifier));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(
        icu::TimeZone::createTimeZone(icu_support::toICU(zone.identifier())), icu::Locale(localeName.c_str()), status));
    if (U_FAILURE(status)) return nullptr;
    return calendar;
}

}  // namespace

Calendar::Calendar(CalendarIdentifier identifier, TimeZone zone) : m_identifier(identifier), m_zone(std::move(zone)) {}

Calendar Calendar::current() { return Calendar(currentIdentifier(), TimeZone::current()); }

Calendar Calendar::gregorianGMT() { return Calendar(CalendarIdentifier::Gregorian, TimeZone::gmt()); }

CalendarIdentifier Calendar::currentIdentifier() {
    return CurrentCalendar::get().value_or(CalendarIdentifier::Gregorian);
}

void Calendar::setCurrentIdentifier(CalendarIdentifier identifier) { CurrentCalendar::set(identifier); }

std::string_view Calendar::icuName(CalendarIdentifier identifier) {
    switch (identifier) {
    case CalendarIdentifier::Gregorian: return "gregorian";
    case CalendarIdentifier::Buddhist: return "buddhist";
    case CalendarIdentifier::Japanese: return "japanese";
    }
    return "gregorian";
}

std::optional<Date> Calendar::dateFromComponents(const DateComponents& c) const {
    auto calendar = makeICUCalendar(m_identifier, m_zone);
    if (!calendar) return std::nullopt;
    // A new ICU calendar starts at the present moment; without clearing, fields that are not set
    // below would keep values from now.
    calendar->clear();
    // In strict mode 31 February makes getTime fail, and the answer is no date; a lenient calendar
    // would roll it over into March.
    calendar->setLenient(false);
    if (c.era) calendar->set(UCAL_ERA, *c.era);
    if (c.year) calendar->set(UCAL_YEAR, *c.year);
    // ICU counts months from 0, so January goes in as 0, and componentsFromDate adds the 1 back. A
    // missing month or day means the first, and a missing time means midnight.
    calendar->set(UCAL_MONTH, c.month.value_or(1) - 1);
    calendar->set(UCAL_DATE, c.day.value_or(1));
    calendar->set(UCAL_HOUR_OF_DAY, c.hour.value_or(0));
    calendar->set(UCAL_MINUTE, c.minute.value_or(0));
    calendar->set(UCAL_SECOND, c.second.value_or(0));
    calendar->set(UCAL_MILLISECOND, 0);
    UErrorCode status = U_ZERO_ERROR;
    UDate millis = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return Date::fromUnixTime(millis / 1000.0);
}

DateComponents Calendar::componentsFromDate(Date date) const {
    DateComponents c;
    auto calendar = makeICUCalendar(m_identifier, m_zone);
    if (!calendar) return c;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(date.unixTime() * 1000.0, status);
    // Each field has its own status, so one that fails stays unset without spoiling the others.
    auto field = [&](UCalendarDateFields f) -> std::optional<int> {
        UErrorCode s = U_ZERO_ERROR;
        int value = calendar->get(f, s);
        if (U_FAILURE(s)) return std::nullopt;
        return value;
    };
    if (U_FAILURE(status)) return c;
    // The year counts within the era, so Japanese components need both to lead back to the same
    // date.
    c.era = field(UCAL_ERA);
    c.year = field(UCAL_YEAR);
    if (auto month = field(UCAL_MONTH)) c.month = *month + 1;
    c.day = field(UCAL_DATE);
    c.hour = field(UCAL_HOUR_OF_DAY);
    c.minute = field(UCAL_MINUTE);
    c.second = field(UCAL_SECOND);
    return c;
}

}  // namespace base
