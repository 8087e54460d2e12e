/*
 * Pins down the string helpers on UTF-8 text, where positions and lengths are given in UTF-16
 * units and only graphemeBoundaries answers in bytes. The inputs are chosen so that bytes, units,
 * code points and visible characters disagree: accents, surrogate pairs, joined emoji and
 * malformed sequences. Case mapping and ordering are tried with and without a locale. The search
 * tests build on one another, since a folded and escaped search text becomes part of a regular
 * expression.
 */
#include "Base/StringUtilities.h"

#include "Base/Locale.h"
#include "Testing/TestEnvironment.h"

namespace {

using namespace base;

class StringUtilitiesTests : public testing_support::KRTest {};

TEST_F(StringUtilitiesTests, UTF16UnitsAndFirstCharacter) {
    EXPECT_EQ(utf16Length("abc"), 3u);
    EXPECT_EQ(utf16Length("é"), 1u);
    EXPECT_EQ(utf16Length("😀"), 2u);
    // Malformed bytes count as their conversion does (each bad stretch one U+FFFD).
    for (std::string bad :
         {"a\xFF", "\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\xF0\x9F\x98", "ab\x80"})
        EXPECT_EQ(utf16Length(bad), toUTF16(bad).size()) << bad;
    // The range is a location and a length: the emoji is a surrogate pair that fills units 1 and
    // 2.
    EXPECT_EQ(substringWithUTF16Range("a😀b", Range{1, 2}), "😀");
    // A length that runs past the end is clamped, so only unit 2 remains.
    EXPECT_EQ(substringWithUTF16Range("abc", Range{2, 10}), "c");
    EXPECT_EQ(substringWithUTF16Range("abc", Range::notFound()), "");

    EXPECT_EQ(firstUTF32Character(u""), 0u);
    EXPECT_EQ(firstUTF32Character(u"a"), 97u);
    EXPECT_EQ(firstUTF32Character(toUTF16("😀x")), 0x1F600u);
    const char16_t loneHigh[] = {0xD83D, u'a', 0};
    EXPECT_EQ(firstUTF32Character(loneHigh), 0xD83Du);
    // A low surrogate before a high one is no pair, so the first unit comes back unchanged.
    const char16_t loneLow[] = {0xDE00, 0xD83D, 0};
    EXPECT_EQ(firstUTF32Character(loneLow), 0xDE00u);
    // Conversion to UTF-8 replaces the lone surrogate with U+FFFD, whereas firstUTF32Character
    // returns it as it stands. The literal is in two pieces because "\xBDa" would take the a as
    // another hex digit.
    EXPECT_EQ(fromUTF16(loneHigh), "\xEF\xBF\xBD"
                                   "a");
}

TEST_F(StringUtilitiesTests, GraphemeClustersAreNeverSplit) {
    const std::string family = "👨‍👩‍👧";  // 8 units, one cluster
    const std::string flag = "🇩🇪";                    // 4 units
    const std::string accented = "e\xCC\x81";         // e + combining acute
    EXPECT_EQ(firstGrapheme(family + "x"), family);
    EXPECT_EQ(firstGrapheme(accented + "x"), accented);
    EXPECT_EQ(firstGrapheme(""), "");
    // Cluster ends as byte offsets, a bad byte standing on its own.
    EXPECT_EQ(graphemeBoundaries("a" + family + flag + accented),
              (std::vector<size_t>{1, 1 + family.size(), 1 + family.size() + flag.size(),
                                   1 + family.size() + flag.size() + accented.size()}));
    // The bad byte ends its own cluster at 2, and the three bytes of the accented letter then end
    // at 5.
    EXPECT_EQ(graphemeBoundaries("a\xFF" + accented), (std::vector<size_t>{1, 2, 2 + accented.size()}));
    EXPECT_TRUE(graphemeBoundaries("").empty());

    struct Case {
        std::string text;
        size_t limit;
        std::string expected;
    } cases[] = {
        {"abc" + flag, 5, "abc"},   {"abc" + flag, 7, "abc" + flag},
        {"ab" + accented, 3, "ab"}, {family, 7, ""},
        {"abc", 10, "abc"},         {"abc", 0, ""},
    };
    // A cluster that would cross the limit is left out whole. "abc" plus the flag needs 3 + 4 = 7
    // units, so a limit of 5 falls back to "abc", and the 8-unit family under a limit of 7 leaves
    // nothing.
    for (const auto& c : cases) EXPECT_EQ(truncatedToUTF16Length(c.text, c.limit), c.expected) << c.text;
}

TEST_F(StringUtilitiesTests, CaseAndNormalisation) {
    // Case mapping can lengthen text: one ß becomes two letters, so the result cannot be written
    // over the input in place.
    EXPECT_EQ(uppercased("straße"), "STRASSE");
    EXPECT_EQ(uppercased("istanbul"), "ISTANBUL");
    // Turkish pairs i with the dotted İ; without a locale argument the line above expects a plain
    // I.
    EXPECT_EQ(uppercased("istanbul", "tr_TR"), "İSTANBUL");
    EXPECT_EQ(lowercased("DE"), "de");
    EXPECT_EQ(caseFolded("Straße"), "strasse");
    EXPECT_EQ(decomposedNFD("é"), "e\xCC\x81");
    EXPECT_EQ(composedNFC("e\xCC\x81"), "é");
}

TEST_F(StringUtilitiesTests, InsensitiveComparisonAndSearch) {
    EXPECT_EQ(compareStrings("Zürich", "zurich", kCaseInsensitiveCompare | kDiacriticInsensitiveCompare), 0);
    EXPECT_NE(compareStrings("Zürich", "zurich", kCaseInsensitiveCompare), 0);
    EXPECT_EQ(compareStrings("ZÜRICH", "zürich", kCaseInsensitiveCompare), 0);
    EXPECT_LT(compareStrings("B", "a"), 0);  // literal: code-point order

    struct Case {
        const char* haystack;
        const char* needle;
        unsigned options;
        // Counted in UTF-16 units of the haystack as passed in: "Tomé" starts at 4 although ã
        // takes two bytes, and the b after the emoji is at 3, not 2. An empty needle is never
        // found.
        Range expected;
    } cases[] = {
        {"Côte d'Ivoire", "cote", kCaseInsensitiveCompare | kDiacriticInsensitiveCompare, {0, 4}},
        {"Côte d'Ivoire", "cote", kCaseInsensitiveCompare, Range::notFound()},
        {"São Tomé", "TOME", kCaseInsensitiveCompare | kDiacriticInsensitiveCompare, {4, 4}},
        {"São Tomé", "Tomé", kLiteralCompare, {4, 4}},
        {"a😀b", "b", kLiteralCompare, {3, 1}},
        {"abc", "", kCaseInsensitiveCompare, Range::notFound()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rangeOfString(c.haystack, c.needle, c.options), c.expected) << c.haystack << " / " << c.needle;
}

TEST_F(StringUtilitiesTests, LocalizedComparison) {
    EXPECT_LT(localizedCompare("a", "B", "en_US"), 0);  // not code-point order
    EXPECT_NE(localizedCompare("a", "A", "en_US"), 0);
    EXPECT_EQ(localizedCaseInsensitiveCompare("a", "A", "en_US"), 0);
    EXPECT_NE(localizedCaseInsensitiveCompare("a", "á", "en_US"), 0);
    // Swedish treats ö as a letter after z, while German sorts it with o, so the same pair changes
    // sign with the locale.
    EXPECT_GT(localizedCompare("ö", "z", "sv_SE"), 0);
    EXPECT_LT(localizedCompare("ö", "z", "de_DE"), 0);
    base::Locale::setCurrentIdentifier("sv_SE");
    // With no locale argument the current identifier decides, here the Swedish one just set.
    EXPECT_GT(localizedCompare("ö", "z"), 0);
}

TEST_F(StringUtilitiesTests, SplitJoinTrimReplace) {
    EXPECT_EQ(split("a\nb\n\nc", "\n"), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(split("Street, City", ", "), (std::vector<std::string>{"Street", "City"}));
    // Empty input gives one empty field, not an empty list, just as two adjacent separators give
    // an empty field between them.
    EXPECT_EQ(split("", ","), std::vector<std::string>{""});
    EXPECT_EQ(splitAtAnyOf("a b\tc", " \t"), (std::vector<std::string>{"a", "b", "c"}));
    // The separator set is read by character, not by byte: the dash takes three bytes in UTF-8,
    // and splitting at each would leave empty fields.
    EXPECT_EQ(splitAtAnyOf("a—b", "—"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(join({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(join({}, ", "), "");
    EXPECT_EQ(trimmed("--a-b--", "-"), "a-b");
    EXPECT_EQ(trimmed("••a•", "•"), "a");
    // The no-break space U+00A0 counts as whitespace, and the space inside the text is kept.
    EXPECT_EQ(trimmedWhitespaceAndNewlines(" \t\n a b\u00A0\r\n"), "a b");
    // The replacement contains the search text, so replaced parts must not be searched again.
    EXPECT_EQ(replacingOccurrences("a.b.c", ".", ".."), "a..b..c");
    // A CR LF pair is one line end: "c\n\r\nd" holds two breaks and not three.
    EXPECT_EQ(normalizingLineEndings("a\r\nb\rc\n\r\nd"), "a\nb\nc\n\nd");
}

TEST_F(StringUtilitiesTests, RegexEscapingMatchesUserTextLiterally) {
    // Text that would be a pattern, including the sequence that ends a quoted run.
    for (const char* text : {"(", ".", "St. Kitts", "a\\E.*", "[x]", "$1", "a|b", "#", "?", "{2}", "a b", "\t"}) {
        // The escaped text has to match itself and nothing looser, with or without case folding,
        // and must still compile when the input alone would not, as with "(".
        std::string literal = escapedForRegex(text);
        EXPECT_EQ(regexMatches(literal, text), true) << text;
        EXPECT_EQ(regexMatches(literal, text, kRegexCaseInsensitive), true) << text;
        EXPECT_EQ(regexFind(literal, "nothing here"), false) << text;
    }
    EXPECT_EQ(regexMatches(escapedForRegex("St."), "Stx"), false);
    EXPECT_EQ(regexMatches(".*\\b" + escapedForRegex("(") + ".*", "Korea (South)"), false);  // "(" starts no word
    // Case- and diacritic-insensitive country search: fold both sides.
    unsigned fold = kCaseInsensitiveCompare | kDiacriticInsensitiveCompare;
    // The text is folded before it is escaped, so that the escaping applies to what is really
    // searched. The \b then asks for a word boundary just before it.
    std::string pattern = ".*\\b" + escapedForRegex(foldedForComparison("cote", fold)) + ".*";
    EXPECT_EQ(regexMatches(pattern, foldedForComparison("Côte d'Ivoire", fold)), true);
    // Folding gives "escote", where "cote" follows an s, so there is no boundary in front of it.
    EXPECT_EQ(regexMatches(pattern, foldedForComparison("Escoté", fold)), false);  // not at a word start

    EXPECT_EQ(regexMatches("abc", "ABC", kRegexCaseInsensitive), true);
    // regexFind accepts a match anywhere in the text, while regexMatches needs the whole of it,
    // which is why the search patterns above are wrapped in ".*".
    EXPECT_EQ(regexFind("b", "abc"), true);
    // A pattern that does not compile gives nullopt, which callers can tell from false for no
    // match.
    EXPECT_EQ(regexMatches("(", "x"), std::nullopt);
    EXPECT_EQ(regexReplacingMatches("a \t b\n\nc", "\\s+", " "), "a b c");
    // The replacement is inserted literally: neither "$0" nor the final backslash has a special
    // meaning.
    EXPECT_EQ(regexReplacingMatches("a b", "\\s", "$0\\"), "a$0\\b");
}

TEST_F(StringUtilitiesTests, PercentEscapingAndLatin1) {
    EXPECT_EQ(percentEscaped("sms:+1 (415) 555"), "sms:+1%20(415)%20555");
    EXPECT_EQ(percentEscaped("mailto:jö@example.com"), "mailto:j%C3%B6@example.com");
    EXPECT_EQ(percentEscaped("100%"), "100%25");
    // The second argument names the characters to escape, so &, = and / are encoded here although
    // the default leaves the colon and @ of an address alone.
    EXPECT_EQ(percentEscaped("a&b=c/d", "!*'\"();:@&=+$,/?%#[] "), "a%26b%3Dc%2Fd");
    EXPECT_EQ(percentUnescaped("j%C3%B6%20x"), "jö x");
    EXPECT_EQ(percentUnescaped("%zz"), std::nullopt);
    EXPECT_EQ(percentUnescaped("%C3"), std::nullopt);  // not UTF-8
    EXPECT_EQ(percentUnescaped("%4"), std::nullopt);

    // The explicit length keeps the embedded NUL, which would otherwise end the text after the
    // first byte.
    const std::string bytes("A\x00\xE9\xFF", 4);
    // Each Latin-1 byte becomes the code point of the same value: E9 and FF take two bytes each in
    // UTF-8, so 4 bytes grow to 6 while the UTF-16 length stays 4.
    EXPECT_EQ(decodeLatin1(bytes), std::string("A\x00\xC3\xA9\xC3\xBF", 6));
    EXPECT_EQ(utf16Length(decodeLatin1(bytes)), 4u);
}

}  // namespace
