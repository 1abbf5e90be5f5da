// Waiting for a real target process: the checks each second, the request to end it,
// and an update that stops while it still runs.
#include "testsupport.h"
#include "updater.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vadrix;
using namespace testing_support;

namespace {

// A copy of the helper under a name of its own, so no other process matches it.
class TargetProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int counter = 0;
        m_name = "tgt" + std::to_string(getpid()) + "x" + std::to_string(++counter);
        m_path = m_folder / m_name;
        std::filesystem::copy_file(UPDATER_TARGET_HELPER, m_path);
        m_platform.sleepScale = 0.1;
    }
    void TearDown() override
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    void start(std::vector<std::string> arguments)
    {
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
        m_pid = -1;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

    TempFolder m_folder;
    std::string m_name;
    std::string m_path;
    pid_t m_pid = -1;
    TestPlatform m_platform;
    LogCapture m_log { m_platform };
};

TEST_F(TargetProcess, NotRunningMeansNoWait)
{
    EXPECT_TRUE(waitForTarget(m_platform, u16(m_path)));
    EXPECT_TRUE(m_log.lines().empty());
    EXPECT_TRUE(m_platform.sleeps.empty());
}

TEST_F(TargetProcess, ExitsAfterTwoSecondsInRealTime)
{
    m_platform.sleepScale = 1;
    // Gone between the second and the third check (at one and two seconds).
    start({ "exit-after", "1500" });
    EXPECT_TRUE(waitForTarget(m_platform, u16(m_path)));
    EXPECT_EQ(m_log.lines(), (std::vector<std::string> { waiting(1), waiting(2) }));
    EXPECT_EQ(reap(), 0) << "it ended by itself";
}

TEST_F(TargetProcess, EndsOnTheTerminationRequest)
{
    start({ "honour-term" });
    EXPECT_TRUE(waitForTarget(m_platform, u16(m_path)));
    EXPECT_EQ(m_log.lines(), (std::vector<std::string> { waiting(1), waiting(2), terminating() }));
    EXPECT_EQ(m_platform.sleeps, std::vector<unsigned>(3, 1000u));
    EXPECT_EQ(reap(), SIGTERM);
}

TEST_F(TargetProcess, IgnoresTerminationUntilKilled)
{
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
    EXPECT_EQ(lines.size(), 6u);
}

// Only the process running the target file itself is waited for and ended, not
// one that merely has the same file name in another folder.
TEST_F(TargetProcess, SameNameInAnotherFolderIsNotTouched)
{
    TempFolder elsewhere;
    const std::string installed = elsewhere / m_name;
    std::filesystem::copy_file(UPDATER_TARGET_HELPER, installed);
    start({ "honour-term" });
    EXPECT_TRUE(waitForTarget(m_platform, u16(installed)));
    EXPECT_TRUE(m_log.lines().empty());
    EXPECT_TRUE(m_platform.sleeps.empty());
    EXPECT_EQ(kill(m_pid, 0), 0) << "the other program still runs";
}

} // namespace
