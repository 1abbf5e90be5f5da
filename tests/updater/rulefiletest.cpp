// The rule file: what is parsed, what each operation logs, and refused names.
#include "rulefile.h"
#include "deltamaker.h"
#include "testsupport.h"
#include "updatelog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vadrix;
using namespace testing_support;

namespace {

struct ParseCase
{
    const char* label;
    const char* text;
    RuleParseStatus status;
    std::vector<std::pair<std::string, int>> rules;
};

TEST(RuleParser, KeepsOnlyValidRules)
{
    const std::vector<ParseCase> cases = {
        { "empty array", "[]", RuleParseStatus::Ok, {} },
        { "leading white space and trailing text", " \r\n\t[{\"name\":\"a\",\"oper\":3}] trailing {",
            RuleParseStatus::Ok, { { "a", 3 } } },
        { "object at the top", "{\"name\":\"a\",\"oper\":1}", RuleParseStatus::NotArray, {} },
        { "number at the top", "42", RuleParseStatus::NotArray, {} },
        { "empty text", "", RuleParseStatus::ParseError, {} },
        { "unclosed array", "[{\"name\":\"a\",\"oper\":1}", RuleParseStatus::ParseError, {} },
        { "mixed elements",
            R"([{"name":"a","oper":1},{"name":"b","oper":5},{"name":"c","oper":"1"},{"name":2,"oper":1},
              {"oper":1},{"name":"e"},3,"text",null,[],{"Name":"f","oper":1},{"name":"g","Oper":1},
              {"name":"h","oper":2.9},{"name":"i","oper":0},{"name":"j","oper":-1},{"name":"k","oper":1e12},
              {"name":"l","oper":4,"name":"m","oper":1,"extra":true}])",
            RuleParseStatus::Ok, { { "a", 1 }, { "h", 2 }, { "l", 4 } } },
        { "CR LF line ends", "[\r\n {\"name\": \"x\\\\y.dll\", \"oper\": 2}\r\n]\r\n", RuleParseStatus::Ok,
            { { "x\\y.dll", 2 } } },
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.label);
        const RuleList list = parseRuleText(c.text);
        EXPECT_EQ(list.status, c.status);
        std::vector<std::pair<std::string, int>> rules;
        for (const Rule& r : list.rules)
            rules.emplace_back(r.name, static_cast<int>(r.operation));
        EXPECT_EQ(rules, c.rules);
    }
}

class RuleFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        makeFolders(m_work.path());
        writeFile(m_install / "ravsal", "program");
    }
    void writeRules(const std::string& text) { writeFile(m_work / "update.rule", text); }
    bool apply() { return applyRuleFile(m_platform, u16(m_work.path()), u16(m_install / "ravsal")); }
    void applyOne(const std::string& name, RuleOperation operation)
    {
        applyRule(m_platform, { name, operation }, u16(m_work.path()), u16(m_install.path() + "/"));
    }

    TempFolder m_work;
    TempFolder m_install;
    TestPlatform m_platform;
    LogCapture m_log { m_platform };
};

TEST_F(RuleFile, FailuresThatEndTheRun)
{
    const std::string rulePath = m_work / "update.rule";
    EXPECT_FALSE(apply());
    makeFolders(rulePath);
    EXPECT_FALSE(apply());
    rmdir(rulePath.c_str());
    writeRules("[{\"name\": \"a\", ");
    EXPECT_FALSE(apply());
    writeRules("{\"name\": \"a\", \"oper\": 4}");
    EXPECT_FALSE(apply());
    EXPECT_EQ(m_log.lines(),
        (std::vector<std::string> { "rule file not found: " + rulePath, "rule file not found: " + rulePath,
            "could not parse rule", "invalid rule" }));
    EXPECT_FALSE(exists(m_install / "a"));
}

TEST_F(RuleFile, RunsEveryOperation)
{
    makeFolders(m_work / "data");
    writeFile(m_work / "data/new.txt", "new file");
    writeFile(m_work / "ravsal.cfg", "fresh");
    writeFile(m_install / "ravsal.cfg", "stale");
    writeFile(m_work / "китоб.db", "книга");
    makeFolders(m_install / "plugins");
    writeFile(m_work / "plugins", "a file where a folder is installed");
    std::vector<uint8_t> delta;
    std::string error;
    ASSERT_TRUE(ravsal::package::makeDelta(
        { 'p', 'r', 'o', 'g', 'r', 'a', 'm' }, { 'p', 'r', 'o', 'g', 'r', 'a', 'm', '2' }, delta, error));
    writeBytes(m_work / "ravsal.hdt", delta);
    writeRules(R"([
        {"name": "data", "oper": 4},
        {"name": "data", "oper": 4},
        {"name": "data\\new.txt", "oper": 1},
        {"name": "ravsal.cfg", "oper": 1},
        {"name": "plugins", "oper": 1},
        {"name": "missing.txt", "oper": 1},
        {"name": "ravsal", "oper": 2},
        {"name": "ravsal.cfg", "oper": 2},
        {"name": "ravsal", "oper": 3},
        {"name": "plugins", "oper": 3},
        {"name": "gone.dll", "oper": 3},
        {"name": "китоб.db", "oper": 1},
        {"name": "ravsal/sub", "oper": 4},
        {"name": "skipped", "oper": 5}
    ])");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(apply());
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(m_log.lines(),
        (std::vector<std::string> {
            "mkdir(data): ok",
            "mkdir(data): ok",
            "copy(data\\new.txt): ok",
            "copy(ravsal.cfg): file exists, trying delete",
            "copy(ravsal.cfg): ok",
            "copy(plugins): failed",
            "copy(missing.txt): failed",
            "patch(ravsal): ok",
            "could not open delta file: " + (m_work / "ravsal.cfg.hdt"),
            "patch(ravsal.cfg): failed",
            "check(ravsal): ok",
            "check(plugins): not exists",
            "check(gone.dll): not exists",
            "copy(китоб.db): ok",
            "mkdir(ravsal/sub): failed",
        }));
    EXPECT_EQ(readFile(m_install / "data/new.txt"), "new file");
    EXPECT_EQ(readFile(m_install / "ravsal.cfg"), "fresh");
    EXPECT_EQ(readFile(m_install / "ravsal"), "program2");
    EXPECT_EQ(readFile(m_install / "китоб.db"), "книга");
    EXPECT_TRUE(isFolder(m_install / "plugins"));
    EXPECT_TRUE(m_platform.sleeps.empty());

    // The trace on standard output: work folder, source and destination per rule.
    const std::string first
        = "src dir: " + m_work.path() + "\nsrc: " + (m_work / "data") + "\ndst: " + (m_install / "data") + "\n";
    EXPECT_EQ(out.substr(0, first.size()), first);
    EXPECT_NE(out.find("src: " + (m_work / "data/new.txt") + "\n"), std::string::npos);
}

TEST_F(RuleFile, RefusesNamesThatLeaveTheFolders)
{
    // A file beside the installation that a hostile package would like to replace.
    const std::string outside = m_install.path() + "-outside.txt";
    writeFile(outside, "keep");
    writeFile(m_work / "payload.txt", "evil");
    const std::string climb = "../" + outside.substr(outside.rfind('/') + 1);
    writeRules(R"([
        {"name": ")"
        + climb + R"(", "oper": 1},
        {"name": "sub/../)"
        + climb + R"(", "oper": 2},
        {"name": "..\\..\\etc", "oper": 4},
        {"name": "C:\\Windows\\system.ini", "oper": 3},
        {"name": "\\\\server\\share", "oper": 4},
        {"name": "payload.txt", "oper": 1}
    ])");
    EXPECT_TRUE(apply());
    EXPECT_EQ(m_log.lines(),
        (std::vector<std::string> {
            "copy(" + climb + "): failed",
            "patch(sub/../" + climb + "): failed",
            "mkdir(..\\..\\etc): failed",
            "check(C:\\Windows\\system.ini): not exists",
            "mkdir(\\\\server\\share): failed",
            "copy(payload.txt): ok",
        }));
    EXPECT_EQ(readFile(outside), "keep");
    std::remove(outside.c_str());
}

TEST_F(RuleFile, DestinationLockedForAWhileOrForGood)
{
    writeFile(m_work / "locked.dll", "new");
    writeFile(m_work / "after.txt", "after");
    struct Case
    {
        const char* label;
        uint64_t lockedMs;
        std::vector<std::string> log;
        std::string content;
    };
    const std::vector<Case> cases = {
        { "unlocked after 2.5 s", 2500,
            { "copy(locked.dll): file exists, trying delete",
                "delete(locked.dll): could not delete file (1/5 times trying with 1000ms delay)",
                "delete(locked.dll): could not delete file (2/5 times trying with 1000ms delay)",
                "delete(locked.dll): could not delete file (3/5 times trying with 1000ms delay)",
                "copy(locked.dll): ok", "copy(after.txt): ok" },
            "new" },
        { "never unlocked", UINT64_MAX,
            { "copy(locked.dll): file exists, trying delete",
                "delete(locked.dll): could not delete file (1/5 times trying with 1000ms delay)",
                "delete(locked.dll): could not delete file (2/5 times trying with 1000ms delay)",
                "delete(locked.dll): could not delete file (3/5 times trying with 1000ms delay)",
                "delete(locked.dll): could not delete file (4/5 times trying with 1000ms delay)",
                "copy(after.txt): ok" },
            "old" },
    };
    writeRules(R"([{"name": "locked.dll", "oper": 1}, {"name": "after.txt", "oper": 1}])");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m_log.clear();
        std::remove((m_install / "after.txt").c_str());
        writeFile(m_install / "locked.dll", "old");
        // The deletes fail on a simulated clock that only the retry delays move.
        m_platform.virtualMs = 0;
        m_platform.sleeps.clear();
        m_platform.lockedPath = u16(m_install / "locked.dll");
        m_platform.lockedUntilMs = c.lockedMs;
        EXPECT_TRUE(apply());
        EXPECT_EQ(m_log.lines(), c.log);
        EXPECT_EQ(readFile(m_install / "locked.dll"), c.content);
        EXPECT_EQ(m_platform.sleeps, std::vector<unsigned>(c.log.size() - 3 + (c.content == "old"), 1000u));
    }
}

// Root ignores permissions, but not the immutable attribute: unlink fails with EPERM
// until it is cleared (ext4, xfs, btrfs and tmpfs have it; setting it needs CAP_LINUX_IMMUTABLE).
bool setImmutable(const std::string& path, bool on)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
}

TEST_F(RuleFile, RealLockReleasedByAnotherProcess)
{
    writeFile(m_work / "locked.dll", "new");
    const std::string target = m_install / "locked.dll";
    writeFile(target, "old");
    // Without the attribute (a container without the capability, an exotic file
    // system) the file layer refuses the delete while a token file exists instead;
    // the timeline and the helper process stay real.
    const bool immutable = setImmutable(target, true) && unlink(target.c_str()) != 0;
    const std::string token = m_work.path() + ".lock";
    if (!immutable) {
        std::printf("note: immutable attribute unavailable (%s); lock held by a token file\n", std::strerror(errno));
        writeFile(token, "locked");
        m_platform.lockedPath = u16(target);
        m_platform.lockToken = token;
    }
    const pid_t helper = fork();
    if (helper == 0) {
        usleep(2500 * 1000);
        _exit(immutable ? (setImmutable(target, false) ? 0 : 1) : std::remove(token.c_str()));
    }
    ASSERT_GT(helper, 0);
    m_platform.sleepScale = 1; // real seconds between the attempts
    applyOne("locked.dll", RuleOperation::Copy);
    int status = 0;
    waitpid(helper, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    setImmutable(target, false);
    std::remove(token.c_str());
    EXPECT_EQ(m_log.lines(),
        (std::vector<std::string> {
            "copy(locked.dll): file exists, trying delete",
            "delete(locked.dll): could not delete file (1/5 times trying with 1000ms delay)",
            "delete(locked.dll): could not delete file (2/5 times trying with 1000ms delay)",
            "delete(locked.dll): could not delete file (3/5 times trying with 1000ms delay)",
            "copy(locked.dll): ok",
        }));
    EXPECT_EQ(readFile(target), "new");
}

} // namespace
