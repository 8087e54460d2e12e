#include "Base/Locale.h"

#include "Base/ICUSupport.h"
#include "Base/NotificationCenter.h"
#include "Base/ProcessState.h"

#include <mutex>
#include <optional>

namespace base {

namespace {

struct LocaleState {
    std::mutex lock;
    std::optional<std::string> current;
    std::optional<std::vector<std::string>> preferredLanguages;
};

void resetLocaleState();

LocaleState& state() {
    static LocaleState* s = [] {
        registerProcessResetHook(&resetLocaleState);
        return new LocaleState;
    }();
    return *s;
}

void resetLocaleState() {
    auto& s = state();
    std::lock_guard g(s.lock);
    s.current.reset();
    s.preferredLanguages.reset();
}

std::string processDefaultLocale() {
    const icu::Locale& def = icu::Locale::getDefault();
    std::string name = def.getBaseName();
    std::string language = def.getLanguage();
    if (name.empty() || language.empty() || language == "c" || name == "en_US_POSIX" || language == "root")
        return "en_US";
    return name;
}

}  // namespace

std::string Locale::currentIdentifier() {
    auto& s = state();
    std::lock_guard g(s.lock);
    if (!s.current) s.current = processDefaultLocale();
    return *s.current;
}

void Locale::setCurrentIdentifier(std::string identifier) {
    auto& s = state();
    {
        std::lock_guard g(s.lock);
        if (!s.current) s.current = processDefaultLocale();
        if (*s.current == identifier) return;
        s.current = std::move(identifier);
    }
    NotificationCenter::defaultCenter().post(std::string(kCurrentLocaleDidChangeNotification));
}

std::vector<std::string> Locale::preferredLanguages() {
    {
        auto& s = state();
        std::lock_guard g(s.lock);
        if (s.preferredLanguages) return *s.preferredLanguages;
    }
    std::string language = languageCode(currentIdentifier());
    if (language.empty()) return {};
    return {language};
}

void Locale::setPreferredLanguages(std::vector<std::string> languages) {
    auto& s = state();
    std::lock_guard g(s.lock);
    s.preferredLanguages = std::move(languages);
}

std::string Locale::languageCode(std::string_view identifier) {
    return icu_support::localeFor(identifier).getLanguage();
}

std::string Locale::countryCode(std::string_view identifier) {
    return icu_support::localeFor(identifier).getCountry();
}

}  // namespace base
