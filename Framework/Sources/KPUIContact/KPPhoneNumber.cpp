/*
 * Wraps a phone number string kept as it was given and derives its display and comparable forms on
 * each call through the database library. The factories just wrap the string in a new object.
 * Equality and hashing both go through normalizedStringValue, which keeps the two in step.
 */
#include "KPUIContact/KPPhoneNumber.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "ContactsDatabase/KRPhoneFormatting.h"

#include <functional>

base::Ref<KPPhoneNumber> KPPhoneNumber::phoneNumberWithStringValue(std::optional<std::string> stringValue) {
    return initWithStringValue(std::move(stringValue));
}

base::Ref<KPPhoneNumber> KPPhoneNumber::initWithStringValue(std::optional<std::string> stringValue) {
    return base::adoptRef(new KPPhoneNumber(std::move(stringValue)));
}

std::string KPPhoneNumber::formattedStringValue() const {
    return m_stringValue ? KRPhoneFormatting::krCopyPhoneNumberFromString(*m_stringValue) : std::string();
}

std::optional<std::string> KPPhoneNumber::normalizedStringValue() const {
    if (!m_stringValue) return std::nullopt;
    return KRPhoneFormatting::krNormalizedPhoneNumberFromString(std::string_view(*m_stringValue));
}

std::optional<std::string> KPPhoneNumber::countryCode() const {
    KR_ASSERT_NOT_REACHED("");
    return std::nullopt;
}

// Two numbers without a string are equal, as none equals none. The cast makes null or an object of
// another type unequal.
bool KPPhoneNumber::isEqual(const base::Object* other) const {
    const auto* number = dynamic_cast<const KPPhoneNumber*>(other);
    return number && normalizedStringValue() == number->normalizedStringValue();
}

// The fixed 0 for none gives equal numbers without a string the same hash.
size_t KPPhoneNumber::hash() const {
    std::optional<std::string> normalized = normalizedStringValue();
    return normalized ? std::hash<std::string>()(*normalized) : 0;
}

std::string KPPhoneNumber::description() const {
    return base::format("<%@ %p> %@", className(), base::FormatArg::pointer(this), m_stringValue.value_or("(null)"));
}
