/*
 * Represents a time zone by its ICU identifier alone; secondsFromGMT builds the ICU zone anew from
 * that text at each call. Fixed offsets and the host's zone pass through named, which checks an
 * identifier and stores the spelling ICU gives back. The current zone is a process-wide setting,
 * taken from the host when none has been set, with GMT as the last resort.
 */
#include "Base/TimeZone.h"

#include "Base/ICUSupport.h"
#include "Base/ProcessSetting.h"

#include <unicode/timezone.h>

#include <cstdlib>
#include <memory>

namespace base {

namespace {

struct CurrentZoneTag;
using CurrentZone = ProcessSetting<TimeZone, CurrentZoneTag>;

// ICU writes fixed offsets as "GMT+hh:mm"; accept the "UTC" spelling too.
std::string icuSpelling(std::string_view identifier) {
    if (identifier.size() > 3 && identifier.substr(0, 3) == "UTC" && (identifier[3] == '+' || identifier[3] == '-'))
        return "GMT" + std::string(identifier.substr(3));
    return std::string(identifier);
}

}  // namespace

TimeZone TimeZone::gmt() { return TimeZone("GMT"); }

std::optional<TimeZone> TimeZone::named(std::string_view identifier) {
    if (identifier == "GMT" || identifier == "UTC") return gmt();
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu_support::toICU(icuSpelling(identifier))));
    icu::UnicodeString id;
    zone->getID(id);
    // ICU answers an unknown identifier with its Unknown zone rather than null, so failure has to
    // be recognised by comparison.
    if (*zone == icu::TimeZone::getUnknown()) return std::nullopt;
    return TimeZone(icu_support::fromICU(id));
}

TimeZone TimeZone::withSecondsFromGMT(int seconds) {
    // Integer division drops odd seconds toward zero: 5430 gives 90 minutes and "GMT+01:30", while
    // -45 gives 0 and plain GMT.
    int minutes = seconds / 60;
    if (minutes == 0) return gmt();
    int magnitude = std::abs(minutes);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "GMT%c%02d:%02d", minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return *named(buffer);
}

TimeZone TimeZone::current() {
    return CurrentZone::getOrMake([] {
        std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
        icu::UnicodeString id;
        host->getID(id);
        std::optional<TimeZone> zone;
        if (*host != icu::TimeZone::getUnknown()) zone = named(icu_support::fromICU(id));
        return zone.value_or(gmt());
    });
}

void TimeZone::setCurrent(TimeZone zone) { CurrentZone::set(std::move(zone)); }

int TimeZone::secondsFromGMT(Date date) const {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu_support::toICU(m_identifier)));
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The false says the instant is in UTC, not local time. ICU counts in milliseconds, hence the
    // factor of 1000 here and in the result.
    zone->getOffset(date.unixTime() * 1000.0, false, raw, dst, status);
    if (U_FAILURE(status)) return 0;
    return (raw + dst) / 1000;
}

}  // namespace base
