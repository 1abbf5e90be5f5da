// The command lines of the two programs: vadrixupdate's argument forms, its help,
// its log and the completion of the target path; the publisher's package tool with
// its key files and signed packages.
#include "testsupport.h"
#include "updatelog.h"
#include "updater.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace vadrix;
using namespace testing_support;

namespace {

// One row of the argument table: the arguments passed to runUpdater (the program name is not among
// them), the exit code, the exact log lines and the exact text on standard output. An empty log or
// output means the run must write nothing there.
struct ArgumentCase
{
    const char* label;
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> log;
    std::string output;
};

// Every case needs a fresh TestPlatform and LogCapture, so log lines and launches from one case
// never reach the next. The package file exists, but every case stops at an argument or path check
// before it would be read.
TEST(CommandLine, FormsAndSwitches)
{
    TempFolder folder;
    writeFile(folder / "package.rvq", "not read in these cases");
    const std::string package = folder / "package.rvq";
    // Never created, so the cases whose switch is accepted end with "could not find target app"
    // for this path.
    const std::string missingTarget = folder / "ravsal";
    // Printed for "-v", "--version" and "v" alike. The "-V" case is refused, so the version switch
    // is case-sensitive.
    const std::string version = "Vadrix Updater (version: 1.0.6.0)\n";
    const std::vector<ArgumentCase> cases = {
        { "no arguments", {}, 1, { "incorrect arguments" }, "" },
        { "two arguments", { "/forusevadrixebookonly", package }, 1, { "incorrect arguments" }, "" },
        { "four arguments", { "/forusevadrixebookonly", package, missingTarget, "x" }, 1, { "incorrect arguments" },
            "" },
        { "installed version that is no number", { "/forusevadrixebookonly", package, missingTarget, "1.0.1" }, 1,
            { "incorrect arguments" }, "" },
        { "installed version zero", { "/forusevadrixebookonly", package, missingTarget, "0" }, 1,
            { "incorrect arguments" }, "" },
        { "five arguments", { "/forusevadrixebookonly", package, missingTarget, "100001", "100001" }, 1,
            { "incorrect arguments" }, "" },
        // The floor comes from installed.version alone; a claim on the command line is refused.
        { "a fourth argument naming the installed version",
            { "/forusevadrixebookonly", package, missingTarget, "100001" }, 1, { "incorrect arguments" }, "" },
        { "-v", { "-v" }, 0, {}, version },
        { "--version", { "--version" }, 0, {}, version },
        { "v", { "v" }, 0, {}, version },
        { "-V", { "-V" }, 1, { "incorrect arguments" }, "" },
        { "other single argument", { "--helpme" }, 1, { "incorrect arguments" }, "" },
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
        TestPlatform platform;
        LogCapture log(platform);
        std::vector<std::u16string> arguments;
        for (const std::string& a : c.arguments)
            arguments.push_back(u16(a));
        // Capturing starts before the run so the version line is caught. GetCapturedStdout ends
        // the capture before the next case begins.
        testing::internal::CaptureStdout();
        EXPECT_EQ(runUpdater(platform, arguments), c.exitCode);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
        EXPECT_EQ(log.lines(), c.log);
        // No case may launch anything, not even those that get past the switch check.
        EXPECT_TRUE(platform.launched.empty());
    }
}

// Help is printed, yet a run without the three arguments fails as any other.
TEST(CommandLine, HelpPrintsUsage)
{
    // Each help switch prints the usage, but a run with one argument still returns 1 and logs
    // "incorrect arguments", like the "other single argument" case in the table.
    for (const std::u16string option : { u"-h", u"--help" }) {
        TestPlatform platform;
        LogCapture log(platform);
        testing::internal::CaptureStdout();
        EXPECT_EQ(runUpdater(platform, { option }), 1);
        const std::string out = testing::internal::GetCapturedStdout();
        // rfind with position 0 is a prefix test: the output must begin with the usage line, and
        // anything may follow it.
        EXPECT_EQ(out.rfind("Usage: vadrixupdate SWITCH PACKAGE TARGET\n", 0), 0u) << out;
        EXPECT_EQ(log.lines(), std::vector<std::string> { "incorrect arguments" });
    }
}

// Runs the built program as a separate process from a copy in a temporary folder, so its log file,
// vadrixupdate.txt, is written beside that copy. The message reaches the output collected by run
// with the "vadrixupdate: " prefix, and the log without it.
TEST(CommandLine, ErrorsAlsoGoToStandardError)
{
    TempFolder bin;
    std::filesystem::copy_file(VADRIXUPDATE_PATH, bin / "vadrixupdate");
    std::string output;
    EXPECT_EQ(
        run({ bin / "vadrixupdate", "/forusevadrixebookonly", bin / "none.rvq", bin / "ravsal" }, {}, &output), 1);
    EXPECT_EQ(output, "vadrixupdate: could not find updates file: " + (bin / "none.rvq") + "\n");
    EXPECT_EQ(logLines(bin / "vadrixupdate.txt"),
        std::vector<std::string> { "could not find updates file: " + (bin / "none.rvq") });
}

// The log beside the program keeps its last part once it has grown past the limit.
TEST(CommandLine, LogIsCapped)
{
    TempFolder bin;
    std::filesystem::copy_file(VADRIXUPDATE_PATH, bin / "vadrixupdate");
    std::string big;
    // Lines are appended until the text is strictly larger than kLogLimitBytes, so the run starts
    // with a log that is already over the limit.
    for (int i = 0; big.size() <= kLogLimitBytes; ++i)
        big += "2026.01.01 00:00:00 - old line " + std::to_string(i) + "\n";
    writeFile(bin / "vadrixupdate.txt", big);
    // A single argument "x" fails with "incorrect arguments", which gives the run exactly one new
    // line to append.
    EXPECT_EQ(run({ bin / "vadrixupdate", "x" }), 1);
    const std::string log = readFile(bin / "vadrixupdate.txt");
    // After trimming, the log is at most kLogKeptBytes plus room for the new line, and more than
    // half of kLogKeptBytes, so the old text is cut rather than emptied.
    EXPECT_LE(log.size(), kLogKeptBytes + 100);
    EXPECT_GT(log.size(), kLogKeptBytes / 2);
    // The kept part must start at the beginning of an old line, not partway through one.
    EXPECT_EQ(log.rfind("2026.01.01 00:00:00 - old line ", 0), 0u) << "cut at a line start";
    EXPECT_NE(log.find(" - incorrect arguments\n"), std::string::npos);
    const std::string last = " - incorrect arguments\n";
    EXPECT_EQ(log.substr(log.size() - last.size()), last) << "the new line comes last";
}

// The first three targets name the install folder, with either separator and with or without a
// trailing one. They are completed with kEbookExecutable after a '/' and their backslashes become
// '/'. The other targets come back unchanged: the same folder name under another parent, a name in
// other case, and paths that already name a file.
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

// The publisher's key files and signed packages, through the tool's command line.
TEST(PackageTool, KeysAreNewFilesAndOnlyTheSecretOneSigns)
{
    TempFolder keys, trees;
    const std::string secret = keys / "publisher.key", pub = keys / "publisher.pub";
    std::string output;
    // keygen writes the secret key to the first path and the public key to the second. Any output
    // is shown if it fails.
    ASSERT_EQ(run({ RAVSAL_PACKAGE_PATH, "keygen", secret, pub }, {}, &output), 0) << output;
    struct stat info;
    ASSERT_EQ(stat(secret.c_str(), &info), 0);
    // Only the permission bits are compared: the secret key file must be created with mode 0600.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "only the publisher may read the secret key";
    EXPECT_EQ(readFile(pub).rfind("ravsal-ed25519-public ", 0), 0u);
    // Kept so the refused keygen runs below can be shown to leave both key files byte for byte as
    // they were.
    const std::string secretText = readFile(secret), publicText = readFile(pub);

    // A key file is never overwritten: either name taken refuses the whole pair.
    EXPECT_EQ(run({ RAVSAL_PACKAGE_PATH, "keygen", secret, keys / "another.pub" }, {}, &output), 1);
    EXPECT_NE(output.find("never overwritten"), std::string::npos) << output;
    // The mirror of the previous refusal, with the public name taken. The checks after it show
    // that neither refused run created its other file.
    EXPECT_EQ(run({ RAVSAL_PACKAGE_PATH, "keygen", keys / "another.key", pub }, {}, &output), 1);
    EXPECT_FALSE(exists(keys / "another.key"));
    EXPECT_FALSE(exists(keys / "another.pub"));
    EXPECT_EQ(readFile(secret), secretText);
    EXPECT_EQ(readFile(pub), publicText);

    // The old tree is empty and the new one holds a single file, so a package that succeeds has
    // something to carry.
    makeFolders(trees / "old");
    makeFolders(trees / "new");
    writeFile(trees / "new/file.txt", "new");
    const std::string package = trees / "ravsal-1.0.1-1.0.2.rvq";
    struct Case
    {
        const char* label;
        std::vector<std::string> options;
        int exitCode;
        std::string message;
    };
    // Each case must fail before anything is written. A wrong key type, an unreadable key or an
    // unparsable version exits with 1. A missing --sign-key or --version exits with 2 and prints
    // the usage.
    const std::vector<Case> cases = {
        { "the public key given to sign", { "--sign-key", pub, "--version", "1.0.2" }, 1, "not a secret key file" },
        { "a key file that is missing", { "--sign-key", keys / "none.key", "--version", "1.0.2" }, 1,
            "could not read the key file" },
        { "no key", { "--version", "1.0.2" }, 2, "usage:" },
        { "no version", { "--sign-key", secret }, 2, "usage:" },
        { "a version that is none", { "--sign-key", secret, "--version", "1.0.two" }, 1, "not a version" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The arguments become "package", the case's options, then the old tree, the new tree and
        // the output path, in that order.
        std::vector<std::string> arguments = { RAVSAL_PACKAGE_PATH, "package" };
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), { trees / "old", trees / "new", package });
        EXPECT_EQ(run(arguments, {}, &output), c.exitCode);
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        // Checked after every case, so a refused run may not leave even a partial package behind.
        EXPECT_FALSE(exists(package)) << "nothing is written";
    }
    // A complete run with the secret key, after all the refused ones. Its output reports the
    // version "1.0.2" as release 100002 and states that the package is signed.
    ASSERT_EQ(run({ RAVSAL_PACKAGE_PATH, "package", "--sign-key", secret, "--version", "1.0.2", trees / "old",
                      trees / "new", package },
                  {}, &output),
        0)
        << output;
    EXPECT_NE(output.find("release 100002, signed"), std::string::npos) << output;
}

} // namespace
