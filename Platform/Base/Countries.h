#pragma once
// ISO 3166 country codes and their names in a locale (ICU).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

class Countries {
public:
    // Every two-letter ISO country code ICU knows, upper case, in ICU's order.
    static std::vector<std::string> isoCountryCodes();
    // The name of a country (code in either case) in a locale (the current
    // locale when none is given). Empty for a code that names no country.
    static std::string displayName(std::string_view countryCode,
                                   std::optional<std::string> localeIdentifier = std::nullopt);
};

}  // namespace base
