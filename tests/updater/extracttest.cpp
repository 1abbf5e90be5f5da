// Unpacking 7z packages: archives made by 7-Zip and by libarchive, names with either
// separator or outside the destination, broken archives, and the package maker.
#include "extract.h"
#include "manifest.h"
#include "packagemaker.h"
#include "release.h"
#include "rulefile.h"
#include "testsupport.h"
#include "updatelog.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace vadrix;
using namespace testing_support;

namespace {

// Seeded, so each call with one seed gives the same bytes. Random bytes barely compress, which
// keeps archives large.
std::string randomBytes(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::string out(size, '\0');
    for (char& c : out)
        c = static_cast<char>(random());
    return out;
}

uint64_t fileSizeOf(const std::string& path)
{
    struct stat info
    {
    };
    // 0 when stat fails, so a missing file and an empty file look the same here.
    return stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

// A regular file by default. For a link, content is the link target. For a folder, content is
// ignored.
struct Entry
{
    std::string name;
    std::string content;
    bool folder = false;
    bool link = false;
};

// libarchive writes names exactly as given, so hostile and '\' names can be made.
void writeArchive(const std::string& path, const std::vector<Entry>& entries)
{
    // Builds a 7z archive entry by entry. On failure, an ASSERT inside this void helper returns
    // only from the helper, not from the test that called it.
    archive* a = archive_write_new();
    archive_write_set_format_7zip(a);
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const Entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, e.name.c_str());
        if (e.folder) {
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
        } else if (e.link) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.content.c_str());
            archive_entry_set_perm(entry, 0777);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
        }
        ASSERT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << e.name;
        // Data is written only for regular files that have content. Folders, links and empty files
        // have a header alone.
        if (!e.folder && !e.link && !e.content.empty())
            archive_write_data(a, e.content.data(), e.content.size());
        archive_entry_free(entry);
    }
    ASSERT_EQ(archive_write_close(a), ARCHIVE_OK);
    archive_write_free(a);
}

class Extraction : public ::testing::Test
{
protected:
    // Unpacks into m_out. Only entries under the top folder, "pkg" by default, are accepted.
    bool extract(const std::string& archive, const std::string& top = "pkg")
    {
        return extractArchive(m_platform, u16(archive), u16(m_out.path()), u16(top));
    }

    TempFolder m_source;
    TempFolder m_archives;
    TempFolder m_out;
    SystemPlatform m_platform;
};

TEST_F(Extraction, ArchivesMadeBy7zip)
{
    const std::string root = m_source / "ravsal-1.0.1-1.0.2";
    makeFolders(root + "/a/b/c");
    makeFolders(root + "/empty folder");
    // Non-ASCII folder and file names check that names survive as UTF-8 on the way out.
    makeFolders(root + "/Ҳадис");
    writeFile(root + "/update.rule", "[]");
    writeFile(root + "/a/b/c/deep.txt", "deep");
    writeFile(root + "/Ҳадис/китоб.db", "китоб");
    writeFile(root + "/حديث.txt", "نص");
    writeFile(root + "/empty.txt", "");
    writeFile(root + "/big.bin", randomBytes(300000, 1) + std::string(300000, 'z'));
    writeFile(root + "/tool", "#!/bin/sh\n");
    chmod((root + "/tool").c_str(), 0755);
    // Taken from m_source, which holds only the root folder. After each extraction, m_out must
    // match it exactly, including the empty folder and the empty file.
    const auto expected = treeOf(m_source.path());

    const std::vector<std::pair<const char*, std::vector<std::string>>> variants = {
        { "solid", { "-ms=on" } },
        { "non-solid", { "-ms=off" } },
        { "stored", { "-mx=0" } },
        { "lzma2 in small solid blocks", { "-m0=lzma2", "-ms=2f" } },
    };
    for (const auto& [label, switches] : variants) {
        SCOPED_TRACE(label);
        const std::string archive = m_archives / (std::string(label) + ".7z");
        // "a -t7z" adds to a 7z archive, and -bso0 -bsp0 silence normal output and progress. Each
        // variant then appends its own compression switches.
        std::vector<std::string> command = { "7zz", "a", "-t7z", "-bso0", "-bsp0" };
        command.insert(command.end(), switches.begin(), switches.end());
        command.push_back(archive);
        command.push_back(root);
        ASSERT_EQ(run(command), 0);
        EXPECT_TRUE(extract(archive, "ravsal-1.0.1-1.0.2"));
        EXPECT_EQ(treeOf(m_out.path()), expected);
#ifndef _WIN32 // Windows files have no executable bit
        struct stat info
        {
        };
        ASSERT_EQ(stat((m_out / "ravsal-1.0.1-1.0.2/tool").c_str(), &info), 0);
        EXPECT_TRUE(info.st_mode & S_IXUSR) << "the executable bit is kept";
#endif
        // The extracted tree is removed so the next variant is compared against only its own
        // output.
        run({ "rm", "-rf", m_out / "ravsal-1.0.1-1.0.2" });
    }
}

TEST_F(Extraction, BothSeparatorsAndHostileNames)
{
    // Unique names, so a file written outside would be found and not mistaken.
    const std::string tag = std::to_string(getpid());
    // The folder above m_out, where a name beginning with "../" would land if it were followed.
    const std::string parent = m_out.path().substr(0, m_out.path().rfind('/'));
    const std::vector<Entry> entries = {
        { "pkg\\win\\sub\\file.txt", "backslashes" },
        { "pkg/unix/sub/file.txt", "slashes" },
        { "pkg/mixed\\sub/file.txt", "mixed" },
        { "../evil-" + tag + ".txt", "evil" },
        { "pkg/../../evil2-" + tag + ".txt", "evil" },
        { "pkg\\..\\..\\evil3-" + tag + ".txt", "evil" },
        { "/tmp/evil4-" + tag + ".txt", "evil" },
        { "C:evil5-" + tag + ".txt", "evil" },
        { "pkg/link", "/etc", false, true },
        { "pkg/after.txt", "still extracted" },
        // Outside the package's one top folder, however harmless they look.
        { "other/file.txt", "outside the top folder" },
        { "pkg2/file.txt", "a top folder that only starts like it" },
        { "update.rule", "[]" },
        // Listed twice: the first stays, the second is refused rather than written over it.
        { "pkg/after.txt", "second copy" },
    };
    const std::string archive = m_archives / "hostile.7z";
    writeArchive(archive, entries);
    // Refusing any entry makes the whole extraction fail, yet the acceptable entries are still
    // written, as the reads below show.
    EXPECT_FALSE(extract(archive)) << "refused entries make the extraction fail";
    EXPECT_EQ(readFile(m_out / "pkg/win/sub/file.txt"), "backslashes");
    EXPECT_EQ(readFile(m_out / "pkg/unix/sub/file.txt"), "slashes");
    EXPECT_EQ(readFile(m_out / "pkg/mixed/sub/file.txt"), "mixed");
    EXPECT_EQ(readFile(m_out / "pkg/after.txt"), "still extracted");
    for (const std::string& outside : { parent + "/evil-" + tag + ".txt", parent + "/evil2-" + tag + ".txt",
             parent + "/evil3-" + tag + ".txt", "/tmp/evil4-" + tag + ".txt", m_out / "tmp/evil4-" + tag + ".txt" })
        EXPECT_FALSE(exists(outside)) << outside;
    EXPECT_FALSE(exists(m_out / "pkg/link"));
    EXPECT_FALSE(exists(m_out / "other"));
    EXPECT_FALSE(exists(m_out / "pkg2"));
    EXPECT_FALSE(exists(m_out / "update.rule"));
    // The four files lie under seven folders: pkg, and win, unix and mixed each with its own sub,
    // so 1 + 3 * 2 = 7, and 4 + 7 = 11.
    EXPECT_EQ(treeOf(m_out.path()).size(), 11u) << "only the four good files and their seven folders";
}

TEST_F(Extraction, BrokenArchivesFail)
{
    const std::string good = m_archives / "good.7z";
    writeArchive(good, { { "pkg/", "", true }, { "pkg/data.bin", randomBytes(200000, 2) } });
    ASSERT_TRUE(extract(good));

    const std::string text = m_archives / "text.7z";
    writeFile(text, "this is not an archive at all");
    const std::string truncated = m_archives / "truncated.7z";
    const std::string bytes = readFile(good);
    writeFile(truncated, bytes.substr(0, bytes.size() / 2));
    const std::string damaged = m_archives / "damaged.7z";
    std::string flipped = bytes;
    // Inverts every seventh byte from offset 64 to 2000, damaging the archive past its start while
    // keeping its length.
    for (size_t i = 64; i < 2000; i += 7)
        flipped[i] = static_cast<char>(~flipped[i]);
    writeFile(damaged, flipped);

    // Found by fuzzing: a compressed header that claims to unpack to 22 GB. The
    // unpacker must refuse it, not try to hold it.
    const std::string claimsHugeHeader = m_archives / "huge-header.7z";
    writeFile(claimsHugeHeader, hugeHeaderArchive());

    for (const std::string& archive : { m_archives / "missing.7z", text, truncated, damaged, claimsHugeHeader })
        EXPECT_FALSE(extract(archive)) << archive;
    // A folder path given as the archive must fail as well.
    EXPECT_FALSE(extract(m_archives.path())) << "a folder is no archive";
}

// An archive with no entries extracts successfully and writes nothing, not even the top folder.
TEST_F(Extraction, ArchiveWithoutEntriesSucceeds)
{
    const std::string empty = m_archives / "empty.7z";
    writeArchive(empty, {});
    EXPECT_TRUE(extract(empty));
    EXPECT_TRUE(treeOf(m_out.path()).empty());
}

// The top folder is the package file's name without its extension: a package named
// ".7z" or "..7z" has none that could be used.
TEST_F(Extraction, TopFolderMustBeOnePlainName)
{
    const std::string archive = m_archives / "any.7z";
    writeArchive(archive, { { "x/", "", true }, { "x/update.rule", "[]" } });
    // Each of these top names is refused before anything is written, which the check after the
    // loop confirms. A plain "x" that matches the archive's folder is then accepted.
    for (const std::string top : { "", ".", "..", "a/b", "a\\b", "C:x" })
        EXPECT_FALSE(extract(archive, top)) << top;
    EXPECT_TRUE(treeOf(m_out.path()).empty());
    EXPECT_TRUE(extract(archive, "x"));
}

#ifndef _WIN32 // fork and an address-space limit
// An entry far larger than the package is written in blocks; the unpacker never
// holds it whole. Run in a child under an address-space limit well below its size.
TEST_F(Extraction, LargeEntryIsStreamedToDisk)
{
    const std::string root = m_source / "pkg";
    makeFolders(root);
    // 400 MiB, well above the 160 MiB address-space limit the child sets below.
    const size_t size = size_t(400) << 20;
    {
        std::FILE* f = std::fopen((root + "/zeros.bin").c_str(), "wb");
        ASSERT_TRUE(f);
        // ftruncate makes a zero-filled file of the full size without writing the bytes.
        ASSERT_EQ(ftruncate(fileno(f), static_cast<off_t>(size)), 0);
        std::fclose(f);
    }
    const std::string archive = m_archives / "pkg.7z";
    ASSERT_EQ(run({ "7zz", "a", "-t7z", "-mx=1", "-bso0", "-bsp0", archive, root }), 0);
    std::remove((root + "/zeros.bin").c_str());
    // 400 MiB of zeros compress to under 1 MiB, so the package is small while its entry is large.
    EXPECT_LT(fileSizeOf(archive), 1u << 20) << "a small package";

    // The limit is set only in a child, so the test process keeps its own address space. _exit
    // ends the child without running the parent's exit handlers or destructors.
    const pid_t child = fork();
    if (child == 0) {
#ifndef __SANITIZE_ADDRESS__
        // Not under AddressSanitizer, whose shadow memory needs far more address space than this.
        rlimit limit { 160u << 20, 160u << 20 };
        setrlimit(RLIMIT_AS, &limit);
#endif
        _exit(extract(archive) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // If the child runs out of memory and dies from a signal, it never exits normally, and this
    // assert reports the signal.
    ASSERT_TRUE(WIFEXITED(status)) << "the unpacker died (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(fileSizeOf(m_out / "pkg/zeros.bin"), size);
}

#endif

TEST(PackageMaker, RulesAndPayloadFromTwoInstallations)
{
    TempFolder oldTree, newTree, out;
    const std::string common = randomBytes(100000, 5);
    writeFile(oldTree / "ravsal", common + "version 1");
    writeFile(newTree / "ravsal", common + "version 2");
    writeFile(oldTree / "same.txt", "unchanged");
    writeFile(newTree / "same.txt", "unchanged");
    writeFile(oldTree / "small.cfg", "a=1");
    writeFile(newTree / "small.cfg", "b=2, and much more"); // a delta would not pay off
    makeFolders(oldTree / "docs");
    makeFolders(newTree / "docs/Ҳадис");
    writeFile(newTree / "docs/Ҳадис/intro.txt", "new text");
    writeFile(oldTree / "removed.txt", "left alone");

    ravsal::package::PackageSummary summary;
    std::string error;
    const std::string package = out / "ravsal-1.0.1-1.0.2.rvq";
    ASSERT_TRUE(ravsal::package::makePackage(oldTree.path(), newTree.path(), package, {}, summary, error)) << error;
    EXPECT_EQ(summary.patches, 1);
    EXPECT_EQ(summary.copies, 2);
    EXPECT_EQ(summary.checks, 1);
    EXPECT_EQ(summary.folders, 1);
    EXPECT_EQ(run({ "7zz", "t", "-bso0", "-bsp0", package }), 0) << "7-Zip reads the package";

    SystemPlatform platform;
    ASSERT_TRUE(extractArchive(platform, u16(package), u16(out.path()), u"ravsal-1.0.1-1.0.2"));
    const std::string work = out / "ravsal-1.0.1-1.0.2";
    const RuleList rules = parseRuleText(readFile(work + "/update.rule").c_str());
    ASSERT_EQ(rules.status, RuleParseStatus::Ok);
    std::vector<std::pair<std::string, int>> listed;
    for (const Rule& r : rules.rules)
        listed.emplace_back(r.name, static_cast<int>(r.operation));
    // Rules come in name order. Each pairs its name with its operation, which is cast to int here.
    EXPECT_EQ(listed,
        (std::vector<std::pair<std::string, int>> { { "docs/Ҳадис", 4 }, { "docs/Ҳадис/intro.txt", 1 }, { "ravsal", 2 },
            { "same.txt", 3 }, { "small.cfg", 1 } }));
    // A patched file ships only as its .hdt delta, and an unchanged file ships nothing.
    EXPECT_TRUE(exists(work + "/ravsal.hdt"));
    EXPECT_FALSE(exists(work + "/ravsal"));
    EXPECT_FALSE(exists(work + "/same.txt"));
    // The manifest lists what each copy and patch installs.
    Manifest manifest;
    ASSERT_TRUE(parseManifestText(readFile(work + "/update.manifest").c_str(), manifest));
    ASSERT_EQ(manifest.files.size(), 3u);
    // Only a patched file records the hash of the old file it applies to, as 64 characters. A
    // copied file such as small.cfg has none.
    EXPECT_EQ(manifest.files["ravsal"].oldSha256.size(), 64u);
    EXPECT_NE(manifest.files["ravsal"].oldSha256, manifest.files["ravsal"].sha256);
    EXPECT_TRUE(manifest.files["small.cfg"].oldSha256.empty());

    // The rules turn the old installation into the new one.
    LogCapture log(platform);
    // Applied to the old installation in place. The result must equal the new tree plus
    // removed.txt, since no rule deletes it.
    ASSERT_EQ(applyRuleFile(platform, u16(work), u16(oldTree / "ravsal")), ApplyResult::Done);
    auto expected = treeOf(newTree.path());
    expected.emplace_back("removed.txt", "left alone");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(treeOf(oldTree.path()), expected);
}

// The reader checks a package before it starts the updater: it reads the three
// texts straight from the archive, the same bytes the updater unpacks, and gives
// up on an archive that shows two entries of one name or no rule file.
TEST(PackageTexts, ReadFromTheArchiveAsTheUpdaterUnpacksThem)
{
    TempFolder oldTree, newTree, out;
    writeFile(oldTree / "ravsal", "program 1.0.1");
    writeFile(newTree / "ravsal", "program 1.0.2");
    ravsal::package::PackageOptions options;
    // Version 100002, signed with the test publisher's secret key, so the check below against
    // installed 100001 can accept the release.
    options.version = 100002;
    options.secretKey = testPublisherKeys().secret;
    ravsal::package::PackageSummary summary;
    std::string error;
    const std::string package = out / "ravsal-1.0.1-1.0.2.rvq";
    ASSERT_TRUE(ravsal::package::makePackage(oldTree.path(), newTree.path(), package, options, summary, error))
        << error;
    SystemPlatform platform;
    PackageTexts texts;
    ASSERT_TRUE(readPackageTexts(platform, u16(package), u"ravsal-1.0.1-1.0.2", texts));
    ASSERT_TRUE(extractArchive(platform, u16(package), u16(out.path()), u"ravsal-1.0.1-1.0.2"));
    const std::string work = out / "ravsal-1.0.1-1.0.2";
    EXPECT_EQ(texts.manifest, readFile(work + "/update.manifest"));
    EXPECT_EQ(texts.signature, readFile(work + "/update.manifest.sig"));
    EXPECT_EQ(texts.rules, readFile(work + "/update.rule"));
    PublicKey key {};
    ASSERT_TRUE(parsePublicKeyText(testPublisherKeys().publicText, key));
    // The texts read straight from the archive must pass the signature and version check with the
    // matching public key, for installed release 100001.
    EXPECT_EQ(checkRelease(texts, key, 100001).status, ReleaseStatus::Accepted);
    EXPECT_FALSE(readPackageTexts(platform, u16(package), u"ravsal-1.0.1-1.0.3", texts)) << "another top folder";

    const std::string top = "ravsal-1.0.1-1.0.2";
    const std::string hostile = out / "hostile.rvq";
    struct Case
    {
        const char* label;
        std::vector<Entry> entries;
        bool readable;
    };
    // The first five cases must make readPackageTexts give up. The last is readable, because a
    // manifest under another top folder is simply not the package's.
    const std::vector<Case> cases = {
        { "manifest listed twice",
            { { top + "/update.rule", "[]" }, { top + "/update.manifest", "{}" }, { top + "/update.manifest", "[]" } },
            false },
        { "rule file listed twice", { { top + "/update.rule", "[]" }, { top + "/update.rule", "[1]" } }, false },
        { "signature as a folder", { { top + "/update.rule", "[]" }, { top + "/update.manifest.sig", "", true } },
            false },
        { "manifest as a link",
            { { top + "/update.rule", "[]" }, { top + "/update.manifest", "/etc/passwd", false, true } }, false },
        { "no rule file", { { top + "/update.manifest", "{}" } }, false },
        { "texts of another top folder are not the package's",
            { { top + "/update.rule", "[]" }, { "other/update.manifest", "{}" } }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::remove(hostile.c_str());
        writeArchive(hostile, c.entries);
        EXPECT_EQ(readPackageTexts(platform, u16(hostile), u16(top), texts), c.readable);
        if (c.readable) {
            // In the readable case, only the rule file lies under the top folder, so no manifest
            // may be reported.
            EXPECT_FALSE(texts.manifest.has_value());
        }
    }
    writeFile(hostile, "not an archive at all");
    // A file that is not an archive fails like a broken one.
    EXPECT_FALSE(readPackageTexts(platform, u16(hostile), u16(top), texts));
}

} // namespace
