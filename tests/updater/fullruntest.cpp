// Whole runs of the real vadrixupdate on a package made by the publisher's tool:
// from package to relaunch, and hostile packages, work folders, leftovers and kills
// that leave the installation whole.
#include "packagemaker.h"
#include "testsupport.h"
#include "updater.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace vadrix;
using namespace testing_support;

namespace {

// Installs the helper as the target program, makes a package with the publisher's
// tool and lets the real vadrixupdate apply it.
class FullRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        fs::copy_file(VADRIXUPDATE_PATH, m_bin / "vadrixupdate");
        makeFolders(m_old / "data");
        makeFolders(m_new / "data/Ҳадис");
        const std::string program = readFile(UPDATER_TARGET_HELPER);
        writeFile(m_old / "data/stay.txt", "unchanged");
        writeFile(m_new / "data/stay.txt", "unchanged");
        writeFile(m_old / "data/big.dat", std::string(50000, 'a') + "old tail");
        writeFile(m_new / "data/big.dat", std::string(50000, 'a') + "new tail, a little longer");
        writeFile(m_new / "data/Ҳадис/китоб.txt", "янги");
        // Every release ships the publisher's public key; the secret one stays with the publisher.
        installPublisherKey(m_old.path());
        installPublisherKey(m_new.path());
        writeFile(m_keys / "publisher.key", testPublisherKeys().secret);
        // The new program is the old one with a few bytes more: still runnable.
        m_program = program;
        m_newProgram = program + "release 1.0.2";
    }

    // The publisher's way: "ravsal-package package --sign-key ... --version ...".
    void makeSignedPackage(const std::string& package, const std::string& version = "1.0.2")
    {
        std::string output;
        ASSERT_EQ(run({ RAVSAL_PACKAGE_PATH, "package", "--sign-key", m_keys / "publisher.key", "--version", version,
                          m_old.path(), m_new.path(), package },
                      {}, &output),
            0)
            << output;
    }

    // The new release as the updater leaves it: with the version it recorded.
    std::vector<std::pair<std::string, std::string>> updatedTree(const std::string& version = "100002")
    {
        TempFolder expected;
        run({ "cp", "-a", m_new.path() + "/.", expected.path() });
        writeFile(expected / "installed.version", version + "\n");
        return treeOf(expected.path());
    }

    std::vector<std::string> runUpdaterProgram(const std::string& package, const std::string& target, int& exitCode)
    {
        exitCode
            = run({ m_bin / "vadrixupdate", "/forusevadrixebookonly", package, target }, { "TMPDIR=" + m_temp.path() });
        return logLines(m_bin / "vadrixupdate.txt");
    }

    // Waits for the relaunched program to leave its mark.
    static bool launched(const std::string& program, int tries = 300)
    {
        for (int i = 0; i < tries; ++i) {
            if (exists(program + ".launched"))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    TempFolder m_bin, m_old, m_new, m_install, m_temp, m_packages, m_keys;
    std::string m_program, m_newProgram;
};

TEST_F(FullRun, FromPackageToRelaunch)
{
    struct Case
    {
        const char* label;
        std::string folder; // installation folder below m_install
        std::string executable;
        bool passFolder; // the target given as the folder, completed by the updater
    };
    const std::vector<Case> cases = {
        { "main program passes its own path", "ravsal", "ravsal", false },
        { "folder of the eBook product", "Vadrix eBook", u8(kEbookExecutable), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::remove((m_bin / "vadrixupdate.txt").c_str());
        writeFile(m_old / c.executable, m_program);
        writeFile(m_new / c.executable, m_newProgram);
        chmod((m_old / c.executable).c_str(), 0755);
        chmod((m_new / c.executable).c_str(), 0755);
        const std::string package = m_packages / "ravsal-1.0.1-1.0.2.rvq";
        makeSignedPackage(package);
        EXPECT_EQ(readFile(m_new / "installed.version"), "100002\n") << "the release tree names its version";
        struct stat record;
        ASSERT_EQ(stat((m_new / "installed.version").c_str(), &record), 0);
        EXPECT_EQ(record.st_mode & 0777, 0644u) << "readable by all, as the rest of the tree";

        const std::string install = m_install / c.folder;
        run({ "cp", "-a", m_old.path(), install });
        const std::string program = install + "/" + c.executable;
        int exitCode = -1;
        const auto lines = runUpdaterProgram(package, c.passFolder ? install + "/" : program, exitCode);
        EXPECT_EQ(exitCode, 0);
        // Folders first, then the files in name order, each by its cheapest operation.
        std::map<std::string, std::string> fileLines = {
            { "data/big.dat", "patch(data/big.dat): ok" },
            { "data/stay.txt", "check(data/stay.txt): ok" },
            { "data/Ҳадис/китоб.txt", "copy(data/Ҳадис/китоб.txt): ok" },
            { c.executable, "patch(" + c.executable + "): ok" },
            { "publisher.pub", "check(publisher.pub): ok" },
            // Written into the release tree by the package tool; the updater records it again.
            { "installed.version", "copy(installed.version): ok" },
        };
        std::vector<std::string> expected = { "signed release 100002 accepted", "mkdir(data/Ҳадис): ok" };
        for (const auto& [name, line] : fileLines)
            expected.push_back(line);
        expected.insert(expected.end(), { "all done!", "target app launched!" });
        EXPECT_EQ(lines, expected);
        EXPECT_TRUE(launched(program)) << "the target was started again";
        // The updater caps its own memory; the program it starts gets the limit it had before.
        rlimit own {};
        getrlimit(RLIMIT_AS, &own);
        const std::string limit
            = own.rlim_cur == RLIM_INFINITY ? std::string("unlimited") : std::to_string(own.rlim_cur);
        for (int i = 0; i < 100 && readFile(program + ".launched").find('\n') == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_NE(readFile(program + ".launched").find("as-limit: " + limit + "\n"), std::string::npos)
            << readFile(program + ".launched");
        std::remove((program + ".launched").c_str());
        EXPECT_EQ(treeOf(install), updatedTree());
        EXPECT_TRUE(treeOf(m_temp.path()).empty()) << "the work folder is removed";
        std::remove((m_old / c.executable).c_str());
        std::remove((m_new / c.executable).c_str());
    }
}

// Installs the old tree with the helper as its program and makes the package.
class HostileRun : public FullRun
{
protected:
    void SetUp() override
    {
        FullRun::SetUp();
        writeFile(m_old / "ravsal", m_program);
        writeFile(m_new / "ravsal", m_newProgram);
        chmod((m_old / "ravsal").c_str(), 0755);
        chmod((m_new / "ravsal").c_str(), 0755);
        makeSignedPackage(m_package);
        run({ "cp", "-a", m_old.path(), m_installed });
    }

    const std::string m_package = m_packages / "ravsal-1.0.1-1.0.2.rvq";
    const std::string m_installed = m_install / "ravsal";
};

TEST_F(HostileRun, PackageFolderMustMatchItsName)
{
    const std::string renamed = m_packages / "ravsal-update.rvq";
    std::rename(m_package.c_str(), renamed.c_str());
    const std::string program = m_installed + "/ravsal";
    const auto before = treeOf(m_installed);

    int exitCode = -1;
    const auto lines = runUpdaterProgram(renamed, program, exitCode);
    EXPECT_EQ(exitCode, 1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(
        lines[0].rfind("could not extract archive: '" + renamed + "' to dir: '" + m_temp.path() + "/vadrixupdate-", 0),
        0u)
        << lines[0];
    EXPECT_EQ(lines[1], "target app launched!") << "the user keeps the old program";
    EXPECT_TRUE(launched(program));
    std::remove((program + ".launched").c_str());
    EXPECT_EQ(treeOf(m_installed), before);
    EXPECT_TRUE(treeOf(m_temp.path()).empty()) << "its own work folder is removed";
}

// A package named ".7z" or "..7z" once made the work folder the temporary folder
// itself; now the updater only ever removes the fresh folder it made.
TEST_F(HostileRun, PackageNamesThatAreNoFolderName)
{
    writeFile(m_temp / "someone-else.txt", "keep");
    makeFolders(m_temp / "other-program");
    writeFile(m_temp / "other-program/state", "keep");
    const auto before = treeOf(m_installed);
    for (const std::string name : { ".7z", "..7z", ".rvq" }) {
        SCOPED_TRACE(name);
        const std::string package = m_packages / name;
        run({ "cp", m_package, package });
        std::remove((m_bin / "vadrixupdate.txt").c_str());
        int exitCode = -1;
        runUpdaterProgram(package, m_installed + "/ravsal", exitCode);
        EXPECT_EQ(exitCode, 1);
        EXPECT_TRUE(launched(m_installed + "/ravsal"));
        std::remove((m_installed + "/ravsal.launched").c_str());
        EXPECT_EQ(readFile(m_temp / "someone-else.txt"), "keep");
        EXPECT_EQ(readFile(m_temp / "other-program/state"), "keep");
        EXPECT_EQ(treeOf(m_temp.path()).size(), 3u);
        EXPECT_EQ(treeOf(m_installed), before);
    }
}

// Whatever waits in the temporary folder under the package's name (a link into
// another folder, or a rule file and payload planted there) is neither used nor touched.
TEST_F(HostileRun, PlantedWorkFolderIsIgnored)
{
    TempFolder victim;
    writeFile(victim / "precious.txt", "keep");
    const std::string planted = m_temp / "ravsal-1.0.1-1.0.2";
    struct Plant
    {
        const char* label;
        std::function<void()> make;
    };
    const std::vector<Plant> plants = {
        { "link to another folder", [&] { symlink(victim.path().c_str(), planted.c_str()); } },
        { "rule file and payload",
            [&] {
                makeFolders(planted);
                writeFile(planted + "/update.rule", R"([{"name": "evil.txt", "oper": 1}])");
                writeFile(planted + "/evil.txt", "planted");
            } },
    };
    for (const Plant& plant : plants) {
        SCOPED_TRACE(plant.label);
        run({ "rm", "-rf", m_installed, planted });
        run({ "cp", "-a", m_old.path(), m_installed });
        plant.make();
        const auto plantedBefore = treeOf(m_temp.path());
        int exitCode = -1;
        const auto lines = runUpdaterProgram(m_package, m_installed + "/ravsal", exitCode);
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(lines.back(), "target app launched!");
        EXPECT_TRUE(launched(m_installed + "/ravsal"));
        std::remove((m_installed + "/ravsal.launched").c_str());
        EXPECT_EQ(treeOf(m_installed), updatedTree());
        EXPECT_EQ(
            treeOf(victim.path()), (std::vector<std::pair<std::string, std::string>> { { "precious.txt", "keep" } }));
        EXPECT_EQ(treeOf(m_temp.path()), plantedBefore) << "what was there stays, and nothing is added";
    }
}

// A read-only installation folder: nothing can be prepared there, so nothing
// changes, the run fails, and the old program comes back.
TEST_F(HostileRun, ReadOnlyInstallationIsLeftAsItWas)
{
    TestPlatform platform;
    LogCapture log(platform);
    platform.temp = u16(m_temp.path() + "/");
    platform.unwritableBeside = u16(m_installed + "/");
    const std::string program = m_installed + "/ravsal";
    const auto before = treeOf(m_installed);
    testing::internal::CaptureStdout();
    EXPECT_EQ(runUpdater(platform, { u"/forusevadrixebookonly", u16(m_package), u16(program) }), 1);
    testing::internal::GetCapturedStdout();
    const std::vector<std::string> lines = log.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "update rolled back");
    EXPECT_EQ(lines.back(), "target app launched!");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "all done!"), 0);
    EXPECT_EQ(platform.launched, std::vector<std::u16string> { u16(program) });
    EXPECT_EQ(treeOf(m_installed), before);
    EXPECT_TRUE(treeOf(m_temp.path()).empty());
}

// A package whose header claims to unpack to 22 GB (found by fuzzing) fails at
// once under the updater's memory cap, whatever the machine would overcommit.
TEST_F(HostileRun, HugeClaimedSizesFailCleanly)
{
    const std::string package = m_packages / "ravsal-1.0.1-1.0.2.rvq";
    writeFile(package, hugeHeaderArchive());
    const auto before = treeOf(m_installed);
    int exitCode = -1;
    const auto lines = runUpdaterProgram(package, m_installed + "/ravsal", exitCode);
    EXPECT_EQ(exitCode, 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("could not extract archive: '" + package + "'", 0), 0u) << lines.front();
    EXPECT_TRUE(launched(m_installed + "/ravsal"));
    std::remove((m_installed + "/ravsal.launched").c_str());
    EXPECT_EQ(treeOf(m_installed), before);
    EXPECT_TRUE(treeOf(m_temp.path()).empty());
}

// Whatever a server or the network hands over, only a package signed with the
// installation's publisher key and newer than the installed release is applied;
// anything else leaves the installation as it was and starts the old program again.
TEST_F(HostileRun, OnlySignedNewerReleasesAreApplied)
{
    const auto makeWithLibrary = [this](const std::string& secretKey, uint32_t version) {
        ravsal::package::PackageOptions options;
        options.secretKey = secretKey;
        options.version = version;
        ravsal::package::PackageSummary summary;
        std::string error;
        EXPECT_TRUE(ravsal::package::makePackage(m_old.path(), m_new.path(), m_package, options, summary, error))
            << error;
    };
    struct Case
    {
        const char* label;
        std::function<void()> prepare; // makes the package and adjusts the installation
        std::string verdict; // the log line of the signature and version check
    };
    const std::string unsignedLine = "the package is not signed; refused";
    const std::vector<Case> cases = {
        { "unsigned, as packages used to be", [&] { makeWithLibrary("", 0); }, unsignedLine },
        { "right hashes and version but no signature", [&] { makeWithLibrary("", 100002); }, unsignedLine },
        { "signed by another publisher", [&] { makeWithLibrary(otherPublisherKeys().secret, 100002); },
            "the package's signature is not the publisher's; refused" },
        { "the installation has no publisher key",
            [&] {
                makeSignedPackage(m_package);
                std::remove((m_installed + "/publisher.pub").c_str());
            },
            "no readable publisher key is installed (built in or publisher.pub); no package can be trusted" },
        { "a key file that is no public key",
            [&] {
                makeSignedPackage(m_package);
                writeFile(m_installed + "/publisher.pub", testPublisherKeys().secret);
            },
            "no readable publisher key is installed (built in or publisher.pub); no package can be trusted" },
        { "an older release than the recorded one",
            [&] {
                makeSignedPackage(m_package, "1.0.0");
                writeFile(m_installed + "/installed.version", "100001\n");
            },
            "the package is release 100000, not newer than the installed 100001; refused" },
        { "the recorded release again",
            [&] {
                makeSignedPackage(m_package);
                writeFile(m_installed + "/installed.version", "100002\n");
            },
            "the package is release 100002, not newer than the installed 100002; refused" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        run({ "rm", "-rf", m_installed, m_package });
        run({ "cp", "-a", m_old.path(), m_installed });
        c.prepare();
        const auto before = treeOf(m_installed);
        std::remove((m_bin / "vadrixupdate.txt").c_str());
        EXPECT_EQ(run({ m_bin / "vadrixupdate", "/forusevadrixebookonly", m_package, m_installed + "/ravsal" },
                      { "TMPDIR=" + m_temp.path() }),
            1);
        EXPECT_EQ(
            logLines(m_bin / "vadrixupdate.txt"), (std::vector<std::string> { c.verdict, "target app launched!" }));
        EXPECT_TRUE(launched(m_installed + "/ravsal"));
        std::remove((m_installed + "/ravsal.launched").c_str());
        EXPECT_EQ(treeOf(m_installed), before);
        EXPECT_TRUE(treeOf(m_temp.path()).empty());
    }

    // The recorded version, one below the release, lets it through.
    run({ "rm", "-rf", m_installed });
    run({ "cp", "-a", m_old.path(), m_installed });
    writeFile(m_installed + "/installed.version", "100001\n");
    makeSignedPackage(m_package);
    EXPECT_EQ(run({ m_bin / "vadrixupdate", "/forusevadrixebookonly", m_package, m_installed + "/ravsal" },
                  { "TMPDIR=" + m_temp.path() }),
        0);
    EXPECT_TRUE(launched(m_installed + "/ravsal"));
    std::remove((m_installed + "/ravsal.launched").c_str());
    EXPECT_EQ(treeOf(m_installed), updatedTree());
}

// The updater takes three arguments; a fourth (the reader once passed its version)
// is refused before anything is touched or started.
TEST_F(HostileRun, AFourthArgumentIsRefusedBeforeAnythingHappens)
{
    const auto before = treeOf(m_installed);
    std::remove((m_bin / "vadrixupdate.txt").c_str());
    EXPECT_EQ(run({ m_bin / "vadrixupdate", "/forusevadrixebookonly", m_package, m_installed + "/ravsal", "100001" },
                  { "TMPDIR=" + m_temp.path() }),
        1);
    EXPECT_EQ(logLines(m_bin / "vadrixupdate.txt"), std::vector<std::string> { "incorrect arguments" });
    EXPECT_FALSE(launched(m_installed + "/ravsal", 50));
    EXPECT_EQ(treeOf(m_installed), before);
    EXPECT_TRUE(treeOf(m_temp.path()).empty());
}

// Killed runs leave work folders in the temporary folder and hidden new files
// beside the installed ones. The next run removes its own leftovers, old enough,
// and nothing else: no link is followed, nobody else's folder is touched.
TEST_F(HostileRun, LeftoversOfKilledRunsAreSwept)
{
    TempFolder victim;
    writeFile(victim / "precious.txt", "keep");
    // Two days back, for the entry itself (a link, not what it points to).
    const auto makeOld = [](const std::string& path) {
        timespec times[2];
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 2 * 24 * 60 * 60;
        times[1] = times[0];
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
    };
    const auto makeFolder = [](const std::string& path, mode_t mode) {
        makeFolders(path);
        chmod(path.c_str(), mode);
    };
    struct Planted
    {
        std::string path;
        bool removed;
    };
    std::vector<Planted> planted;
    const std::string killed = m_temp / "vadrixupdate-k1ll3d";
    makeFolder(killed, 0700);
    writeFile(killed + "/ravsal-1.0.1-1.0.2/ravsal.hdt", "half a package");
    symlink(victim.path().c_str(), (killed + "/into-victim").c_str());
    makeOld(killed);
    planted.push_back({ killed, true });
    const std::string recent = m_temp / "vadrixupdate-r3c3nt";
    makeFolder(recent, 0700);
    planted.push_back({ recent, false }); // maybe a run going on right now
    const std::string open = m_temp / "vadrixupdate-0p3n00";
    makeFolder(open, 0755);
    makeOld(open);
    planted.push_back({ open, false }); // not made by mkdtemp
    const std::string link = m_temp / "vadrixupdate-l1nk00";
    symlink(victim.path().c_str(), link.c_str());
    makeOld(link);
    planted.push_back({ link, false });
    const std::string file = m_temp / "vadrixupdate-f1l300";
    writeFile(file, "not a folder");
    makeOld(file);
    planted.push_back({ file, false });
    const std::string longer = m_temp / "vadrixupdate-longer1";
    makeFolder(longer, 0700);
    makeOld(longer);
    planted.push_back({ longer, false });
    // Only root can give a folder away; elsewhere this case cannot be made.
    if (geteuid() == 0) {
        const std::string foreign = m_temp / "vadrixupdate-0th3r0";
        makeFolder(foreign, 0700);
        ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
        makeOld(foreign);
        planted.push_back({ foreign, false });
    }
    // Beside the installed files: "data/big.dat" and "ravsal" are patched, "data/stay.txt" only checked.
    const std::string strayNew = m_installed + "/data/.big.dat.vadrix-new-a1b2c3";
    writeFile(strayNew, std::string(100000, 'x'));
    planted.push_back({ strayNew, true });
    const std::string strayProgram = m_installed + "/.ravsal.vadrix-new-q1w2e3";
    writeFile(strayProgram, "half a program");
    planted.push_back({ strayProgram, true });
    const std::string strayLink = m_installed + "/data/.big.dat.vadrix-new-l1nk00";
    symlink((victim / "precious.txt").c_str(), strayLink.c_str());
    planted.push_back({ strayLink, false });
    const std::string strayFolder = m_installed + "/data/.big.dat.vadrix-new-f0ld3r";
    makeFolder(strayFolder, 0755);
    planted.push_back({ strayFolder, false });
    const std::string notARuleFile = m_installed + "/data/.stay.txt.vadrix-new-a1b2c3";
    writeFile(notARuleFile, "beside a file only checked");
    planted.push_back({ notARuleFile, false });
    const std::string keptOld = m_installed + "/.ravsal.vadrix-old-q1w2e3";
    writeFile(keptOld, "an old copy");
    planted.push_back({ keptOld, false });

    int exitCode = -1;
    const auto lines = runUpdaterProgram(m_package, m_installed + "/ravsal", exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(launched(m_installed + "/ravsal"));
    std::remove((m_installed + "/ravsal.launched").c_str());
    for (const Planted& p : planted) {
        struct stat info;
        EXPECT_EQ(lstat(p.path.c_str(), &info) != 0, p.removed) << p.path;
    }
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "removed an old work folder: " + killed), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "removed a leftover of an earlier run: " + strayNew), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "removed a leftover of an earlier run: " + strayProgram), 1);
    EXPECT_EQ(treeOf(victim.path()), (std::vector<std::pair<std::string, std::string>> { { "precious.txt", "keep" } }));
    // Apart from what was planted and left alone, the installation is the new release.
    for (const Planted& p : planted) {
        if (!p.removed && p.path.rfind(m_installed, 0) == 0)
            run({ "rm", "-rf", p.path });
    }
    EXPECT_EQ(treeOf(m_installed), updatedTree());
}

// kill -9 at any moment of applying a package of large files: every installed
// file is afterwards wholly its old or wholly its new version.
TEST_F(HostileRun, KilledAtAnyMomentLeavesWholeFiles)
{
    std::mt19937 random(20261212);
    const auto bytes = [&random](size_t size) {
        std::string out(size, '\0');
        for (char& c : out)
            c = static_cast<char>(random());
        return out;
    };
    // Two files patched, two copied, one new: a few megabytes each.
    std::map<std::string, std::pair<std::string, std::string>> files;
    for (int i = 0; i < 2; ++i) {
        const std::string old = bytes(3u << 20);
        std::string next = old;
        for (size_t at = 1000; at < next.size(); at += 65536)
            next[at] = static_cast<char>(next[at] + 1);
        files["data/patched" + std::to_string(i) + ".bin"] = { old, next };
        files["data/copied" + std::to_string(i) + ".bin"] = { bytes(2u << 20), bytes(2u << 20) };
    }
    files["data/added.bin"] = { "", bytes(2u << 20) };
    for (const auto& [name, contents] : files) {
        if (!contents.first.empty())
            writeFile(m_old / name, contents.first);
        writeFile(m_new / name, contents.second);
    }
    makeSignedPackage(m_package);

    // One undisturbed run says how long applying takes.
    setenv("TMPDIR", m_temp.path().c_str(), 1);
    const auto startRun = [&] {
        run({ "rm", "-rf", m_installed });
        run({ "cp", "-a", m_old.path(), m_installed });
        return spawn({ m_bin / "vadrixupdate", "/forusevadrixebookonly", m_package, m_installed + "/ravsal" });
    };
    const auto began = std::chrono::steady_clock::now();
    pid_t pid = startRun();
    waitpid(pid, nullptr, 0);
    const auto fullRunMs
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
    for (const auto& [name, contents] : files)
        EXPECT_EQ(readFile(m_installed + "/" + name), contents.second) << name;

    int wholeOld = 0, wholeNew = 0, mixed = 0;
    for (int runIndex = 0; runIndex < 30; ++runIndex) {
        pid = startRun();
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % (fullRunMs + 1)));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        int asOld = 0, asNew = 0;
        for (const auto& [name, contents] : files) {
            const std::string path = m_installed + "/" + name;
            const bool present = exists(path);
            const std::string now = present ? readFile(path) : std::string();
            const bool isOld = contents.first.empty() ? !present : now == contents.first;
            const bool isNew = present && now == contents.second;
            EXPECT_TRUE(isOld || isNew) << name << " is cut or mixed after a kill in run " << runIndex;
            asOld += isOld;
            asNew += isNew;
        }
        const bool programWhole
            = readFile(m_installed + "/ravsal") == m_program || readFile(m_installed + "/ravsal") == m_newProgram;
        EXPECT_TRUE(programWhole) << "run " << runIndex;
        (asNew == 0 ? wholeOld : asOld == 0 ? wholeNew : mixed)++;
    }
    unsetenv("TMPDIR");
    std::printf(
        "note: after 30 kills within %lld ms: %d installations wholly old, %d wholly new, %d with some files of each\n",
        static_cast<long long>(fullRunMs), wholeOld, wholeNew, mixed);
}

} // namespace
