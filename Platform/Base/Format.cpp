/*
 * Expands printf-like formats without C varargs. formatWithArguments scans the format once,
 * copying plain text and turning each specifier into an index into the argument vector, then asks
 * that FormatArg for its text. The conversion character is only a hint: render follows it when the
 * value can be read that way, and otherwise falls back on the value's own type.
 */
#include "Base/Format.h"

#include <cctype>
#include <cstring>
#include <cstdio>

namespace base {

std::string FormatArg::render(char conversion) const {
    char buf[64];
    if (conversion == 'p') {
        std::snprintf(buf, sizeof buf, "%p", m_pointer);
        return buf;
    }
    // An argument made by pointer() holds an empty Value, so its address is the only thing to
    // print, whatever the conversion.
    if (m_isPointer) {
        std::snprintf(buf, sizeof buf, "%p", m_pointer);
        return buf;
    }
    switch (conversion) {
    case 'd':
    case 'i':
    case 'u':
        // A string under a numeric specifier skips this and keeps its own text below, so "007"
        // stays "007".
        if (auto i = m_value.asInteger(); i && !m_value.isString()) return std::to_string(*i);
        break;
    case 'x':
        if (auto i = m_value.asInteger()) {
            std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(*i));
            return buf;
        }
        break;
    case 'f':
        if (auto d = m_value.asReal()) {
            std::snprintf(buf, sizeof buf, "%f", *d);
            return buf;
        }
        break;
    case 'g':
        if (auto d = m_value.asReal()) {
            std::snprintf(buf, sizeof buf, "%g", *d);
            return buf;
        }
        break;
    default: break;
    }
    // "%@" and every mismatch: the argument's own text.
    switch (m_value.type()) {
    case Value::Type::String: return *m_value.asString();
    case Value::Type::None: return "(null)";
    case Value::Type::Null: return "<null>";
    case Value::Type::Integer: return std::to_string(*m_value.asInteger());
    case Value::Type::Boolean: return *m_value.asBoolean() ? "1" : "0";
    case Value::Type::Real: {
        std::snprintf(buf, sizeof buf, "%g", *m_value.asReal());
        return buf;
    }
    case Value::Type::Object: {
        RefPtr<Object> o = m_value.asObject();
        return o ? o->description() : "(null)";
    }
    default: return m_value.debugText();
    }
}

std::string formatWithArguments(std::string_view format, const std::vector<FormatArg>& args) {
    std::string out;
    out.reserve(format.size() + 16);
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        size_t start = i;
        size_t j = i + 1;
        if (j < format.size() && format[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        // Optional position "N$".
        size_t position = 0;
        size_t k = j;
        while (k < format.size() && std::isdigit(static_cast<unsigned char>(format[k]))) ++k;
        // Digits are a position only when '$' follows. In "%2$@" position becomes 2, which picks
        // args[1]; in "%5d" j stays put and the next loop skips the 5 as a width.
        if (k > j && k < format.size() && format[k] == '$') {
            position = std::stoul(std::string(format.substr(j, k - j)));
            j = k + 1;
        }
        // Flags, width and precision are accepted and ignored (text is rendered whole).
        while (j < format.size() && std::strchr("-+ #0123456789.", format[j])) ++j;
        // Length modifiers.
        while (j < format.size() && std::strchr("hlqzjt", format[j])) ++j;
        // The format ended inside a specifier, so it is copied from its '%' on: "50%" stays "50%".
        if (j >= format.size()) {
            out.append(format.substr(start));
            break;
        }
        char conversion = format[j];
        if (!std::strchr("@diufgpsxX", conversion)) {
            out.append(format.substr(start, j - start + 1));
            i = j;
            continue;
        }
        // Positional specifiers leave `next` alone, so in "%2$@ %@" the second one takes args[0].
        size_t index = position ? position - 1 : next++;
        if (index < args.size()) out += args[index].render(conversion == 'X' ? 'x' : conversion);
        i = j;
    }
    return out;
}

}  // namespace base
