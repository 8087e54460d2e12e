#include "Base/URL.h"

#include "Testing/TestEnvironment.h"

namespace {

using base::URL;

class URLTests : public testing_support::KRTest {};

TEST_F(URLTests, FromStringAcceptsOnlyURLText) {
    struct Case {
        const char* text;
        bool valid;
        // Compared only for accepted text, so the empty scheme in a refused row is filler. In an
        // accepted row it means the text has no scheme, as with example.com/path.
        const char* scheme;
    } cases[] = {
        {"http://example.com/a?b=c#d", true, "http"},
        {"MAILTO:someone@example.com", true, "mailto"},
        {"tel:+1-415-555-2671", true, "tel"},
        {"example.com/path", true, ""},
        {"x-apple+b.c:rest", true, "x-apple+b.c"},
        {"http://ex%41mple.com", true, "http"},
        {"", false, ""},
        {"http://exa mple.com", false, ""},
        {"http://bücher.de", false, ""},
        {"http://a/<b>", false, ""},
        {"http://a/%zz", false, ""},
        {"http://a/%4", false, ""},
    };
    for (const auto& c : cases) {
        auto url = URL::fromString(c.text);
        EXPECT_EQ(url.has_value(), c.valid) << c.text;
        if (url) {
            EXPECT_EQ(url->scheme(), c.scheme) << c.text;
        }
    }
}

TEST_F(URLTests, SchemeTestAndEquality) {
    auto url = URL::fromString("HTTPS://example.com");
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->isScheme("https"));
    EXPECT_TRUE(url->isScheme("HTTPS"));
    EXPECT_FALSE(url->isScheme("http"));
    // An empty name must not match a URL that has a scheme.
    EXPECT_FALSE(url->isScheme(""));
    EXPECT_EQ(*URL::fromString("http://a.com/x"), *URL::fromString("http://a.com/x"));
    EXPECT_NE(*URL::fromString("http://a.com/x"), *URL::fromString("http://a.com/y"));
}

TEST_F(URLTests, TypedWebAddresses) {
    struct Case {
        const char* typed;
        const char* url;
    } cases[] = {
        {"example.com", "http://example.com"},          {"  www.example.com/a b \n", "http://www.example.com/a%20b"},
        {"https://example.com", "https://example.com"}, {"ftp://files.example.com", "ftp://files.example.com"},
        {"bücher.de", "http://b%C3%BCcher.de"},         {"example.com/100%", "http://example.com/100%25"},
        {"example.com/%41", "http://example.com/%41"},
    };
    // The typed 100% ends in a lone percent sign, which becomes %25, while %41 is already a full
    // escape and must not be escaped twice to %2541.
    for (const auto& c : cases) {
        auto url = URL::webURLFromUserTypedString(c.typed);
        ASSERT_TRUE(url) << c.typed;
        EXPECT_EQ(url->string(), c.url) << c.typed;
    }
    EXPECT_FALSE(URL::webURLFromUserTypedString(""));
    EXPECT_FALSE(URL::webURLFromUserTypedString(" \t "));
    // The plain typed form keeps a schemeless address schemeless.
    EXPECT_FALSE(URL::fromUserTypedString("example.com")->hasScheme());
}

TEST_F(URLTests, UserVisibleFormDecodesOnlyEscapedText) {
    // The typed ü is stored as %C3%BC, its two UTF-8 bytes, and this reads it back as one letter.
    EXPECT_EQ(URL::webURLFromUserTypedString("bücher.de/ä")->userVisibleString(), "http://bücher.de/ä");
    // Escaped ASCII keeps its escape: it would change what the URL names.
    EXPECT_EQ(URL::fromString("http://a.com/x%2Fy%20z")->userVisibleString(), "http://a.com/x%2Fy%20z");
    // Escaped bytes that are not UTF-8 stay escaped.
    EXPECT_EQ(URL::fromString("http://a.com/%FF")->userVisibleString(), "http://a.com/%FF");
}

}  // namespace
