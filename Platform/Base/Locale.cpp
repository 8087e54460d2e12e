/*
 * Keeps the current locale and the preferred languages as two process-wide settings and derives a
 * value for each while it is unset. The locale falls back to ICU's default and the languages to
 * the language of the current locale, so the second depends on the first.
 */
#include "Base/Locale.h"

#include "Base/ICUSupport.h"
#include "Base/NotificationCenter.h"
#include "Base/ProcessSetting.h"

namespace base {

namespace {

struct CurrentLocaleTag;
struct PreferredLanguagesTag;
using CurrentLocale = ProcessSetting<std::string, CurrentLocaleTag>;
using PreferredLanguages = ProcessSetting<std::vector<std::string>, PreferredLanguagesTag>;

std::string processDefaultLocale() {
    const icu::Locale& def = icu::Locale::getDefault();
    std::string name = def.getBaseName();
    std::string language = def.getLanguage();
    if (name.empty() || language.empty() || language == "c" || name == "en_US_POSIX" || language == "root")
        return "en_US";
    return name;
}

}  // namespace

std::string Locale::currentIdentifier() { return CurrentLocale::getOrMake(&processDefaultLocale); }

void Locale::setCurrentIdentifier(std::string identifier) {
    // Compared with the effective value, so naming the default while nothing is set posts nothing.
    if (currentIdentifier() == identifier) return;
    // Stored before posting, because observers run inside post and may read the new identifier.
    CurrentLocale::set(std::move(identifier));
    NotificationCenter::defaultCenter().post(std::string(kCurrentLocaleDidChangeNotification));
}

std::vector<std::string> Locale::preferredLanguages() {
    if (auto languages = PreferredLanguages::get()) return *languages;
    // Worked out on each call and not stored, so it follows later locale changes: "de_DE" gives
    // {"de"}.
    std::string language = languageCode(currentIdentifier());
    if (language.empty()) return {};
    return {language};
}

void Locale::setPreferredLanguages(std::vector<std::string> languages) { PreferredLanguages::set(std::move(languages)); }

std::string Locale::languageCode(std::string_view identifier) { return icu_support::localeFor(identifier).getLanguage(); }

std::string Locale::countryCode(std::string_view identifier) { return icu_support::localeFor(identifier).getCountry(); }

}  // namespace base
