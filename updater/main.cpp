// vadrixupdate: replaces the files of an installed program while it is not running.
#include "platform.h"
#include "textconv.h"
#include "updatelog.h"
#include "updater.h"

#include <new>
#include <string>
#include <vector>

#ifdef _WIN32
int wmain(int argc, wchar_t** argv)
{
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
#else
int main(int argc, char** argv)
{
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(vadrix::utf8ToUtf16(argv[i]));
#endif
    vadrix::Platform& platform = vadrix::systemPlatform();
    vadrix::setLogFile(platform, vadrix::logFilePathFor(platform.ownExecutablePath()));
    vadrix::setLogEcho(true);
    platform.limitMemory(vadrix::kMemoryLimitBytes);
    // The run catches its own allocation failures; this is the last resort.
    try {
        return vadrix::runUpdater(platform, arguments);
    } catch (const std::bad_alloc&) {
        vadrix::logMessage("out of memory");
        return 1;
    }
}
