// The updater's log: "%Y.%m.%d %H:%M:%S - " stamped lines appended to a text file
// beside the executable, opened and closed for every line.
#pragma once

#include <cstdint>
#include <string>

namespace vadrix {

class Platform;

// The log file for an executable path: cut at a final '.' extension, add ".txt".
std::u16string logFilePathFor(const std::u16string& executablePath);

// The log keeps its last part once it has grown past the limit.
constexpr uint64_t kLogLimitBytes = 1024 * 1024;
constexpr uint64_t kLogKeptBytes = 256 * 1024;

// Directs every later log call to `logFile`; an empty path silences the log.
// A log grown past kLogLimitBytes is cut to its last kLogKeptBytes first.
void setLogFile(Platform& platform, const std::u16string& logFile);
// Also writes every message to standard error (the program does; tests need not).
void setLogEcho(bool on);

// Narrow printf-style message.
void logMessage(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// UTF-16 message. The format understands %s (const char16_t*), %d (int) and
// %u (unsigned); the text is cut at 1023 units and written in the local encoding.
void logWide(const char16_t* format, ...);
std::u16string formatWide(const char16_t* format, ...);

// A line on standard output (the "src dir:", "src:", "dst:" trace of the rules).
void printLine(const char* label, const std::u16string& value);

} // namespace vadrix
