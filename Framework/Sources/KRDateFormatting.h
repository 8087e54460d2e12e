#pragma once
// Contact dates are calendar days, not instants. A picked day is stored as
// 12:00:00 GMT of that day, and a day without a year as such a day in the
// (Gregorian) year 1604. These functions carry that convention: normalising,
// bringing a stored day back to the same day in the user's time zone, testing,
// and formatting with or without the year.
//
// To show a stored date: convert it when it is normalised, then format it. To
// store a picked date: normalise it first.

#include "Base/TimeZone.h"
#include "Base/Value.h"

#include <optional>
#include <string>

// The Gregorian year that marks a day without a year.
inline constexpr int kKRYearlessDateYear = 1604;

// 12:00:00 GMT of the day (era, year, month, day) the date falls on in the
// user's calendar and time zone.
std::optional<base::Date> KRDateByNormalizingToGMT(std::optional<base::Date> date);
// 12:00:00 in the user's time zone of the day the date falls on in GMT.
std::optional<base::Date> KRDateByConvertingToCurrentTimeZone(std::optional<base::Date> date);
// Whether the date is exactly 12:00:00 in GMT.
bool KRDateIsNormalizedToGMT(std::optional<base::Date> date);
// The date in the user's locale, long style without time; a day without a year
// as month and day only (the locale's "MMMMd").
[[nodiscard]] std::optional<std::string> KRCCopyFormattedStringForDate(std::optional<base::Date> date);

// Whether a date, read in the Gregorian calendar of `zone`, carries the no-year
// marker.
bool KRDateIsYearless(base::Date date, const base::TimeZone& zone);
