/*
 * Keeps one process-wide log destination, set by setLogFile and setLogEcho and read by every
 * logging call. logMessage formats narrow printf text, and logWide formats UTF-16 text with a
 * small %s/%d/%u formatter and converts it to the local encoding through the Platform. Both end in
 * appendLine, which echoes to standard error when asked and appends a time-stamped line to the
 * file. Until a Platform has been set, wide messages are dropped entirely, echo included.
 */
#include "updatelog.h"

#include "pathrules.h"
#include "platform.h"
#include "textconv.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <vector>

namespace vadrix {

namespace {
    constexpr size_t kWideMessageUnits = 1024;

    struct LogTarget
    {
        Platform* platform = nullptr;
        std::u16string file;
        bool echo = false;
    };

    // Created on first call, so logging works no matter when the first message comes.
    LogTarget& logTarget()
    {
        static LogTarget target;
        return target;
    }

    void echo(const std::string& message);

    void appendLine(const std::string& message)
    {
        LogTarget& target = logTarget();
        if (target.echo)
            echo(message);
        // Echo comes before this check, so messages reach standard error even with no log file
        // set.
        if (!target.platform || target.file.empty())
            return;
        // The file is reopened in append mode and closed again for each line, so nothing stays
        // open between messages.
        std::FILE* f = target.platform->openFile(target.file, "ab");
        if (!f)
            return;
        std::time_t now = std::time(nullptr);
        std::tm local {};
#ifdef _WIN32
        localtime_s(&local, &now);
#else
        localtime_r(&now, &local);
#endif
        char stamp[64];
        // strftime returns 0 when the stamp does not fit, and the line is then written without a
        // stamp.
        const size_t stampLength = std::strftime(stamp, sizeof stamp, "%Y.%m.%d %H:%M:%S - ", &local);
        std::fwrite(stamp, 1, stampLength, f);
        std::fwrite(message.data(), 1, message.size(), f);
        std::fputc('\n', f);
        std::fclose(f);
    }

    // Whoever runs the updater by hand sees at once what it logs.
    void echo(const std::string& message)
    {
        std::fprintf(stderr, "vadrixupdate: %s\n", message.c_str());
        std::fflush(stderr);
    }

    // Keeps the log from growing without limit: when it has passed `limit`, only
    // its last `keep` bytes stay, from the start of a line.
    void capLogFile(Platform& platform, const std::u16string& file, uint64_t limit, uint64_t keep)
    {
        const uint64_t size = platform.fileSize(file);
        if (size <= limit)
            return;
        std::FILE* in = platform.openFile(file, "rb");
        if (!in)
            return;
        std::string tail(static_cast<size_t>(keep), '\0');
        // A negative offset from SEEK_END reads exactly the last `keep` bytes. When the read
        // fails, the file is left as it is.
        bool ok = std::fseek(in, -static_cast<long>(keep), SEEK_END) == 0;
        ok = ok && std::fread(&tail[0], 1, tail.size(), in) == tail.size();
        std::fclose(in);
        const size_t lineStart = tail.find('\n');
        if (!ok || lineStart == std::string::npos)
            return;
        // The tail usually begins mid-line, so everything up to and including its first newline
        // goes. A tail without any newline leaves the file untouched.
        tail.erase(0, lineStart + 1);
        // "wb" truncates the file, which then holds only the kept tail.
        std::FILE* out = platform.openFile(file, "wb");
        if (!out)
            return;
        std::fwrite(tail.data(), 1, tail.size(), out);
        std::fclose(out);
    }

    void appendNumber(std::u16string& out, long long value)
    {
        const std::string digits = std::to_string(value);
        out.append(digits.begin(), digits.end());
    }

    std::u16string formatWideList(const char16_t* format, va_list args)
    {
        std::u16string out;
        for (const char16_t* p = format; *p; ++p) {
            // A '%' at the very end is copied as it is.
            if (*p != u'%' || !p[1]) {
                out.push_back(*p);
                continue;
            }
            ++p;
            switch (*p) {
            case u's': {
                const char16_t* text = va_arg(args, const char16_t*);
                out.append(text ? text : u"(null)");
                break;
            }
            case u'd':
                appendNumber(out, va_arg(args, int));
                break;
            case u'u':
                appendNumber(out, va_arg(args, unsigned));
                break;
            // Unknown conversions print their own character, so "%%" yields "%".
            default:
                out.push_back(*p);
                break;
            }
        }
        // Long results keep their first 1023 units, so a 2000-unit text is cut to 1023.
        if (out.size() > kWideMessageUnits - 1)
            out.resize(kWideMessageUnits - 1);
        return out;
    }
} // namespace

std::u16string logFilePathFor(const std::u16string& executablePath)
{
    // Scanning back from the end, the first '.', separator or ':' decides. A dot found before any
    // separator is cut, so "C:\app\vadrixupdate.exe" gives "C:\app\vadrixupdate.txt", while
    // "/opt/v.d/run" gives "/opt/v.d/run.txt".
    std::u16string path = executablePath.substr(0, kMaxPath - 1);
    for (size_t i = path.size(); i > 0; --i) {
        const char16_t c = path[i - 1];
        if (c == u'.' || c == u'/' || c == u'\\' || c == u':') {
            if (c == u'.')
                path.resize(i - 1);
            break;
        }
    }
    return path + u".txt";
}

void setLogFile(Platform& platform, const std::u16string& logFile)
{
    logTarget().platform = &platform;
    logTarget().file = logFile;
    if (!logFile.empty())
        capLogFile(platform, logFile, kLogLimitBytes, kLogKeptBytes);
}

void setLogEcho(bool on)
{
    logTarget().echo = on;
}

void logMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The size is measured with a copy because vsnprintf consumes the va_list. A zero or negative
    // length still logs an empty line.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message;
    if (length > 0) {
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        message.assign(buffer.data(), static_cast<size_t>(length));
    }
    va_end(args);
    appendLine(message);
}

std::u16string formatWide(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::u16string text = formatWideList(format, args);
    va_end(args);
    return text;
}

void logWide(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::u16string text = formatWideList(format, args);
    va_end(args);
    LogTarget& target = logTarget();
    if (target.platform)
        appendLine(target.platform->toLocalText(text));
}

void printLine(const char* label, const std::u16string& value)
{
    LogTarget& target = logTarget();
    // Without a Platform the value is printed as UTF-8.
    const std::string text = target.platform ? target.platform->toLocalText(value) : utf16ToUtf8(value);
    std::printf("%s: %s\n", label, text.c_str());
    std::fflush(stdout);
}

} // namespace vadrix
