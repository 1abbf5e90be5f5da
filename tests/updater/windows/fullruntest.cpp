// Whole runs of the real vadrixupdate.exe on Windows: a package made with the
// publisher's package library, a target program that may still be running, and
// the relaunch afterwards.
#include "hostpath.h"
#include "packagemaker.h"
#include "testsupport.h"
#include "updater.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

using namespace vadrix;
using namespace testing_support;
namespace fs = std::filesystem;

namespace {

class FullRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::copy_file(fs::u8path(hostPath(VADRIXUPDATE_PATH)), fs::u8path(m_bin / "vadrixupdate.exe"));
        m_program = readFile(hostPath(UPDATER_TARGET_HELPER));
        makeFolders(m_old / "data");
        makeFolders(m_new / "data/Ҳадис");
        writeFile(m_old / "data/stay.txt", "unchanged");
        writeFile(m_new / "data/stay.txt", "unchanged");
        writeFile(m_old / "data/big.dat", std::string(50000, 'a') + "old tail");
        writeFile(m_new / "data/big.dat", std::string(50000, 'a') + "new tail, a little longer");
        writeFile(m_new / "data/Ҳадис/китоб.txt", "янги");
        // The new program is the old one with a few bytes more: still runnable.
        writeFile(m_old / "ravsal.exe", m_program);
        writeFile(m_new / "ravsal.exe", m_program + "release 1.0.2");
        // Every release ships the publisher's public key.
        installPublisherKey(m_old.path());
        installPublisherKey(m_new.path());
    }

    std::string makePackage()
    {
        const std::string package = m_packages / "ravsal-1.0.1-1.0.2.rvq";
        ravsal::package::PackageOptions options;
        options.version = 100002;
        options.secretKey = testPublisherKeys().secret;
        ravsal::package::PackageSummary summary;
        std::string error;
        EXPECT_TRUE(ravsal::package::makePackage(
            fs::u8path(m_old.path()), fs::u8path(m_new.path()), fs::u8path(package), options, summary, error))
            << error;
        return package;
    }

    // The new release as the updater leaves it: with the version it recorded.
    std::vector<std::pair<std::string, std::string>> updatedTree()
    {
        TempFolder expected;
        const std::string tree = expected / "tree";
        fs::copy(fs::u8path(m_new.path()), fs::u8path(tree), fs::copy_options::recursive);
        writeFile(tree + "/installed.version", "100002\n");
        return treeOf(tree);
    }

    // Installs the old version under `folder` and returns the program's path, as
    // Windows writes it.
    std::string install(const std::string& folder)
    {
        fs::copy(fs::u8path(m_old.path()), fs::u8path(m_install / folder), fs::copy_options::recursive);
        return backslashed(m_install / folder + "/ravsal.exe");
    }

    std::vector<std::string> runUpdaterProgram(const std::string& package, const std::string& target, int& exitCode)
    {
        // GetTempPathW reads TMP first, then TEMP.
        exitCode = run({ m_bin / "vadrixupdate.exe", "/forusevadrixebookonly", package, target },
            { "TMP=" + m_temp.path(), "TEMP=" + m_temp.path() });
        return logLines(m_bin / "vadrixupdate.txt");
    }

    // Waits for the relaunched program to leave its mark.
    static bool launched(const std::string& program, int tries = 500)
    {
        for (int i = 0; i < tries; ++i) {
            if (exists(program + ".launched"))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The lines of a complete update of the installation made by `install`. Rule
    // names appear as the rule file writes them, in UTF-8.
    static std::vector<std::string> updateLines()
    {
        return { "signed release 100002 accepted", "mkdir(data/Ҳадис): ok", "patch(data/big.dat): ok",
            "check(data/stay.txt): ok", "copy(data/Ҳадис/китоб.txt): ok", "check(publisher.pub): ok",
            "patch(ravsal.exe): ok", "all done!", "target app launched!" };
    }

    TempFolder m_bin, m_old, m_new, m_install, m_temp, m_packages;
    std::string m_program;
};

TEST_F(FullRun, FromPackageToRelaunch)
{
    const std::string package = makePackage();
    const std::string program = install("Vadrix App");
    int exitCode = -1;
    const std::vector<std::string> lines = runUpdaterProgram(package, program, exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(lines, updateLines());
    EXPECT_TRUE(launched(program)) << "the target was started again";
    fs::remove(fs::u8path(program + ".launched"));
    EXPECT_EQ(treeOf(m_install / "Vadrix App"), updatedTree());
    EXPECT_EQ(readFile(m_install / "Vadrix App/data/Ҳадис/китоб.txt"), "янги");
    EXPECT_TRUE(fs::is_empty(fs::u8path(m_temp.path()))) << "the work folder is removed";
}

TEST_F(FullRun, EndsTheRunningTargetFirst)
{
    const std::string package = makePackage();
    const std::string program = install("ravsal");
    const std::string ready = m_temp / "ready";
    ASSERT_GT(spawn({ program, "wait", ready }), 0);
    for (int i = 0; i < 500 && !exists(ready); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(exists(ready));
    // The helper may still hold the file it has just written.
    std::error_code removed;
    for (int i = 0; i < 500 && !fs::remove(fs::u8path(ready), removed) && removed; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(exists(ready));

    int exitCode = -1;
    const std::vector<std::string> lines = runUpdaterProgram(package, program, exitCode);
    EXPECT_EQ(exitCode, 0);
    std::vector<std::string> expected = { "waiting (1-sec) for target app (ravsal.exe) closing",
        "waiting (2-sec) for target app (ravsal.exe) closing", "terminating target app (ravsal.exe) after 3 sec" };
    for (const std::string& line : updateLines())
        expected.push_back(line);
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(launched(program));
    EXPECT_EQ(readFile(program), m_program + "release 1.0.2");
}

// A file another program holds open cannot be replaced on Windows; the updater
// tries again each second and succeeds once it is closed.
TEST_F(FullRun, WaitsForAFileInUse)
{
    const std::string package = makePackage();
    const std::string program = install("ravsal");
    const std::string inUse = m_install / "ravsal/data/big.dat";
    HANDLE held = CreateFileW(reinterpret_cast<const wchar_t*>(u16(inUse).c_str()), GENERIC_READ, FILE_SHARE_READ,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread release([held] {
        Sleep(2500);
        CloseHandle(held);
    });
    int exitCode = -1;
    const std::vector<std::string> lines = runUpdaterProgram(package, program, exitCode);
    release.join();
    EXPECT_EQ(exitCode, 0);
    std::vector<std::string> expected = updateLines();
    const std::string retry = "delete(data/big.dat): could not delete file (";
    const std::string delay = "/5 times trying with 1000ms delay)";
    expected.insert(expected.begin() + 2, { retry + "1" + delay, retry + "2" + delay, retry + "3" + delay });
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(launched(program));
    fs::remove(fs::u8path(program + ".launched"));
    EXPECT_EQ(treeOf(m_install / "ravsal"), updatedTree());
}

TEST_F(FullRun, PrintsItsVersion)
{
    std::string output;
    EXPECT_EQ(run({ m_bin / "vadrixupdate.exe", "--version" }, {}, &output), 0);
    EXPECT_EQ(output, "Vadrix Updater (version: 1.0.6.0)\r\n") << "standard output is text on Windows";
}

} // namespace
