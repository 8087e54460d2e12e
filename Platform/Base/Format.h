#pragma once
// Safe substitution of arguments into a format such as "%@ (%d)" or a
// translated "%2$@ %1$@". Each argument is rendered by its own type, whatever
// the specifier says, so a format that came from a string table can never read
// memory it was not given. Supported: %@ %d %i %u %ld %lu %lld %llu %zu %f %g
// %p %s %x %%, each optionally positional (%1$@). A specifier with no argument
// left renders as nothing; an unknown specifier is copied as it stands.

#include "Base/Value.h"

#include <string>
#include <string_view>
#include <vector>

namespace base {

class FormatArg {
public:
    FormatArg(const Value& v) : m_value(v) {}
    FormatArg(const std::string& s) : m_value(s) {}
    FormatArg(std::string_view s) : m_value(std::string(s)) {}
    FormatArg(const char* s) : m_value(s ? Value(s) : Value::null()) {}
    FormatArg(int v) : m_value(v) {}
    FormatArg(long v) : m_value(int64_t(v)) {}
    FormatArg(long long v) : m_value(int64_t(v)) {}
    FormatArg(unsigned v) : m_value(int64_t(v)) {}
    FormatArg(unsigned long v) : m_value(int64_t(v)) {}
    FormatArg(unsigned long long v) : m_value(int64_t(v)) {}
    FormatArg(double v) : m_value(v) {}
    FormatArg(bool v) : m_value(v) {}
    FormatArg(const Object* o) : m_value(RefPtr<Object>(const_cast<Object*>(o))), m_pointer(o) {}
    template <typename T> FormatArg(const RefPtr<T>& o) : FormatArg(static_cast<const Object*>(o.get())) {}
    template <typename T> FormatArg(const Ref<T>& o) : FormatArg(static_cast<const Object*>(o.ptr())) {}
    static FormatArg pointer(const void* p) {
        FormatArg a{Value()};
        a.m_pointer = p;
        a.m_isPointer = true;
        return a;
    }

    // The text for a specifier's conversion character.
    std::string render(char conversion) const;

private:
    Value m_value;
    const void* m_pointer = nullptr;
    bool m_isPointer = false;
};

std::string formatWithArguments(std::string_view format, const std::vector<FormatArg>& args);

template <typename... Args> std::string format(std::string_view fmt, const Args&... args) {
    return formatWithArguments(fmt, std::vector<FormatArg>{FormatArg(args)...});
}

}  // namespace base
