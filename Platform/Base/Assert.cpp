/*
 * Sends a failed check to one process-wide handler, kept in an atomic so that threads can fail or
 * swap handlers at once without a data race.
 */
#include "Base/Assert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace base {

InternalInconsistency::InternalInconsistency(std::string file, int line, std::string reason)
    : std::logic_error(reason), m_file(std::move(file)), m_line(line), m_reason(std::move(reason)) {}

namespace {
std::atomic<AssertionHandler> g_handler{&throwingAssertionHandler};
}

void throwingAssertionHandler(const char* file, int line, const std::string& message) {
    throw InternalInconsistency(file, line, message);
}

void abortingAssertionHandler(const char* file, int line, const std::string& message) {
    std::fprintf(stderr, "*** Assertion failure at %s:%d: %s\n", file, line, message.c_str());
    std::abort();
}

AssertionHandler setAssertionHandler(AssertionHandler handler) {
    // A null handler puts the default back, so the stored pointer is never null and
    // assertionFailed can call it without a check.
    return g_handler.exchange(handler ? handler : &throwingAssertionHandler);
}

void assertionFailed(const char* file, int line, const std::string& message) {
    g_handler.load()(file, line, message);
    std::abort();  // a handler that returns is itself a fault
}

}  // namespace base
