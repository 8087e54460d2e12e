/*
 * Builds ICU date formats for a locale, calendar and zone, and turns instants into text with them.
 * Both factories first make a locale that carries the calendar, then get a format from styles or
 * from a template, fall back to a plain numeric pattern if ICU gives none, and set the zone last.
 * The resulting object owns its format; a separate flag marks the formatter without styles, which
 * gives empty text until a pattern is set.
 */
#include "Base/DateFormatter.h"

#include "Base/ICUSupport.h"
#include "Base/Locale.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

namespace base {

namespace {

icu::DateFormat::EStyle icuStyle(DateFormatterStyle style) {
    switch (style) {
    case DateFormatterStyle::None: return icu::DateFormat::kNone;
    case DateFormatterStyle::Short: return icu::DateFormat::kShort;
    case DateFormatterStyle::Medium: return icu::DateFormat::kMedium;
    case DateFormatterStyle::Long: return icu::DateFormat::kLong;
    case DateFormatterStyle::Full: return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
}

// The calendar travels inside the locale as ICU's "calendar" keyword: "ja_JP" with the Japanese
// calendar becomes "ja_JP@calendar=japanese". Formats made from this locale then use that
// calendar.
icu::Locale formattingLocale(const std::optional<std::string>& identifier, std::optional<CalendarIdentifier> calendar) {
    icu::Locale locale = icu_support::localeFor(identifier ? *identifier : Locale::currentIdentifier());
    UErrorCode status = U_ZERO_ERROR;
    std::string name(Calendar::icuName(calendar.value_or(Calendar::currentIdentifier())));
    locale.setKeywordValue("calendar", name.c_str(), status);
    return locale;
}

// Takes ownership of the format in every case: it is either handed on as a SimpleDateFormat or
// deleted. A null argument gives a null result, which sends the caller to the fallback.
std::unique_ptr<icu::SimpleDateFormat> simpleFormat(icu::DateFormat* format) {
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format);
    if (!simple) {
        delete format;
        return nullptr;
    }
    return std::unique_ptr<icu::SimpleDateFormat>(simple);
}

std::unique_ptr<icu::SimpleDateFormat> fallbackFormat(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(u"y-MM-dd"), locale, status);
    // If even this pattern fails the result is null, and the formatter's methods then return empty
    // text or do nothing.
    return U_SUCCESS(status) ? std::move(format) : nullptr;
}

void applyZone(icu::SimpleDateFormat* format, const std::optional<TimeZone>& zone) {
    if (!format) return;
    // The current zone is read once, here, so a later change of the user's zone does not reach a
    // formatter that already exists.
    TimeZone z = zone ? *zone : TimeZone::current();
    // The format takes ownership of the new ICU zone, so it must not be deleted here.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu_support::toICU(z.identifier())));
}

}  // namespace

DateFormatter::DateFormatter(std::unique_ptr<icu::SimpleDateFormat> format, bool empty)
    : m_format(std::move(format)), m_empty(empty) {}
// Defaulted here rather than in the header, where SimpleDateFormat is only declared: destroying
// the unique_ptr's format needs the complete type.
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;
DateFormatter::~DateFormatter() = default;

DateFormatter DateFormatter::withStyles(DateFormatterStyle dateStyle, DateFormatterStyle timeStyle,
                                        std::optional<std::string> localeIdentifier, std::optional<TimeZone> zone,
                                        std::optional<CalendarIdentifier> calendar) {
    icu::Locale locale = formattingLocale(localeIdentifier, calendar);
    bool empty = dateStyle == DateFormatterStyle::None && timeStyle == DateFormatterStyle::None;
    std::unique_ptr<icu::SimpleDateFormat> format;
    if (!empty)
        format = simpleFormat(icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle), locale));
    // Also runs when both styles are None, so that setPattern() has a format to work on later.
    if (!format) format = fallbackFormat(locale);
    applyZone(format.get(), zone);
    return DateFormatter(std::move(format), empty);
}

DateFormatter DateFormatter::withTemplate(std::string_view dateTemplate, std::optional<std::string> localeIdentifier,
                                          std::optional<TimeZone> zone, std::optional<CalendarIdentifier> calendar) {
    icu::Locale locale = formattingLocale(localeIdentifier, calendar);
    // The locale's full name is passed on, calendar keyword included, so the pattern is asked for
    // with the same calendar that the format will use.
    std::string pattern = patternFromTemplate(dateTemplate, locale.getName());
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(icu_support::toICU(pattern), locale, status);
    if (U_FAILURE(status)) format = fallbackFormat(locale);
    applyZone(format.get(), zone);
    return DateFormatter(std::move(format), false);
}

std::string DateFormatter::patternFromTemplate(std::string_view dateTemplate, std::string_view localeIdentifier) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu_support::localeFor(localeIdentifier), status));
    if (U_FAILURE(status)) return {};
    icu::UnicodeString best = generator->getBestPattern(icu_support::toICU(dateTemplate), status);
    if (U_FAILURE(status)) return {};
    return icu_support::fromICU(best);
}

std::string DateFormatter::pattern() const {
    if (!m_format || m_empty) return {};
    icu::UnicodeString pattern;
    m_format->toPattern(pattern);
    return icu_support::fromICU(pattern);
}

void DateFormatter::setPattern(std::string_view pattern) {
    if (!m_format) return;
    m_format->applyPattern(icu_support::toICU(pattern));
    // A pattern set by hand ends the empty state, even for a formatter made with both styles None.
    m_empty = false;
}

std::string DateFormatter::stringFromDate(Date date) const {
    if (!m_format || m_empty) return {};
    icu::UnicodeString text;
    // ICU counts time in milliseconds, unixTime() in seconds: 1.5 becomes 1500.
    m_format->format(date.unixTime() * 1000.0, text);
    return icu_support::fromICU(text);
}

}  // namespace base
