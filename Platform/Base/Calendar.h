#pragma once
// Calendars over ICU: the user's current calendar (Gregorian, Buddhist or
// Japanese; settable, reset with the process state), a Gregorian calendar in GMT
// for code that must not depend on the user's choice, and conversions between
// instants and date components in a calendar and time zone.
//
// A Calendar is a plain value: every caller works on its own, so changing one
// never changes the user's calendar.

#include "Base/TimeZone.h"
#include "Base/Value.h"

#include <optional>
#include <string_view>

namespace base {

enum class CalendarIdentifier { Gregorian, Buddhist, Japanese };

// Calendar fields; an empty field is undefined. Months and days count from 1.
// Eras: Gregorian 0 = BC, 1 = AD; Buddhist 0 = BE; Japanese: the era number
// (235 = Heisei, 236 = Reiwa).
struct DateComponents {
    std::optional<int> era;
    std::optional<int> year;
    std::optional<int> month;
    std::optional<int> day;
    std::optional<int> hour;
    std::optional<int> minute;
    std::optional<int> second;
    friend bool operator==(const DateComponents&, const DateComponents&) = default;
};

class Calendar {
public:
    Calendar(CalendarIdentifier identifier, TimeZone zone);

    // The user's calendar in the current time zone.
    static Calendar current();
    // A fresh Gregorian calendar in GMT, whatever the user's settings.
    static Calendar gregorianGMT();

    static CalendarIdentifier currentIdentifier();
    static void setCurrentIdentifier(CalendarIdentifier identifier);
    // ICU's name of a calendar: "gregorian", "buddhist", "japanese".
    static std::string_view icuName(CalendarIdentifier identifier);

    CalendarIdentifier identifier() const { return m_identifier; }
    const TimeZone& timeZone() const { return m_zone; }
    void setTimeZone(TimeZone zone) { m_zone = std::move(zone); }

    // The instant the components name in this calendar and zone. Undefined
    // fields take the calendar's first value (month and day 1, time 0:00:00;
    // the era and year of the calendar's origin). Nothing when a field is out of
    // range (month 13, day 31 of April).
    std::optional<Date> dateFromComponents(const DateComponents& components) const;
    // Every field of an instant in this calendar and zone.
    DateComponents componentsFromDate(Date date) const;

private:
    CalendarIdentifier m_identifier;
    TimeZone m_zone;
};

}  // namespace base
