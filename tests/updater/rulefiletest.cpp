// The rule file: what is parsed, what each operation logs, and refused names.
#include "rulefile.h"
#include "deltamaker.h"
#include "sha256.h"
#include "testsupport.h"
#include "updatelog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace vadrix;
using namespace testing_support;

namespace {

// Input text, the expected status, and the rules expected to survive as (name, oper) pairs in
// order.
struct ParseCase
{
    const char* label;
    const char* text;
    RuleParseStatus status;
    std::vector<std::pair<std::string, int>> rules;
};

TEST(RuleParser, KeepsOnlyValidRules)
{
    // An element is kept only if it has a string "name" and a numeric "oper" from 1 to 4, with
    // keys matched case-sensitively; any other element is dropped without failing the parse. A
    // fraction is cut down (2.9 gives 2), while 0, -1, 5 and 1e12 are dropped. With repeated keys
    // the first value counts, so element l stays l with 4. White space before the array and text
    // after it are ignored.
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
        // Status and rules are checked separately, so a wrong status and wrong rules are both
        // reported.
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
        // The work folder plays the unpacked package the rules read from; the installation starts
        // with only the program file, holding "program".
        makeFolders(m_work.path());
        writeFile(m_install / "ravsal", "program");
    }
    void writeRules(const std::string& text) { writeFile(m_work / "update.rule", text); }
    // Applies update.rule from the work folder, passing the installed "ravsal" as the program
    // path; the results show files landing beside it.
    ApplyResult apply() { return applyRuleFile(m_platform, u16(m_work.path()), u16(m_install / "ravsal")); }
    // A delta from `from` to `to`, stored in the work folder as `name`.hdt.
    void writeDelta(const std::string& name, const std::string& from, const std::string& to)
    {
        std::vector<uint8_t> delta;
        std::string error;
        // makeDelta is the package tool's own delta builder, so patches are tested against deltas
        // made the way releases make them.
        ASSERT_TRUE(ravsal::package::makeDelta(
            std::vector<uint8_t>(from.begin(), from.end()), std::vector<uint8_t>(to.begin(), to.end()), delta, error));
        writeBytes(m_work / (name + ".hdt"), delta);
    }
    // Every file below the installation folder, hidden ones included.
    std::vector<std::pair<std::string, std::string>> installed() const { return treeOf(m_install.path()); }

    TempFolder m_work;
    TempFolder m_install;
    // Fake platform with test hooks: a simulated clock, recorded sleeps, and paths that act as
    // locked, broken or unrestorable.
    TestPlatform m_platform;
    // Declared after m_platform because it is constructed from it, and members are initialised in
    // declaration order.
    LogCapture m_log { m_platform };
};

TEST_F(RuleFile, FailuresThatEndTheRun)
{
    // Each failure below stops the run before any rule is applied; the log checked at the end has
    // one line per attempt, in order.
    const std::string rulePath = m_work / "update.rule";
    EXPECT_EQ(apply(), ApplyResult::RuleFileFailed);
    // A folder at the rule path is reported as not found, just like a missing file.
    makeFolders(rulePath);
    EXPECT_EQ(apply(), ApplyResult::RuleFileFailed);
    // Removed so that the next writes can create the rule file at that path.
    rmdir(rulePath.c_str());
    writeRules("[{\"name\": \"a\", ");
    EXPECT_EQ(apply(), ApplyResult::RuleFileFailed);
    // Valid JSON, but not an array.
    writeRules("{\"name\": \"a\", \"oper\": 4}");
    EXPECT_EQ(apply(), ApplyResult::RuleFileFailed);
    // The rule itself is valid, but a format 1 manifest with a two-digit checksum makes the whole
    // run fail instead of rolling back.
    writeRules("[{\"name\": \"a\", \"oper\": 4}]");
    writeFile(m_work / "update.manifest", "{\"format\": 1, \"files\": [{\"name\": \"a\", \"sha256\": \"12\"}]}");
    EXPECT_EQ(apply(), ApplyResult::RuleFileFailed);
    EXPECT_EQ(m_log.lines(),
        (std::vector<std::string> { "rule file not found: " + rulePath, "rule file not found: " + rulePath,
            "could not parse rule", "invalid rule", "invalid manifest: " + (m_work / "update.manifest") }));
    // The mkdir rule never ran.
    EXPECT_FALSE(exists(m_install / "a"));
}

TEST_F(RuleFile, RunsEveryOperation)
{
    makeFolders(m_work / "data");
    writeFile(m_work / "data/new.txt", "new file");
    writeFile(m_work / "ravsal.cfg", "fresh");
    writeFile(m_install / "ravsal.cfg", "stale");
    writeFile(m_work / "китоб.db", "книга");
    writeDelta("ravsal", "program", "program2");
    // 1 copies, 2 patches using name.hdt, 3 checks that a file exists, and 4 makes a folder; 5 is
    // dropped without a log line. A second mkdir of an existing folder is still ok, a backslash in
    // a name acts as a separator, and a check of a missing file only logs.
    writeRules(R"([
        {"name": "data", "oper": 4},
        {"name": "data", "oper": 4},
        {"name": "data\\new.txt", "oper": 1},
        {"name": "ravsal.cfg", "oper": 1},
        {"name": "ravsal", "oper": 2},
        {"name": "ravsal", "oper": 3},
        {"name": "gone.dll", "oper": 3},
        {"name": "китоб.db", "oper": 1},
        {"name": "skipped", "oper": 5}
    ])");
    // Captured so that the trace printed to standard output can be checked below.
    testing::internal::CaptureStdout();
    EXPECT_EQ(apply(), ApplyResult::Done);
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(m_log.lines(),
        (std::vector<std::string> {
            "mkdir(data): ok",
            "mkdir(data): ok",
            "copy(data\\new.txt): ok",
            "copy(ravsal.cfg): file exists, trying delete",
            "copy(ravsal.cfg): ok",
            "patch(ravsal): ok",
            "check(ravsal): ok",
            "check(gone.dll): not exists",
            "copy(китоб.db): ok",
        }));
    // Neither the .hdt delta nor any temporary copy may appear; installed() lists hidden files
    // too.
    EXPECT_EQ(installed(),
        (std::vector<std::pair<std::string, std::string>> { { "data/", "" }, { "data/new.txt", "new file" },
            { "ravsal", "program2" }, { "ravsal.cfg", "fresh" }, { "китоб.db", "книга" } }))
        << "no prepared or replaced file is left behind";
    // No retry happened, since nothing was locked.
    EXPECT_TRUE(m_platform.sleeps.empty());

    // The trace on standard output: work folder, source and destination per rule.
    const std::string first
        = "src dir: " + m_work.path() + "\nsrc: " + (m_work / "data") + "\ndst: " + (m_install / "data") + "\n";
    EXPECT_EQ(out.substr(0, first.size()), first);
    EXPECT_NE(out.find("src: " + (m_work / "data/new.txt") + "\n"), std::string::npos);
}

TEST_F(RuleFile, APatchBuildsOnAnEarlierCopyOfTheSameFile)
{
    // The package holds its own "program1", and the delta is made from that, not from the
    // installed "program".
    writeFile(m_work / "ravsal", "program1");
    writeDelta("ravsal", "program1", "program12");
    // Copy, then patch, then check of one name: the patch must read the copy prepared by the first
    // rule, because the installed "program" has 7 bytes while the delta was made for 8.
    writeRules(R"([{"name": "ravsal", "oper": 1}, {"name": "ravsal", "oper": 2}, {"name": "ravsal", "oper": 3}])");
    EXPECT_EQ(apply(), ApplyResult::Done);
    EXPECT_EQ(readFile(m_install / "ravsal"), "program12");
    // Only the patched program remains; no prepared copy is left.
    EXPECT_EQ(installed().size(), 1u);
}

struct BrokenRuleCase
{
    const char* label;
    std::string rule; // one rule element, after two that would succeed
    std::vector<std::string> log; // what the failing rule logs before "update rolled back"
};

// Any failing rule leaves the installation exactly as it was: earlier rules are
// undone, no prepared file and no new folder stays.
TEST_F(RuleFile, AFailedRuleRollsBackEverything)
{
    // Package and installation are set up so that each case below hits one way a rule can fail.
    makeFolders(m_work / "folder.txt");
    writeFile(m_work / "new.txt", "new");
    makeFolders(m_work / "added");
    writeFile(m_work / "added/new.txt", "new");
    writeFile(m_work / "ravsal.cfg", "fresh");
    writeFile(m_install / "ravsal.cfg", "stale");
    writeFile(m_install / "ravsal.ini", "same size");
    makeFolders(m_install / "plugins");
    writeFile(m_install / "plugins/keep.so", "plugin");
    // In the package "plugins" is a file, while in the installation it is a folder with content,
    // so copying it must fail.
    writeFile(m_work / "plugins", "a file where a folder is installed");
    writeFile(m_install / "data", "a file where a folder should be");
    // Deltas for files that are not the ones installed.
    writeDelta("changed.bin", "original", "original+");
    writeFile(m_install / "changed.bin", "modified, longer than the original");
    writeDelta("ravsal.ini", "same zise", "new ini");
    writeFile(m_work / "climb.txt", "evil");
#ifndef _WIN32 // links need a privilege there; a missing name takes the same way
    // link.txt points to a real file, so the copy has to refuse the link itself.
    symlink((m_work / "new.txt").c_str(), (m_work / "link.txt").c_str());
#endif
    // A file beside the installation folder, which only a name with ".." could reach; it must keep
    // its content.
    const std::string outside = m_install.path() + "-outside.txt";
    writeFile(outside, "keep");
    // climb is "../" plus that file's name, read relative to the installation folder.
    const std::string climb = "../" + outside.substr(outside.rfind('/') + 1);

    const std::vector<BrokenRuleCase> cases = {
        { "copy of a file missing from the package", R"({"name": "missing.txt", "oper": 1})",
            { "copy(missing.txt): not a file in the package", "copy(missing.txt): failed" } },
        { "copy of a folder in the package", R"({"name": "folder.txt", "oper": 1})",
            { "copy(folder.txt): not a file in the package", "copy(folder.txt): failed" } },
        { "copy of a link in the package", R"({"name": "link.txt", "oper": 1})",
            { "copy(link.txt): not a file in the package", "copy(link.txt): failed" } },
        { "copy onto a folder", R"({"name": "plugins", "oper": 1})", { "copy(plugins): failed" } },
        { "patch without its delta", R"({"name": "ravsal.cfg", "oper": 2})",
            { "could not open delta file: " + (m_work / "ravsal.cfg.hdt"), "patch(ravsal.cfg): failed" } },
        { "patch of a changed file", R"({"name": "changed.bin", "oper": 2})",
            { "invalid old file size: " + (m_install / "changed.bin") + " has 34 bytes, the delta was made for 8",
                "patch(changed.bin): failed" } },
        { "mkdir where a file is", R"({"name": "data", "oper": 4})", { "mkdir(data): failed" } },
        { "mkdir below a file", R"({"name": "ravsal/sub", "oper": 4})", { "mkdir(ravsal/sub): failed" } },
        { "name that climbs out", R"({"name": ")" + climb + R"(", "oper": 1})", { "copy(" + climb + "): failed" } },
        { "absolute Windows name", R"({"name": "C:\\Windows\\win.ini", "oper": 2})",
            { "patch(C:\\Windows\\win.ini): failed" } },
        { "network name", R"({"name": "\\\\server\\share", "oper": 4})", { "mkdir(\\\\server\\share): failed" } },
    };
    for (const BrokenRuleCase& c : cases) {
        SCOPED_TRACE(c.label);
        m_log.clear();
        const auto before = installed();
        // Four leading rules succeed: a new folder, a file in it, a nested folder chain, and a
        // replacement of an existing file. The expected log has no lines from them, only the
        // failing rule's lines and the rollback.
        writeRules(R"([{"name": "added", "oper": 4}, {"name": "added/new.txt", "oper": 1},
            {"name": "deep/er/still", "oper": 4},
            {"name": "ravsal.cfg", "oper": 1}, )"
            + c.rule + "]");
        EXPECT_EQ(apply(), ApplyResult::RolledBack);
        std::vector<std::string> expected = c.log;
        expected.push_back("update rolled back");
        EXPECT_EQ(m_log.lines(), expected);
        // The whole tree, including the replaced ravsal.cfg and the absence of added and deep,
        // must match the state before the run.
        EXPECT_EQ(installed(), before);
    }
    // The climbing name never reached the outside file; it is removed here because it lies outside
    // both temporary folders.
    EXPECT_EQ(readFile(outside), "keep");
    std::remove(outside.c_str());
}

TEST_F(RuleFile, AFailureWhileMovingFilesIntoPlacePutsTheOldOnesBack)
{
    writeFile(m_work / "a.txt", "new a");
    writeFile(m_work / "b.txt", "new b");
    writeFile(m_work / "c.txt", "new c");
    writeFile(m_install / "a.txt", "old a");
    writeFile(m_install / "c.txt", "old c");
    writeRules(R"([{"name": "sub", "oper": 4}, {"name": "a.txt", "oper": 1}, {"name": "b.txt", "oper": 1},
        {"name": "c.txt", "oper": 1}])");
    const auto before = installed();
    // Every replace of c.txt fails; with sleepScale 0 the retry delays are recorded but take no
    // real time.
    m_platform.brokenPath = u16(m_install / "c.txt");
    m_platform.sleepScale = 0;
    EXPECT_EQ(apply(), ApplyResult::RolledBack);
    // The tree matches the one before the run: old a.txt is back, and b.txt and sub are gone.
    EXPECT_EQ(installed(), before);
    const std::vector<std::string> lines = m_log.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
        (std::vector<std::string> { "copy(c.txt): failed", "update rolled back" }));

    // Four recorded sleeps are the delays between five attempts, the same count a file held locked
    // for good gets below.
    EXPECT_TRUE(m_platform.sleeps.size() == 4u) << "the broken file was retried like a locked one";

    // When even putting back fails, the old content stays beside the file under a kept name.
    m_log.clear();
    // Now restoring a.txt fails too, while c.txt is still broken from above.
    m_platform.unrestorablePath = u16(m_install / "a.txt");
    writeRules(R"([{"name": "a.txt", "oper": 1}, {"name": "c.txt", "oper": 1}])");
    EXPECT_EQ(apply(), ApplyResult::RollbackFailed);
    // a.txt keeps the new content, and its old content is left in a hidden file whose name starts
    // with ".a.txt.vadrix-old-", found by scanning the tree.
    EXPECT_EQ(readFile(m_install / "a.txt"), "new a");
    EXPECT_EQ(readFile(m_install / "c.txt"), "old c");
    std::string kept;
    for (const auto& [name, content] : installed()) {
        if (name.rfind(".a.txt.vadrix-old-", 0) == 0)
            kept = content;
    }
    EXPECT_EQ(kept, "old a");
    const std::vector<std::string> failedLines = m_log.lines();
    ASSERT_GE(failedLines.size(), 2u);
    // The unrestorable file is named before the final line, which tells that the rollback was
    // incomplete.
    EXPECT_EQ(failedLines[failedLines.size() - 2], "could not restore the old file: " + (m_install / "a.txt"));
    EXPECT_EQ(failedLines.back(), "update failed and could not be rolled back completely");
}

TEST_F(RuleFile, ManifestChecksEveryInstalledFile)
{
    const auto sha = [](const std::string& text) {
        vadrix::Sha256 hash;
        hash.add(text.data(), text.size());
        return hash.hexDigest();
    };
    writeFile(m_work / "new.txt", "new");
    writeDelta("ravsal", "program", "program2");
    writeRules(R"([{"name": "new.txt", "oper": 1}, {"name": "ravsal", "oper": 2}])");
    struct Case
    {
        const char* label;
        std::string manifest;
        ApplyResult result;
        std::vector<std::string> log;
    };
    // Builds one format 1 entry; old_sha256, written only when given, is the content the installed
    // file must have before a patch.
    const auto entry = [](const std::string& name, const std::string& digest, const std::string& oldDigest = {}) {
        return R"({"name": ")" + name + R"(", "sha256": ")" + digest + "\""
            + (oldDigest.empty() ? std::string() : R"(, "old_sha256": ")" + oldDigest + "\"") + "}";
    };
    const auto manifest = [](const std::string& entries) { return R"({"format": 1, "files": [)" + entries + "]}"; };
    // new.txt is checked after its copy; ravsal is checked against "program" before the patch and
    // against "program2" after it.
    const std::string good = entry("new.txt", sha("new")) + ", " + entry("ravsal", sha("program2"), sha("program"));
    // "PROGRAM" has the same 7 bytes as "program", so the delta's size check passes and only
    // old_sha256 refuses it; a file missing from the manifest fails as well.
    const std::vector<Case> cases = {
        { "matching", manifest(good), ApplyResult::Done, { "copy(new.txt): ok", "patch(ravsal): ok" } },
        { "copied file damaged",
            manifest(entry("new.txt", sha("neW")) + ", " + entry("ravsal", sha("program2"), sha("program"))),
            ApplyResult::RolledBack,
            { "copy(new.txt): checksum differs from the manifest", "copy(new.txt): failed", "update rolled back" } },
        { "installed file of the same size but changed",
            manifest(entry("new.txt", sha("new")) + ", " + entry("ravsal", sha("program2"), sha("PROGRAM"))),
            ApplyResult::RolledBack,
            { "patch(ravsal): the installed file is not the one the update was made for", "patch(ravsal): failed",
                "update rolled back" } },
        { "patched result differs",
            manifest(entry("new.txt", sha("new")) + ", " + entry("ravsal", sha("program3"), sha("program"))),
            ApplyResult::RolledBack,
            { "patch(ravsal): checksum differs from the manifest", "patch(ravsal): failed", "update rolled back" } },
        { "file not listed", manifest(entry("new.txt", sha("new"))), ApplyResult::RolledBack,
            { "patch(ravsal): not listed in the manifest", "patch(ravsal): failed", "update rolled back" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m_log.clear();
        // Each case starts from the original program and without new.txt, because a Done case
        // changes both.
        writeFile(m_install / "ravsal", "program");
        std::remove((m_install / "new.txt").c_str());
        writeFile(m_work / "update.manifest", c.manifest);
        EXPECT_EQ(apply(), c.result);
        EXPECT_EQ(m_log.lines(), c.log);
        // All or nothing: both files change only when the run is Done.
        EXPECT_EQ(readFile(m_install / "ravsal"), c.result == ApplyResult::Done ? "program2" : "program");
        EXPECT_EQ(exists(m_install / "new.txt"), c.result == ApplyResult::Done);
    }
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
        ApplyResult result;
    };
    // Retry lines read "could not delete file (n/5 times trying with 1000ms delay)".
    const std::string retry = "delete(locked.dll): could not delete file (";
    const std::string delay = "/5 times trying with 1000ms delay)";
    // With a lock until 2500 ms on a clock moved only by sleeps, the attempts at 0, 1000 and 2000
    // ms fail and the one at 3000 ms works, after three sleeps. A lock held for good fails all
    // five attempts, with four sleeps between them, and then the run rolls back.
    const std::vector<Case> cases = {
        { "unlocked after 2.5 s", 2500,
            { "copy(locked.dll): file exists, trying delete", retry + "1" + delay, retry + "2" + delay,
                retry + "3" + delay, "copy(locked.dll): ok", "copy(after.txt): ok" },
            "new", ApplyResult::Done },
        { "never unlocked", UINT64_MAX,
            { "copy(locked.dll): file exists, trying delete", retry + "1" + delay, retry + "2" + delay,
                retry + "3" + delay, retry + "4" + delay, "copy(locked.dll): failed", "update rolled back" },
            "old", ApplyResult::RolledBack },
    };
    writeRules(R"([{"name": "locked.dll", "oper": 1}, {"name": "after.txt", "oper": 1}])");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m_log.clear();
        // after.txt is removed so that its presence shows whether the second rule was kept.
        std::remove((m_install / "after.txt").c_str());
        writeFile(m_install / "locked.dll", "old");
        // The replaces fail on a simulated clock that only the retry delays move.
        m_platform.virtualMs = 0;
        m_platform.sleeps.clear();
        m_platform.lockedPath = u16(m_install / "locked.dll");
        m_platform.lockedUntilMs = c.lockedMs;
        EXPECT_EQ(apply(), c.result);
        EXPECT_EQ(m_log.lines(), c.log);
        EXPECT_EQ(readFile(m_install / "locked.dll"), c.content);
        EXPECT_EQ(exists(m_install / "after.txt"), c.result == ApplyResult::Done) << "all or nothing";
        // Three sleeps of 1000 ms for the released lock, four for the one held for good.
        EXPECT_EQ(m_platform.sleeps, std::vector<unsigned>(c.content == "new" ? 3 : 4, 1000u));
    }
}

#ifndef _WIN32
// Root ignores permissions, but not the immutable attribute: unlink fails with EPERM
// until it is cleared (ext4, xfs, btrfs and tmpfs have it; setting it needs CAP_LINUX_IMMUTABLE).
bool setImmutable(const std::string& path, bool on)
{
    // Reads the inode flags, sets or clears FS_IMMUTABLE_FL, and writes them back; returns false
    // if the file cannot be opened or either ioctl fails.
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
    // The token lies beside the work folder, outside both temporary folders, so it is removed by
    // hand at the end.
    const std::string token = m_work.path() + ".lock";
    if (!immutable) {
        std::printf("note: immutable attribute unavailable (%s); lock held by a token file\n", std::strerror(errno));
        writeFile(token, "locked");
        m_platform.lockedPath = u16(target);
        m_platform.lockToken = token;
    }
    // The child releases the lock after 2.5 s, between the parent's attempts at about 2 s and 3 s.
    const pid_t helper = fork();
    if (helper == 0) {
        usleep(2500 * 1000);
        // _exit skips atexit handlers and static destructors in the forked copy of the test
        // runner; the exit status is 0 only if the attribute was cleared or the token removed.
        _exit(immutable ? (setImmutable(target, false) ? 0 : 1) : std::remove(token.c_str()));
    }
    ASSERT_GT(helper, 0);
    // Each 1000 ms retry delay becomes a real second, so the helper's 2.5 s timing decides the
    // outcome.
    m_platform.sleepScale = 1; // real seconds between the attempts
    writeRules(R"([{"name": "locked.dll", "oper": 1}])");
    EXPECT_EQ(apply(), ApplyResult::Done);
    int status = 0;
    // Waiting makes the helper's result known and leaves no child behind.
    waitpid(helper, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Cleared again, and the token removed, in case the helper failed, so that the temporary
    // folders can be deleted.
    setImmutable(target, false);
    std::remove(token.c_str());
    // The same three failed attempts as in the simulated 2500 ms case.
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

#endif

} // namespace
