#pragma once
// A phone number as entered. Immutable: a copy is the same object. Two numbers
// are equal when the database library normalises them to the same string, and
// equal numbers hash alike.

#include "Base/Ref.h"

#include <optional>
#include <string>

class KPPhoneNumber final : public base::Object {
public:
    static base::Ref<KPPhoneNumber> phoneNumberWithStringValue(std::optional<std::string> stringValue);
    static base::Ref<KPPhoneNumber> initWithStringValue(std::optional<std::string> stringValue);

    const std::optional<std::string>& stringValue() const { return m_stringValue; }
    // The display form for the home country.
    std::string formattedStringValue() const;
    // The comparable form; nothing without a string.
    std::optional<std::string> normalizedStringValue() const;
    // Unsupported: an assertion failure.
    std::optional<std::string> countryCode() const;

    base::Ref<KPPhoneNumber> copy() const { return base::Ref<KPPhoneNumber>(const_cast<KPPhoneNumber&>(*this)); }

    bool isEqual(const base::Object* other) const override;
    size_t hash() const override;
    std::string description() const override;

private:
    explicit KPPhoneNumber(std::optional<std::string> stringValue) : m_stringValue(std::move(stringValue)) {}
    std::optional<std::string> m_stringValue;
};
