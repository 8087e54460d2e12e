#pragma once
// How vCard type parameters and the database's labels correspond.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kr_vcard {

enum class LabelKind { Phone, Email, URL, Address, Generic };

// The TYPE values that decide a label, one bit each; other values have none.
enum TypeBit : uint32_t {
    kTypeHome = 1u << 0,
    kTypeWork = 1u << 1,
    kTypeOther = 1u << 2,
    kTypeFax = 1u << 3,
    kTypeCell = 1u << 4,
    kTypeMobile = 1u << 5,
    kTypeMain = 1u << 6,
    kTypePager = 1u << 7,
    kTypeCar = 1u << 8,
    kTypeRadio = 1u << 9,
    kTypeAssistant = 1u << 10,
    kTypeHomePage = 1u << 11,
};
// The bit of one TYPE value, in any case; 0 for a value no label depends on.
uint32_t typeBitOf(std::string_view type);

// The label for a property's TYPE values; nullopt when they name none.
std::optional<std::string> labelForTypes(LabelKind kind, uint32_t types);

// The TYPE values (upper case) that carry a label, or none when the label has
// to be written as a custom label.
std::span<const std::string_view> typesForLabel(LabelKind kind, std::string_view label);

// The URI scheme an instant-message service is written with ("x-im" for a
// service without one of its own), and the service of a scheme in lower case
// (empty for none).
std::string_view schemeForService(std::string_view service);
std::string_view serviceForScheme(std::string_view scheme);
// The scheme an address starts with (the letters, digits, "+", "-" and "."
// before its first colon, led by a letter); empty for none.
std::string_view schemeOfAddress(std::string_view address);

}  // namespace kr_vcard
