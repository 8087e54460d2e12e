#pragma once
// Postal addresses as text, by the conventions of their country. The
// conventions are the contacts database library's per-country format
// dictionaries (KRAddressFormat.h); these functions only interpret them and
// know no country of their own apart from the fallback "us".
//
// An address is a dictionary of strings under the database's address keys
// ("Street", "City", "State", "ZIP", "Country", "CountryCode", ...). A value
// that is not a string, or holds nothing but blanks and line breaks, counts as
// absent; values are shown without the blanks and line breaks around them.

#include "Base/Value.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

// Options of KRGetFormattedAddressInfoForAddressInfo (a bit set).
enum : uint32_t {
    // "LABEL_FORMAT" when the country has one; otherwise the address's "Name"
    // becomes the first line of the string.
    kKRAddressFormatOptionLabelFormat = 1,
    // "EDIT_FORMAT" when the country has one; "Street2" is looked up as "Street".
    kKRAddressFormatOptionEditFormat = 2,
    // Parts grouped by template line: an array of arrays of parts.
    kKRAddressFormatOptionGroupByLine = 4,
    // Every part carries "krPropertyLayoutWeight".
    kKRAddressFormatOptionLayoutWeights = 8,
    // A missing "Country" is filled with the display name of the chosen code.
    kKRAddressFormatOptionAddCountryName = 16,
};

// Keys of an ordered part.
inline constexpr std::string_view kKRAddressPartPropertyKey = "krProperty";
inline constexpr std::string_view kKRAddressPartLocalizedPropertyKey = "krLocalizedProperty";
inline constexpr std::string_view kKRAddressPartKeyboardSettingsKey = "krPropertyKeyboardSettings";
inline constexpr std::string_view kKRAddressPartLayoutWeightKey = "krPropertyLayoutWeight";

// An address already formatted by someone else; returned as it stands.
inline constexpr std::string_view kKRFormattedAddressKey = "KRFormattedAddress";

// Formats `address` (none: an empty address of the default country). Writes
// the text to `outString` and the ordered parts (one dictionary per labelled
// template token, or with kKRAddressFormatOptionGroupByLine one array per
// template line that produced parts) to `outParts`; either may be omitted, and
// with neither nothing is done. Keys in `excludedKeys` are left out entirely.
void KRGetFormattedAddressInfoForAddressInfo(const base::Dictionary* address,
                                             const std::set<std::string, std::less<>>* excludedKeys,
                                             std::string* outString, base::Array* outParts, uint32_t options);

// The address as display text: its "KRFormattedAddress" when it has one, else
// the formatted lines (with the country's name filled in when asked).
[[nodiscard]] std::string KRCreateStringWithAddressDictionary(const base::Dictionary* address, bool addCountryName);

// The address on one line, for map queries, in the order of the country's
// "URL_FORMAT"; empty for a country without a format.
[[nodiscard]] std::string KRCreateStringForAddress(const base::Dictionary* address, bool addCountryName);

// 0 when the country writes the street number before the street name, else 1
// (also for no code or an unknown country).
int KRAddressGetStreetFormatForCountryCode(std::optional<std::string_view> countryCode);

// The database library's home country, lower-case ISO code.
std::string KRDefaultCountryCode();

namespace kr_detail {
// The formatter over a given format dictionary and its country code (which
// drives the country name and the keyboard settings). The exported functions
// choose the dictionary and call this.
void formatAddressWithFormatDictionary(const base::Dictionary* address, const base::Dictionary& format,
                                       const std::string& countryCode,
                                       const std::set<std::string, std::less<>>* excludedKeys, std::string* outString,
                                       base::Array* outParts, uint32_t options);
// The one-line form over a given format dictionary and country code.
std::string singleLineAddressWithFormatDictionary(const base::Dictionary* address, const base::Dictionary& format,
                                                  const std::string& countryCode, bool addCountryName);
// Adds "krPropertyLayoutWeight" to every part: 1 in a flat list; by the
// format's "EDIT_WEIGHTS" within each line of a grouped list.
void addWeightsToOrderedParts(const base::Dictionary& format, base::Array& parts, uint32_t options);
}  // namespace kr_detail
