#pragma once
// Character tests and transliteration over ICU, and the keyboard's input modes.
//
// Input modes are a stand-in for the host keyboard: the current mode's variant
// and the active modes' variants ("Pinyin", "Zhuyin", ...), set by the host or
// by tests and reset with the process state (no modes).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

class TextServices {
public:
    // ICU script codes used by callers.
    static constexpr int kScriptLatin = 25;
    static constexpr int kScriptUnknown = 103;

    // The ICU script of a code point (a lone surrogate is Unknown); nothing when
    // ICU reports an error (a value beyond U+10FFFF).
    static std::optional<int> scriptOfCharacter(char32_t character);
    // Non-empty and made of ideographs only (Unicode's Ideographic property).
    static bool isIdeographsOnly(std::string_view utf8);
    static bool isEmojiCharacter(char32_t character);
    static bool containsEmoji(std::string_view utf8);

    // An ICU transform by identifier ("Any-Latin; Any-Title; NFD"); nothing
    // when ICU knows no such transform.
    static std::optional<std::string> transliterate(std::string_view utf8, std::string_view transformIdentifier);
    // Chinese readings: Pinyin with tone marks ("shàn"), Zhuyin ("ㄕㄢˋ"). A
    // family name takes the family-name readings (单 -> shàn rather than dān).
    static std::string pinyin(std::string_view utf8, bool familyName);
    // Latin letters written as the ASCII letters a reader takes them for,
    // marks and strokes gone ("Ø" -> "O", "ł" -> "l", "đ" -> "d", "æ" ->
    // "ae", "ß" -> "ss"); text of other scripts stays as it is. ICU's
    // "Latin-ASCII" transform, made once; safe on any thread.
    static std::string latinLettersToASCII(std::string_view utf8);
    static std::string zhuyin(std::string_view utf8, bool familyName);
};

class KeyboardInputModes {
public:
    // The current input mode's variant; empty when none is set.
    static std::string currentVariant();
    static void setCurrentVariant(std::string variant);
    // The variants of the active modes, in the user's order.
    static std::vector<std::string> activeVariants();
    static void setActiveVariants(std::vector<std::string> variants);
};

}  // namespace base
