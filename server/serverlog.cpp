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
        gmtime_r(&seconds, &parts);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &parts);
        std::lock_guard<std::mutex> lock(outputMutex);
        std::fprintf(stderr, "%s [%c] [%s] %s\n", stamp, level, subsystem, text.c_str());
    }

} // namespace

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
