// The operating-system services the updater needs. The logic only talks to this
// interface, so tests can replace single operations (sleeping, replacing, launching).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vadrix {

// `Other` is a link, device or anything else that is neither a plain file nor a folder.
enum class PathKind { Missing, File, Folder, Other };

// The folder-creation outcomes the rules tell apart.
enum class MkdirResult { Created, FileExists, AlreadyExists, Failed };

class Platform
{
public:
    virtual ~Platform() = default;

    // Looks for a running process whose executable is the file at `executablePath`
    // (the same file, not merely the same name). With `terminate` it asks that
    // process to end; the answer is still "running" then, as it may take a moment to go.
    virtual bool checkProcess(const std::u16string& executablePath, bool terminate) = 0;
    virtual void sleepMs(unsigned milliseconds) = 0;
    // Ends with a separator.
    virtual std::u16string tempFolder() = 0;
    virtual std::u16string ownExecutablePath() = 0;
    // Starts the program detached, without arguments, in the current folder.
    virtual bool launchDetached(const std::u16string& path) = 0;

    // Follows links: what a program opening the path would find.
    virtual PathKind pathKind(const std::u16string& path) = 0;
    // Does not follow links: a link is `Other`.
    virtual PathKind entryKind(const std::u16string& path) = 0;
    // A new, empty folder below `parent` that only this user may enter; its path
    // ends with a separator. Empty on failure.
    virtual std::u16string createPrivateFolder(const std::u16string& parent) = 0;
    // Removes a folder with everything below it, silently, without following links.
    virtual bool deleteTree(const std::u16string& path) = 0;
    virtual bool deleteFile(const std::u16string& path) = 0;
    // Removes an empty folder.
    virtual bool removeFolder(const std::u16string& path) = 0;
    // Creates a folder with all missing parents.
    virtual MkdirResult makeFolders(const std::u16string& path) = 0;

    // A C stream, as the bzip2 reader and the rule reader want one. Opening for
    // reading refuses a link or anything that is not a plain file.
    virtual std::FILE* openFile(const std::u16string& path, const char* mode) = 0;
    // Creates a file that must not exist yet (never through a link), for binary writing.
    virtual std::FILE* createNewFile(const std::u16string& path) = 0;
    // Creates a new file with a unique hidden name in the folder of `beside`, for
    // binary writing; `path` receives its name. Null on failure.
    virtual std::FILE* createFileBeside(const std::u16string& beside, std::u16string& path) = 0;
    // Flushes the stream and the file's data to the disk, then closes it.
    virtual bool closeDurably(std::FILE* file) = 0;
    // Gives `to` the permission bits of `from` (nothing to do where files have none).
    virtual void copyPermissions(const std::u16string& from, const std::u16string& to) = 0;
    // Moves `from` over `to` in one step: `to` is whole before and whole after.
    virtual bool replaceFile(const std::u16string& from, const std::u16string& to) = 0;
    // Keeps the current content of `path` under a new unique name beside it
    // (a second link where the file system has them, a copy otherwise).
    virtual bool keepCopyBeside(const std::u16string& path, std::u16string& keptPath) = 0;
    // Makes renames and new names in the folder durable.
    virtual void syncFolder(const std::u16string& folder) = 0;

    // Size of the file from its end position; 0 when it cannot be opened.
    virtual uint64_t fileSize(const std::u16string& path) = 0;
    // Reads the whole file into `bytes`; returns the number read (0 when it cannot be opened).
    virtual uint64_t readWholeFile(const std::u16string& path, std::vector<uint8_t>& bytes) = 0;
    // Unpacked programs must stay runnable where the file system keeps that bit.
    virtual void markExecutable(const std::u16string& path) = 0;
    // Text for the log file and standard output: UTF-8, or the ANSI code page on Windows.
    virtual std::string toLocalText(const std::u16string& text) = 0;
    // Removes the work folders "vadrixupdate-*" that earlier, killed runs left in
    // `temp`: only folders (never a link), this user's own, private (mode 0700
    // where there are modes), unchanged for `minAgeSeconds`. Returns what it removed.
    virtual std::vector<std::u16string> removeOldWorkFolders(const std::u16string& temp, uint64_t minAgeSeconds) = 0;
    // Removes the hidden new files a killed run left beside `path` (those that
    // createFileBeside names): plain files only, never through a link. Returns what it removed.
    virtual std::vector<std::u16string> removeLeftoversBeside(const std::u16string& path) = 0;
    // Caps the memory this process may take, so sizes claimed by a hostile package
    // fail an allocation instead of exhausting the machine. False when the system refuses.
    virtual bool limitMemory(uint64_t bytes) = 0;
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
