#pragma once
// Date formatting over ICU, for a locale, time zone and calendar: by date and
// time style, or by a template of fields ("MMMMd") that the locale's own
// pattern replaces (the German "MMMMd" is "d. MMMM", the Japanese "M月d日").

#include "Base/Calendar.h"
#include "Base/TimeZone.h"
#include "Base/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class SimpleDateFormat;
U_NAMESPACE_END

namespace base {

enum class DateFormatterStyle { None, Short, Medium, Long, Full };

class DateFormatter {
public:
    // A formatter by styles; both None gives an empty text for every date.
    // Locale, zone and calendar default to the user's current ones.
    static DateFormatter withStyles(DateFormatterStyle dateStyle, DateFormatterStyle timeStyle,
                                    std::optional<std::string> localeIdentifier = std::nullopt,
                                    std::optional<TimeZone> zone = std::nullopt,
                                    std::optional<CalendarIdentifier> calendar = std::nullopt);
    // A formatter whose pattern is the locale's best pattern for the template.
    static DateFormatter withTemplate(std::string_view dateTemplate,
                                      std::optional<std::string> localeIdentifier = std::nullopt,
                                      std::optional<TimeZone> zone = std::nullopt,
                                      std::optional<CalendarIdentifier> calendar = std::nullopt);
    // The locale's pattern for a template ("MMMMd" -> "MMMM d" in en_US); empty
    // when ICU has none.
    static std::string patternFromTemplate(std::string_view dateTemplate, std::string_view localeIdentifier);

    DateFormatter(DateFormatter&&) noexcept;
    DateFormatter& operator=(DateFormatter&&) noexcept;
    ~DateFormatter();

    std::string pattern() const;
    void setPattern(std::string_view pattern);
    std::string stringFromDate(Date date) const;

private:
    DateFormatter(std::unique_ptr<icu::SimpleDateFormat> format, bool empty);
    std::unique_ptr<icu::SimpleDateFormat> m_format;
    bool m_empty;  // both styles None
};

}  // namespace base
