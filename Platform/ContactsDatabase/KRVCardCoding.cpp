/*
 * Turns vCard property values and parameter lists into UTF-8 text and back, using base64,
 * quoted-printable and ICU charset conversion. decodeText chains the decoders: transfer encoding
 * first, then charset. normalizeKeptProperty uses it to bring a property to one kept form, and
 * appendKeptParameters later spells that form's parameters for the version being written, so it
 * relies on the normalizing having been done. The functions share only constant tables. Results go
 * to the caller's strings, or are views that may point into them.
 */
#include "ContactsDatabase/KRVCardCoding.h"

#include "Base/StringUtilities.h"

#include <algorithm>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <array>
#include <cstring>
#include <memory>
#include <utility>

namespace kr_vcard {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverts kAlphabet at compile time, so 'A' gives 0, 'a' gives 26 and '/' gives 63. The other
// bytes, '=' and blanks among them, give -1, so base64Decode has to deal with those before it
// looks a character up.
constexpr std::array<int8_t, 256> makeDecodeTable() {
    std::array<int8_t, 256> table{};
    for (auto& v : table) v = -1;
    // Stops at 64 so that the literal's closing NUL gets no entry.
    for (int i = 0; i < 64; ++i) table[uint8_t(kAlphabet[i])] = int8_t(i);
    return table;
}
constexpr std::array<int8_t, 256> kDecode = makeDecodeTable();

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

// `i` must stand at the start of a character. isValidText keeps to this: it passes a position with
// only ASCII before it.
bool isValidUTF8From(std::string_view text, size_t i) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const size_t n = text.size();
    while (i < n) {
        uint8_t lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the length and the range of the second byte.
        size_t length;
        uint8_t low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;        // overlong
            else if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;        // overlong
            else if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
        } else {
            return false;
        }
        // The length is tested first, so a sequence cut off by the end of the text is refused
        // before its missing bytes are read. `n - i` cannot wrap, as the loop holds `i < n`. E0 80
        // 80 fails here because its second byte is below A0.
        if (n - i < length || bytes[i + 1] < low || bytes[i + 1] > high) return false;
        for (size_t k = 2; k < length; ++k)
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// Each three bytes become four characters of six bits, and a shorter tail is padded with '='. The
// two bytes 4D 61 split into 19, 22 and 4, giving "TWE=".
std::string base64Encode(const uint8_t* bytes, size_t length) {
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    // Written as `i + 2 < length` because `length - 2` would wrap for an input of zero or one
    // byte.
    for (; i + 2 < length; i += 3) {
        uint32_t n = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    // One or two bytes remain; the missing ones count as zero bits. One byte gives two characters
    // and "==", two bytes give three and "=".
    if (i < length) {
        uint32_t n = uint32_t(bytes[i]) << 16 | (i + 1 < length ? uint32_t(bytes[i + 1]) << 8 : 0);
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < length ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Gathers six bits per character and emits a byte whenever eight are there. Padding is optional:
// "TWE" and "TWE=" both give 4D 61, the two bits left over being dropped. When it answers false,
// `out` still holds the bytes decoded before the bad character.
bool base64Decode(std::string_view text, base::Data& out) {
    out.clear();
    out.reserve(text.size() / 4 * 3);
    uint32_t accumulator = 0;
    int bits = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (blank(c)) continue;
        if (c == '=') {
            // Padding ends the data: only more padding and blanks may follow.
            for (char rest : text.substr(i))
                if (rest != '=' && !blank(rest)) return false;
            return true;
        }
        // The cast matters where char is signed: a byte from 0x80 up would otherwise index before
        // the table.
        int8_t v = kDecode[uint8_t(c)];
        if (v < 0) return false;
        accumulator = (accumulator << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(accumulator >> bits));
            // Keeps only the bits not yet emitted, at most six, so the accumulator stays small
            // however long the text is.
            accumulator &= (1u << bits) - 1;
        }
    }
    return true;
}

// `out` is cleared before `text` is read, so `text` must not be a view of `out`.
void quotedPrintableDecode(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '=') {
            out += c;
            continue;
        }
        // A soft line break: "=" at the end of a line.
        if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n')) {
            ++i;
            // CR LF counts as one break, so "a=\r\nb" gives "ab".
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            continue;
        }
        // A lone "=" ending the text is a soft break with nothing after it, and is dropped.
        if (i + 1 == text.size()) break;
        // An escape needs two hex digits within the text. Otherwise only the "=" is copied here
        // and the next characters are read again as ordinary ones, so "=4Z" comes out unchanged.
        int hi = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        int lo = hi >= 0 ? hexValue(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
            out += c;
            continue;
        }
        out += char(hi << 4 | lo);
        i += 2;
    }
}

// `column` counts the characters on the current output line, starting after the property head. If
// the head alone passes 75, the first piece goes straight to a new line.
void quotedPrintableEncode(std::string_view text, size_t firstLineUsed, std::string& out) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.reserve(out.size() + text.size() * 3);
    size_t column = firstLineUsed;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = uint8_t(text[i]);
        char piece[4] = {};
        size_t pieceLength;
        // Printable ASCII other than "=" stands for itself. Control characters, line breaks and
        // bytes of multi-byte characters are escaped, so "é" becomes "=C3=A9".
        bool literal = c >= 33 && c <= 126 && c != '=';
        // A blank stays literal unless it ends the value or a line.
        if (c == ' ' && i + 1 < text.size() && text[i + 1] != '\n' && text[i + 1] != '\r') literal = true;
        // Nor at the start of an encoded line, where it would read as folding.
        if (c == ' ' && column + 1 > 75) literal = false;
        // Nor an "E" there, so that no encoded line reads as the card's end.
        if ((c == 'E' || c == 'e') && column + 1 > 75) literal = false;
        if (literal) {
            piece[0] = char(c);
            pieceLength = 1;
        } else {
            piece[0] = '=';
            piece[1] = kHex[c >> 4];
            piece[2] = kHex[c & 15];
            pieceLength = 3;
        }
        // The limit is 75 because the "=" of the soft break takes the 76th place. The whole piece
        // moves to the next line, so an escape is never split.
        if (column + pieceLength > 75) {
            out += "=\r\n";
            column = 0;
        }
        out.append(piece, pieceLength);
        column += pieceLength;
    }
}

// `out` is touched only on success. The converter is closed on every return path by its
// unique_ptr.
bool convertToUTF8(std::string_view bytes, const char* charset, std::string& out) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open(charset, &status), ucnv_close);
    if (U_FAILURE(status) || !converter) return false;
    icu::UnicodeString text(bytes.data(), int32_t(bytes.size()), converter.get(), status);
    if (U_FAILURE(status)) return false;
    out.clear();
    text.toUTF8String(out);
    return true;
}

// Quoted-printable is undone first because the charset describes the decoded bytes: "=E9" in
// ISO-8859-1 is the byte E9, then "é". The result is valid only while both `bytes` and `scratch`
// stay unchanged.
std::string_view decodeText(std::string_view bytes, bool quotedPrintable, std::string_view charset,
                            std::string& scratch) {
    if (quotedPrintable) {
        quotedPrintableDecode(bytes, scratch);
        bytes = scratch;
    }
    bool valid = isValidText(bytes);
    if (valid && (charset.empty() || equalsNoCase(charset, "UTF-8"))) return bytes;
    // A declared charset is tried even when the bytes pass as UTF-8: ISO-2022-JP, for one, is all
    // 7-bit bytes and would pass as plain ASCII.
    if (!charset.empty()) {
        // A separate string, since `bytes` may be a view of `scratch` and must stay intact while
        // it is converted.
        std::string converted;
        if (convertToUTF8(bytes, std::string(charset).c_str(), converted)) {
            scratch = std::move(converted);
            return scratch;
        }
    }
    if (valid) return bytes;
    std::string converted;
    convertToUTF8(bytes, "windows-1252", converted);
    scratch = std::move(converted);
    return scratch;
}

std::string upperASCII(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

// Works in steps: rewrite the parameters, drop a base64 claim the value does not bear out, merge
// neighbouring types, then convert the value. "HOME;QUOTED-PRINTABLE;WORK" becomes
// "TYPE=HOME,WORK" with the value decoded. Both outputs are cleared first, so the inputs must not
// view them.
void normalizeKeptProperty(std::string_view parameters, std::string_view value, std::string& outParameters,
                           std::string& outValue) {
    outParameters.clear();
    outValue.clear();
    std::string charset;
    bool haveEncoding = false, haveCharset = false, quotedPrintable = false, base64 = false;
    auto add = [&](std::string_view text) {
        if (!outParameters.empty()) outParameters += ';';
        outParameters += text;
    };
    auto unquoted = [](std::string_view text) {
        std::string out;
        for (char c : text)
            if (c != '"') out += c;
        return out;
    };
    bool lastWasBare = false;
    size_t encodingAt = 0;
    forEachParameter(parameters, [&](std::string_view text) {
        // Each parameter ends a run of types unless its branch sets the flag again, either as a
        // type itself or because it is left out of the output.
        bool afterBare = std::exchange(lastWasBare, false);
        size_t eq = text.find('=');
        std::string_view name = text.substr(0, eq);
        bool bare = eq == std::string_view::npos;
        std::string v = upperASCII(unquoted(bare ? text : text.substr(eq + 1)));
        bool isBase64 = v == "B" || v == "BASE64";
        // A bare "B" is not an encoding to isBareEncoding and so becomes a type, while
        // "ENCODING=B" means base64.
        if (bare ? isBareEncoding(text) : equalsNoCase(name, "ENCODING")) {
            // The first names the encoding, as the reader takes it.
            // Parameters left out of the kept head do not part the types
            // around them: those read back as one list.
            lastWasBare = afterBare;
            if (haveEncoding) return;
            haveEncoding = true;
            quotedPrintable = v == "QUOTED-PRINTABLE";
            base64 = isBase64;
            if (base64) {
                lastWasBare = false;
                // Where "ENCODING=b" will start, counting the ";" that add puts before it: 10
                // after "TYPE=HOME". It stays right because later parameters are only appended,
                // and the removal below depends on it.
                encodingAt = outParameters.empty() ? 0 : outParameters.size() + 1;
                add("ENCODING=b");
            }
        } else if (!bare && equalsNoCase(name, "CHARSET")) {
            lastWasBare = afterBare;
            if (!haveCharset) charset = unquoted(text.substr(eq + 1));
            haveCharset = true;
        } else if (bare || equalsNoCase(name, "TYPE")) {
            // Types in a row (bare, as vCard 2.1 writes a list, or named) make
            // one list, so that a kept property reads the same once written.
            if (afterBare) outParameters += ',';
            else add("TYPE=");
            outParameters += bare ? text : text.substr(eq + 1);
            lastWasBare = true;
            return;
        } else {
            add(text);
        }
    });
    // A value that is not base64 text is kept as the text it is, so that it
    // is written in the encoding of each version like any other.
    const auto base64Text = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
               c == '=' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
    };
    if (base64 && !std::all_of(value.begin(), value.end(), base64Text)) {
        base64 = false;
        size_t end = encodingAt + std::string_view("ENCODING=b").size();
        if (end < outParameters.size()) ++end;  // and the separator after it
        else if (encodingAt > 0) --encodingAt;  // or the one before it
        outParameters.erase(encodingAt, end - encodingAt);
    }
    // Types next to each other in the kept head read back as one list: make
    // them one now, so that the head reads the same once written.
    // Empty types are left out, as they are when written.
    std::string merged;
    bool lastWasType = false;
    forEachParameter(outParameters, [&](std::string_view text) {
        bool type = text.size() >= 5 && equalsNoCase(text.substr(0, 5), "TYPE=");
        // A list without quotes can be split at its commas. One with quotes may hold a comma
        // inside them, so it is taken whole further down.
        if (type && text.find('"') == std::string_view::npos) {
            std::string_view list = text.substr(5);
            for (size_t start = 0; start <= list.size();) {
                size_t comma = std::min(list.find(',', start), list.size());
                if (std::string_view item = list.substr(start, comma - start); !item.empty()) {
                    if (lastWasType) merged += ',';
                    else (merged += merged.empty() ? "" : ";") += "TYPE=";
                    merged += item;
                    lastWasType = true;
                }
                start = comma + 1;
            }
            return;
        }
        if (type && lastWasType) {
            (merged += ',') += text.substr(5);
        } else {
            if (!merged.empty()) merged += ';';
            merged += text;
        }
        lastWasType = type;
    });
    outParameters = std::move(merged);
    // Base64 stays encoded and only loses its white space; the charset plays no part.
    if (base64) {
        for (char c : value)
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') outValue += c;
        return;
    }
    std::string scratch;
    std::string_view text = decodeText(value, quotedPrintable, charset, scratch);
    for (size_t i = 0; i < text.size(); ++i) {
        // The CR of a CR LF pair is skipped so that the pair gives one escaped break, not two.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\r' || text[i] == '\n') outValue += "\\n";
        else outValue += text[i];
    }
}

// "TYPE=HOME,WORK;ENCODING=b" is written as ";HOME;WORK;ENCODING=BASE64" for vCard 2.1 and as
// ";TYPE=HOME,WORK;ENCODING=b" for 3.0.
void appendKeptParameters(std::string_view parameters, bool legacy, std::string& out) {
    forEachParameter(parameters, [&](std::string_view text) {
        // vCard 2.1 writes types bare, unless one would read back as something
        // else: a parameter of its own, or an encoding.
        const auto bareSafe = [](std::string_view list) {
            if (list.find_first_of("\"=") != std::string_view::npos) return false;
            for (size_t start = 0; start <= list.size();) {
                size_t comma = std::min(list.find(',', start), list.size());
                // "TYPE=BASE64" keeps its name, since a bare BASE64 would be read back as the
                // encoding.
                if (isBareEncoding(list.substr(start, comma - start))) return false;
                start = comma + 1;
            }
            return true;
        };
        if (legacy && text.size() > 5 && equalsNoCase(text.substr(0, 5), "TYPE=") && bareSafe(text.substr(5))) {
            std::string_view list = text.substr(5);
            while (true) {
                size_t comma = list.find(',');
                std::string_view type = list.substr(0, comma);
                if (!type.empty()) (out += ';') += type;
                // Leaves the lambda only, so the walk goes on with the next parameter.
                if (comma == std::string_view::npos) return;
                list.remove_prefix(comma + 1);
            }
        }
        out += ';';
        out += legacy && equalsNoCase(text, "ENCODING=B") ? std::string_view("ENCODING=BASE64") : text;
    });
}

}  // namespace kr_vcard
