/*
 * Walks the text once, byte by byte, copying permitted bytes and writing each other byte as a
 * percent sign and two uppercase hex digits.
 */
#include "Services/URLEscaping.h"

namespace svc {

std::string percentEncodeURLComponent(std::string_view text, std::string_view alsoAllowed) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        // Bytes from 0x80 up are escaped even when alsoAllowed holds them, so a UTF-8 é (C3 A9)
        // becomes %C3%A9.
        if (unreserved || (byte < 0x80 && alsoAllowed.find(c) != std::string_view::npos)) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

}  // namespace svc
