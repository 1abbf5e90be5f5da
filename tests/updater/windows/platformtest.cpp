// The Win32 platform layer against the real system calls (run under wine or on
// Windows): path kinds, folder creation outcomes, removal, wide names, processes.
#include "hostpath.h"
#include "pathrules.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace vadrix;
using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Each test gets a fresh temporary folder, removed when the fixture is destroyed, and a real
// WindowsPlatform with no overrides.
class WindowsLayer : public ::testing::Test
{
protected:
    TempFolder m_folder;
    WindowsPlatform m_platform;
};

TEST_F(WindowsLayer, PathKinds)
{
    makeFolders(m_folder / "folder");
    writeFile(m_folder / "file.txt", "x");
    writeFile(m_folder / "Ҳадис.txt", "x");
    // Covers a trailing backslash on a folder, and a path below a missing folder, which reports
    // Missing rather than an error.
    const std::pair<std::string, PathKind> cases[] = {
        { m_folder / "folder", PathKind::Folder },
        { backslashed(m_folder / "folder\\"), PathKind::Folder },
        { m_folder / "file.txt", PathKind::File },
        { m_folder / "Ҳадис.txt", PathKind::File },
        { m_folder / "missing", PathKind::Missing },
        { m_folder / "missing/below", PathKind::Missing },
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(m_platform.pathKind(u16(path)), kind) << path;
}

TEST_F(WindowsLayer, MakeFoldersTellsTheOutcomesApart)
{
    writeFile(m_folder / "file", "x");
    makeFolders(m_folder / "there");
    struct Case
    {
        std::string path;
        MkdirResult result;
    };
    const Case cases[] = {
        { m_folder / "new", MkdirResult::Created },
        { m_folder / "a/b/c", MkdirResult::Created }, // with every missing parent
        { backslashed(m_folder / "d/e"), MkdirResult::Created },
        { m_folder / "there", MkdirResult::AlreadyExists },
        { m_folder / "file", MkdirResult::FileExists },
        { m_folder / "file/below", MkdirResult::Failed },
    };
    // Only the Created cases are checked to have produced a folder on disk.
    for (const Case& c : cases) {
        EXPECT_EQ(m_platform.makeFolders(u16(c.path)), c.result) << c.path;
        if (c.result == MkdirResult::Created)
            EXPECT_TRUE(isFolder(c.path)) << c.path;
    }
    // FileExists leaves the existing file and its content untouched.
    EXPECT_EQ(readFile(m_folder / "file"), "x");
}

TEST_F(WindowsLayer, DeleteTreeRemovesOnlyThatFolder)
{
    makeFolders(m_folder / "work/sub/Ҳадис");
    writeFile(m_folder / "work/sub/Ҳадис/китоб.txt", "x");
    writeFile(m_folder / "work/top.txt", "x");
    writeFile(m_folder / "work-beside.txt", "kept");
    // The sibling "work-beside.txt" shares the name prefix, and it must survive the removal.
    EXPECT_TRUE(m_platform.deleteTree(u16(m_folder / "work/")));
    EXPECT_FALSE(exists(m_folder / "work"));
    EXPECT_EQ(readFile(m_folder / "work-beside.txt"), "kept");
}

TEST_F(WindowsLayer, WideNamesForFiles)
{
    const std::string name = m_folder / "Ҳадис китоб.txt";
    std::FILE* file = m_platform.openFile(u16(name), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("янги", file);
    std::fclose(file);
    EXPECT_EQ(readFile(name), "янги");
    // "янги" is four Cyrillic letters of two UTF-8 bytes each, hence the 8 bytes expected from
    // readWholeFile.
    EXPECT_EQ(m_platform.fileSize(u16(name)), std::string("янги").size());
    std::vector<uint8_t> bytes;
    EXPECT_EQ(m_platform.readWholeFile(u16(name), bytes), 8u);
    EXPECT_TRUE(m_platform.deleteFile(u16(name)));
    EXPECT_FALSE(exists(name));
    EXPECT_EQ(m_platform.openFile(u16(name), "rb"), nullptr);
}

// Leftovers of killed runs: work folders old enough and hidden new files beside a
// named file go; everything else with a similar name stays.
TEST_F(WindowsLayer, RemovesOnlyItsOwnLeftovers)
{
    // ASSERT inside the lambda returns only from the lambda, which returns void as gtest requires.
    const auto makeOld = [](const std::string& path) {
        // FILE_FLAG_BACKUP_SEMANTICS is needed for CreateFileW to open a folder handle at all.
        HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(u16(path).c_str()), FILE_WRITE_ATTRIBUTES,
            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE) << path;
        FILETIME now {};
        GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER ticks { { now.dwLowDateTime, now.dwHighDateTime } };
        // FILETIME counts 100 ns ticks, so 2*24*60*60*10^7 ticks moves the last-write time two
        // days back.
        ticks.QuadPart -= 2ull * 24 * 60 * 60 * 10000000;
        const FILETIME old { ticks.LowPart, ticks.HighPart };
        EXPECT_TRUE(SetFileTime(handle, nullptr, nullptr, &old));
        CloseHandle(handle);
    };
    makeFolders(m_folder / "vadrixupdate-k1ll3d/ravsal-1.0.1-1.0.2");
    writeFile(m_folder / "vadrixupdate-k1ll3d/ravsal-1.0.1-1.0.2/ravsal.hdt", "half a package");
    makeOld(m_folder / "vadrixupdate-k1ll3d");
    makeFolders(m_folder / "vadrixupdate-r3c3nt");
    makeFolders(m_folder / "vadrixupdate-longer1");
    makeOld(m_folder / "vadrixupdate-longer1");
    writeFile(m_folder / "vadrixupdate-f1l300", "not a folder");
    makeOld(m_folder / "vadrixupdate-f1l300");
    // The limit is 86400 seconds, one day. Only the two-day-old folder with the expected name
    // length is expected to go; the recent folder, the longer name and the plain file stay.
    const std::vector<std::u16string> removed = m_platform.removeOldWorkFolders(u16(m_folder.path()), 24 * 60 * 60);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(fs::path(removed[0]).filename().u8string(), "vadrixupdate-k1ll3d");
    EXPECT_FALSE(exists(m_folder / "vadrixupdate-k1ll3d"));
    EXPECT_TRUE(isFolder(m_folder / "vadrixupdate-r3c3nt"));
    EXPECT_TRUE(isFolder(m_folder / "vadrixupdate-longer1"));
    EXPECT_TRUE(exists(m_folder / "vadrixupdate-f1l300"));

    writeFile(m_folder / "big.dat", "installed");
    writeFile(m_folder / ".big.dat.vadrix-new-a1b2c3", "half a new file");
    makeFolders(m_folder / ".big.dat.vadrix-new-f0ld3r");
    writeFile(m_folder / ".big.dat.vadrix-new-toolong", "another name");
    writeFile(m_folder / ".big.dat.vadrix-old-a1b2c3", "an old copy");
    writeFile(m_folder / ".other.dat.vadrix-new-a1b2c3", "beside another file");
    // Only the hidden new file beside big.dat is expected to go; the folder, the longer suffix,
    // the old copy and the file beside another name stay.
    EXPECT_EQ(m_platform.removeLeftoversBeside(u16(m_folder / "big.dat")).size(), 1u);
    EXPECT_FALSE(exists(m_folder / ".big.dat.vadrix-new-a1b2c3"));
    for (const char* kept : { "big.dat", ".big.dat.vadrix-new-f0ld3r", ".big.dat.vadrix-new-toolong",
             ".big.dat.vadrix-old-a1b2c3", ".other.dat.vadrix-new-a1b2c3" })
        EXPECT_TRUE(exists(m_folder / kept)) << kept;
}

TEST_F(WindowsLayer, OwnPathAndTemporaryFolder)
{
    const std::u16string self = m_platform.ownExecutablePath();
    EXPECT_TRUE(endsWith(self, u"updater_windows_tests.exe")) << u8(self);
    EXPECT_EQ(m_platform.pathKind(self), PathKind::File);
    const std::u16string temp = m_platform.tempFolder();
    ASSERT_FALSE(temp.empty());
    // The temporary folder is expected to end with a separator, so names can be appended directly.
    EXPECT_TRUE(isSeparator(temp.back())) << u8(temp);
    EXPECT_EQ(m_platform.pathKind(temp), PathKind::Folder);
}

// A copy of the helper program in a folder of its own, started and ended by the test.
class WindowsProcess : public WindowsLayer
{
protected:
    std::string copyHelper(const std::string& folder, const std::string& name)
    {
        makeFolders(m_folder / folder);
        // Backslashes give the path in the form Windows reports for a running program.
        const std::string path = backslashed(m_folder / folder + "/" + name);
        fs::copy_file(fs::u8path(hostPath(UPDATER_TARGET_HELPER)), fs::u8path(path));
        return path;
    }
    void start(const std::string& program)
    {
        const std::string ready = m_folder / "ready";
        // The previous start's ready file is removed so that the wait below sees only this start's
        // file.
        std::remove(ready.c_str());
        ASSERT_GT(spawn({ program, "wait", ready }), 0);
        // Polls for up to 500 × 10 ms, about five seconds.
        for (int i = 0; i < 500 && !exists(ready); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(exists(ready));
    }
    // The process ends a moment after the request.
    bool gone(const std::string& program)
    {
        // Polls for up to 300 × 10 ms, about three seconds; false only asks whether the process
        // runs.
        for (int i = 0; i < 300; ++i) {
            if (!m_platform.checkProcess(u16(program), false))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

TEST_F(WindowsProcess, FindsAndEndsTheProcessOfThatFileOnly)
{
    const std::string target = copyHelper("install", "ravsal.exe");
    const std::string sameName = copyHelper("elsewhere", "ravsal.exe");
    EXPECT_FALSE(m_platform.checkProcess(u16(target), false));
    start(sameName);
    EXPECT_FALSE(m_platform.checkProcess(u16(target), false)) << "a program of the same name in another folder";
    start(target);
    EXPECT_TRUE(m_platform.checkProcess(u16(target), false));
    // Another spelling of the same file: separators and letter case.
    std::string otherSpelling = m_folder / "INSTALL/Ravsal.EXE";
    // Mixed separators and letter case must still match the running file.
    EXPECT_TRUE(m_platform.checkProcess(u16(otherSpelling), false)) << otherSpelling;
    // true asks for the process to end, and the call still reports it as running.
    EXPECT_TRUE(m_platform.checkProcess(u16(target), true)) << "still running right after the request";
    EXPECT_TRUE(gone(target));
    EXPECT_TRUE(m_platform.checkProcess(u16(sameName), true)) << "the other program was left alone";
    EXPECT_TRUE(gone(sameName));
}

TEST_F(WindowsProcess, LaunchesDetached)
{
    const std::string program = copyHelper("Vadrix eBook", "ravsal.exe");
    // The call returns without waiting, so the mark the helper leaves is polled for below.
    EXPECT_TRUE(m_platform.launchDetached(u16(program)));
    bool launched = false;
    for (int i = 0; i < 500 && !launched; ++i) {
        launched = exists(program + ".launched");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(launched);
    // A program file that does not exist cannot be launched.
    EXPECT_FALSE(m_platform.launchDetached(u16(m_folder / "missing.exe")));
}

} // namespace
