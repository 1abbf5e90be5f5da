// The program as a whole: argument forms, target completion, waiting for a real
// target process, and a full run from package to relaunch.
#include "packagemaker.h"
#include "testsupport.h"
#include "updatelog.h"
#include "updater.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace vadrix;
using namespace testing_support;

namespace {

// One command line: a label for the trace, the arguments without the program name, and the
// expected exit code, log lines and standard output.
struct ArgumentCase
{
    const char* label;
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> log;
    std::string output;
};

// A valid call has exactly three arguments or a single version switch. Switches match by exact
// case. The updates file is checked before the target, so the "package missing" row fails on the
// package even though its target is also missing.
TEST(CommandLine, FormsAndSwitches)
{
    TempFolder folder;
    // The package file exists so that later rows get past the package check. Its content is never
    // read.
    writeFile(folder / "package.rvq", "not read in these cases");
    const std::string package = folder / "package.rvq";
    const std::string missingTarget = folder / "ravsal";
    const std::string version = "Vadrix Updater (version: 1.0.6.0)\n";
    const std::vector<ArgumentCase> cases = {
        { "no arguments", {}, 1, { "incorrect arguments" }, "" },
        { "two arguments", { "/forusevadrixebookonly", package }, 1, { "incorrect arguments" }, "" },
        { "four arguments", { "/forusevadrixebookonly", package, missingTarget, "x" }, 1, { "incorrect arguments" },
            "" },
        { "-v", { "-v" }, 0, {}, version },
        { "--version", { "--version" }, 0, {}, version },
        { "v", { "v" }, 0, {}, version },
        { "-V", { "-V" }, 1, { "incorrect arguments" }, "" },
        { "other single argument", { "--help" }, 1, { "incorrect arguments" }, "" },
        { "switch in other case", { "/ForUseVadrixEbookOnly", package, missingTarget }, 1,
            { "first argument is incorrect: /ForUseVadrixEbookOnly" }, "" },
        { "unknown switch", { "-foruseravsal", package, missingTarget }, 1,
            { "first argument is incorrect: -foruseravsal" }, "" },
        { "main program's switch", { "/forusevadrixebookonly", package, missingTarget }, 1,
            { "could not find target app: " + missingTarget }, "" },
        { "second product's switch", { "-foruselumetra", package, missingTarget }, 1,
            { "could not find target app: " + missingTarget }, "" },
        { "third product's switch", { "-forusevadrixebook", package, missingTarget }, 1,
            { "could not find target app: " + missingTarget }, "" },
        { "package missing", { "-forusevadrixebook", folder / "none.rvq", missingTarget }, 1,
            { "could not find updates file: " + (folder / "none.rvq") }, "" },
        { "package is a folder", { "-forusevadrixebook", folder.path(), missingTarget }, 1,
            { "could not find updates file: " + folder.path() }, "" },
        { "target is a folder", { "-forusevadrixebook", package, folder.path() }, 1,
            { "could not find target app: " + folder.path() }, "" },
    };
    for (const ArgumentCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row gets a fresh platform and log capture, so no state carries over. The final
        // check shows that no failing form starts a program.
        TestPlatform platform;
        LogCapture log(platform);
        std::vector<std::u16string> arguments;
        for (const std::string& a : c.arguments)
            arguments.push_back(u16(a));
        // Standard output is captured to check the version line, which is printed rather than
        // logged.
        testing::internal::CaptureStdout();
        EXPECT_EQ(runUpdater(platform, arguments), c.exitCode);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
        EXPECT_EQ(log.lines(), c.log);
        EXPECT_TRUE(platform.launched.empty());
    }
}

// Only the listed forms get the eBook executable added, with a forward slash before it. The other
// product's folder, a name in different case, and paths that already name a file come back
// unchanged.
TEST(CommandLine, TargetCompletion)
{
    const std::string exe = u8(kEbookExecutable);
    const std::pair<const char*, std::string> cases[] = {
        { "C:\\Program Files\\Vadrix eBook", "C:/Program Files/Vadrix eBook/" + exe },
        { "C:\\Program Files\\Vadrix eBook\\", "C:/Program Files/Vadrix eBook/" + exe },
        { "/opt/Vadrix eBook/", "/opt/Vadrix eBook/" + exe },
        { "C:\\Lumetra\\Vadrix eBook\\", "C:\\Lumetra\\Vadrix eBook\\" }, // the other product's folder stays
        { "/opt/vadrix ebook", "/opt/vadrix ebook" }, // case-sensitive
        { "/opt/Vadrix eBook/ravsal", "/opt/Vadrix eBook/ravsal" },
        { "C:\\Apps\\ravsal.exe", "C:\\Apps\\ravsal.exe" },
    };
    for (const auto& [target, completed] : cases)
        EXPECT_EQ(u8(completeTargetPath(u16(target))), completed) << target;
}

// A copy of the helper under a name of its own, so no other process matches it.
class TargetProcess : public ::testing::Test
{
protected:
    // The name joins the process id and a counter, so parallel test processes and later tests
    // never find each other's copy. The target is looked up by this name.
    void SetUp() override
    {
        static int counter = 0;
        m_name = "tgt" + std::to_string(getpid()) + "x" + std::to_string(++counter);
        m_path = m_folder / m_name;
        std::filesystem::copy_file(UPDATER_TARGET_HELPER, m_path);
        // Real sleeps are cut to a tenth of their length, while m_platform.sleeps records the
        // requested durations; the tests below expect 1000 ms each.
        m_platform.sleepScale = 0.1;
    }
    void TearDown() override
    {
        // Kills and reaps any child a test left running, so no process or zombie outlives the
        // test.
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    void start(std::vector<std::string> arguments)
    {
        // The helper gets the mode arguments and then the ready-file path last. The loop waits up
        // to 500 × 10 ms, which is 5 s, for that file, so the target is surely running before
        // waitForTarget looks for it.
        const std::string ready = m_folder / "ready";
        arguments.insert(arguments.begin(), m_path);
        arguments.push_back(ready);
        m_pid = spawn(arguments);
        ASSERT_GT(m_pid, 0);
        for (int i = 0; i < 500 && !exists(ready); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(exists(ready));
    }
    std::string waiting(int second) const
    {
        return "waiting (" + std::to_string(second) + "-sec) for target app (" + m_name + ") closing";
    }
    std::string terminating() const { return "terminating target app (" + m_name + ") after 3 sec"; }
    // Ends and reaps the child; true when a signal ended it.
    int reap()
    {
        int status = 0;
        waitpid(m_pid, &status, 0);
        // Clearing the pid keeps TearDown from signalling a process that has already been reaped.
        m_pid = -1;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

    TempFolder m_folder;
    std::string m_name;
    std::string m_path;
    pid_t m_pid = -1;
    TestPlatform m_platform;
    // Members are built in declaration order, so m_platform already exists when m_log is given it.
    LogCapture m_log { m_platform };
};

TEST_F(TargetProcess, NotRunningMeansNoWait)
{
    // No process has this name, so the call returns true at once without logging or sleeping.
    EXPECT_TRUE(waitForTarget(m_platform, u16(m_path)));
    EXPECT_TRUE(m_log.lines().empty());
    EXPECT_TRUE(m_platform.sleeps.empty());
}

TEST_F(TargetProcess, ExitsAfterTwoSecondsInRealTime)
{
    // At full scale the helper's 1500 ms exit falls between the real one-second sleeps.
    m_platform.sleepScale = 1;
    // Gone between the second and the third check (at one and two seconds).
    start({ "exit-after", "1500" });
    EXPECT_TRUE(waitForTarget(m_platform, u16(m_path)));
    EXPECT_EQ(m_log.lines(), (std::vector<std::string> { waiting(1), waiting(2) }));
    EXPECT_EQ(reap(), 0) << "it ended by itself";
}

TEST_F(TargetProcess, EndsOnTheTerminationRequest)
{
    // The checks at 1 and 2 s log waiting lines. At 3 s a termination request is sent, and the
    // helper exits on SIGTERM, for three sleeps of 1000 ms in all.
    start({ "honour-term" });
    EXPECT_TRUE(waitForTarget(m_platform, u16(m_path)));
    EXPECT_EQ(m_log.lines(), (std::vector<std::string> { waiting(1), waiting(2), terminating() }));
    EXPECT_EQ(m_platform.sleeps, std::vector<unsigned>(3, 1000u));
    EXPECT_EQ(reap(), SIGTERM);
}

TEST_F(TargetProcess, IgnoresTerminationUntilKilled)
{
    // After the request the wait goes on at 4 and 5 s and then returns false after five sleeps.
    // The helper is still alive, so the test kills it itself.
    start({ "ignore-term" });
    EXPECT_FALSE(waitForTarget(m_platform, u16(m_path)));
    EXPECT_EQ(
        m_log.lines(), (std::vector<std::string> { waiting(1), waiting(2), terminating(), waiting(4), waiting(5) }));
    EXPECT_EQ(m_platform.sleeps, std::vector<unsigned>(5, 1000u));
    EXPECT_EQ(kill(m_pid, 0), 0) << "still alive after the request";
    kill(m_pid, SIGKILL);
    EXPECT_EQ(reap(), SIGKILL);
}

TEST_F(TargetProcess, StillRunningStopsTheUpdate)
{
    writeFile(m_folder / "package.rvq", "never opened");
    start({ "ignore-term" });
    std::vector<std::u16string> arguments = { u"/forusevadrixebookonly", u16(m_folder / "package.rvq"), u16(m_path) };
    EXPECT_EQ(runUpdater(m_platform, arguments), 1);
    const std::vector<std::string> lines = m_log.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "target app is still running: " + m_path);
    // Six lines: the five from the wait in the test above, then the still-running message.
    EXPECT_EQ(lines.size(), 6u);
}

// Installs the helper as the target program, makes a package with the publisher's
// tool and lets the real vadrixupdate apply it.
class FullRun : public ::testing::Test
{
protected:
    // stay.txt is the same in both trees and big.dat shares a 50000-byte prefix. The Cyrillic
    // folder and its file exist only in the new tree, which gives a check, a patch, a mkdir and a
    // copy.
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
        // The new program is the old one with a few bytes more: still runnable.
        m_program = program;
        m_newProgram = program + "release 1.0.2";
    }

    std::vector<std::string> runUpdaterProgram(const std::string& package, const std::string& target, int& exitCode)
    {
        // Setting TMPDIR to m_temp makes the work folder land there, so the tests can check
        // whether it was removed. The log is read from vadrixupdate.txt beside the binary.
        exitCode
            = run({ m_bin / "vadrixupdate", "/forusevadrixebookonly", package, target }, { "TMPDIR=" + m_temp.path() });
        return logLines(m_bin / "vadrixupdate.txt");
    }

    // Waits for the relaunched program to leave its mark.
    static bool launched(const std::string& program, int tries = 300)
    {
        // By default this waits up to 300 × 10 ms, which is 3 s.
        for (int i = 0; i < tries; ++i) {
            if (exists(program + ".launched"))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    TempFolder m_bin, m_old, m_new, m_install, m_temp, m_packages;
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
        // The log is removed so that each row reads only its own lines.
        std::remove((m_bin / "vadrixupdate.txt").c_str());
        writeFile(m_old / c.executable, m_program);
        writeFile(m_new / c.executable, m_newProgram);
        chmod((m_old / c.executable).c_str(), 0755);
        chmod((m_new / c.executable).c_str(), 0755);
        const std::string package = m_packages / "ravsal-1.0.1-1.0.2.rvq";
        std::string output;
        ASSERT_EQ(run({ RAVSAL_PACKAGE_PATH, "package", m_old.path(), m_new.path(), package }, {}, &output), 0)
            << output;

        const std::string install = m_install / c.folder;
        // cp -a copies the old tree into the installation folder and keeps the executable mode set
        // above.
        run({ "cp", "-a", m_old.path(), install });
        const std::string program = install + "/" + c.executable;
        int exitCode = -1;
        // With passFolder the target is the folder with a trailing separator, which leaves the
        // updater to complete it.
        const auto lines = runUpdaterProgram(package, c.passFolder ? install + "/" : program, exitCode);
        EXPECT_EQ(exitCode, 0);
        // Folders first, then the files in name order, each by its cheapest operation.
        std::map<std::string, std::string> fileLines = {
            { "data/big.dat", "patch(data/big.dat): ok" },
            { "data/stay.txt", "check(data/stay.txt): ok" },
            { "data/Ҳадис/китоб.txt", "copy(data/Ҳадис/китоб.txt): ok" },
            { c.executable, "patch(" + c.executable + "): ok" },
        };
        // std::map orders the file lines by the bytes of their names, so the expected order holds
        // whatever the eBook executable is called.
        std::vector<std::string> expected = { "mkdir(data/Ҳадис): ok" };
        for (const auto& [name, line] : fileLines)
            expected.push_back(line);
        expected.insert(expected.end(), { "all done!", "target app launched!" });
        EXPECT_EQ(lines, expected);
        EXPECT_TRUE(launched(program)) << "the target was started again";
        // The mark is removed so that the next row's check waits for a new launch.
        std::remove((program + ".launched").c_str());
        EXPECT_EQ(treeOf(install), treeOf(m_new.path()));
        // The work folder is named after the package's base name.
        EXPECT_FALSE(exists(m_temp / "ravsal-1.0.1-1.0.2")) << "the work folder is removed";
        // The executables are removed so that the next row's trees differ only by its own
        // executable name.
        std::remove((m_old / c.executable).c_str());
        std::remove((m_new / c.executable).c_str());
    }
}

// The archive holds the "ravsal-1.0.1-1.0.2" folder, but after the rename the updater looks for
// the rule file under "ravsal-update". The run fails with exit code 1, nothing is relaunched, the
// extracted folder stays behind, and the installed program is unchanged.
TEST_F(FullRun, PackageFolderMustMatchItsName)
{
    writeFile(m_old / "ravsal", m_program);
    writeFile(m_new / "ravsal", m_newProgram);
    chmod((m_old / "ravsal").c_str(), 0755);
    const std::string made = m_packages / "ravsal-1.0.1-1.0.2.rvq";
    ASSERT_EQ(run({ RAVSAL_PACKAGE_PATH, "package", m_old.path(), m_new.path(), made }, {}, nullptr), 0);
    const std::string renamed = m_packages / "ravsal-update.rvq";
    std::rename(made.c_str(), renamed.c_str());
    run({ "cp", "-a", m_old.path(), m_install / "ravsal" });
    const std::string program = m_install / "ravsal/ravsal";

    int exitCode = -1;
    const auto lines = runUpdaterProgram(renamed, program, exitCode);
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(
        lines, std::vector<std::string> { "rule file not found: " + m_temp.path() + "/ravsal-update/update.rule" });
    // A short wait of 30 × 10 ms is enough, because a relaunch is not expected.
    EXPECT_FALSE(launched(program, 30));
    EXPECT_TRUE(exists(m_temp / "ravsal-1.0.1-1.0.2/update.rule")) << "nothing is cleaned up after a rule failure";
    EXPECT_EQ(readFile(program), m_program);
}

} // namespace
