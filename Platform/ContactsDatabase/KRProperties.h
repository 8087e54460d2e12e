#pragma once
// Property metadata: the type of each property, its fixed English name, its
// localized names (string table "Localized"), the list of person properties,
// and the localized text of labels.

#include "ContactsDatabase/KRConstants.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The type code of a person property (kKRInvalidPropertyType when unknown).
KRPropertyType KRPersonGetTypeOfProperty(KRPropertyID property);
// Fixed (never localized) English name, e.g. "Phone"; empty for an unknown property.
std::string_view KRPersonNameForProperty(KRPropertyID property);
// Display names; nothing for an unknown property.
[[nodiscard]] std::optional<std::string> KRPersonCopyLocalizedPropertyName(KRPropertyID property);
[[nodiscard]] std::optional<std::string> KRPersonCopyLocalizedLowercasePropertyName(KRPropertyID property);
// Every person property a caller may read or write as a value, in identifier
// order (the read-only derived ones and the sound property are not listed).
[[nodiscard]] std::vector<KRPropertyID> KRPersonCreateArrayOfAllPropertyIDs();
[[nodiscard]] std::vector<KRPropertyID> KRPersonCopyPropertyIDsExcludingPropertyIDs(
    const std::vector<KRPropertyID>& excluded);

// Display text of a label: a built-in label ("_$!<Home>!$_", "Handix",
// "Nubilo") through the string table, a custom label unchanged, no label none.
[[nodiscard]] std::optional<std::string> KRKinrollCopyLocalizedLabel(std::optional<std::string_view> label);
// Whether `label` is one of the library's own labels.
bool KRLabelIsBuiltIn(std::string_view label);

namespace kr_detail {
struct PropertyInfo {
    KRPropertyID property;
    KRRecordType recordType;
    KRPropertyType type;
    std::string_view name;
    bool writable;  // false for values the database derives (link, sort sections)
};
// Nothing for an unknown property or one of another record type.
const PropertyInfo* propertyInfo(KRRecordType recordType, KRPropertyID property);
}  // namespace kr_detail
