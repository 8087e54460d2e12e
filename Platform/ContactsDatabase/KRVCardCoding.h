#pragma once
// Encodings shared by the vCard reader and writer.

#include "Base/StringUtilities.h"
#include "Base/Value.h"

#include <cstring>
#include <string>
#include <string_view>

namespace kr_vcard {

// Base64; decoding skips white space and stops at padding, answering false for
// any other character outside the alphabet.
std::string base64Encode(const uint8_t* bytes, size_t length);
bool base64Decode(std::string_view text, base::Data& out);

// Quoted-printable, decoded into `out` (replacing what it held); a malformed
// escape is kept as it stands.
void quotedPrintableDecode(std::string_view text, std::string& out);
// Appends UTF-8 text to `out`, encoded with soft line breaks so that no
// encoded line passes 76 characters; `firstLineUsed` is the length of the
// property name and parameters before the value.
void quotedPrintableEncode(std::string_view text, size_t firstLineUsed, std::string& out);

// Converts bytes in a named charset to UTF-8 through ICU; false for an unknown
// charset.
bool convertToUTF8(std::string_view bytes, const char* charset, std::string& out);

// A value's bytes as UTF-8 text: quoted-printable undone when
// `quotedPrintable`, then read in `charset` ("" when none is declared). A
// declared charset reads every byte, those it cannot read becoming U+FFFD;
// without one, or with one ICU does not know, the bytes are taken as UTF-8
// when they are, else as Windows Latin 1. A view of `bytes` or of `scratch`.
std::string_view decodeText(std::string_view bytes, bool quotedPrintable, std::string_view charset, std::string& scratch);

// Whether the bytes from `i` on are well-formed UTF-8: no overlong forms,
// surrogates or code points past U+10FFFF.
bool isValidUTF8From(std::string_view bytes, size_t i);

// Whether the bytes are ASCII or UTF-8 (most values are ASCII: looked at
// eight bytes at a time).
inline bool isValidText(std::string_view bytes) {
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t chunk;
        std::memcpy(&chunk, bytes.data() + i, 8);
        if (chunk & 0x8080808080808080ull) return isValidUTF8From(bytes, i);
    }
    for (; i < bytes.size(); ++i)
        if (uint8_t(bytes[i]) >= 0x80) return isValidUTF8From(bytes, i);
    return true;
}

std::string upperASCII(std::string_view text);
// `upper` is in upper case.
inline bool equalsNoCase(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != upper[i]) return false;
    }
    return true;
}

// Whether a bare parameter value (vCard 2.1) names a transfer encoding rather
// than a type.
inline bool isBareEncoding(std::string_view value) {
    return equalsNoCase(value, "QUOTED-PRINTABLE") || equalsNoCase(value, "BASE64") || equalsNoCase(value, "8BIT") ||
           equalsNoCase(value, "7BIT");
}

// Calls `f` with the text of each parameter of a ";"-joined list (without
// the leading ";"), split at semicolons outside quotes.
template <typename F> void forEachParameter(std::string_view parameters, F&& f) {
    size_t start = 0;
    bool quoted = false;
    for (size_t i = 0; i <= parameters.size(); ++i) {
        if (i < parameters.size() && parameters[i] == '"') quoted = !quoted;
        if (i == parameters.size() || (!quoted && parameters[i] == ';')) {
            if (i > start) f(parameters.substr(start, i - start));
            start = i + 1;
        }
    }
}

// A property no field holds, in the form it is kept in: its value as UTF-8
// text (quoted-printable and charset undone, its line breaks escaped; base64
// without white space) and its parameters as vCard 3.0 writes them (TYPE=
// for bare values, no CHARSET, no transfer encoding but ENCODING=b). The
// reader keeps properties so; the writer brings to it those that earlier
// versions kept as they stood.
void normalizeKeptProperty(std::string_view parameters, std::string_view value, std::string& outParameters,
                           std::string& outValue);
// Appends kept parameters (in the kept form), each led by ";", as the
// version writes them: vCard 3.0 as they are, vCard 2.1 (`legacy`) with bare
// TYPE values and ENCODING=BASE64.
void appendKeptParameters(std::string_view parameters, bool legacy, std::string& out);

}  // namespace kr_vcard
