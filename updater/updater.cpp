#include "updater.h"

#include "extract.h"
#include "pathrules.h"
#include "platform.h"
#include "rulefile.h"
#include "updatelog.h"

#include <cstdio>

namespace vadrix {

namespace {
    constexpr int kLastCheck = 5;
    constexpr int kTerminateCheck = 3;
    constexpr unsigned kCheckDelayMs = 1000;

    bool isVersionSwitch(const std::u16string& argument)
    {
        return argument == u"-v" || argument == u"--version" || argument == u"v";
    }
} // namespace

bool isKnownSwitch(const std::u16string& argument)
{
    return argument == u"/forusevadrixebookonly" || argument == u"-foruselumetra" || argument == u"-forusevadrixebook";
}

std::u16string completeTargetPath(const std::u16string& target)
{
    std::u16string path = target;
    if (!contains(path, u"Lumetra")
        && (endsWith(path, u"Vadrix eBook") || endsWith(path, u"Vadrix eBook/") || endsWith(path, u"Vadrix eBook\\")))
        joinPath(path, kEbookExecutable);
    return path;
}

bool waitForTarget(Platform& platform, const std::u16string& target)
{
    const std::u16string name = fileNamePart(target);
    int check = 1;
    bool running = platform.checkProcess(name, false);
    while (running) {
        if (check > kLastCheck)
            return false;
        if (check == kTerminateCheck)
            logWide(u"terminating target app (%s) after %d sec", name.c_str(), kTerminateCheck);
        else
            logWide(u"waiting (%d-sec) for target app (%s) closing", check, name.c_str());
        ++check;
        platform.sleepMs(kCheckDelayMs);
        running = platform.checkProcess(name, check == kTerminateCheck);
    }
    return true;
}

int runUpdater(Platform& platform, const std::vector<std::u16string>& arguments)
{
    if (arguments.size() == 1 && isVersionSwitch(arguments[0])) {
        std::printf("Vadrix Updater (version: %d.%d.%d.%d)\n", kVersion[0], kVersion[1], kVersion[2], kVersion[3]);
        return 0;
    }
    if (arguments.size() != 3) {
        logMessage("incorrect arguments");
        return 1;
    }
    if (!isKnownSwitch(arguments[0])) {
        logWide(u"first argument is incorrect: %s", arguments[0].c_str());
        return 1;
    }
    const std::u16string& package = arguments[1];
    if (platform.pathKind(package) != PathKind::File) {
        logWide(u"could not find updates file: %s", package.c_str());
        return 1;
    }
    const std::u16string temp = platform.tempFolder().substr(0, kMaxPath - 1);
    const std::u16string target = completeTargetPath(arguments[2]);
    if (platform.pathKind(target) != PathKind::File) {
        logWide(u"could not find target app: %s", target.c_str());
        return 1;
    }
    // Nothing may change on disk before the target has gone.
    if (!waitForTarget(platform, target)) {
        logWide(u"target app is still running: %s", target.c_str());
        return 1;
    }
    if (!extractArchive(platform, package, temp)) {
        logWide(u"could not extract archive: '%s' to dir: '%s'", package.c_str(), temp.c_str());
        return 1;
    }
    std::u16string work = temp;
    joinPath(work, baseName(package));
    if (!applyRuleFile(platform, work, target))
        return 1;
    if (!platform.deleteTree(work))
        logWide(u"remove temp (%s): failed", work.c_str());
    logMessage("all done!");
    if (platform.launchDetached(target))
        logMessage("target app launched!");
    else
        logWide(u"could not launch target app: %s", target.c_str());
    return 0;
}

} // namespace vadrix
