#include "updater.h"

#include "extract.h"
#include "installedversion.h"
#include "pathrules.h"
#include "platform.h"
#include "publisherkey.h"
#include "release.h"
#include "rulefile.h"
#include "textconv.h"
#include "updatelog.h"

#include <cstdio>
#include <new>
#include <optional>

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
    bool running = platform.checkProcess(target, false);
    while (running) {
        if (check > kLastCheck)
            return false;
        if (check == kTerminateCheck)
            logWide(u"terminating target app (%s) after %d sec", name.c_str(), kTerminateCheck);
        else
            logWide(u"waiting (%d-sec) for target app (%s) closing", check, name.c_str());
        ++check;
        platform.sleepMs(kCheckDelayMs);
        running = platform.checkProcess(target, check == kTerminateCheck);
    }
    return true;
}

void printUsage()
{
    std::printf("Usage: vadrixupdate SWITCH PACKAGE TARGET\n"
                "       vadrixupdate -v | --version | v\n"
                "\n"
                "Waits for the program TARGET to end, unpacks the update PACKAGE (a 7z archive\n"
                "with one top folder named like the package file), applies its \"update.rule\" to\n"
                "the folder of TARGET, all or nothing, and starts TARGET again.\n"
                "The package's manifest must be signed with the publisher's key (built in, or\n"
                "\"publisher.pub\" in the folder of TARGET) and name a version newer than the\n"
                "installed one, recorded in \"installed.version\" there (major*100000 +\n"
                "minor*1000 + patch; written by the installation and after every update).\n"
                "SWITCH is the calling product's: /forusevadrixebookonly, -foruselumetra or\n"
                "-forusevadrixebook. Exit code 0 when the update is in place, 1 otherwise; the\n"
                "log is written beside this program.\n");
}

namespace {
    // After a failure the user keeps working with the program as it was.
    void relaunch(Platform& platform, const std::u16string& target)
    {
        if (platform.launchDetached(target))
            logMessage("target app launched!");
        else
            logWide(u"could not launch target app: %s", target.c_str());
    }

    constexpr uint64_t kMaxPackageTextBytes = 16 * 1024 * 1024;

    // A file of the unpacked package, byte for byte; none when it is missing or no plain file.
    std::optional<std::string> unpackedText(Platform& platform, const std::u16string& work, const char16_t* name)
    {
        std::u16string path = work;
        joinPath(path, name);
        // The texts beside the payload are small; a huge one is not read into memory.
        if (platform.entryKind(path) != PathKind::File || platform.fileSize(path) > kMaxPackageTextBytes)
            return std::nullopt;
        std::vector<uint8_t> bytes;
        platform.readWholeFile(path, bytes);
        return std::string(bytes.begin(), bytes.end());
    }

    // The unpacked package must be a signed release newer than what is installed;
    // `texts` receives what was checked.
    std::optional<ReleaseCheck> checkUnpackedRelease(
        Platform& platform, const std::u16string& work, const std::u16string& installation, PackageTexts& texts)
    {
        texts.manifest = unpackedText(platform, work, kManifestFileName);
        texts.signature = unpackedText(platform, work, kSignatureFileName);
        texts.rules = unpackedText(platform, work, u"update.rule").value_or(std::string());
        const uint32_t installed = recordedVersion(platform, installation);
        const ReleaseCheck check = checkRelease(texts, installedPublisherKey(platform, installation), installed);
        logMessage("%s", releaseStatusText(check, installed).c_str());
        if (check.status != ReleaseStatus::Accepted)
            return std::nullopt;
        return check;
    }

    // Hidden new files that killed runs left beside the files this package's rules write.
    void removeLeftovers(Platform& platform, const std::string& ruleText, const std::u16string& installation)
    {
        for (const Rule& rule : parseRuleText(ruleText.c_str()).rules) {
            std::u16string destination = installation;
            const std::u16string name = utf8ToUtf16(rule.name);
            if ((rule.operation != RuleOperation::Copy && rule.operation != RuleOperation::Patch)
                || !isContainedName(name) || !joinPath(destination, name))
                continue;
            for (const std::u16string& removed : platform.removeLeftoversBeside(destination))
                logWide(u"removed a leftover of an earlier run: %s", removed.c_str());
        }
    }

    // Unpacks the package into `root`, checks its signature and applies its rules.
    bool installPackage(
        Platform& platform, const std::u16string& package, const std::u16string& root, const std::u16string& target)
    {
        const std::u16string top = baseName(package);
        if (!extractArchive(platform, package, root, top)) {
            logWide(u"could not extract archive: '%s' to dir: '%s'", package.c_str(), root.c_str());
            return false;
        }
        std::u16string work = root;
        joinPath(work, top);
        const std::u16string installation = parentFolder(target).value_or(u"./");
        PackageTexts texts;
        const auto release = checkUnpackedRelease(platform, work, installation, texts);
        if (!release)
            return false;
        removeLeftovers(platform, texts.rules, installation);
        if (applyRuleFile(platform, work, target) != ApplyResult::Done)
            return false;
        if (!recordVersion(platform, installation, release->manifest.version))
            logMessage("could not record the installed version %u", release->manifest.version);
        return true;
    }

    // Work folders of runs that were killed before they could remove them.
    void removeOldWorkFolders(Platform& platform, const std::u16string& temp)
    {
        for (const std::u16string& removed : platform.removeOldWorkFolders(temp, kStaleWorkFolderSeconds))
            logWide(u"removed an old work folder: %s", removed.c_str());
    }

    // Removes the updater's own work folder and nothing else.
    void removeWorkFolder(Platform& platform, const std::u16string& folder)
    {
        if (!platform.deleteTree(folder))
            logWide(u"remove temp (%s): failed", folder.c_str());
    }
} // namespace

int runUpdater(Platform& platform, const std::vector<std::u16string>& arguments)
{
    if (arguments.size() == 1 && isVersionSwitch(arguments[0])) {
        std::printf("Vadrix Updater (version: %d.%d.%d.%d)\n", kVersion[0], kVersion[1], kVersion[2], kVersion[3]);
        return 0;
    }
    if (arguments.size() != 3) {
        logMessage("incorrect arguments");
        // Asked for help or not, a run without its three arguments has failed.
        if (arguments.size() == 1 && (arguments[0] == u"-h" || arguments[0] == u"--help"))
            printUsage();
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
    removeOldWorkFolders(platform, temp);
    // Nothing may change on disk before the target has gone.
    if (!waitForTarget(platform, target)) {
        logWide(u"target app is still running: %s", target.c_str());
        return 1;
    }
    // A fresh folder of our own: nothing planted beforehand can be in it, and
    // removing it afterwards removes nothing else.
    const std::u16string root = platform.createPrivateFolder(temp);
    if (root.empty() || root.size() >= kMaxPath) {
        if (!root.empty())
            platform.deleteTree(root);
        logWide(u"could not create a work folder in: %s", temp.c_str());
        relaunch(platform, target);
        return 1;
    }
    bool installed = false;
    // Sizes come from a downloaded file: running out of memory fails the update
    // like anything else (the unfinished transaction puts the old files back).
    try {
        installed = installPackage(platform, package, root, target);
    } catch (const std::bad_alloc&) {
        logMessage("out of memory; update rolled back");
    }
    removeWorkFolder(platform, root);
    if (installed)
        logMessage("all done!");
    relaunch(platform, target);
    return installed ? 0 : 1;
}

} // namespace vadrix
