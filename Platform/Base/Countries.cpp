#include "Base/Countries.h"

#include "Base/ICUSupport.h"
#include "Base/Locale.h"
#include "Base/LruCache.h"
#include "Base/Once.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <cctype>
#include <memory>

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

// Every country in a few display locales.
constexpr size_t kKeptNames = 1024;

}  // namespace

std::vector<std::string> Countries::isoCountryCodes() { return countryCodes().inICUOrder; }

std::string Countries::displayName(std::string_view countryCode, std::optional<std::string> localeIdentifier) {
    if (countryCode.size() != 2) return {};
    std::string upper(countryCode);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    std::string locale = localeIdentifier ? std::move(*localeIdentifier) : Locale::currentIdentifier();
    // A name depends on the code and the locale it is shown in alone, and
    // addresses ask for the same few again and again; making each takes an
    // ICU locale and a lookup in its data. Keyed by the locale too, a name
    // of another locale is never answered.
    static OnceValue<std::unique_ptr<LruCache<std::string, std::string>>> kept;
    LruCache<std::string, std::string>& names =
        *kept.get([] { return std::make_unique<LruCache<std::string, std::string>>(kKeptNames); });
    return names.valueForKey(upper + '/' + locale, [&] {
        const std::vector<std::string>& known = countryCodes().sorted;
        if (!std::binary_search(known.begin(), known.end(), upper)) return std::string();
        icu::Locale country(("und_" + upper).c_str());
        icu::UnicodeString name;
        country.getDisplayCountry(icu_support::localeFor(locale), name);
        return icu_support::fromICU(name);
    });
}

}  // namespace base
