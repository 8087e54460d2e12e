/*
 * Gives each test a process that looks newly started, and checks that the test leaves it that way.
 * SetUp resets the shared state, then makes the temporary directory, then points preferences, main
 * bundle and notifications into it. TearDown drains the run loop before it compares the count of
 * live objects, and drops the log capture and the directory last.
 */
#include "Testing/TestEnvironment.h"

#include "Base/Bundle.h"
#include "Base/DistributedNotificationCenter.h"
#include "Base/Preferences.h"
#include "Base/TestRecording.h"

#include <cstdlib>
#include <random>
#include <unistd.h>

namespace testing_support {

TemporaryDirectory::TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kinroll-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp needs a writable, null-terminated buffer, because it replaces the six X characters
    // in place.
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) throw std::runtime_error("cannot create a temporary directory");
    m_path = buffer.data();
}

TemporaryDirectory::~TemporaryDirectory() {
    // The error_code overload reports a failed removal without throwing; an exception leaving a
    // destructor would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

LogCapture::LogCapture() {
    m_previous = base::Log::setSink([this](const base::LogLine& line) {
        std::lock_guard g(m_lock);
        m_lines.push_back(line);
    });
}

// Nested captures must end in reverse order. If the outer one went first, the inner one would put
// back a sink that points to a destroyed object.
LogCapture::~LogCapture() { base::Log::setSink(m_previous); }

std::vector<base::LogLine> LogCapture::lines() const {
    std::lock_guard g(m_lock);
    return m_lines;
}

std::vector<std::string> LogCapture::messages() const {
    std::lock_guard g(m_lock);
    std::vector<std::string> out;
    for (const auto& l : m_lines) out.push_back(l.message);
    return out;
}

bool LogCapture::contains(const std::string& message) const {
    std::lock_guard g(m_lock);
    for (const auto& l : m_lines)
        if (l.message == message) return true;
    return false;
}

void LogCapture::clear() {
    std::lock_guard g(m_lock);
    m_lines.clear();
}

void KRTest::SetUp() {
    base::RunLoop::main().adoptCurrentThreadAsMain();
    base::RunLoop::main().reset();
    base::Log::reset();
    base::setAssertionHandler(&base::throwingAssertionHandler);
    base::resetProcessStateForTesting();
    // Tests read what the toolkit, the loader and the stand-ins did.
    base::TestRecording::set(true);
    m_tempDir = std::make_unique<TemporaryDirectory>();
    base::Preferences::setRoot(preferencesRoot());
    std::filesystem::create_directories(mainBundleRoot());
    base::Bundle::setMainBundle(mainBundleRoot(), "com.orvane.KinrollTests", {});
    base::DistributedNotificationCenter::setRuntimeDirectory(notificationRuntimeDir());
    m_logs = std::make_unique<LogCapture>();
    // Counted last, so what the set-up above made is not charged to the test. Objects made later
    // by a derived SetUp are.
    m_liveAtStart = base::Object::liveObjectCount();
}

void KRTest::TearDown() {
    // Work still queued may hold objects; drain what is due, then drop the rest.
    base::RunLoop::main().runUntilIdle();
    base::RunLoop::main().reset();
    // Process-wide state made during the test goes with it (and holds no objects).
    base::resetProcessStateForTesting();
    // A fatal failure leaves the test body early, possibly before its own clean-up, so a leak
    // report would only add noise.
    if (m_checkLeaks && !HasFatalFailure()) {
        EXPECT_EQ(base::Object::liveObjectCount(), m_liveAtStart) << "objects made by this test are still alive";
    }
    m_logs.reset();
    m_tempDir.reset();
}

}  // namespace testing_support
