/*
 * Checks the diagnostic helpers: assertions that throw with their place and reason, the rules that
 * decide whether a log line is written, and text formatting that follows the arguments' own types.
 * Log settings are process-wide, so the tests set levels first, write a line, and then look at
 * what was captured.
 */
#include "Base/Assert.h"
#include "Base/Format.h"
#include "Base/Log.h"
#include "Testing/TestEnvironment.h"

namespace {

using namespace base;
using DiagnosticsTest = testing_support::KRTest;

TEST_F(DiagnosticsTest, AssertionsCarryFileLineAndReason) {
    int line = 0;
    try {
        // The assertion must stay on the very next line, since its line number is predicted here.
        line = __LINE__ + 1;
        KR_ASSERT(1 + 1 == 3, "Arithmetic is broken");
        FAIL() << "no exception";
    } catch (const InternalInconsistency& e) {
        EXPECT_EQ(e.reason(), "Arithmetic is broken");
        EXPECT_EQ(e.line(), line);
        // The compiler may record the file with any folder prefix, so just the file name is looked
        // for.
        EXPECT_NE(e.file().find("DiagnosticsTests.cpp"), std::string::npos);
    }
    EXPECT_ASSERTION(KR_ASSERT(false, "exact"), "exact");
}

// A line is written when its level is within the accepted level and within at least one of the two
// maxima. Level 6 of this facility also needs the diagnostics switch.
struct LevelCase {
    int accepted;
    int consoleMax;
    int fileMax;
    bool diagnostics;
    int level;
    bool written;
};

TEST_F(DiagnosticsTest, LinesAreWrittenByAcceptedLevelMaximaAndTheDiagnosticsSwitch) {
    const LevelCase cases[] = {
        {4, 4, 4, false, 3, true},                             // errors by default
        {4, 4, 4, false, 4, true},                             // warnings by default
        {4, 4, 4, false, 6, false},                            // diagnostics not by default
        {6, 6, 4, false, 6, false},                            // level 6 needs the switch
        {6, 6, 4, true, 6, true},   {6, 4, 6, true, 6, true},  // the log file maximum alone suffices
        {3, 6, 6, true, 4, false},                             // the global level limits all
        {6, 3, 3, true, 4, false},                             // both maxima below
    };
    for (const auto& c : cases) {
        // Each case starts from default settings, so values from the previous one cannot decide
        // the result.
        Log::reset();
        testing_support::LogCapture capture;
        Log::setAcceptedLevel(c.accepted);
        Log::setConsoleMaximum(kKRLogFacility, c.consoleMax);
        Log::setLogFileMaximum(kKRLogFacility, c.fileMax);
        Log::setDiagnosticsEnabled(c.diagnostics);
        Log::write(kKRLogFacility, c.level, "line");
        // A line that passes both maxima is still captured once: the first case allows it on
        // console and in the file and expects a count of 1.
        EXPECT_EQ(capture.lines().size(), c.written ? 1u : 0u)
            << "accepted " << c.accepted << " console " << c.consoleMax << " file " << c.fileMax << " level " << c.level;
    }
}

TEST_F(DiagnosticsTest, TheDiagnosticsSwitchBelongsToTheContactsFacility) {
    Log::setAcceptedLevel(6);
    // Only the console maximum is raised for "other", so its line goes to the console and not to
    // the file.
    Log::setConsoleMaximum("other", 6);
    Log::write("other", 6, "traced");
    Log::setConsoleMaximum(kKRLogFacility, 6);
    KR_LOG_DIAGNOSTIC("hidden");
    ASSERT_EQ(logs().messages(), std::vector<std::string>{"traced"});
    auto line = logs().lines().front();
    EXPECT_TRUE(line.toConsole);
    EXPECT_FALSE(line.toFile);
}

struct FormatCase {
    const char* format;
    std::string expected;
};

TEST_F(DiagnosticsTest, FormatsSubstituteArgumentsByTheirOwnType) {
    // A format from a translation can ask for anything: arguments are rendered
    // as what they are and missing ones as nothing.
    const FormatCase cases[] = {
        {"%@ and %@", "Ann and 3"},    {"%2$@ %1$@", "3 Ann"}, {"%d%%", "Ann%"},
        {"%@ %@ %@ %s", "Ann 3 2.5 "}, {"%ld/%i", "Ann/3"},    {"trailing %", "trailing %"},
        {"%q unknown", "%q unknown"},
    };
    // The same three arguments, "Ann", 3 and 2.5, serve every format. "%d%%" therefore prints
    // "Ann%", and an unknown "%q" is left in the text as it stands.
    for (const auto& c : cases) EXPECT_EQ(format(c.format, std::string("Ann"), 3, 2.5), c.expected) << c.format;
    EXPECT_EQ(format("%d items", 12), "12 items");
    // The precision is not applied: "%.2f" still prints six decimals.
    EXPECT_EQ(format("%.2f", 1.5), "1.500000");
}

}  // namespace
