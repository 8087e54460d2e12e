#pragma once
// The system's string operations about the script of a name: the first code
// point, kana readings, whether a name should be shown in Latin letters, the
// phonetic form of a typed name, and the non-Latin and emoji tests the
// monograms ask before drawing initials.
//
// Main thread only: the Japanese tokenizer holds the string being converted.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KRAdditions {

// 0 for the empty string; the code point of a leading surrogate pair; else
// the first UTF-16 unit.
char32_t KR_firstUTF32Character(std::string_view string);
// The kana reading, word by word; words without a reading add nothing.
std::string KR_stringByTransliteratingToKana(std::string_view string);
// YES when the contact list's index is Latin and the name's first character
// is of a script the index does not have. The index is the contacts
// database's for the current locale, read on first use and kept for the
// process (the process reset forgets it); it is Latin when its own letters
// are, not for the A-Z every index shows beside its own letters.
bool KR_shouldTransliterateToLatin(std::string_view string);
// Kana when the user's first preferred language is Japanese, whatever the
// index; Zhuyin for a name of ideographs when the keyboards say so (a Zhuyin
// current keyboard, or a Zhuyin one active and no Pinyin one), whatever the
// index; under a Latin index Pinyin for other names of ideographs and Latin
// for names in another script; else the string itself.
std::string KR_stringByTransliteratingToPhoneticCharactersAsFamilyName(std::string_view string, bool familyName);
// The contacts database's script and emoji tests.
bool KR_containsNonLatinCharacters(std::string_view string);
bool KR_containsEmojiCharacters(std::string_view string);

}  // namespace KRAdditions
