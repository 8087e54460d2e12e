/*
 * Turns 64-bit integers into text for a locale through ICU. Both factories get a DecimalFormat
 * from one helper, set its grouping and fraction digits, and hand it to the formatter, which owns
 * it from then on. A failure to make the format travels up as an empty optional, and the static
 * conveniences turn that into plain decimal digits.
 */
#include "Base/NumberFormatter.h"

#include "Base/ICUSupport.h"
#include "Base/Locale.h"

#include <unicode/decimfmt.h>
#include <unicode/numfmt.h>

namespace base {

namespace {

std::unique_ptr<icu::DecimalFormat> decimalFormat(const std::optional<std::string>& identifier) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(
        icu_support::localeFor(identifier ? *identifier : Locale::currentIdentifier()), status));
    if (U_FAILURE(status) || !format) return nullptr;
    // Grouping sizes can only be set on a DecimalFormat, while createInstance promises just a
    // NumberFormat; another subclass counts as failure and is freed by `format`.
    auto* decimal = dynamic_cast<icu::DecimalFormat*>(format.get());
    if (!decimal) return nullptr;
    // Ownership moves only once the cast has succeeded; without the release both pointers would
    // delete the same object.
    format.release();
    return std::unique_ptr<icu::DecimalFormat>(decimal);
}

}  // namespace

NumberFormatter::NumberFormatter(std::unique_ptr<icu::DecimalFormat> format) : m_format(std::move(format)) {}
NumberFormatter::NumberFormatter(NumberFormatter&&) noexcept = default;
NumberFormatter& NumberFormatter::operator=(NumberFormatter&&) noexcept = default;
NumberFormatter::~NumberFormatter() = default;

std::optional<NumberFormatter> NumberFormatter::defaultFormatter(std::optional<std::string> localeIdentifier) {
    auto format = decimalFormat(localeIdentifier);
    if (!format) return std::nullopt;
    format->setGroupingUsed(false);
    format->setMaximumFractionDigits(0);
    return NumberFormatter(std::move(format));
}

std::optional<NumberFormatter> NumberFormatter::groupingFormatter(std::optional<std::string> localeIdentifier) {
    auto format = decimalFormat(localeIdentifier);
    if (!format) return std::nullopt;
    format->setGroupingUsed(true);
    format->setGroupingSize(3);
    format->setSecondaryGroupingSize(3);
    // With a minimum of 1, 1234 is already split into 1 and 234; a minimum of 2 would leave it
    // whole and split only from 10000 on.
    format->setMinimumGroupingDigits(1);
    format->setMaximumFractionDigits(0);
    return NumberFormatter(std::move(format));
}

std::string NumberFormatter::stringFromInteger(int64_t value) const {
    icu::UnicodeString text;
    m_format->format(static_cast<int64_t>(value), text);
    return icu_support::fromICU(text);
}

std::string NumberFormatter::localizedStringFromInteger(int64_t value) {
    if (auto formatter = defaultFormatter()) return formatter->stringFromInteger(value);
    return std::to_string(value);
}

std::string NumberFormatter::groupedStringFromInteger(int64_t value) {
    if (auto formatter = groupingFormatter()) return formatter->stringFromInteger(value);
    return std::to_string(value);
}

}  // namespace base
