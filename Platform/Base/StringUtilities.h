#pragma once
// String operations on the layer's UTF-8 strings, over ICU where the rules are
// Unicode's. Positions and lengths are counted in UTF-16 units, as callers
// count them.

#include "Base/Range.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// ---- UTF-16 units and characters

std::u16string toUTF16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string fromUTF16(std::u16string_view utf16);
size_t utf16Length(std::string_view utf8);
// The text of a UTF-16 range, clamped to the string. A range that cuts a
// surrogate pair gives U+FFFD for the cut half.
std::string substringWithUTF16Range(std::string_view utf8, Range range);
// 0 for the empty string; the code point of a leading high+low surrogate pair;
// otherwise the first unit (a lone surrogate gives the surrogate itself).
char32_t firstUTF32Character(std::u16string_view utf16);

// ---- Grapheme clusters (user-perceived characters)

std::string firstGrapheme(std::string_view utf8);
// The UTF-8 byte offsets where clusters end, in order (the last is the
// text's size; none for the empty text), found in one pass over the text.
std::vector<size_t> graphemeBoundaries(std::string_view utf8);
// The longest prefix of at most maxUTF16Length units that ends on a cluster
// boundary (never half an emoji, a flag or a letter with its accents).
std::string truncatedToUTF16Length(std::string_view utf8, size_t maxUTF16Length);

// ---- Case and normalisation

// Without a locale the rules are locale-independent ("i" -> "I" everywhere).
std::string uppercased(std::string_view utf8, std::optional<std::string> localeIdentifier = std::nullopt);
std::string lowercased(std::string_view utf8, std::optional<std::string> localeIdentifier = std::nullopt);
std::string caseFolded(std::string_view utf8);
std::string decomposedNFD(std::string_view utf8);
std::string composedNFC(std::string_view utf8);

// ---- Comparison and search

enum CompareOptions : unsigned {
    kLiteralCompare = 0,
    kCaseInsensitiveCompare = 1,
    kDiacriticInsensitiveCompare = 2,
};

// The text with case folded and/or accents removed as the options say; what
// insensitive comparison and matching compare.
std::string foldedForComparison(std::string_view utf8, unsigned options);
// Code-point order of the folded texts (<0, 0, >0). Literal: the plain order.
int compareStrings(std::string_view a, std::string_view b, unsigned options = kLiteralCompare);
// The first occurrence of `needle` in `haystack`, as a UTF-16 range of the
// haystack; not found for an empty needle.
Range rangeOfString(std::string_view haystack, std::string_view needle, unsigned options = kLiteralCompare);
// By the locale's collation (the current locale when none is given).
int localizedCompare(std::string_view a, std::string_view b, std::optional<std::string> localeIdentifier = std::nullopt);
int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b,
                                    std::optional<std::string> localeIdentifier = std::nullopt);

// ---- Split, join, trim, replace

// Empty pieces are kept ("a,,b" at "," gives "a", "", "b"); an empty separator
// gives the whole string.
std::vector<std::string> split(std::string_view utf8, std::string_view separator);
// Splits at every character found in `characters` (UTF-8 set of characters).
std::vector<std::string> splitAtAnyOf(std::string_view utf8, std::string_view characters);
std::string join(const std::vector<std::string>& pieces, std::string_view separator);
// Removes characters of the set (UTF-8) from both ends.
std::string trimmed(std::string_view utf8, std::string_view characters);
// Removes Unicode white space and line ends from both ends.
std::string trimmedWhitespaceAndNewlines(std::string_view utf8);
std::string replacingOccurrences(std::string_view utf8, std::string_view target, std::string_view replacement);
// CR LF becomes LF, then every remaining CR becomes LF.
std::string normalizingLineEndings(std::string_view utf8);

// ---- Regular expressions (ICU syntax)

enum RegexOptions : unsigned { kRegexDefault = 0, kRegexCaseInsensitive = 1 };

// Every character of `text` that means something in a pattern is escaped one
// by one, so the result matches `text` literally wherever it is put in a pattern.
std::string escapedForRegex(std::string_view text);
// Whether the whole subject matches; nothing when the pattern is invalid.
std::optional<bool> regexMatches(std::string_view pattern, std::string_view subject, unsigned options = kRegexDefault);
// Whether the pattern matches somewhere in the subject; nothing when invalid.
std::optional<bool> regexFind(std::string_view pattern, std::string_view subject, unsigned options = kRegexDefault);
// Every match replaced by the literal replacement; nothing when invalid.
std::optional<std::string> regexReplacingMatches(std::string_view subject, std::string_view pattern,
                                                 std::string_view replacement);

// ---- Bytes

bool isValidUTF8(std::string_view bytes);
// Percent-escapes UTF-8 text for a URL. Always escaped: every byte outside
// printable ASCII, the blank and " % < > \ ^ ` { | }; the caller adds the
// reserved characters it wants escaped as well (for instance "!*'();:@&=+$,/?#[]").
std::string percentEscaped(std::string_view utf8, std::string_view alsoEscape = {});
// Undoes percent-escaping; nothing when an escape is malformed or the result
// is not UTF-8.
std::optional<std::string> percentUnescaped(std::string_view text);
// Bytes read as ISO Latin-1, one character per byte (0x00 included), as UTF-8.
std::string decodeLatin1(std::string_view bytes);

}  // namespace base
