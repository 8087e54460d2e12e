#pragma once
// The logging facility. A line carries a facility and a numeric level
// (3 error, 4 warning, 6 diagnostic). It is written when the global accepted
// level is at least its level and the facility's console or log-file maximum is
// at least its level; level 6 of the contacts facility also needs the
// diagnostics switch. Lines never carry names, numbers or addresses of people.
//
// Messages are formatted with base::format (positional "%@"-style arguments
// substituted as text), never by printf from outside text.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

enum class LogLevel : int { Error = 3, Warning = 4, Notice = 5, Diagnostic = 6 };

struct LogLine {
    std::string facility;  // empty for a plain platform line
    int level;
    std::string message;
    bool toConsole;
    bool toFile;
};

using LogSink = std::function<void(const LogLine&)>;

class Log {
public:
    // The global accepted level (default 4: errors and warnings).
    static void setAcceptedLevel(int level);
    static int acceptedLevel();
    // Per-facility maxima (default 4 each).
    static void setConsoleMaximum(std::string_view facility, int level);
    static void setLogFileMaximum(std::string_view facility, int level);
    static int consoleMaximum(std::string_view facility);
    static int logFileMaximum(std::string_view facility);
    // The diagnostics switch that level-6 lines of the contacts facility need.
    static void setDiagnosticsEnabled(bool enabled);
    static bool diagnosticsEnabled();

    // Whether a line at this level of this facility would be written.
    static bool wouldWrite(std::string_view facility, int level);
    static void write(std::string_view facility, int level, std::string message);
    // A plain line outside any facility (always written to the console).
    static void plain(std::string message);

    // Replaces the sink (the default prints to stderr and appends to the log
    // file, if one is set). An empty sink restores the default. Returns the old one.
    static LogSink setSink(LogSink sink);
    static void setLogFilePath(std::string path);

    // Back to the defaults (tests).
    static void reset();
};

// The facility of the contacts database library, which the system logs under.
inline constexpr std::string_view kKRLogFacility = "com.orvane.Kinroll";

}  // namespace base

// Convenience wrappers for the contacts facility.
#define KR_LOG_ERROR(message) ::base::Log::write(::base::kKRLogFacility, 3, (message))
#define KR_LOG_WARNING(message) ::base::Log::write(::base::kKRLogFacility, 4, (message))
#define KR_LOG_DIAGNOSTIC(message)                                    \
    do {                                                              \
        if (::base::Log::wouldWrite(::base::kKRLogFacility, 6))       \
            ::base::Log::write(::base::kKRLogFacility, 6, (message)); \
    } while (0)
