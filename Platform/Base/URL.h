#pragma once
// URLs as strings checked against the URL grammar's characters: made from a
// string (which may fail), from what a user typed, compared by their text.

#include <optional>
#include <string>
#include <string_view>

namespace base {

class URL {
public:
    // Nothing for an empty string, a character a URL cannot hold (a blank, a
    // non-ASCII letter, "<", ...) or a malformed percent escape.
    static std::optional<URL> fromString(std::string_view text);
    // What a user typed into a URL: surrounding white space removed and the
    // characters a URL cannot hold percent-escaped. It may have no scheme.
    // Nothing for an empty or blank text.
    static std::optional<URL> fromUserTypedString(std::string_view text);
    // A typed web address: the typed URL when it has a scheme, else the typed
    // URL of "http://" followed by the text.
    static std::optional<URL> webURLFromUserTypedString(std::string_view text);

    const std::string& string() const { return m_string; }
    // Lower case; empty for a URL without a scheme.
    std::string scheme() const;
    bool hasScheme() const { return !scheme().empty(); }
    // Compares without regard to case.
    bool isScheme(std::string_view scheme) const;
    // The form shown to the user: escaped non-ASCII text decoded.
    std::string userVisibleString() const;

    friend bool operator==(const URL&, const URL&) = default;

private:
    explicit URL(std::string text) : m_string(std::move(text)) {}
    std::string m_string;
};

}  // namespace base
