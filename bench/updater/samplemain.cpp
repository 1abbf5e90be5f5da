// A sample program built twice (an "old" and a "new" build) so the benchmark can
// diff two real builds of the same code. The new build carries a little more code
// up front, which moves every function after it, as a release usually does.
#include "deltamaker.h"
#include "platform.h"
#include "updatelog.h"
#include "updater.h"

#include <cstdio>
#include <string>
#include <vector>

#ifdef RAVSAL_SAMPLE_NEW_BUILD
namespace {
int releaseNotes(int argc)
{
    static const char* lines[] = { "faster delta application", "clearer log lines", "Cyrillic names in rules" };
    int shown = 0;
    for (const char* line : lines)
        shown += std::printf("- %s (%d)\n", line, argc) > 0;
    return shown;
}
} // namespace
#endif

int main(int argc, char** argv)
{
#ifdef RAVSAL_SAMPLE_NEW_BUILD
    if (argc > 2)
        return releaseNotes(argc);
#endif
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(std::u16string(argv[i], argv[i] + std::char_traits<char>::length(argv[i])));
    std::vector<uint8_t> a(16, 1), b(16, 2), delta;
    std::string error;
    if (argc == 2 && std::string(argv[1]) == "delta")
        return ravsal::package::makeDelta(a, b, delta, error) ? 0 : 1;
    return vadrix::runUpdater(vadrix::systemPlatform(), arguments);
}
