#pragma once
// Time zones by identifier ("GMT", "Europe/Berlin", "GMT+10", "UTC-12:00"),
// and the user's current time zone, process-wide and settable (tests set it;
// the fixture's process reset puts back the host's zone).

#include "Base/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace base {

class TimeZone {
public:
    static TimeZone gmt();
    // Nothing for an identifier the time-zone database does not know. Fixed
    // offsets are written "GMT+hh[:mm]" or "UTC+hh[:mm]" (either sign).
    static std::optional<TimeZone> named(std::string_view identifier);
    // A fixed offset east of GMT, in seconds (rounded to whole minutes).
    static TimeZone withSecondsFromGMT(int seconds);

    static TimeZone current();
    static void setCurrent(TimeZone zone);

    // The canonical ICU identifier ("GMT", "GMT+10:00", "America/Los_Angeles").
    const std::string& identifier() const { return m_identifier; }
    // The offset from GMT at an instant, daylight saving included.
    int secondsFromGMT(Date date) const;

    friend bool operator==(const TimeZone&, const TimeZone&) = default;

private:
    explicit TimeZone(std::string identifier) : m_identifier(std::move(identifier)) {}
    std::string m_identifier;
};

}  // namespace base
