#include "Base/Countries.h"

#include "Base/ICUSupport.h"
#include "Base/Locale.h"
#include "Base/Once.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <cctype>

namespace base {

namespace {

struct CountryCodes {
    std::vector<std::string> inICUOrder;
    std::vector<std::string> sorted;  // for lookups
};

// ICU's list never changes while the process runs: it is read once.
const CountryCodes& countryCodes() {
    static OnceValue<CountryCodes> codes;
    return codes.get([] {
        CountryCodes made;
        for (const char* const* code = uloc_getISOCountries(); code && *code; ++code) made.inICUOrder.emplace_back(*code);
        made.sorted = made.inICUOrder;
        std::sort(made.sorted.begin(), made.sorted.end());
        return made;
    });
}

}  // namespace

std::vector<std::string> Countries::isoCountryCodes() { return countryCodes().inICUOrder; }

std::string Countries::displayName(std::string_view countryCode, std::optional<std::string> localeIdentifier) {
    if (countryCode.size() != 2) return {};
    std::string upper(countryCode);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    const std::vector<std::string>& known = countryCodes().sorted;
    if (!std::binary_search(known.begin(), known.end(), upper)) return {};
    icu::Locale country(("und_" + upper).c_str());
    icu::UnicodeString name;
    country.getDisplayCountry(icu_support::localeFor(localeIdentifier ? *localeIdentifier : Locale::currentIdentifier()),
                              name);
    return icu_support::fromICU(name);
}

}  // namespace base
