// Path helpers, name checks and the log file format.
#include "pathrules.h"
#include "testsupport.h"
#include "updatelog.h"

#include <gtest/gtest.h>

using namespace vadrix;
using namespace testing_support;

namespace {

// One table row: the starting path, the part to append, the expected return value, and the path
// afterwards in UTF-8.
struct JoinCase
{
    const char* path;
    const char* part;
    bool ok;
    const char* result;
};

// The rows show that joinPath turns backslashes into forward slashes, adds no second separator
// when the path already ends in one, and skips one leading separator of the part. An empty part
// still adds the separator, so "a" becomes "a/".
TEST(PathRules, JoinPath)
{
    const JoinCase cases[] = {
        { "C:\\Temp", "pkg", true, "C:/Temp/pkg" },
        { "C:\\Temp\\", "\\pkg\\update.rule", true, "C:/Temp/pkg/update.rule" },
        { "/tmp/", "/pkg", true, "/tmp/pkg" },
        { "/tmp", "//pkg", true, "/tmp//pkg" }, // only one leading separator is skipped
        { "a", "", true, "a/" },
    };
    for (const JoinCase& c : cases) {
        std::u16string path = u16(c.path);
        // Each check names its row, so a failure shows which path and part went wrong.
        EXPECT_EQ(joinPath(path, u16(c.part)), c.ok) << c.path << " + " << c.part;
        EXPECT_EQ(u8(path), c.result) << c.path << " + " << c.part;
    }
}

// With one argument joinPath only adds a separator. The limit counts the result against a 512-unit
// buffer that keeps one unit spare, so the longest path accepted is 511 units.
TEST(PathRules, JoinPathLengthLimits)
{
    // 511 units fit a 512-unit buffer; a separator that would make 512 does not.
    std::u16string full(510, u'a');
    EXPECT_TRUE(joinPath(full));
    EXPECT_EQ(full.size(), 511u);
    std::u16string tooLong(511, u'a');
    EXPECT_FALSE(joinPath(tooLong));

    std::u16string base(500, u'a');
    // 500 units plus the separator make 501, and adding 10 gives 511, which is still accepted.
    EXPECT_TRUE(joinPath(base, std::u16string(10, u'b'))); // 501 + 10 = 511
    std::u16string base2(500, u'a');
    EXPECT_FALSE(joinPath(base2, std::u16string(11, u'b'))); // 501 + 11 reaches 512
    EXPECT_EQ(base2.size(), 501u); // the separator stays, as it did in the fixed buffer
}

// parentFolder gives an optional that keeps the trailing separator. baseName removes only the last
// extension, so "archive.tar.gz" becomes "archive.tar". A drive prefix such as "C:" is not taken
// as a folder.
TEST(PathRules, Parts)
{
    struct Case
    {
        const char* path;
        const char* parent; // "" for no result
        const char* file;
        const char* base;
    };
    const Case cases[] = {
        { "C:\\Program Files\\Vadrix eBook\\ravsal.exe", "C:\\Program Files\\Vadrix eBook\\", "ravsal.exe", "ravsal" },
        { "/opt/ravsal/ravsal", "/opt/ravsal/", "ravsal", "ravsal" },
        { "C:ravsal-1.0.1-1.0.2.rvq", "", "ravsal-1.0.1-1.0.2.rvq", "ravsal-1.0.1-1.0.2" },
        { "/ravsal", "", "/ravsal", "/ravsal" }, // the first unit is never looked at
        { "dir/archive.tar.gz", "dir/", "archive.tar.gz", "archive.tar" },
        { "plain", "", "plain", "plain" },
    };
    for (const Case& c : cases) {
        const auto parent = parentFolder(u16(c.path));
        // When there is no parent it is compared as "", which matches the table.
        EXPECT_EQ(parent ? u8(*parent) : std::string(), c.parent) << c.path;
        EXPECT_EQ(u8(fileNamePart(u16(c.path))), c.file) << c.path;
        EXPECT_EQ(u8(baseName(u16(c.path))), c.base) << c.path;
    }
}

// The suffix must match exactly. A suffix longer than the text never matches, and an empty suffix
// always does.
TEST(PathRules, EndsWithIsCaseSensitive)
{
    EXPECT_TRUE(endsWith(u"delta.hdt", u".hdt"));
    EXPECT_FALSE(endsWith(u"delta.HDT", u".hdt"));
    EXPECT_FALSE(endsWith(u"dt", u".hdt"));
    EXPECT_TRUE(endsWith(u"x", u""));
}

// A component counts as climbing only when it is exactly "..". Names such as "..hidden" and
// "a/..b" pass, but "...", ".. " with a space, a colon anywhere and two leading separators of
// either kind are refused.
TEST(PathRules, ContainedNames)
{
    const std::pair<const char*, bool> rules[] = {
        { "ravsal.exe", true },
        { "sub/dir\\file.txt", true },
        { "\\ravsal.exe", true }, // joinPath drops the one leading separator
        { "ҳадис/китоб.db", true },
        { "..hidden/x", true },
        { "a/..b", true },
        { "../evil", false },
        { "sub/../../evil", false },
        { "sub\\..\\..\\evil", false },
        { "..", false },
        { ".../x", false },
        { ".. /x", false },
        { "C:\\Windows\\evil", false },
        { "file:stream", false },
        { "\\\\server\\share\\x", false },
        { "//server/x", false },
    };
    for (const auto& [name, ok] : rules)
        EXPECT_EQ(isContainedName(u16(name)), ok) << name;

    // The entry check is stricter than isContainedName: a leading separator of either kind and the
    // empty name are refused, where "\\ravsal.exe" passed above.
    EXPECT_TRUE(isContainedEntryName(u"pkg/update.rule"));
    EXPECT_FALSE(isContainedEntryName(u"/etc/passwd"));
    EXPECT_FALSE(isContainedEntryName(u"\\evil"));
    EXPECT_FALSE(isContainedEntryName(u"pkg/../../evil"));
    EXPECT_FALSE(isContainedEntryName(u""));
}

TEST(UpdateLog, FileBesideExecutable)
{
    // The last extension of the file name is replaced by ".txt", or ".txt" is added when there is
    // none. A dot in a folder name such as "ravsal.d" is not taken as the extension.
    EXPECT_EQ(u8(logFilePathFor(u"C:\\Apps\\vadrixupdate.exe")), "C:\\Apps\\vadrixupdate.txt");
    EXPECT_EQ(u8(logFilePathFor(u"/opt/ravsal/vadrixupdate")), "/opt/ravsal/vadrixupdate.txt");
    EXPECT_EQ(u8(logFilePathFor(u"/opt/ravsal.d/vadrixupdate")), "/opt/ravsal.d/vadrixupdate.txt");
}

TEST(UpdateLog, StampedLinesAccumulate)
{
    SystemPlatform platform;
    // Lines come back in the order they were logged and hold only the message text. %d and %u take
    // the numbers, and %s takes a UTF-16 string.
    LogCapture log(platform);
    logMessage("all done!");
    logWide(u"waiting (%d-sec) for target app (%s) closing", 2, u"ravsal.exe");
    logWide(u"could not get file content (%s) size: %u <> %u", u"китоб.db", 10u, 7u);
#ifdef _WIN32
    // The log is written in the ANSI code page there, which may lack these letters.
    const std::string name = platform.toLocalText(u"китоб.db");
#else
    // Elsewhere the UTF-8 text is written unchanged.
    const std::string name = "китоб.db";
#endif
    EXPECT_EQ(log.lines(),
        (std::vector<std::string> { "all done!", "waiting (2-sec) for target app (ravsal.exe) closing",
            "could not get file content (" + name + ") size: 10 <> 7" }));
}

// formatWide cuts its result to 1023 units and keeps the start of the format intact.
TEST(UpdateLog, WideMessagesAreCut)
{
    const std::u16string longName(2000, u'x');
    const std::u16string text = formatWide(u"could not find target app: %s", longName.c_str());
    EXPECT_EQ(text.size(), 1023u);
    EXPECT_EQ(text.substr(0, 27), u"could not find target app: ");
}

TEST(UpdateLog, UnwritableLogIsIgnored)
{
    SystemPlatform platform;
    // The folder does not exist, so every write to the log fails. Setting the empty path at the
    // end unsets the log file before other tests run.
    setLogFile(platform, u"/nonexistent-folder/vadrixupdate.txt");
    logMessage("incorrect arguments"); // must neither crash nor create anything
    EXPECT_FALSE(exists("/nonexistent-folder"));
    setLogFile(platform, std::u16string());
}

// The round trip covers Cyrillic, a symbol, a character that needs a surrogate pair, and Arabic. A
// stray byte, a cut-short sequence and a lone surrogate each become one replacement character.
TEST(TextConversion, RoundTripsAndReplacesBrokenSequences)
{
    const std::string text = "Ҳадис ✓ 𝄞 حديث";
    EXPECT_EQ(u8(u16(text)), text);
    EXPECT_EQ(u16("a\xFF"
                  "b"),
        u"a\uFFFDb");
    EXPECT_EQ(u16("\xE2\x82"), u"\uFFFD");
    EXPECT_EQ(u8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

} // namespace
