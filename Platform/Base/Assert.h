#pragma once
// Programming errors (a wrong argument, set-up in the wrong order, a broken
// invariant) are checked with KR_ASSERT. A failed check goes to the assertion
// handler with file, line and message; the default handler throws
// InternalInconsistency, which nothing in the system catches.

#include <stdexcept>
#include <string>

namespace base {

class InternalInconsistency : public std::logic_error {
public:
    InternalInconsistency(std::string file, int line, std::string reason);
    const std::string& file() const noexcept { return m_file; }
    int line() const noexcept { return m_line; }
    const std::string& reason() const noexcept { return m_reason; }

private:
    std::string m_file;
    int m_line;
    std::string m_reason;
};

// Receives every failed assertion. It must not return (throw or abort).
using AssertionHandler = void (*)(const char* file, int line, const std::string& message);

[[noreturn]] void throwingAssertionHandler(const char* file, int line, const std::string& message);
[[noreturn]] void abortingAssertionHandler(const char* file, int line, const std::string& message);

// Installs a handler and answers the previous one. The default throws.
AssertionHandler setAssertionHandler(AssertionHandler handler);

[[noreturn]] void assertionFailed(const char* file, int line, const std::string& message);

}  // namespace base

// Always on, in every build. The message is a plain string, never a format.
#define KR_ASSERT(condition, message)                               \
    do {                                                            \
        if (!(condition)) [[unlikely]]                              \
            ::base::assertionFailed(__FILE__, __LINE__, (message)); \
    } while (0)

#define KR_ASSERT_NOT_REACHED(message) ::base::assertionFailed(__FILE__, __LINE__, (message))
