/*
 * Decides whether a line is wanted, then hands it to a sink. One mutex guards all the settings;
 * write checks the levels and copies the sink and file path while holding it, then delivers after
 * releasing it. Lines go to the installed sink, or to stderr and the log file when there is none.
 * plain skips the level checks but shares the delivery step.
 */
#include "Base/Log.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>

namespace base {

namespace {
struct State {
    std::mutex lock;
    int accepted = 4;
    std::map<std::string, int, std::less<>> console;
    std::map<std::string, int, std::less<>> file;
    bool diagnostics = false;
    LogSink sink;
    std::string filePath;
};
State& state() {
    // Never destroyed, so objects torn down at program exit can still log.
    static State* s = new State;
    return *s;
}
constexpr int kDefaultMaximum = 4;

int lookup(const std::map<std::string, int, std::less<>>& table, std::string_view facility) {
    auto it = table.find(facility);
    return it == table.end() ? kDefaultMaximum : it->second;
}

void defaultSink(const LogLine& line, const std::string& filePath) {
    // The message is an argument, not the format, so a percent sign in it prints as it is.
    if (line.toConsole) std::fprintf(stderr, "%s[%d] %s\n", line.facility.c_str(), line.level, line.message.c_str());
    if (line.toFile && !filePath.empty()) {
        std::ofstream out(filePath, std::ios::app);
        out << line.facility << '[' << line.level << "] " << line.message << '\n';
    }
}
}  // namespace

void Log::setAcceptedLevel(int level) {
    std::lock_guard g(state().lock);
    state().accepted = level;
}
int Log::acceptedLevel() {
    std::lock_guard g(state().lock);
    return state().accepted;
}
void Log::setConsoleMaximum(std::string_view f, int level) {
    std::lock_guard g(state().lock);
    state().console[std::string(f)] = level;
}
void Log::setLogFileMaximum(std::string_view f, int level) {
    std::lock_guard g(state().lock);
    state().file[std::string(f)] = level;
}
int Log::consoleMaximum(std::string_view f) {
    std::lock_guard g(state().lock);
    return lookup(state().console, f);
}
int Log::logFileMaximum(std::string_view f) {
    std::lock_guard g(state().lock);
    return lookup(state().file, f);
}
void Log::setDiagnosticsEnabled(bool enabled) {
    std::lock_guard g(state().lock);
    state().diagnostics = enabled;
}
bool Log::diagnosticsEnabled() {
    std::lock_guard g(state().lock);
    return state().diagnostics;
}

// The tests mirror those in write and must change with them. With the accepted level and console
// maximum at 6, a level 6 line of kKRLogFacility still fails while diagnostics is off; another
// facility's passes.
bool Log::wouldWrite(std::string_view facility, int level) {
    std::lock_guard g(state().lock);
    State& s = state();
    if (s.accepted < level) return false;
    if (level >= 6 && facility == kKRLogFacility && !s.diagnostics) return false;
    return lookup(s.console, facility) >= level || lookup(s.file, facility) >= level;
}

void Log::write(std::string_view facility, int level, std::string message) {
    LogLine line{std::string(facility), level, std::move(message), false, false};
    LogSink sink;
    std::string path;
    {
        std::lock_guard g(state().lock);
        State& s = state();
        if (s.accepted < level) return;
        if (level >= 6 && facility == kKRLogFacility && !s.diagnostics) return;
        line.toConsole = lookup(s.console, facility) >= level;
        line.toFile = lookup(s.file, facility) >= level;
        if (!line.toConsole && !line.toFile) return;
        sink = s.sink;
        path = s.filePath;
    }
    // Called without the lock, which is not recursive, so a sink may itself log or change
    // settings.
    if (sink) sink(line);
    else defaultSink(line, path);
}

void Log::plain(std::string message) {
    // Level 5 is above the default limit of 4, yet the line goes out because no limit is
    // consulted; toFile is false, so defaultSink opens no file.
    LogLine line{std::string(), 5, std::move(message), true, false};
    LogSink sink;
    {
        std::lock_guard g(state().lock);
        sink = state().sink;
    }
    if (sink) sink(line);
    else defaultSink(line, {});
}

LogSink Log::setSink(LogSink sink) {
    std::lock_guard g(state().lock);
    std::swap(state().sink, sink);
    return sink;
}

void Log::setLogFilePath(std::string path) {
    std::lock_guard g(state().lock);
    state().filePath = std::move(path);
}

void Log::reset() {
    std::lock_guard g(state().lock);
    State& s = state();
    // These values repeat the initial ones in State; keep the two in step.
    s.accepted = 4;
    s.console.clear();
    s.file.clear();
    s.diagnostics = false;
    s.sink = nullptr;
    s.filePath.clear();
}

}  // namespace base
