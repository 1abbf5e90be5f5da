/*
 * Writes timestamped log lines to standard error from any thread, escaping the text first;
 * setQuiet() suppresses only the info lines.
 */
#include "serverlog.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace serverlog {

namespace {

    std::mutex outputMutex;
    std::atomic<bool> quietOutput { false };

    void write(char level, const char* subsystem, const std::string& text)
    {
        if (quietOutput && level == 'I')
            return;
        const auto now = std::chrono::system_clock::now();
        const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
        std::tm parts {};
        // gmtime_r, the reentrant form, stamps the line in UTC without sharing a static buffer
        // between threads.
        gmtime_r(&seconds, &parts);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &parts);
        // Only the print holds the lock, so formatting runs in parallel while whole lines never
        // interleave.
        std::lock_guard<std::mutex> lock(outputMutex);
        std::fprintf(stderr, "%s [%c] [%s] %s\n", stamp, level, subsystem, escaped(text).c_str());
    }

} // namespace

std::string escaped(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const unsigned char c : text) {
        // A newline becomes \x0a and a backslash \x5c, so a literal \x in the text cannot pass for
        // an escape; bytes from 0x80 up pass through, which keeps UTF-8 readable.
        if (c < 0x20 || c == 0x7f || c == '\\') {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

void info(const char* subsystem, const std::string& text)
{
    write('I', subsystem, text);
}
void warning(const char* subsystem, const std::string& text)
{
    write('W', subsystem, text);
}
void error(const char* subsystem, const std::string& text)
{
    write('C', subsystem, text); // kept as written: logs/callers depend on it
}
void setQuiet(bool quiet)
{
    quietOutput = quiet;
}

} // namespace serverlog
