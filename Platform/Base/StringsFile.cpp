/*
 * Reads a text table of entries written as "key" = "value"; into a Dictionary, allowing blanks and
 * comments between the parts. The text is first checked as UTF-8 in full, then one cursor moves
 * forward through it, and each helper leaves it after what it consumed. A helper that fails
 * records a message, and the failure travels up to parse(), which adds the line at the cursor and
 * returns nothing. The result is thus the complete table or no table.
 */
#include "Base/StringsFile.h"

#include "Base/Format.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace base {

namespace {

// The offset of the first byte that is not part of well-formed UTF-8 (ICU's
// rules: no overlong forms, surrogates or code points past U+10FFFF), or npos.
size_t firstByteNotInUTF8(std::string_view text) {
    // U8_NEXT moves `i` past the sequence even when it is ill-formed and signals that by a
    // negative `c`, so the start is saved to report the right offset.
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    size_t i = 0;
    while (i < text.size()) {
        size_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, text.size(), c);
        if (c < 0) return start;
    }
    return std::string_view::npos;
}

class TableParser {
public:
    // Skips a leading UTF-8 byte order mark, which would otherwise be taken for an unexpected
    // character before the first key. The parser only views the text, so the caller must keep it
    // alive during parsing.
    explicit TableParser(std::string_view text) : m_text(text) {
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF") m_pos = 3;
    }

    std::optional<Dictionary> parse(std::string* error) {
        if (size_t bad = firstByteNotInUTF8(m_text); bad != std::string_view::npos) {
            // The cursor is moved to the bad byte because fail() derives the line number from it.
            m_pos = bad;
            m_error = "the text is not UTF-8";
            return fail(error);
        }
        Dictionary entries;
        for (;;) {
            if (!skipBlanks()) return fail(error);
            // The text may end only here, between entries; an empty text, or one with only
            // comments, gives an empty table.
            if (m_pos >= m_text.size()) return entries;
            auto key = quoted();
            if (!key) return fail(error);
            if (!expect('=')) return fail(error);
            auto value = quoted();
            if (!value) return fail(error);
            if (!expect(';')) return fail(error);
            // The cursor already stands after the semicolon, so the line reported is where the
            // repeated entry ends.
            if (entries.contains(*key)) {
                m_error = "a key is repeated";
                return fail(error);
            }
            entries.set(std::move(*key), std::move(*value));
        }
    }

private:
    std::string_view m_text;
    size_t m_pos = 0;
    std::string m_error;

    // Counts line ends before the cursor, starting from 1: with two before it, the answer is 3. It
    // rescans from the start, which is cheap enough because only a failure calls it.
    int line() const {
        return 1 + int(std::count(m_text.begin(), m_text.begin() + long(std::min(m_pos, m_text.size())), '\n'));
    }

    // A null `error` is allowed and just drops the message.
    std::optional<Dictionary> fail(std::string* error) {
        if (error) *error = format("line %d: %@", line(), m_error);
        return std::nullopt;
    }

    // Skips blanks and comments; false on an unterminated comment.
    bool skipBlanks() {
        // Loops because blanks and comments may follow each other in any order. A lone slash ends
        // the loop and is left for the caller to reject.
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++m_pos;
                continue;
            }
            if (m_text.substr(m_pos, 2) == "/*") {
                size_t end = m_text.find("*/", m_pos + 2);
                if (end == std::string_view::npos) {
                    m_error = "a comment is not closed";
                    return false;
                }
                m_pos = end + 2;
                continue;
            }
            if (m_text.substr(m_pos, 2) == "//") {
                size_t end = m_text.find('\n', m_pos);
                // A line comment may also end with the text, without a final line end.
                m_pos = end == std::string_view::npos ? m_text.size() : end + 1;
                continue;
            }
            break;
        }
        return true;
    }

    bool expect(char c) {
        // Returns without setting a message, so that the one about the unclosed comment is kept.
        if (!skipBlanks()) return false;
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        m_error = format("expected '%@'", std::string(1, c));
        return false;
    }

    // Encodes one code point in one to four bytes; U+00E9 takes the second branch and gives 0xC3
    // 0xA9. The caller has already excluded surrogates.
    static void appendUTF8(std::string& out, uint32_t cp) {
        if (cp < 0x80) out += char(cp);
        else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    // Needs exactly four digits, so "0041" gives 4 * 16 + 1 = 65. On a bad digit the cursor has
    // already moved past it.
    std::optional<uint32_t> hex4() {
        if (m_pos + 4 > m_text.size()) return std::nullopt;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = m_text[m_pos++];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0) return std::nullopt;
            v = v * 16 + uint32_t(d);
        }
        return v;
    }

    // Returns the text between the quotes with its escapes resolved. Line ends inside the quotes
    // are kept as they are.
    std::optional<std::string> quoted() {
        if (!skipBlanks()) return std::nullopt;
        if (m_pos >= m_text.size() || m_text[m_pos] != '"') {
            m_error = "expected a quoted string";
            return std::nullopt;
        }
        ++m_pos;
        std::string out;
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos++];
            if (c == '"') return out;
            if (c != '\\') {
                // Copying single bytes keeps multi-byte characters whole, since a quote or
                // backslash byte cannot occur inside one in valid UTF-8.
                out += c;
                continue;
            }
            // A backslash as the last character leaves the loop and is reported as an unclosed
            // string.
            if (m_pos >= m_text.size()) break;
            char e = m_text[m_pos++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'u':
            case 'U': {
                auto unit = hex4();
                if (!unit) {
                    m_error = "a \\u escape needs four hex digits";
                    return std::nullopt;
                }
                uint32_t cp = *unit;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    std::optional<uint32_t> low;
                    // The low half must follow at once as an escape of its own; otherwise `low`
                    // stays empty and the check below fails.
                    if (m_text.substr(m_pos, 2) == "\\u" || m_text.substr(m_pos, 2) == "\\U") {
                        m_pos += 2;
                        low = hex4();
                    }
                    if (!low || *low < 0xDC00 || *low > 0xDFFF) {
                        m_error = "a lone surrogate in a \\u escape";
                        return std::nullopt;
                    }
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    m_error = "a lone surrogate in a \\u escape";
                    return std::nullopt;
                }
                appendUTF8(out, cp);
                break;
            }
            default: m_error = "an unknown escape"; return std::nullopt;
            }
        }
        m_error = "a string is not closed";
        return std::nullopt;
    }
};

}  // namespace

// `error` is written only on failure, so callers should test the returned optional, not the
// message.
std::optional<Dictionary> parseStringTable(std::string_view text, std::string* error) {
    return TableParser(text).parse(error);
}

}  // namespace base
