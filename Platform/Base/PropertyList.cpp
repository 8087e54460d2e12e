/*
 * Turns Value trees into XML property-list text and back. serialize() walks a tree with the
 * Writer, which checks text and dates as it goes; parse() has libxml2 build a document and then
 * walks it with the Reader, within limits on size and depth. Both directions share the base64 and
 * date helpers, whose arithmetic is arranged so that a written date reads back as one that is
 * written the same way. Failures come back as an empty optional or false, with a message if the
 * caller passed a place for it. writeFileAtomically() puts finished text on disk.
 */
#include "Base/PropertyList.h"

#include "Base/Format.h"
#include "Base/Once.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

namespace {

// ---- Dates: civil calendar arithmetic (proleptic Gregorian, GMT) ----

int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so that the leap day falls at the end of a year and shifts no
    // later month. January and February therefore belong to the year before.
    y -= m <= 2;
    // Rounds down for negative years too: -1 gives era -1 and year 399 of that era. Plain division
    // would give era 0 and a negative year, which the unsigned `yoe` cannot hold.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // March counts as month 0 and February as 11. The formula (153 * month + 2) / 5 gives the days
    // before a month: 0 for March, 31 for April, 61 for May.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01 the era is 4 and `doe` is 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil(), with the same March-based years and 400-year eras.
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. For 1970-01-01, `doe` is 135080, and (135080
    // - 92 + 3 - 0) / 365 gives 369, hence the March-based year 1969.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February go back to the calendar year that they open, so 1969 becomes 1970 in
    // that example.
    y += m <= 2;
}

// The instants a property list can carry: from 0000-01-01T00:00:00Z up to,
// not including, 10000-01-01T00:00:00Z, in seconds since the reference date
// (dates are kept in those: the writer and the reader never round through
// Unix time, which would move an instant by a fraction each trip).
constexpr int64_t kReferenceToUnixEpoch = 978307200;
// The integer copy is for exact whole-second arithmetic; this stops the build if it ever differs
// from the constant in Date.
static_assert(double(kReferenceToUnixEpoch) == Date::kReferenceToUnixEpoch);
// Both literals count from 1970, so the offset is taken off to count from the reference date. The
// range becomes -63145526400 up to, not including, 252423993600.
constexpr double kFirstSeconds = -62167219200.0 - double(kReferenceToUnixEpoch);
constexpr double kEndSeconds = 253402300800.0 - double(kReferenceToUnixEpoch);

// `whole` seconds plus the decimal fraction 0.`digits` (digits only, possibly
// none), rounded once to the nearest double.
double secondsWithFraction(int64_t whole, std::string_view digits) {
    while (!digits.empty() && digits.back() == '0') digits.remove_suffix(1);
    // The sum is built as decimal text and converted once. Adding a fraction that is already a
    // double would round a second time.
    std::string text;
    if (whole >= 0 || digits.empty()) {
        text = std::to_string(whole) + "." + std::string(digits);
    } else {
        // -5 + 0.25 is -(4 + 0.75): the fraction's complement to one, digit by
        // digit (the last digit is not 0), keeps the text exact.
        std::string complement(digits);
        // For -5 and "25" the 2 becomes 7 here and the final 5 becomes 10 - 5 = 5 below, giving
        // "-4.75".
        for (size_t i = 0; i + 1 < complement.size(); ++i) complement[i] = char('9' - (complement[i] - '0'));
        // Relies on the trailing zeros having been stripped: a final 0 would give the character
        // after '9', which is no digit.
        complement.back() = char('0' + 10 - (complement.back() - '0'));
        text = "-" + std::to_string(-(whole + 1)) + "." + complement;
    }
    double seconds = 0;
    std::from_chars(text.data(), text.data() + text.size(), seconds);
    return seconds;
}

bool isLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// `m` must be 1 to 12, as it indexes the table; parseISO8601() tests the month before it calls
// this.
unsigned daysInMonth(int64_t y, unsigned m) {
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// ---- Text checks ----

// Decodes one UTF-8 sequence at `i`; answers the code point or -1.
int32_t decodeUTF8(std::string_view s, size_t& i) {
    // The caller makes sure that `i` is inside the text. On success `i` moves past the sequence;
    // on failure it stays where it was.
    unsigned char c = static_cast<unsigned char>(s[i]);
    int len;
    int32_t cp;
    if (c < 0x80) {
        ++i;
        return c;
    }
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
    } else return -1;
    // A sequence cut off by the end of the text is refused before its missing bytes are touched.
    if (i + len > s.size()) return -1;
    for (int k = 1; k < len; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return -1;
        // Each continuation byte adds six bits: C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (cc & 0x3F);
    }
    // The smallest code point that needs each length, indexed by length. C0 80 decodes to 0, below
    // the 0x80 that two bytes require, and is refused as overlong; surrogates and values above
    // 0x10FFFF fail as well.
    static constexpr int32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    i += len;
    return cp;
}

// Whether XML can carry this text (valid UTF-8, no control characters but tab,
// newline and carriage return, no non-characters U+FFFE/U+FFFF).
bool isXMLText(std::string_view s) {
    // The step is in decodeUTF8(), which advances `i` by at least one on success, so the loop
    // ends.
    for (size_t i = 0; i < s.size();) {
        int32_t cp = decodeUTF8(s, i);
        if (cp < 0) return false;
        if (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') return false;
        if (cp == 0xFFFE || cp == 0xFFFF) return false;
    }
    return true;
}

// Meant for element content, where quotes can stand as they are. Escaping '>' also keeps "]]>"
// out, which XML does not allow there.
void appendEscaped(std::string& out, std::string_view s) {
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break;  // a literal CR would be read back as LF
        default: out += c;
        }
    }
}

// The answer is a view into the argument's characters and is good only as long as they are.
std::string_view trimmed(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool isBlank(std::string_view s) { return trimmed(s).empty(); }

// ---- Writer ----

class Writer {
public:
    std::string out;
    std::string error;

    // Recursive, with `depth` as the number of tabs. It stops at the first failure and leaves
    // partial text in `out`, which serialize() then does not hand out.
    bool write(const Value& v, int depth) {
        switch (v.type()) {
        case Value::Type::Boolean: line(depth, *v.asBoolean() ? "<true/>" : "<false/>"); return true;
        case Value::Type::Integer: line(depth, "<integer>" + std::to_string(*v.asInteger()) + "</integer>"); return true;
        case Value::Type::Real: line(depth, "<real>" + realText(*v.asReal()) + "</real>"); return true;
        case Value::Type::String: return text(depth, "string", *v.asString());
        case Value::Type::Data: line(depth, "<data>" + PropertyList::base64Encode(*v.asData()) + "</data>"); return true;
        case Value::Type::Date: {
            std::string t = PropertyList::iso8601Text(*v.asDate());
            // iso8601Text() signals a date out of range with an empty string.
            if (t.empty()) return fail("a date is outside the years a property list can carry");
            line(depth, "<date>" + t + "</date>");
            return true;
        }
        case Value::Type::Array: {
            const Array& a = *v.asArray();
            if (a.empty()) {
                line(depth, "<array/>");
                return true;
            }
            line(depth, "<array>");
            for (const Value& e : a)
                if (!write(e, depth + 1)) return false;
            line(depth, "</array>");
            return true;
        }
        case Value::Type::Dictionary: {
            const Dictionary& d = *v.asDictionary();
            if (d.empty()) {
                line(depth, "<dict/>");
                return true;
            }
            line(depth, "<dict>");
            // A key line directly followed by its value is the pairing that Reader::dict()
            // expects.
            for (const auto& [key, value] : d) {
                if (!text(depth + 1, "key", key)) return false;
                if (!write(value, depth + 1)) return false;
            }
            line(depth, "</dict>");
            return true;
        }
        case Value::Type::None: return fail("a property list cannot carry an empty value");
        case Value::Type::Null: return fail("a property list cannot carry the null value");
        case Value::Type::Object: return fail("a property list cannot carry an object");
        }
        return fail("unknown value type");
    }

private:
    static std::string realText(double d) {
        // NaN gets one spelling whatever its sign, and infinity is spelled out too; Reader::real()
        // takes these words back through from_chars.
        if (std::isnan(d)) return "nan";
        if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
        std::array<char, 64> buffer;
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // double: 0.1 is "0.1". It also ignores the locale's decimal sign.
        auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), d);
        return std::string(buffer.data(), result.ptr);
    }
    bool text(int depth, const char* tag, std::string_view s) {
        if (!isXMLText(s)) return fail(format("a %@ holds text that XML cannot carry", tag));
        // Tags and content are joined without added blanks, because the Reader keeps the blanks of
        // a <string> or <key> as part of the text.
        std::string l = std::string("<") + tag + ">";
        appendEscaped(l, s);
        l += std::string("</") + tag + ">";
        line(depth, l);
        return true;
    }
    void line(int depth, std::string_view s) {
        out.append(static_cast<size_t>(depth), '\t');
        out += s;
        out += '\n';
    }
    bool fail(std::string message) {
        error = std::move(message);
        return false;
    }
};

// ---- Reader ----

std::string_view nodeName(const xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

// Walks the libxml2 tree and copies what it finds into Values, so nothing in the result points
// into the document. An empty optional means failure, with the reason in `error`.
class Reader {
public:
    explicit Reader(int maxDepth) : m_maxDepth(maxDepth) {}
    std::string error;

    std::optional<Value> value(const xmlNode* n, int depth) {
        // The outermost value has depth 1. With a limit of 2, an array inside an array passes, but
        // a value inside the inner one is refused. This bounds the recursion.
        if (depth > m_maxDepth) return fail("the property list is nested too deeply");
        if (n->ns) return fail("unexpected namespace on an element");
        std::string_view name = nodeName(n);
        if (name == "dict") return dict(n, depth);
        if (name == "array") return array(n, depth);
        if (name == "true" || name == "false") {
            if (!emptyElement(n)) return fail(format("<%@> must be empty", name));
            return Value(name == "true");
        }
        auto content = textOf(n);
        if (!content) return std::nullopt;
        // Strings keep their blanks; numbers and dates below are trimmed first, and base64Decode()
        // skips blanks by itself.
        if (name == "string") return Value(std::move(*content));
        if (name == "integer") return integer(trimmed(*content));
        if (name == "real") return real(trimmed(*content));
        if (name == "data") {
            auto data = PropertyList::base64Decode(*content);
            if (!data) return fail("malformed base64 in <data>");
            return Value(std::move(*data));
        }
        if (name == "date") {
            auto date = PropertyList::parseISO8601(trimmed(*content));
            if (!date) return fail("malformed date in <date>");
            return Value(*date);
        }
        // Also reached when a dictionary has a <key> where a value belongs.
        if (name == "key") return fail("<key> outside a dictionary");
        return fail(format("unknown element <%@>", name));
    }

    std::optional<Value> fail(std::string message) {
        // The first message wins: it comes from the innermost place, and callers further out may
        // add a more general one.
        if (error.empty()) error = std::move(message);
        return std::nullopt;
    }

    // The element children of `n`; false when it also holds text or entities.
    bool elementChildren(const xmlNode* n, std::vector<const xmlNode*>& out) {
        for (const xmlNode* c = n->children; c; c = c->next) {
            switch (c->type) {
            case XML_ELEMENT_NODE: out.push_back(c); break;
            case XML_TEXT_NODE:
                if (!isBlank(reinterpret_cast<const char*>(c->content))) {
                    fail(format("stray text inside <%@>", nodeName(n)));
                    return false;
                }
                break;
            // Comments and processing instructions may stand between elements. CDATA and entity
            // references fall to the default and are refused.
            case XML_COMMENT_NODE:
            case XML_PI_NODE: break;
            default: fail(format("unexpected content inside <%@>", nodeName(n))); return false;
            }
        }
        return true;
    }

private:
    int m_maxDepth;

    bool emptyElement(const xmlNode* n) {
        std::vector<const xmlNode*> children;
        // Blanks and comments do not count as content, so "<true> </true>" is accepted.
        return elementChildren(n, children) && children.empty();
    }

    std::optional<std::string> textOf(const xmlNode* n) {
        std::string s;
        for (const xmlNode* c = n->children; c; c = c->next) {
            if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
                // Text may come in several nodes, as when a comment splits it: "a", a comment and
                // "b" give "ab".
                s += reinterpret_cast<const char*>(c->content);
            } else if (c->type != XML_COMMENT_NODE && c->type != XML_PI_NODE) {
                fail(format("<%@> may hold only text", nodeName(n)));
                return std::nullopt;
            }
        }
        return s;
    }

    std::optional<Value> integer(std::string_view t) {
        std::string_view digits = t;
        // from_chars accepts a leading minus but no plus, so the plus is taken off first.
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        int64_t v = 0;
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (digits.empty() || r.ec == std::errc::result_out_of_range)
            return fail(digits.empty() ? "empty <integer>" : "an <integer> is out of range");
        // The number must reach the end of the text: "12a" stops at the "a", and "0x10" stops
        // after the 0; both are malformed.
        if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return fail("malformed <integer>");
        return Value(v);
    }

    std::optional<Value> real(std::string_view t) {
        std::string_view digits = t;
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        double v = 0;
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        // A value too large for a double, such as 1e999, also counts as malformed.
        if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size())
            return fail("malformed <real>");
        return Value(v);
    }

    std::optional<Value> array(const xmlNode* n, int depth) {
        std::vector<const xmlNode*> children;
        if (!elementChildren(n, children)) return std::nullopt;
        Array a;
        a.reserve(children.size());
        for (const xmlNode* c : children) {
            auto v = value(c, depth + 1);
            // One bad element fails the whole array; a partial result is not returned.
            if (!v) return std::nullopt;
            a.push_back(std::move(*v));
        }
        return Value(std::move(a));
    }

    std::optional<Value> dict(const xmlNode* n, int depth) {
        std::vector<const xmlNode*> children;
        if (!elementChildren(n, children)) return std::nullopt;
        // Children must alternate key and value. An even count also makes `children[i + 1]` valid
        // in the loop.
        if (children.size() % 2) return fail("a <dict> has a key without a value");
        Dictionary d;
        for (size_t i = 0; i < children.size(); i += 2) {
            if (nodeName(children[i]) != "key") return fail("a <dict> entry does not start with <key>");
            auto key = textOf(children[i]);
            if (!key) return std::nullopt;
            // Refused rather than letting the later entry win, so that no value gets lost
            // unnoticed.
            if (d.contains(*key)) return fail("a <dict> repeats a key");
            auto v = value(children[i + 1], depth + 1);
            if (!v) return std::nullopt;
            d.set(std::move(*key), std::move(*v));
        }
        return Value(std::move(d));
    }
};

void setError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

}  // namespace

std::optional<Value> PropertyList::parse(std::string_view text, std::string* error, Limits limits) {
    if (text.size() > limits.maxBytes) {
        setError(error, "the property list is too large");
        return std::nullopt;
    }
    // libxml2 takes the length as an int, so this bound holds even when the caller's limit is
    // larger.
    if (text.size() > static_cast<size_t>(INT32_MAX)) {
        setError(error, "the property list is too large");
        return std::nullopt;
    }
    static base::Once parserSetUp;
    // The library's global set-up is finished before any thread here makes a parser context.
    parserSetUp.callOnce([] { xmlInitParser(); });

    // No network, no external DTD, no entity substitution: entity references
    // stay references, which the reader refuses.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context) {
        setError(error, "out of memory");
        return std::nullopt;
    }
    // The encoding given here takes precedence over one that the document declares.
    xmlDocPtr doc = xmlCtxtReadMemory(context, text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", options);
    std::optional<Value> result;
    if (!doc) {
        // The error record belongs to the context, so its message is copied before the context is
        // freed.
        const xmlError* e = xmlCtxtGetLastError(context);
        std::string reason = e && e->message ? std::string(e->message) : std::string("unknown error");
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
        setError(error, format("the property list is not well-formed XML (line %d: %@)", e ? e->line : 0, reason));
    } else {
        Reader reader(limits.maxDepth);
        const xmlNode* root = xmlDocGetRootElement(doc);
        if (!root || nodeName(root) != "plist" || root->ns) {
            setError(error, "the document is not a property list");
        } else {
            std::vector<const xmlNode*> children;
            // On failure the Reader already holds the message, which is passed on below.
            if (reader.elementChildren(root, children)) {
                if (children.size() != 1) reader.fail("a property list holds exactly one value");
                else result = reader.value(children[0], 1);
            }
            if (!result) setError(error, reader.error);
        }
        // The Values hold their own copies, so the tree can go before the result is returned.
        xmlFreeDoc(doc);
    }
    xmlFreeParserCtxt(context);
    return result;
}

std::optional<Value> PropertyList::readFile(const std::filesystem::path& path, std::string* error, Limits limits) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        setError(error, "the property list file cannot be opened");
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    // The last read usually fills the buffer only in part and fails, yet its bytes count. A file
    // of 70000 bytes gives 65536, then 4464, and the third read ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<size_t>(in.gcount()));
        // Tested per block, so an oversized file is given up at most one buffer past the limit.
        if (text.size() > limits.maxBytes) {
            setError(error, "the property list is too large");
            return std::nullopt;
        }
    }
    return parse(text, error, limits);
}

std::optional<std::string> PropertyList::serialize(const Value& value, std::string* error) {
    Writer w;
    w.out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    if (!w.write(value, 0)) {
        setError(error, w.error);
        return std::nullopt;
    }
    w.out += "</plist>\n";
    // A member is not moved implicitly on return, so std::move avoids a copy of the text.
    return std::move(w.out);
}

bool PropertyList::writeFile(const std::filesystem::path& path, const Value& value, std::string* error) {
    auto text = serialize(value, error);
    return text && writeFileAtomically(path, *text, error);
}

std::string PropertyList::base64Encode(const Data& data) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round for fewer than two bytes.
    for (; i + 2 < data.size(); i += 3) {
        // Three bytes form 24 bits, which are cut into four groups of six from the top: "Man"
        // becomes "TWFu".
        uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += alphabet[(v >> s) & 63];
    }
    // One byte left gives two symbols and two signs of padding: "M" becomes "TQ==". Two bytes left
    // give three symbols and one sign.
    if (i + 1 == data.size()) {
        uint32_t v = uint32_t(data[i]) << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == data.size()) {
        uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<Data> PropertyList::base64Decode(std::string_view text) {
    auto sextet = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        // '=' lands here too, so padding anywhere but at the end makes the text malformed.
        return -1;
    };
    std::string symbols;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') symbols += c;
    // Padding is required: "TQ" is refused, while "TQ==" decodes. Empty text decodes to empty
    // data.
    if (symbols.size() % 4) return std::nullopt;
    Data out;
    out.reserve(symbols.size() / 4 * 3);
    for (size_t i = 0; i < symbols.size(); i += 4) {
        bool last = i + 4 == symbols.size();
        int pad = 0;
        if (last && symbols[i + 3] == '=') pad = symbols[i + 2] == '=' ? 2 : 1;
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            // Padding counts as zero bits. "TQ==" gives 19 and 16, then two zeros; the top byte is
            // 0x4D, "M", and the two lower bytes are not stored.
            int s = k >= 4 - pad ? 0 : sextet(symbols[i + k]);
            if (s < 0) return std::nullopt;
            v = (v << 6) | uint32_t(s);
        }
        out.push_back(uint8_t(v >> 16));
        if (pad < 2) out.push_back(uint8_t(v >> 8));
        if (pad < 1) out.push_back(uint8_t(v));
    }
    return out;
}

std::string PropertyList::iso8601Text(Date date) {
    const double seconds = date.secondsSinceReferenceDate;
    // Checked before any conversion to an integer (NaN fails too).
    if (!(seconds >= kFirstSeconds && seconds < kEndSeconds)) return {};
    // The whole seconds and their fraction are both exact.
    double whole = std::floor(seconds);
    // Dates are written to the microsecond. A fraction such as 0.9999997 rounds to 1000000, which
    // the test below carries into the next second.
    int64_t micros = std::llround((seconds - whole) * 1e6);
    int64_t secs = static_cast<int64_t>(whole) + kReferenceToUnixEpoch;
    if (micros >= 1000000) {
        secs += 1;
        micros -= 1000000;
    }
    // Rounds down before 1970 too: -1 second gives day -1 and a rest of 86399, that is 23:59:59 of
    // the day before.
    int64_t days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    int64_t rest = secs - days * 86400;
    int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    // Four digits is the width of a year that parseISO8601() reads.
    if (y < 0 || y > 9999) return {};
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d", int(y), m, d, int(rest / 3600),
                  int(rest / 60 % 60), int(rest % 60));
    std::string out = buffer;
    if (micros) {
        // Six digits with leading zeros, then trailing zeros dropped: 250000 becomes ".25". As
        // `micros` is not 0, the loop stops at a digit before it reaches the dot.
        std::snprintf(buffer, sizeof buffer, ".%06d", int(micros));
        std::string fraction = buffer;
        while (fraction.back() == '0') fraction.pop_back();
        out += fraction;
    }
    return out + "Z";
}

std::optional<Date> PropertyList::parseISO8601(std::string_view t) {
    // YYYY-MM-DDTHH:MM:SS[.fraction]Z
    auto number = [&](size_t at, size_t len, int& out) {
        if (at + len > t.size()) return false;
        out = 0;
        for (size_t i = at; i < at + len; ++i) {
            if (t[i] < '0' || t[i] > '9') return false;
            out = out * 10 + (t[i] - '0');
        }
        return true;
    };
    int y, mo, d, h, mi, s;
    // The length is tested before any single character is indexed; 20 is the length of the
    // shortest form, "2001-01-01T00:00:00Z".
    if (!number(0, 4, y) || t.size() < 20 || t[4] != '-' || !number(5, 2, mo) || t[7] != '-' || !number(8, 2, d) ||
        t[10] != 'T' || !number(11, 2, h) || t[13] != ':' || !number(14, 2, mi) || t[16] != ':' || !number(17, 2, s))
        return std::nullopt;
    // The month is tested before daysInMonth() uses it. A leap second, written as :60, is refused.
    if (mo < 1 || mo > 12 || d < 1 || unsigned(d) > daysInMonth(y, unsigned(mo)) || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    size_t i = 19;
    std::string_view fraction;
    if (t[i] == '.') {
        size_t start = ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        // A dot must be followed by at least one digit.
        if (i == start) return std::nullopt;
        fraction = t.substr(start, i - start);
    }
    if (i + 1 != t.size() || t[i] != 'Z') return std::nullopt;
    int64_t days = daysFromCivil(y, unsigned(mo), unsigned(d));
    // 2001-01-01T00:00:00Z is day 11323, and 11323 * 86400 - 978307200 = 0, the reference date
    // itself.
    int64_t whole = days * 86400 + h * 3600 + mi * 60 + s - kReferenceToUnixEpoch;
    // One rounding from the text to the double, so that what the writer
    // wrote for a date reads as a date it writes the same way.
    double seconds = secondsWithFraction(whole, fraction);
    // Near the end of 9999 a double cannot hold a fraction of a second that
    // close to the next one: it rounds up to the year 10000, which the writer
    // refuses. Such a date is kept at the last instant a list carries.
    if (seconds >= kEndSeconds) seconds = std::nextafter(kEndSeconds, 0.0);
    return Date{seconds};
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view contents, std::string* error,
                         unsigned mode) {
    // The temporary file lies beside the target, so the rename stays within one file system, where
    // it replaces the target in one step.
    std::string pattern = path.string() + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkstemp writes the chosen name over the X's, so it needs a buffer it may change, ending in a
    // zero byte.
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        setError(error, format("cannot create a temporary file (%@)", std::strerror(errno)));
        return false;
    }
    // mkstemp creates the file for the owner alone; fchmod then sets exactly the mode asked for,
    // whatever the umask.
    bool ok = fchmod(fd, mode) == 0;
    const char* p = contents.data();
    size_t left = contents.size();
    while (ok && left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        // A write may take only part of the data, so the loop goes on from where it stopped.
        p += n;
        left -= size_t(n);
    }
    // The data must be on disk before the rename; otherwise a crash could leave the final name on
    // an incomplete file.
    if (ok) ok = fsync(fd) == 0;
    // Kept because the close and unlink calls below may change errno before the message is made.
    int savedErrno = errno;
    // The descriptor is closed on failure too, but a close error is reported only when nothing
    // failed earlier.
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && std::rename(name.data(), path.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    // The temporary file is removed, and the target still has its old contents.
    if (!ok) {
        ::unlink(name.data());
        setError(error, format("cannot write the file (%@)", std::strerror(savedErrno)));
    }
    return ok;
}

}  // namespace base
