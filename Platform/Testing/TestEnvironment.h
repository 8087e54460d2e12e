#pragma once
// Fixtures that every test of the project uses.
//
//   KRTest          base fixture: fresh virtual run loop, default log settings,
//                   a log capture, a temporary directory, a temporary
//                   preferences root, a temporary main (host) bundle and
//                   runtime folder for system-wide notifications, every
//                   process-wide value reset before and after the test, and a
//                   check that the test left no object alive that it made.
//                   The framework and database bundles stay those of the
//                   source tree unless a test redirects them.
//   LogCapture      collects log lines instead of printing them.
//   TemporaryDirectory  a directory removed with everything in it.
//   EXPECT_ASSERTION(statement, reason)  the statement fails a KR_ASSERT with
//                   exactly this message.

#include "Base/Assert.h"
#include "Base/Log.h"
#include "Base/Object.h"
#include "Base/ProcessState.h"
#include "Base/RunLoop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::string string() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

class LogCapture {
public:
    LogCapture();   // installs itself as the log sink
    ~LogCapture();  // restores the previous sink
    std::vector<base::LogLine> lines() const;
    // Messages only, in order.
    std::vector<std::string> messages() const;
    bool contains(const std::string& message) const;
    void clear();

private:
    mutable std::mutex m_lock;
    std::vector<base::LogLine> m_lines;
    base::LogSink m_previous;
};

class KRTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    base::RunLoop& loop() { return base::RunLoop::main(); }
    void runUntilIdle() { loop().runUntilIdle(); }
    void advanceBy(double seconds) { loop().advanceBy(seconds); }
    const TemporaryDirectory& tempDir() const { return *m_tempDir; }
    // Where this test's preferences domains are kept.
    std::filesystem::path preferencesRoot() const { return tempDir().path() / "Preferences"; }
    // The host's main bundle folder (empty at the start).
    std::filesystem::path mainBundleRoot() const { return tempDir().path() / "MainBundle"; }
    // The runtime folder of the system-wide notification channel.
    std::filesystem::path notificationRuntimeDir() const { return tempDir().path() / "run"; }
    LogCapture& logs() { return *m_logs; }
    // A test that keeps objects alive on purpose (process-wide caches) says so.
    void allowLiveObjects() { m_checkLeaks = false; }

private:
    std::unique_ptr<TemporaryDirectory> m_tempDir;
    std::unique_ptr<LogCapture> m_logs;
    int64_t m_liveAtStart = 0;
    bool m_checkLeaks = true;
};


}  // namespace testing_support

#define EXPECT_ASSERTION(statement, expectedReason)                                                    \
    do {                                                                                               \
        bool kr_thrown = false;                                                                        \
        try {                                                                                          \
            statement;                                                                                 \
        } catch (const ::base::InternalInconsistency& kr_e) {                                          \
            kr_thrown = true;                                                                          \
            EXPECT_EQ(kr_e.reason(), std::string(expectedReason));                                     \
        }                                                                                              \
        EXPECT_TRUE(kr_thrown) << "expected an internal-inconsistency exception from: " << #statement; \
    } while (0)
