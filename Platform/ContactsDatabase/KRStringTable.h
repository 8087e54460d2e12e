#pragma once
// Internal: the library's string table "Localized" of the database bundle
// (English texts in Resources/en.lproj/Localized.strings). The property-name
// and label functions read it through here.

#include <string>
#include <string_view>

namespace kr_detail {

// The text for `key`, or `fallback` when the table has none.
std::string localizedString(std::string_view key, std::string_view fallback);

}  // namespace kr_detail
