/*
 * Converts, measures, cuts, compares, searches and escapes UTF-8 text. Where Unicode rules matter,
 * a function turns its input into an ICU UnicodeString, works in UTF-16 units and converts the
 * result back; splitting at a separator, joining and percent-escaping work directly on the bytes.
 * Small local helpers build the ICU normalizer, collator and compiled pattern, and the public
 * functions share them. No state is kept between calls. An ICU failure is not thrown: depending on
 * the function it gives the unchanged text, a plainer comparison or cut, a not-found range or an
 * empty optional.
 */
#include "Base/StringUtilities.h"

#include "Base/ICUSupport.h"
#include "Base/Locale.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

namespace base {

using icu_support::fromICU;
using icu_support::toICU;

namespace {

// ICU lengths are 32-bit signed, so the size is narrowed here; the text must have fewer than 2^31
// units.
icu::UnicodeString fromU16(std::u16string_view text) {
    return icu::UnicodeString(text.data(), static_cast<int32_t>(text.size()));
}

// The ICU buffer need not end in a NUL, so the copy is bounded by length().
std::u16string toU16(const icu::UnicodeString& text) {
    return std::u16string(text.getBuffer(), text.getBuffer() + text.length());
}

// The instances are singletons owned by ICU; callers must not delete them. Null means ICU could
// not load its normalization data.
const icu::Normalizer2* normalizer(bool decompose) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n =
        decompose ? icu::Normalizer2::getNFDInstance(status) : icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? n : nullptr;
}

// Falls back to the input text when the normalizer is unavailable or fails, so a caller cannot
// tell a failure from text that was already normalized.
std::string normalized(std::string_view utf8, bool decompose) {
    const icu::Normalizer2* n = normalizer(decompose);
    if (!n) return std::string(utf8);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out = n->normalize(toICU(utf8), status);
    return U_SUCCESS(status) ? fromICU(out) : std::string(utf8);
}

// Makes a new collator on each call, so setting its strength affects no other caller. Without an
// identifier the current locale is read at that moment, so results can change when it does. Null
// means creation failed.
std::unique_ptr<icu::Collator> collator(const std::optional<std::string>& identifier,
                                        icu::Collator::ECollationStrength strength) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(
        icu_support::localeFor(identifier ? *identifier : Locale::currentIdentifier()), status));
    if (U_FAILURE(status)) return nullptr;
    c->setStrength(strength);
    return c;
}

// compare() promises only the sign of its result, not its size; this narrows it to -1, 0 or 1.
int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Strength decides which differences count: TERTIARY sees case and accents, SECONDARY sees accents
// but not case. If the collator can't be made or the comparison fails, the order falls back to
// that of the raw bytes, so callers still get a consistent answer.
int collatedCompare(std::string_view a, std::string_view b, const std::optional<std::string>& identifier,
                    icu::Collator::ECollationStrength strength) {
    auto c = collator(identifier, strength);
    if (!c) return sign(a.compare(b));
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r = c->compareUTF8(icu::StringPiece(a.data(), int32_t(a.size())),
                                        icu::StringPiece(b.data(), int32_t(b.size())), status);
    if (U_FAILURE(status)) return sign(a.compare(b));
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

// Code points of a UTF-8 set of characters.
std::vector<UChar32> characterSet(std::string_view characters) {
    std::vector<UChar32> set;
    icu::UnicodeString s = toICU(characters);
    // Steps by code point rather than by unit, so a character beyond U+FFFF enters the set once
    // instead of as two surrogates.
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) set.push_back(s.char32At(i));
    return set;
}

// Moves both ends inwards by whole code points while `inSet` accepts them. For "  a " with a blank
// in the set, start goes from 0 to 2 and end from 4 to 3, which leaves "a".
template <typename Pred> std::string trimmedBy(std::string_view utf8, Pred inSet) {
    icu::UnicodeString s = toICU(utf8);
    int32_t start = 0, end = s.length();
    while (start < end && inSet(s.char32At(start))) start = s.moveIndex32(start, 1);
    // If the first loop consumed everything, start equals end, this loop does not run and the
    // result is empty. The test also stops end from passing start.
    while (end > start) {
        int32_t previous = s.moveIndex32(end, -1);
        if (!inSet(s.char32At(previous))) break;
        end = previous;
    }
    return fromICU(s.tempSubStringBetween(start, end));
}

// Only the case flag is translated to ICU; other option bits have no effect. Null means ICU
// rejected the pattern.
std::unique_ptr<icu::RegexPattern> compile(std::string_view pattern, unsigned options) {
    UErrorCode status = U_ZERO_ERROR;
    uint32_t flags = (options & kRegexCaseInsensitive) ? UREGEX_CASE_INSENSITIVE : 0;
    std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(toICU(pattern), flags, status));
    if (U_FAILURE(status)) return nullptr;
    return p;
}

}  // namespace

// ---- UTF-16 units and characters

std::u16string toUTF16(std::string_view utf8) { return toU16(toICU(utf8)); }

// ICU replaces unpaired surrogates during the conversion, so the result is well-formed even for
// broken input, but then does not convert back to the same units.
std::string fromUTF16(std::u16string_view utf16) { return fromICU(fromU16(utf16)); }

// Checks and counts in one pass without allocating. "aé" followed by an emoji beyond U+FFFF takes
// 1 + 2 + 4 bytes and counts as 1 + 1 + 2 = 4 units. On the first ill-formed sequence the count so
// far is dropped and the whole text is converted, so the answer agrees with the offsets the
// ICU-based functions use.
size_t utf16Length(std::string_view utf8) {
    // Well-formed text is counted where it lies: one unit a character, two
    // for one beyond U+FFFF. Anything else is counted as ICU converts it.
    size_t units = 0;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the sequence length. Zero marks bytes that cannot start a character:
        // continuation bytes, 0xC0 and 0xC1 (overlong forms only), and 0xF5 upwards.
        const size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : (c >> 4) == 0xE ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        // The length test comes before the later reads of utf8[i + 1] and beyond, so a sequence
        // cut off at the end of the text is never read past it.
        if (n == 0 || i + n > utf8.size()) return static_cast<size_t>(toICU(utf8).length());
        // No overlong forms, surrogates or values beyond U+10FFFF.
        const unsigned char second = n > 1 ? static_cast<unsigned char>(utf8[i + 1]) : 0x80;
        if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90) ||
            (c == 0xF4 && second > 0x8F))
            return static_cast<size_t>(toICU(utf8).length());
        // The checks above narrow the second byte for only four lead bytes; this one makes sure
        // that every trailing byte has the form 10xxxxxx.
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80)
                return static_cast<size_t>(toICU(utf8).length());
        // Only four-byte sequences encode characters beyond U+FFFF, which need a surrogate pair in
        // UTF-16.
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return units;
}

// Offsets count UTF-16 units, so the text is converted first and cut afterwards. A not-found
// range, or one that starts at or after the end, gives the empty string.
std::string substringWithUTF16Range(std::string_view utf8, Range range) {
    icu::UnicodeString s = toICU(utf8);
    size_t length = static_cast<size_t>(s.length());
    if (!range.found() || range.location >= length) return {};
    // Subtracting from the length, rather than adding location and length, avoids overflow for a
    // huge range length. With 5 units, location 3 and length 10, the count is min(10, 2) = 2.
    size_t count = std::min(range.length, length - range.location);
    return fromICU(s.tempSubString(int32_t(range.location), int32_t(count)));
}

// Needs both halves of a pair to combine them: 0xD83D followed by 0xDE00 gives U+1F600, while
// 0xD83D alone is returned as it is.
char32_t firstUTF32Character(std::u16string_view utf16) {
    if (utf16.empty()) return 0;
    char16_t first = utf16[0];
    if (utf16.size() >= 2 && U16_IS_LEAD(first) && U16_IS_TRAIL(utf16[1]))
        return static_cast<char32_t>(U16_GET_SUPPLEMENTARY(first, utf16[1]));
    return first;
}

// ---- Grapheme clusters

namespace {
// The largest cluster boundary at or before `limit` units.
int32_t clusterBoundaryAtOrBefore(const icu::UnicodeString& s, int32_t limit) {
    // A limit at or past the end needs no iterator, because the end of the text is itself a
    // boundary.
    if (limit >= s.length()) return s.length();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without an iterator the cut can still avoid splitting a surrogate pair, though it may split
    // a cluster.
    if (U_FAILURE(status)) return s.getChar32Start(limit);
    it->setText(s);
    // preceding() looks strictly before its argument, so a limit that is already a boundary has to
    // be recognised first. For "a" plus a flag (1 + 4 units) and a limit of 3, the limit falls
    // inside the flag and preceding() gives 1.
    if (it->isBoundary(limit)) return limit;
    int32_t boundary = it->preceding(limit);
    return boundary == icu::BreakIterator::DONE ? 0 : boundary;
}
}  // namespace

std::string firstGrapheme(std::string_view utf8) {
    icu::UnicodeString s = toICU(utf8);
    if (s.isEmpty()) return {};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // If no iterator can be made, the first code point stands in for the first cluster.
    if (U_FAILURE(status)) return fromICU(s.tempSubString(0, s.moveIndex32(0, 1)));
    it->setText(s);
    int32_t end = it->following(0);
    if (end == icu::BreakIterator::DONE) end = s.length();
    return fromICU(s.tempSubString(0, end));
}

// Offsets are bytes of `utf8`, unlike the UTF-16 positions used elsewhere, so callers can slice
// the original text with them. "e" followed by U+0301 and then "x" is 1 + 2 + 1 bytes and gives 3
// and 4.
std::vector<size_t> graphemeBoundaries(std::string_view utf8) {
    std::vector<size_t> ends;
    if (utf8.empty()) return ends;
    UErrorCode status = U_ZERO_ERROR;
    // The iterator reads the UTF-8 text where it lies, so offsets are bytes.
    UText* text = utext_openUTF8(nullptr, utf8.data(), int64_t(utf8.size()), &status);
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status)) {
        it->setText(text, status);
        // next() starts from the beginning of the text and answers the end of each cluster, so 0
        // is not included.
        if (U_SUCCESS(status))
            for (int32_t end = it->next(); end != icu::BreakIterator::DONE; end = it->next()) ends.push_back(size_t(end));
    }
    utext_close(text);
    // Guarantees that the last entry is the text's size. If ICU failed before finding a boundary,
    // the whole text is reported as a single cluster.
    if (ends.empty() || ends.back() != utf8.size()) ends.push_back(utf8.size());
    return ends;
}

// A first cluster longer than the limit gives the empty string, so a non-empty input can have an
// empty result.
std::string truncatedToUTF16Length(std::string_view utf8, size_t maxUTF16Length) {
    icu::UnicodeString s = toICU(utf8);
    // The comparison is made in size_t before the limit is narrowed; past this line the limit is
    // below an int32_t length and the cast cannot overflow.
    if (size_t(s.length()) <= maxUTF16Length) return fromICU(s);
    return fromICU(s.tempSubString(0, clusterBoundaryAtOrBefore(s, int32_t(maxUTF16Length))));
}

// ---- Case and normalisation

std::string uppercased(std::string_view utf8, std::optional<std::string> localeIdentifier) {
    // Full Unicode mappings apply, so the length may change: "ß" becomes "SS". The root locale
    // keeps the result independent of the user's language, whereas Turkish rules would turn "i"
    // into a dotted capital.
    icu::UnicodeString s = toICU(utf8);
    s.toUpper(localeIdentifier ? icu_support::localeFor(*localeIdentifier) : icu::Locale::getRoot());
    return fromICU(s);
}

std::string lowercased(std::string_view utf8, std::optional<std::string> localeIdentifier) {
    icu::UnicodeString s = toICU(utf8);
    s.toLower(localeIdentifier ? icu_support::localeFor(*localeIdentifier) : icu::Locale::getRoot());
    return fromICU(s);
}

// Folding is meant for matching rather than display and takes no locale; "ß" becomes "ss", so it
// matches "SS" folded the same way.
std::string caseFolded(std::string_view utf8) {
    icu::UnicodeString s = toICU(utf8);
    s.foldCase();
    return fromICU(s);
}

std::string decomposedNFD(std::string_view utf8) { return normalized(utf8, true); }
std::string composedNFC(std::string_view utf8) { return normalized(utf8, false); }

// ---- Comparison and search

std::string foldedForComparison(std::string_view utf8, unsigned options) {
    icu::UnicodeString s = toICU(utf8);
    // Accents can be dropped only once they are separate characters, so the text is decomposed
    // first. "É" becomes "E" plus U+0301, the mark is skipped, and case folding below may then
    // give "e".
    if (options & kDiacriticInsensitiveCompare) {
        const icu::Normalizer2* nfd = normalizer(true);
        UErrorCode status = U_ZERO_ERROR;
        if (nfd) s = nfd->normalize(s, status);
        icu::UnicodeString stripped;
        for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) {
            UChar32 c = s.char32At(i);
            if (u_charType(c) != U_NON_SPACING_MARK) stripped.append(c);
        }
        s = stripped;
    }
    if (options & kCaseInsensitiveCompare) s.foldCase();
    const icu::Normalizer2* nfc = normalizer(false);
    UErrorCode status = U_ZERO_ERROR;
    // Recomposes what decomposition or folding left, so that composed and decomposed spellings of
    // the same text end up with equal bytes. A literal comparison skips this and keeps such
    // spellings apart.
    if (nfc && (options & (kCaseInsensitiveCompare | kDiacriticInsensitiveCompare))) s = nfc->normalize(s, status);
    return fromICU(s);
}

// The bytes are compared; in well-formed UTF-8, byte order equals code point order. Literal mode
// skips the ICU conversion altogether.
int compareStrings(std::string_view a, std::string_view b, unsigned options) {
    if (options == kLiteralCompare) return sign(a.compare(b));
    return sign(foldedForComparison(a, options).compare(foldedForComparison(b, options)));
}

// Positions refer to the haystack as given, not to a folded copy, so callers can cut or highlight
// the original with them. ICU failures are reported as not found.
Range rangeOfString(std::string_view haystack, std::string_view needle, unsigned options) {
    if (needle.empty() || haystack.empty()) return Range::notFound();
    icu::UnicodeString text = toICU(haystack);
    icu::UnicodeString pattern = toICU(needle);
    if (options == kLiteralCompare) {
        int32_t at = text.indexOf(pattern);
        return at < 0 ? Range::notFound() : Range{size_t(at), size_t(pattern.length())};
    }
    // Collation-based search maps matches back onto the original text.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return Range::notFound();
    bool ignoreCase = options & kCaseInsensitiveCompare;
    bool ignoreAccents = options & kDiacriticInsensitiveCompare;
    // PRIMARY strength ignores both accents and case; turning on the case level brings case back
    // when only accents are to be ignored. SECONDARY, in the other branch, keeps accents and
    // ignores case.
    if (ignoreAccents) {
        c->setStrength(icu::Collator::PRIMARY);
        if (!ignoreCase) c->setAttribute(UCOL_CASE_LEVEL, UCOL_ON, status);
    } else {
        c->setStrength(icu::Collator::SECONDARY);
    }
    // StringSearch accepts only a rule-based collator, hence the cast. `c` still owns the object
    // and must outlive the search.
    auto* rules = dynamic_cast<icu::RuleBasedCollator*>(c.get());
    if (!rules || U_FAILURE(status)) return Range::notFound();
    icu::StringSearch search(pattern, text, rules, nullptr, status);
    if (U_FAILURE(status)) return Range::notFound();
    int32_t at = search.first(status);
    if (U_FAILURE(status) || at == USEARCH_DONE) return Range::notFound();
    // The matched length is taken from the search, not from the needle: a match may span a
    // different number of units, for instance where one side writes an accent as a separate mark.
    return Range{size_t(at), size_t(search.getMatchedLength())};
}

int localizedCompare(std::string_view a, std::string_view b, std::optional<std::string> localeIdentifier) {
    return collatedCompare(a, b, localeIdentifier, icu::Collator::TERTIARY);
}

int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b, std::optional<std::string> localeIdentifier) {
    return collatedCompare(a, b, localeIdentifier, icu::Collator::SECONDARY);
}

// ---- Split, join, trim, replace

std::vector<std::string> split(std::string_view utf8, std::string_view separator) {
    // An empty separator would be found at every position without moving `start`, so it must be
    // handled before the loop.
    if (separator.empty()) return {std::string(utf8)};
    std::vector<std::string> pieces;
    size_t start = 0;
    // For "a,,b" the separators are found at 1 and 2, giving "a" and ""; the text after the last
    // one, "b", is added below. Text without a separator therefore gives one piece, and empty text
    // gives one empty piece.
    for (size_t at; (at = utf8.find(separator, start)) != std::string_view::npos; start = at + separator.size())
        pieces.emplace_back(utf8.substr(start, at - start));
    pieces.emplace_back(utf8.substr(start));
    return pieces;
}

// Compares whole code points, so a multi-byte separator character cannot match part of another
// character. Neighbouring separators, and those at either end, produce empty pieces: "a,;b" at
// ",;" gives "a", "" and "b".
std::vector<std::string> splitAtAnyOf(std::string_view utf8, std::string_view characters) {
    std::vector<UChar32> set = characterSet(characters);
    icu::UnicodeString s = toICU(utf8);
    std::vector<std::string> pieces;
    int32_t start = 0;
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) {
        if (std::find(set.begin(), set.end(), s.char32At(i)) != set.end()) {
            pieces.push_back(fromICU(s.tempSubStringBetween(start, i)));
            // The next piece starts after the separator, which may be two units wide.
            start = s.moveIndex32(i, 1);
        }
    }
    pieces.push_back(fromICU(s.tempSubStringBetween(start, s.length())));
    return pieces;
}

std::string join(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i) out.append(separator);
        out.append(pieces[i]);
    }
    return out;
}

std::string trimmed(std::string_view utf8, std::string_view characters) {
    std::vector<UChar32> set = characterSet(characters);
    return trimmedBy(utf8, [&](UChar32 c) { return std::find(set.begin(), set.end(), c) != set.end(); });
}

std::string trimmedWhitespaceAndNewlines(std::string_view utf8) {
    return trimmedBy(utf8, [](UChar32 c) { return u_isUWhiteSpace(c) != 0; });
}

// Matches are taken from left to right without overlap, and inserted text is not searched again:
// replacing "aa" by "b" in "aaa" splits it into "" and "a", giving "ba". An empty target leaves
// the text unchanged.
std::string replacingOccurrences(std::string_view utf8, std::string_view target, std::string_view replacement) {
    if (target.empty()) return std::string(utf8);
    return join(split(utf8, target), replacement);
}

std::string normalizingLineEndings(std::string_view utf8) {
    // The pairs must be replaced first; replacing each CR first would turn CR LF into two line
    // ends.
    return replacingOccurrences(replacingOccurrences(utf8, "\r\n", "\n"), "\r", "\n");
}

// ---- Regular expressions

std::string escapedForRegex(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        // Any ASCII character that is not a letter or digit may carry meaning
        // (now or with a flag such as free spacing); a backslash makes each
        // of them literal. Letters and digits must not be escaped (\b, \1).
        if (u < 0x80 && !std::isalnum(u)) {
            // Control characters are written as hex escapes, so LF becomes \x0A, rather than as a
            // backslash before an invisible character.
            if (u < 0x20 || u == 0x7F) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\x%02X", u);
                out += buffer;
                continue;
            }
            out += '\\';
        }
        // Bytes of multi-byte characters come through here unescaped, which keeps the UTF-8
        // intact.
        out += c;
    }
    return out;
}

namespace {
// Runs `use` on a matcher of the pattern over the subject; nothing when the
// pattern is invalid.
template <typename Use>
auto withMatcher(std::string_view pattern, std::string_view subject, unsigned options, Use&& use)
    -> std::optional<decltype(use(std::declval<icu::RegexMatcher&>(), std::declval<UErrorCode&>()))> {
    auto p = compile(pattern, options);
    if (!p) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to this string and to the compiled pattern instead of copying them, so
    // both must outlive it. They are declared before it and so destroyed after it; the result of
    // `use` must not point into them.
    icu::UnicodeString text = toICU(subject);
    std::unique_ptr<icu::RegexMatcher> m(p->matcher(text, status));
    if (U_FAILURE(status)) return std::nullopt;
    auto result = use(*m, status);
    // `use` may report a failure through `status`, such as a match that exceeds ICU's limits; its
    // result is then dropped.
    if (U_FAILURE(status)) return std::nullopt;
    return result;
}
}  // namespace

// The match must span the whole subject: "a" against "ab" is false here but true in regexFind.
std::optional<bool> regexMatches(std::string_view pattern, std::string_view subject, unsigned options) {
    return withMatcher(pattern, subject, options,
                       [](icu::RegexMatcher& m, UErrorCode& status) { return bool(m.matches(status)); });
}

std::optional<bool> regexFind(std::string_view pattern, std::string_view subject, unsigned options) {
    return withMatcher(pattern, subject, options, [](icu::RegexMatcher& m, UErrorCode&) { return bool(m.find()); });
}

std::optional<std::string> regexReplacingMatches(std::string_view subject, std::string_view pattern,
                                                 std::string_view replacement) {
    // The replacement is literal: "$" and "\" lose their meaning.
    icu::UnicodeString literal;
    icu::UnicodeString r = toICU(replacement);
    // Going unit by unit is enough, since neither special character can be half of a surrogate
    // pair. A replacement of "$1" becomes "\$1" and is inserted as the text "$1" instead of the
    // first group.
    for (int32_t i = 0; i < r.length(); ++i) {
        if (r[i] == u'$' || r[i] == u'\\') literal.append(u'\\');
        literal.append(r[i]);
    }
    return withMatcher(pattern, subject, kRegexDefault,
                       [&](icu::RegexMatcher& m, UErrorCode& status) { return fromICU(m.replaceAll(literal, status)); });
}

// ---- Bytes

bool isValidUTF8(std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // Asks ICU only for the converted length, with no output buffer. Non-empty valid text
    // therefore ends in a buffer overflow status, which counts as success below; ill-formed bytes
    // give a different error.
    u_strFromUTF8(nullptr, 0, &length, bytes.data(), int32_t(bytes.size()), &status);
    return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status);
}

// Works byte by byte, so a multi-byte character yields one escape per byte: "é" becomes %C3%A9.
// Since "%" is itself escaped, escaping twice changes the text twice.
std::string percentEscaped(std::string_view utf8, std::string_view alsoEscape) {
    static constexpr std::string_view kAlwaysEscaped = " \"%<>\\^`{|}";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        unsigned char u = static_cast<unsigned char>(c);
        bool escape = u <= 0x20 || u >= 0x7F || kAlwaysEscaped.find(c) != std::string_view::npos ||
                      alsoEscape.find(c) != std::string_view::npos;
        if (escape) {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

// Only %XX sequences are decoded; "+" stays a plus sign. Hex digits of either case are accepted.
std::optional<std::string> percentUnescaped(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two digits must follow: "%41" has size 3 and passes at i = 0, while "%4" has size 2 and
        // is rejected.
        if (i + 2 >= text.size()) return std::nullopt;
        int high = hex(text[i + 1]), low = hex(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Checked at the end because the escapes of one character are decoded separately; %C3 alone is
    // invalid, but %C3%A9 together are not.
    if (!isValidUTF8(out)) return std::nullopt;
    return out;
}

std::string decodeLatin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            out += c;
        } else {
            // Latin-1 values equal the code points U+0080 to U+00FF, which take exactly two UTF-8
            // bytes: 0xE9 becomes 0xC3 0xA9. This is why twice the input size is enough to
            // reserve.
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

}  // namespace base
