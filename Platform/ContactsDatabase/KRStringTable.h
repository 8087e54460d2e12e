#pragma once
// The library's string table "Localized" (English texts in
// Resources/en.lproj/Localized.strings, lines of the form "KEY" = "text";).
// Internal to the contacts database layer: the property-name and label
// functions read it through here, so that the lookup can move to the base
// layer's bundles without touching the callers.

#include <optional>
#include <string>
#include <string_view>

namespace kr_detail {

// The text for `key`, or nothing when the table has none.
std::optional<std::string> localizedString(std::string_view key);

// Parses the text of a .strings file into (key, text) pairs; malformed lines
// are skipped. Visible for tests.
std::optional<std::string> lookUpInStringsText(std::string_view text, std::string_view key);

}  // namespace kr_detail
