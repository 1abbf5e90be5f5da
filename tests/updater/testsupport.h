// Shared fixtures for the updater tests: temporary folders, a captured log, and a
// platform whose sleeping, launching and deleting can be steered.
#pragma once

#include "textconv.h"
#ifdef _WIN32
#include "platform_windows.h"
#else
#include "platform_posix.h"
#endif

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_support {

#ifdef _WIN32
using SystemPlatform = vadrix::WindowsPlatform;
#else
using SystemPlatform = vadrix::PosixPlatform;
#endif

std::u16string u16(const std::string& utf8);
std::string u8(const std::u16string& utf16);

// A fresh folder below the system temporary folder, removed with everything in it.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

void writeFile(const std::string& path, const std::string& content);
void writeBytes(const std::string& path, const std::vector<uint8_t>& content);
std::string readFile(const std::string& path);
std::vector<uint8_t> readBytes(const std::string& path);
bool exists(const std::string& path);
bool isFolder(const std::string& path);
void makeFolders(const std::string& path);
// Every file below `root` as "relative/name" -> content (large ones as size and hash);
// folders as "relative/name/" -> "".
std::vector<std::pair<std::string, std::string>> treeOf(const std::string& root);

// Runs a program and waits; returns its exit code (-1 when it could not run).
int run(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment = {},
    std::string* output = nullptr);
// Starts a program and returns its id without waiting.
pid_t spawn(const std::vector<std::string>& arguments);

// Points the updater's log at a file of its own and reads it back.
class LogCapture
{
public:
    explicit LogCapture(vadrix::Platform& platform);
    ~LogCapture();
    // The messages without their time stamps; fails the test on a malformed stamp.
    std::vector<std::string> lines() const;
    void clear();

private:
    TempFolder m_folder;
    std::string m_file;
};

// A publisher's key pair as "ravsal-package keygen" writes the two files, made once per run.
struct PublisherKeys
{
    std::string secret;
    std::string publicText;
};
const PublisherKeys& testPublisherKeys();
// Another publisher's pair: what an impersonating server would sign with.
const PublisherKeys& otherPublisherKeys();
// Puts the public key into an installation folder as "publisher.pub".
void installPublisherKey(const std::string& folder, const PublisherKeys& keys = testPublisherKeys());

// A 7z archive of 205 bytes whose compressed header claims to unpack to 22 GB.
std::string hugeHeaderArchive();

// Reads messages of a log file written by the program itself.
std::vector<std::string> logLines(const std::string& file);

class TestPlatform : public SystemPlatform
{
public:
    void sleepMs(unsigned milliseconds) override;
    bool launchDetached(const std::u16string& path) override;
    std::u16string tempFolder() override;
    bool replaceFile(const std::u16string& from, const std::u16string& to) override;
    std::FILE* createFileBeside(const std::u16string& beside, std::u16string& path) override;

    // 0: sleeps only advance the virtual clock; 1: real time; in between: scaled.
    double sleepScale = 0;
    uint64_t virtualMs = 0;
    std::vector<unsigned> sleeps;
    std::vector<std::u16string> launched;
    bool launchSucceeds = true;
    std::u16string temp;
    // A simulated lock: replacing this path fails until the virtual clock reaches the time.
    std::u16string lockedPath;
    uint64_t lockedUntilMs = 0;
    // Or, when set: replacing `lockedPath` fails while this file exists.
    std::string lockToken;
    // Moving a new file over this path fails for good.
    std::u16string brokenPath;
    // Putting the kept old file back over this path fails (a disk that broke half-way).
    std::u16string unrestorablePath;
    // No new file can be made beside a path that starts with this (a read-only folder).
    std::u16string unwritableBeside;
};

} // namespace testing_support
