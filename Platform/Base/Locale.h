#pragma once
// The user's current locale and preferred languages, process-wide and settable
// (tests set them; the fixture's process reset puts them back).
//
// A locale is named by its identifier ("en_US", "de_DE", "ja_JP"). Changing the
// current locale posts kCurrentLocaleDidChangeNotification on the default
// notification centre.

#include <string>
#include <string_view>
#include <vector>

namespace base {

inline constexpr std::string_view kCurrentLocaleDidChangeNotification = "KRCurrentLocaleDidChangeNotification";

class Locale {
public:
    // The current locale's identifier. Until one is set: the process's default
    // locale, with the POSIX/"C" locale read as "en_US".
    static std::string currentIdentifier();
    // Sets the current locale; posts the change notification when it differs.
    static void setCurrentIdentifier(std::string identifier);

    // The user's preferred languages, most preferred first ("ja", "en", ...).
    // Until set: the language of the current locale.
    static std::vector<std::string> preferredLanguages();
    static void setPreferredLanguages(std::vector<std::string> languages);

    // Parts of an identifier: "de_DE" -> "de" and "DE"; empty when absent.
    static std::string languageCode(std::string_view identifier);
    static std::string countryCode(std::string_view identifier);
};

}  // namespace base
