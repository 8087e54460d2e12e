#pragma once
// Phone numbers as people write them: a display form for a country, and a
// normalised form that is the same string for the same number however it was
// written ("(415) 555-2671" and "+1 415 555 2671" in the United States).
//
// Text the number library cannot read as a full number (short codes such as
// 112, service codes such as *#06#) keeps its own digits: the display form is
// the text as written and the normalised form its dialable characters.

#include <optional>
#include <string>
#include <string_view>

namespace base {

class PhoneNumbers {
public:
    // The device's home country, lower-case ISO code ("us"): the one set for
    // tests, else the country of the current locale, else "us".
    static std::string defaultCountryCode();
    // Nothing goes back to the locale's country. Reset with the process state.
    static void setDefaultCountryCode(std::optional<std::string> countryCode);

    // The number formatted for a country (default: the home country): national
    // form for a number of that country, international form otherwise.
    static std::string formattedForDisplay(std::string_view text,
                                           std::optional<std::string> countryCode = std::nullopt);
    // "+14155552671" (an extension follows as ";ext=12"); the dialable
    // characters (digits, "+", "*", "#") of text that is not a full number;
    // empty for text without a digit.
    static std::string normalized(std::string_view text, std::optional<std::string> countryCode = std::nullopt);
};

}  // namespace base
