// The operating-system services the updater needs. The logic only talks to this
// interface, so tests can replace single operations (sleeping, deleting, launching).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vadrix {

enum class PathKind { Missing, File, Folder };

// The folder-creation outcomes the rules tell apart: the last two count as success.
enum class MkdirResult { Created, FileExists, AlreadyExists, Failed };

class Platform
{
public:
    virtual ~Platform() = default;

    // Looks for the first process whose executable file name equals `exeName`
    // ignoring case. With `terminate` it asks that one process to end; the answer is
    // still "running" then, as the process may take a moment to go.
    virtual bool checkProcess(const std::u16string& exeName, bool terminate) = 0;
    virtual void sleepMs(unsigned milliseconds) = 0;
    // Ends with a separator.
    virtual std::u16string tempFolder() = 0;
    virtual std::u16string ownExecutablePath() = 0;
    // Starts the program detached, without arguments, in the current folder.
    virtual bool launchDetached(const std::u16string& path) = 0;

    virtual PathKind pathKind(const std::u16string& path) = 0;
    // Removes a folder with everything below it, silently.
    virtual bool deleteTree(const std::u16string& path) = 0;
    // Copies a file, replacing the destination when it exists.
    virtual bool copyFile(const std::u16string& from, const std::u16string& to) = 0;
    virtual bool deleteFile(const std::u16string& path) = 0;
    // Creates a folder with all missing parents.
    virtual MkdirResult makeFolders(const std::u16string& path) = 0;
    // A C stream, as the bzip2 reader and the rule reader want one.
    virtual std::FILE* openFile(const std::u16string& path, const char* mode) = 0;
    // Size of the file from its end position; 0 when it cannot be opened.
    virtual uint64_t fileSize(const std::u16string& path) = 0;
    // Reads the whole file into `bytes`; returns the number read (0 when it cannot be opened).
    virtual uint64_t readWholeFile(const std::u16string& path, std::vector<uint8_t>& bytes) = 0;
    // Creates or truncates the file; returns the number of bytes written.
    virtual uint64_t writeWholeFile(const std::u16string& path, const uint8_t* bytes, uint64_t size) = 0;
    // Unpacked programs must stay runnable where the file system keeps that bit.
    virtual void markExecutable(const std::u16string& path) = 0;
    // Text for the log file and standard output: UTF-8, or the ANSI code page on Windows.
    virtual std::string toLocalText(const std::u16string& text) = 0;
};

// The implementation for the system the updater was built for.
Platform& systemPlatform();

// File name of the product's executable inside its "Vadrix eBook" folder.
#ifdef _WIN32
constexpr const char16_t* kEbookExecutable = u"VadrixEBook.exe";
#else
constexpr const char16_t* kEbookExecutable = u"VadrixEBook";
#endif

} // namespace vadrix
