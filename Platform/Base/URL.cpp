#include "Base/URL.h"

#include "Base/StringUtilities.h"

#include <cctype>

namespace base {

namespace {

constexpr std::string_view kURLPunctuation = "-._~:/?#[]@!$&'()*+,;=";

bool isURLCharacter(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u < 0x80 && (std::isalnum(u) || kURLPunctuation.find(c) != std::string_view::npos);
}

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The length of the scheme before its ':' ; 0 when there is none.
size_t schemeLength(std::string_view text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return 0;
    for (size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == ':') return i;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return 0;
    }
    return 0;
}

}  // namespace

std::optional<URL> URL::fromString(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return std::nullopt;
            i += 2;
        } else if (!isURLCharacter(c)) {
            return std::nullopt;
        }
    }
    return URL(std::string(text));
}

std::optional<URL> URL::fromUserTypedString(std::string_view text) {
    std::string trimmedText = trimmedWhitespaceAndNewlines(text);
    if (trimmedText.empty()) return std::nullopt;
    // Escape what a URL cannot hold; a "%" that starts a valid escape stays.
    std::string escaped;
    for (size_t i = 0; i < trimmedText.size(); ++i) {
        char c = trimmedText[i];
        bool validEscape =
            c == '%' && i + 2 < trimmedText.size() && isHex(trimmedText[i + 1]) && isHex(trimmedText[i + 2]);
        if (isURLCharacter(c) || validEscape) escaped += c;
        else escaped += percentEscaped(std::string_view(&c, 1));
    }
    return fromString(escaped);
}

std::optional<URL> URL::webURLFromUserTypedString(std::string_view text) {
    auto typed = fromUserTypedString(text);
    if (!typed || typed->hasScheme()) return typed;
    return fromUserTypedString("http://" + trimmedWhitespaceAndNewlines(text));
}

std::string URL::scheme() const { return lowercased(std::string_view(m_string).substr(0, schemeLength(m_string))); }

bool URL::isScheme(std::string_view scheme) const {
    return !scheme.empty() && compareStrings(this->scheme(), scheme, kCaseInsensitiveCompare) == 0;
}

std::string URL::userVisibleString() const {
    // Only escapes of non-ASCII bytes are decoded: an escaped "/" or "?" keeps
    // its escape, so the shown text still names the same resource.
    std::string out;
    const std::string& s = m_string;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && isHex(s[i + 1]) && isHex(s[i + 2])) {
            int value = std::stoi(s.substr(i + 1, 2), nullptr, 16);
            if (value >= 0x80) {
                out += static_cast<char>(value);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    // Bytes that do not make UTF-8 are shown escaped, as they are.
    if (!isValidUTF8(out)) return s;
    return out;
}

}  // namespace base
