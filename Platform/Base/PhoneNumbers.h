#pragma once
// Phone numbers as people write them: a display form for a country, and a
// normalised form that is the same string for the same number however it was
// written ("(415) 555-2671" and "+1 415 555 2671" in the United States).
//
// Text the number library cannot read as a full number (short codes such as
// 112, service codes such as *#06#, any text with "*" or "#", which are dialled
// as they stand) keeps its own digits: the display form is the text as written
// and the normalised form its dialable characters, pauses and waits included.
// A vanity number ("1-800-FLOWERS") is shown with its letters and normalised
// by the digits of their keys. The display form always names the same number
// as the text and is its own display form.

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
    // form for a number of that country, international form otherwise. Only a
    // number the library holds valid is formatted; a number that is merely
    // possible keeps the text as written, as its national form could read as
    // another number.
    static std::string formattedForDisplay(std::string_view text, std::optional<std::string> countryCode = std::nullopt);
    // "+14155552671" (an extension follows as ";ext=12"); the dialable
    // characters (digits, "+", "*", "#", the pause "," and the wait ";") of
    // text that is not a full number; empty for text without a digit.
    static std::string normalized(std::string_view text, std::optional<std::string> countryCode = std::nullopt);

    // The as-you-type form of a number being typed, and where the insertion
    // point goes in it. `inputIndex` is the insertion point in the typed text
    // (UTF-16 units); the answer's insertion point follows the same character.
    struct TypingSuggestion {
        std::string text;
        size_t insertionPoint = 0;
    };
    // Only a whole number the library holds valid gets a form, and only one
    // that reads back as the same number. Nothing when the text holds no
    // digit, when it holds anything but digits, a leading "+" and blanks,
    // dashes, parentheses, dots or slashes (letters, pauses, "*" and "#" are
    // kept as typed), when it ends in such a separator (kept as typed too),
    // when the number is not (yet) valid, when the library has no better form
    // than the text as typed, or when the form is the previous suggestion
    // unchanged: a formatting character the user deleted is not put back.
    static std::optional<TypingSuggestion> suggestionWhileTyping(std::string_view text, size_t inputIndex,
                                                                 std::string_view previousSuggestion,
                                                                 std::optional<std::string> countryCode = std::nullopt);
};

}  // namespace base
