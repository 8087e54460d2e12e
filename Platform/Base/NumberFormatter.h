#pragma once
// Integer texts for a locale over ICU: the locale's default rendering (its
// digits, no grouping) and a grouping rendering (groups of 3 with the locale's
// grouping separator).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class DecimalFormat;
U_NAMESPACE_END

namespace base {

class NumberFormatter {
public:
    // The default formatter of a locale (the current locale when none is given).
    static std::optional<NumberFormatter> defaultFormatter(std::optional<std::string> localeIdentifier = std::nullopt);
    // Grouping on, grouping size 3, the locale's separator.
    static std::optional<NumberFormatter> groupingFormatter(std::optional<std::string> localeIdentifier = std::nullopt);

    NumberFormatter(NumberFormatter&&) noexcept;
    NumberFormatter& operator=(NumberFormatter&&) noexcept;
    ~NumberFormatter();

    std::string stringFromInteger(int64_t value) const;

    // Conveniences for the current locale; when no formatter can be made they
    // write the plain decimal digits ("%ld").
    static std::string localizedStringFromInteger(int64_t value);
    static std::string groupedStringFromInteger(int64_t value);

private:
    explicit NumberFormatter(std::unique_ptr<icu::DecimalFormat> format);
    std::unique_ptr<icu::DecimalFormat> m_format;
};

}  // namespace base
