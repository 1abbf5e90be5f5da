/*
 * Implements the helpers that the updater tests share. Text conversion goes through the updater's
 * own converters. File helpers take UTF-8 paths through fs::u8path, so Cyrillic names reach the
 * file system intact, and treeOf snapshots a whole folder for comparison. Programs are started
 * with posix_spawn on POSIX. LogCapture sends the updater's log into a file in its own temporary
 * folder for as long as it lives. TestPlatform records or refuses the calls that tests steer
 * through its public fields, which must be set before the code under test runs, and otherwise
 * passes each call to the real platform.
 */
#include "testsupport.h"

#include "publisherkey.h"
#include "signature.h"
#include "updatelog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX declares environ but no standard header is required to; run copies it and spawn hands it
// on.
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace testing_support {

std::u16string u16(const std::string& utf8)
{
    return vadrix::utf8ToUtf16(utf8);
}

std::string u8(const std::u16string& utf16)
{
    return vadrix::utf16ToUtf8(utf16);
}

namespace {
    // EXPECT_TRUE rather than ASSERT_TRUE, because gtest's ASSERT macros only work in functions
    // returning void; a failed generation is recorded and the possibly empty keys are still
    // returned.
    PublisherKeys newKeyPair()
    {
        PublisherKeys keys;
        EXPECT_TRUE(vadrix::generateKeyPair(keys.secret, keys.publicText));
        return keys;
    }
} // namespace

const PublisherKeys& testPublisherKeys()
{
    // A function-local static is generated on the first call only and then shared by every test in
    // the run; each of the two functions has its own static, so they yield two different pairs.
    static const PublisherKeys keys = newKeyPair();
    return keys;
}

const PublisherKeys& otherPublisherKeys()
{
    static const PublisherKeys keys = newKeyPair();
    return keys;
}

void installPublisherKey(const std::string& folder, const PublisherKeys& keys)
{
    writeFile(folder + "/" + u8(vadrix::kPublisherKeyFileName), keys.publicText);
}

// On Windows TempFolder(), run() and spawn() are in windows/testsupport_windows.cpp.
#ifndef _WIN32
TempFolder::TempFolder()
{
    // mkdtemp rewrites the trailing XXXXXX in the buffer itself (writable through data() since
    // C++17) and creates the folder; on failure it returns null and the path stays empty.
    std::string pattern = (fs::temp_directory_path() / "updater-test-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    m_path = made ? made : "";
}
#endif

TempFolder::~TempFolder()
{
    // The error_code overload keeps the destructor from throwing; anything left behind is ignored.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

void writeFile(const std::string& path, const std::string& content)
{
    // Binary mode stops newline translation on Windows, and trunc drops any earlier content.
    std::ofstream out(fs::u8path(path), std::ios::binary | std::ios::trunc);
    out << content;
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& content)
{
    std::ofstream out(fs::u8path(path), std::ios::binary | std::ios::trunc);
    // write with an explicit size keeps zero bytes that a string-based write could not carry.
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
}

std::string readFile(const std::string& path)
{
    std::ifstream in(fs::u8path(path), std::ios::binary);
    // A file that cannot be opened yields an empty string rather than an error.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> readBytes(const std::string& path)
{
    const std::string text = readFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

bool exists(const std::string& path)
{
    std::error_code ec;
    // With an error_code, a path that cannot be examined counts as missing instead of throwing.
    return fs::exists(fs::u8path(path), ec);
}

bool isFolder(const std::string& path)
{
    std::error_code ec;
    return fs::is_directory(fs::u8path(path), ec);
}

void makeFolders(const std::string& path)
{
    // Unlike the checks above, this throws filesystem_error on failure, which fails the calling
    // test.
    fs::create_directories(fs::u8path(path));
}

namespace {
    // Small files as they are; large ones by size and an FNV-1a hash, so a failed
    // comparison stays readable.
    std::string digest(const std::string& content)
    {
        // Content of up to 64 bytes is returned as it is; a 50008-byte file becomes "50008 bytes,
        // hash N".
        if (content.size() <= 64)
            return content;
        // FNV-1a: each byte is XORed in and the result multiplied by the prime; uint64_t
        // arithmetic wraps modulo 2^64.
        uint64_t hash = 1469598103934665603ull;
        for (unsigned char c : content)
            hash = (hash ^ c) * 1099511628211ull;
        return std::to_string(content.size()) + " bytes, hash " + std::to_string(hash);
    }
} // namespace

std::vector<std::pair<std::string, std::string>> treeOf(const std::string& root)
{
    std::vector<std::pair<std::string, std::string>> tree;
    for (const auto& entry : fs::recursive_directory_iterator(fs::u8path(root))) {
        // generic_u8string uses '/' on every platform, so root/data/stay.txt becomes
        // "data/stay.txt" on Windows as well.
        const std::string name = fs::relative(entry.path(), fs::u8path(root)).generic_u8string();
        // The trailing "/" marks folders, so empty folders still appear in the snapshot.
        if (entry.is_directory())
            tree.emplace_back(name + "/", "");
        else
            tree.emplace_back(name, digest(readFile(entry.path().u8string())));
    }
    // Directory iteration order is unspecified; sorting by name makes two snapshots comparable.
    std::sort(tree.begin(), tree.end());
    return tree;
}

#ifndef _WIN32
namespace {
    // The pointers point into the caller's strings, which must outlive the returned list; the
    // const_cast only satisfies posix_spawn's char* const[] parameter.
    std::vector<char*> argv(const std::vector<std::string>& arguments)
    {
        std::vector<char*> list;
        list.reserve(arguments.size() + 1);
        for (const std::string& a : arguments)
            list.push_back(const_cast<char*>(a.c_str()));
        list.push_back(nullptr);
        return list;
    }
} // namespace

int run(
    const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment, std::string* output)
{
    // The extra entries come before the inherited ones in the child's environment.
    std::vector<std::string> environment(extraEnvironment);
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    std::vector<char*> env = argv(environment);
    env.pop_back();
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The capture folder and its file are removed when run returns, after the output has been
    // read.
    TempFolder captureFolder;
    const std::string capture = captureFolder / "out.txt";
    if (output) {
        // In the child, fd 1 is opened on the capture file and then duplicated onto fd 2. The
        // order matters because dup2 copies whatever fd 1 is at that moment, so standard error
        // lands in the same file.
        posix_spawn_file_actions_addopen(&actions, 1, capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = 0;
    std::vector<char*> args = argv(arguments);
    // posix_spawnp searches PATH when args[0] has no slash; it returns an error number, not -1.
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    // Waiting first guarantees the child has finished writing before the capture is read.
    waitpid(pid, &status, 0);
    if (output)
        *output = readFile(capture);
    // Only a normal exit yields a code; a child ended by a signal reports -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t spawn(const std::vector<std::string>& arguments)
{
    pid_t pid = 0;
    std::vector<char*> args = argv(arguments);
    // The child inherits the environment and standard streams; the caller has to waitpid it, or it
    // remains a zombie after it ends.
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    return pid;
}
#endif

std::vector<std::string> logLines(const std::string& file)
{
    // Matches a leading "NNNN.NN.NN NN:NN:NN - " stamp; a line "NNNN.NN.NN NN:NN:NN - all done!"
    // yields "all done!".
    static const std::regex stamp(R"(^\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2} - )");
    std::vector<std::string> lines;
    std::ifstream in(fs::u8path(file), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::smatch match;
        EXPECT_TRUE(std::regex_search(line, match, stamp)) << "line without a time stamp: " << line;
        // A line without a stamp is kept whole so that the failure message above shows it.
        lines.push_back(match.empty() ? line : match.suffix().str());
    }
    return lines;
}

// m_folder is declared before m_file and so is constructed first, which is what makes m_folder
// usable here.
LogCapture::LogCapture(vadrix::Platform& platform)
    : m_file(m_folder / "log.txt")
{
    vadrix::setLogFile(platform, u16(m_file));
}

LogCapture::~LogCapture()
{
    // The log is pointed away before the members are destroyed, so m_folder removes the log file
    // only after the updater has stopped writing to it.
    vadrix::setLogFile(vadrix::systemPlatform(), std::u16string());
}

std::vector<std::string> LogCapture::lines() const
{
    // The file is reread on each call, so the result includes everything written so far; a missing
    // file gives an empty vector.
    return logLines(m_file);
}

void LogCapture::clear()
{
    // After clear, lines() returns nothing until the updater writes again.
    std::error_code ec;
    fs::remove(m_file, ec);
}

void TestPlatform::sleepMs(unsigned milliseconds)
{
    // Every request is recorded and advances the virtual clock; with a sleepScale of 0.1, a 1000
    // ms request waits 100 ms in real time, truncated to whole milliseconds.
    sleeps.push_back(milliseconds);
    virtualMs += milliseconds;
    if (sleepScale > 0)
        SystemPlatform::sleepMs(static_cast<unsigned>(milliseconds * sleepScale));
}

bool TestPlatform::launchDetached(const std::u16string& path)
{
    // Nothing is started; the path is recorded and the configured outcome returned.
    launched.push_back(path);
    return launchSucceeds;
}

std::u16string TestPlatform::tempFolder()
{
    // An empty temp falls back to the real temporary folder.
    return temp.empty() ? SystemPlatform::tempFolder() : temp;
}

bool TestPlatform::replaceFile(const std::u16string& from, const std::u16string& to)
{
    // Without a lock token, with lockedUntilMs 2500 and 1000 ms sleeps, replacing fails at 0, 1000
    // and 2000 ms and succeeds at 3000 ms.
    if (to == lockedPath && (lockToken.empty() ? virtualMs < lockedUntilMs : exists(lockToken)))
        return false;
    // Kept old files are named ".<name>.vadrix-old-…", prepared new ones ".<name>.vadrix-new-…".
    const bool restoring = u8(from).find(".vadrix-old-") != std::string::npos;
    // A move of a kept old file fails only over unrestorablePath, and any other move only over
    // brokenPath.
    if (to == (restoring ? unrestorablePath : brokenPath))
        return false;
    return SystemPlatform::replaceFile(from, to);
}

std::FILE* TestPlatform::createFileBeside(const std::u16string& beside, std::u16string& path)
{
    // This is a prefix match on the path text, so every path inside that folder is refused as
    // well; path is left untouched.
    if (!unwritableBeside.empty() && beside.compare(0, unwritableBeside.size(), unwritableBeside) == 0)
        return nullptr;
    return SystemPlatform::createFileBeside(beside, path);
}

std::string hugeHeaderArchive()
{
    // The length is passed explicitly because the literal contains zero bytes, at which a plain
    // char* constructor would stop.
    return std::string("\x37\x7a\xbc\xaf\x27\x1c\x00\x04\x30\x63\xbf\xc2\x83\x00\x00\x00\x00\x00\x00\x00"
                       "\x21\x00\x00\x00\x00\x00\x43\x04\xb1\x08\xd0\x62\x00\x00\x02\x78\x5b\x5d\x00\x00"
                       "\x00\x81\x33\x07\xae\x0f\xce\x25\x7e\x51\x42\xca\x73\x48\x19\x9a\xa8\x51\x94\xe7"
                       "\x58\x5b\x58\x9b\xe5\xc4\xb6\xd5\x20\xa9\xed\x88\x14\x5b\xc0\x6f\x85\x2e\x58\x0a"
                       "\x0a\x32\x48\x51\xfc\xda\x1d\x4d\x36\x2f\x87\x55\x83\x15\xbd\x9b\xf5\xba\x77\x8d"
                       "\x51\xba\x50\x05\x0b\x21\x3b\x4a\xe1\xad\x1b\xfc\x00\xab\x85\x90\x01\xd6\x97\x08"
                       "\xdc\x6b\x19\x26\x5e\x10\xa8\xe9\xc9\xba\x00\xc7\x95\x0a\x01\xc6\xb7\xf5\x25\x60"
                       "\x13\x52\x48\xb3\x8c\x9b\x51\x0c\x7a\x47\xf3\x45\xa0\x4f\x35\x88\x9d\x36\x8f\xc8"
                       "\x00\x00\x00\x17\x06\x07\x01\x09\x7c\x00\x07\x0b\x01\x00\x01\x23\x01\xc6\xb7\xf5"
                       "\x25\x60\x13\x52\x48\x03\x01\x01\x05\x5d\x00\x10\x00\x00\x0c\x80\xbe\x0a\x01\x54"
                       "\xf0\x82\xaa\x00\x00",
        205);
}

} // namespace testing_support
