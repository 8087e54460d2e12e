#include "Base/Countries.h"

#include "Base/ICUSupport.h"
#include "Base/Locale.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <cctype>

namespace base {

std::vector<std::string> Countries::isoCountryCodes() {
    std::vector<std::string> codes;
    for (const char* const* code = uloc_getISOCountries(); code && *code; ++code) codes.emplace_back(*code);
    return codes;
}

std::string Countries::displayName(std::string_view countryCode, std::optional<std::string> localeIdentifier) {
    std::string upper(countryCode);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    auto known = isoCountryCodes();
    if (upper.size() != 2 || std::find(known.begin(), known.end(), upper) == known.end()) return {};
    icu::Locale country(("und_" + upper).c_str());
    icu::UnicodeString name;
    country.getDisplayCountry(icu_support::localeFor(localeIdentifier ? *localeIdentifier : Locale::currentIdentifier()),
                              name);
    return icu_support::fromICU(name);
}

}  // namespace base
