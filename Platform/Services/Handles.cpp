/*
 * Checks and normalises phone numbers and e-mail addresses, returning nothing for text that does
 * not fit.
 */
#include "Services/Handles.h"

namespace svc {

std::optional<std::string> phoneNumberDigits(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c >= '0' && c <= '9') out += c;
        else if (c == '+' && out.empty()) out += c;
        else if (std::string_view(" -().").find(c) == std::string_view::npos) return std::nullopt;
    }
    if (out.empty() || out == "+") return std::nullopt;
    return out;
}

std::optional<std::string> validEmailAddress(std::string_view text) {
    size_t at = text.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == text.size() ||
        text.find('@', at + 1) != std::string_view::npos)
        return std::nullopt;
    for (char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return std::nullopt;
    return std::string(text);
}

}  // namespace svc
