/*
 * Implements the Platform services with wide-character Win32 calls: each u16string is handed to
 * the API as wchar_t, and most paths are first rewritten with backslashes. A new file is created
 * beside its target under a random sibling name with CREATE_NEW, flushed and committed by
 * closeDurably, then moved over the target by replaceFile. keepCopyBeside and
 * removeLeftoversBeside build on the same sibling naming. Process lookup walks a Tool Help
 * snapshot and compares full image paths, and limitMemory puts the process in a job of its own.
 * systemPlatform returns one function-static instance.
 */
#include "platform_windows.h"

#include "pathrules.h"

#include <windows.h>

#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>

namespace vadrix {

namespace {
    // wchar_t is UTF-16 on Windows.
    const wchar_t* wide(const std::u16string& text)
    {
        // The pointer is into the string's own buffer. wide(withBackslashes(path)) can be used
        // inside a call because the temporary lives until the end of that full expression.
        return reinterpret_cast<const wchar_t*>(text.c_str());
    }

    std::u16string fromWide(const wchar_t* text)
    {
        return std::u16string(reinterpret_cast<const char16_t*>(text));
    }

    // The shell calls want backslashes throughout.
    std::u16string withBackslashes(std::u16string path)
    {
        std::replace(path.begin(), path.end(), u'/', u'\\');
        return path;
    }

    // Closes the handle when it goes out of scope. Both INVALID_HANDLE_VALUE (from CreateFileW and
    // snapshots) and null (from OpenProcess) count as no handle.
    struct Handle
    {
        HANDLE value;
        explicit Handle(HANDLE h)
            : value(h)
        {
        }
        ~Handle()
        {
            if (value != INVALID_HANDLE_VALUE && value != nullptr)
                CloseHandle(value);
        }
        bool valid() const { return value != INVALID_HANDLE_VALUE && value != nullptr; }
    };

    HANDLE openForReading(const std::u16string& path)
    {
        return CreateFileW(
            wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    uint64_t sizeOf(HANDLE file)
    {
        LONG high = 0;
        // The all-ones low value is also a valid low half, so it is an error only when
        // GetLastError says so. For example, high 1 and low 0x10 give 4294967312 bytes.
        const DWORD low = SetFilePointer(file, 0, &high, FILE_END);
        if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
            return 0;
        // Seeks back to the start so a following ReadFile begins at byte 0.
        SetFilePointer(file, 0, nullptr, FILE_BEGIN);
        return (static_cast<uint64_t>(static_cast<DWORD>(high)) << 32) | low;
    }

    bool samePath(const std::u16string& a, const std::u16string& b)
    {
        // TRUE makes the ordinal comparison ignore case. Explicit lengths mean no terminator is
        // relied on.
        return CompareStringOrdinal(wide(a), static_cast<int>(a.size()), wide(b), static_cast<int>(b.size()), TRUE)
            == CSTR_EQUAL;
    }

    std::u16string fullPath(const std::u16string& path)
    {
        wchar_t buffer[4096] = {};
        const DWORD length = GetFullPathNameW(wide(withBackslashes(path)), 4096, buffer, nullptr);
        // GetFullPathNameW returns the size it needs when the buffer is too small, so any length
        // of 4096 or more means the buffer was not filled. On that, or on failure, the backslashed
        // input is used as it stands.
        return length == 0 || length >= 4096 ? withBackslashes(path) : fromWide(buffer);
    }

    // Six letters or digits from the system's random source, for names nobody can guess.
    std::u16string randomSuffix()
    {
        unsigned char bytes[6] = {};
        BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        std::u16string suffix;
        for (unsigned char b : bytes)
            suffix.push_back(u"abcdefghijklmnopqrstuvwxyz0123456789"[b % 36]);
        return suffix;
    }

    // "<folder>\.<name>.vadrix-<tag>-" followed by a random suffix.
    std::u16string siblingName(const std::u16string& path, const char16_t* tag)
    {
        const std::u16string native = withBackslashes(path);
        const size_t slash = native.rfind(u'\\');
        // A path without a backslash gives an empty folder part, so the sibling is named relative
        // to the current folder.
        const std::u16string folder = slash == std::u16string::npos ? std::u16string() : native.substr(0, slash + 1);
        std::u16string name = slash == std::u16string::npos ? native : native.substr(slash + 1);
        if (name.size() > 200)
            name.resize(200);
        // For example, C:/App/reader.exe with tag "new" gives C:\App\.reader.exe.vadrix-new-
        // followed by six random characters. Names longer than 200 characters are cut to 200
        // first.
        return folder + u"." + name + u".vadrix-" + tag + u"-" + randomSuffix();
    }

    // A C stream over a handle from CreateFileW; the stream owns the handle.
    std::FILE* streamOf(HANDLE handle, int flags, const char* mode)
    {
        // On success the CRT descriptor owns the handle and fclose releases it. If _fdopen fails,
        // _close closes it through the descriptor, so every failure closes the handle exactly
        // once.
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
        if (fd < 0) {
            CloseHandle(handle);
            return nullptr;
        }
        std::FILE* file = _fdopen(fd, mode);
        if (!file)
            _close(fd);
        return file;
    }

    HANDLE createExclusive(const std::u16string& path, DWORD attributes)
    {
        // CREATE_NEW fails when anything already exists at the name, so an existing file is never
        // opened or truncated. Others may only read while the handle is open.
        return CreateFileW(
            wide(withBackslashes(path)), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, attributes, nullptr);
    }
} // namespace

bool WindowsPlatform::checkProcess(const std::u16string& executablePath, bool terminate)
{
    const std::u16string target = fullPath(executablePath);
    // Snapshot entries carry bare file names, so the name is compared first and the full image
    // path only for those entries.
    const std::u16string name = fileNamePart(target);
    Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid())
        return false;
    PROCESSENTRY32W entry {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.value, &entry); more; more = Process32NextW(snapshot.value, &entry)) {
        if (!samePath(fromWide(entry.szExeFile), name))
            continue;
        // The same name is not enough: only the program installed at the target's path counts.
        const DWORD access = PROCESS_QUERY_LIMITED_INFORMATION | (terminate ? PROCESS_TERMINATE : 0);
        Handle process(OpenProcess(access, FALSE, entry.th32ProcessID));
        // A process that cannot be opened with the wanted rights is skipped rather than ending the
        // search.
        if (!process.valid())
            continue;
        wchar_t image[4096] = {};
        DWORD length = 4096;
        if (!QueryFullProcessImageNameW(process.value, 0, image, &length) || !samePath(fromWide(image), target))
            continue;
        // Returns at the first match. With terminate set, only that one process is ended, with
        // exit code 0, and the call does not wait for it to exit.
        if (terminate)
            TerminateProcess(process.value, 0);
        return true;
    }
    return false;
}

void WindowsPlatform::sleepMs(unsigned milliseconds)
{
    Sleep(milliseconds);
}

std::u16string WindowsPlatform::tempFolder()
{
    wchar_t buffer[kMaxPath] = {};
    const DWORD length = GetTempPathW(kMaxPath, buffer);
    // An empty result means the call failed or the path would not fit in kMaxPath.
    if (length == 0 || length >= kMaxPath)
        return std::u16string();
    return fromWide(buffer);
}

std::u16string WindowsPlatform::ownExecutablePath()
{
    wchar_t buffer[kMaxPath] = {};
    const DWORD length = GetModuleFileNameW(nullptr, buffer, kMaxPath);
    // GetModuleFileNameW returns the buffer size when it truncates, so a length of kMaxPath or
    // more counts as failure.
    if (length == 0 || length >= kMaxPath)
        return std::u16string();
    return fromWide(buffer);
}

bool WindowsPlatform::launchDetached(const std::u16string& path)
{
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", wide(path), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteW returns a value above 32 on success; smaller values are error codes. The
    // started program is not waited for.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

PathKind WindowsPlatform::pathKind(const std::u16string& path)
{
    const DWORD attributes = GetFileAttributesW(wide(path));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return PathKind::Missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
}

PathKind WindowsPlatform::entryKind(const std::u16string& path)
{
    const DWORD attributes = GetFileAttributesW(wide(withBackslashes(path)));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return PathKind::Missing;
    // A symbolic link or junction is reported as Other, so callers never treat it as the file or
    // folder it leads to.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return PathKind::Other;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
}

std::u16string WindowsPlatform::createPrivateFolder(const std::u16string& parent)
{
    std::u16string base = withBackslashes(parent);
    if (base.empty() || base.back() != u'\\')
        base.push_back(u'\\');
    // The user's temporary folder admits only that user; a new folder inherits that.
    // CreateDirectoryW fails on any name that exists, so nothing planted is reused.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The name is "vadrixupdate-" plus six random characters, 19 in all, which is exactly what
        // removeOldWorkFolders matches.
        const std::u16string folder = base + u"vadrixupdate-" + randomSuffix();
        if (CreateDirectoryW(wide(folder), nullptr))
            return folder + u"\\";
        // Only a name clash is retried with a fresh suffix, up to 100 times. An empty result means
        // failure; a success ends in a backslash.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    return std::u16string();
}

bool WindowsPlatform::deleteTree(const std::u16string& path)
{
    std::u16string from = withBackslashes(path);
    while (from.size() > 3 && from.back() == u'\\')
        from.pop_back();
    from.push_back(u'\0'); // the list of names ends with an empty one
    SHFILEOPSTRUCTW operation {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = wide(from);
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_NOCONFIRMMKDIR;
    // Success needs both a zero result and no aborted part. The flags keep the shell from showing
    // any dialog or progress.
    return SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted;
}

bool WindowsPlatform::deleteFile(const std::u16string& path)
{
    return DeleteFileW(wide(withBackslashes(path))) != FALSE;
}

bool WindowsPlatform::removeFolder(const std::u16string& path)
{
    return RemoveDirectoryW(wide(withBackslashes(path))) != FALSE;
}

MkdirResult WindowsPlatform::makeFolders(const std::u16string& path)
{
    // The shell call answers "exists" for a file and a folder alike.
    const DWORD attributes = GetFileAttributesW(wide(withBackslashes(path)));
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? MkdirResult::AlreadyExists : MkdirResult::FileExists;
    // The shell call is given an absolute path. Both of its "exists" codes count as AlreadyExists.
    switch (SHCreateDirectoryExW(nullptr, wide(fullPath(path)), nullptr)) {
    case ERROR_SUCCESS:
        return MkdirResult::Created;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return MkdirResult::AlreadyExists;
    default:
        return MkdirResult::Failed;
    }
}

std::FILE* WindowsPlatform::openFile(const std::u16string& path, const char* mode)
{
    // Only a mode starting with 'r' takes the guarded path. Every other mode goes to _wfsopen,
    // which keeps other writers out while the stream is open.
    if (mode[0] == 'r') {
        // Never through a link: the reparse point itself is opened and then refused.
        HANDLE handle = CreateFileW(wide(withBackslashes(path)), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return nullptr;
        BY_HANDLE_FILE_INFORMATION info {};
        // Folders and reparse points are refused by the attributes of the handle itself, so the
        // check applies to the very object that was opened.
        if (!GetFileInformationByHandle(handle, &info)
            || (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
            CloseHandle(handle);
            return nullptr;
        }
        const bool binary = std::string(mode).find('b') != std::string::npos;
        return streamOf(handle, _O_RDONLY | (binary ? _O_BINARY : _O_TEXT), mode);
    }
    // _wfsopen wants a wide mode, so it is widened character by character, up to seven, which
    // leaves the array's terminating zero in place.
    wchar_t wideMode[8] = {};
    for (size_t i = 0; mode[i] && i < 7; ++i)
        wideMode[i] = static_cast<wchar_t>(mode[i]);
    return _wfsopen(wide(path), wideMode, _SH_DENYWR);
}

std::FILE* WindowsPlatform::createNewFile(const std::u16string& path)
{
    HANDLE handle = createExclusive(path, FILE_ATTRIBUTE_NORMAL);
    return handle == INVALID_HANDLE_VALUE ? nullptr : streamOf(handle, _O_WRONLY | _O_BINARY, "wb");
}

std::FILE* WindowsPlatform::createFileBeside(const std::u16string& beside, std::u16string& path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::u16string name = siblingName(beside, u"new");
        HANDLE handle = createExclusive(name, FILE_ATTRIBUTE_NORMAL);
        if (handle != INVALID_HANDLE_VALUE) {
            path = name;
            return streamOf(handle, _O_WRONLY | _O_BINARY, "wb");
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    return nullptr;
}

bool WindowsPlatform::closeDurably(std::FILE* file)
{
    // Flushes the C buffer, then _commit writes the data to disk, then the file is closed. Each
    // step runs even if an earlier one failed, and any failure makes the result false.
    bool ok = std::fflush(file) == 0;
    ok = _commit(_fileno(file)) == 0 && ok;
    return std::fclose(file) == 0 && ok;
}

void WindowsPlatform::copyPermissions(const std::u16string&, const std::u16string&) { }

bool WindowsPlatform::replaceFile(const std::u16string& from, const std::u16string& to)
{
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move has been written to disk.
    return MoveFileExW(wide(withBackslashes(from)), wide(withBackslashes(to)),
               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
        != FALSE;
}

bool WindowsPlatform::keepCopyBeside(const std::u16string& path, std::u16string& keptPath)
{
    const std::u16string native = withBackslashes(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::u16string name = siblingName(path, u"old");
        // A second link keeps the very bytes at no cost; FAT and network shares get a copy.
        if (CreateHardLinkW(wide(name), wide(native), nullptr) || CopyFileW(wide(native), wide(name), TRUE)) {
            keptPath = name;
            return true;
        }
        // Only name clashes are retried, up to 100 times. CopyFileW with TRUE never overwrites, so
        // a clash shows up as ERROR_FILE_EXISTS.
        if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    return false;
}

void WindowsPlatform::syncFolder(const std::u16string&) { }

uint64_t WindowsPlatform::fileSize(const std::u16string& path)
{
    Handle file(openForReading(path));
    return file.valid() ? sizeOf(file.value) : 0;
}

uint64_t WindowsPlatform::readWholeFile(const std::u16string& path, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    Handle file(openForReading(path));
    if (!file.valid())
        return 0;
    // The buffer is sized from the file first and then shrunk to what was read, so a file that
    // shrinks meanwhile gives fewer bytes and one that grows is cut at its first size.
    bytes.resize(static_cast<size_t>(sizeOf(file.value)));
    uint64_t total = 0;
    while (total < bytes.size()) {
        DWORD got = 0;
        // Reads at most 1 GiB per call because ReadFile takes a 32-bit count; a 3 GiB file takes
        // three reads.
        const DWORD want = static_cast<DWORD>(std::min<uint64_t>(bytes.size() - total, 1u << 30));
        // A read of zero bytes also ends the loop, so an early end of file cannot spin forever.
        if (!ReadFile(file.value, bytes.data() + total, want, &got, nullptr) || got == 0)
            break;
        total += got;
    }
    bytes.resize(static_cast<size_t>(total));
    return total;
}

void WindowsPlatform::markExecutable(const std::u16string&) { }

std::string WindowsPlatform::toLocalText(const std::u16string& text)
{
    if (text.empty())
        return std::string();
    // Uses two passes into the active ANSI code page: the first call only measures and the second
    // writes. A failed measurement gives an empty string.
    const int length
        = WideCharToMultiByte(CP_ACP, 0, wide(text), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_ACP, 0, wide(text), static_cast<int>(text.size()), &out[0], length, nullptr, nullptr);
    return out;
}

namespace {
    // The entries of `pattern` (a folder and a name with '*'), as FindFirstFileW
    // reports them: reparse points are seen as such, never followed.
    template <typename Use> void forEachMatch(const std::u16string& pattern, Use use)
    {
        WIN32_FIND_DATAW found {};
        // With no match or an invalid pattern, use is never called.
        const HANDLE search = FindFirstFileW(wide(pattern), &found);
        if (search == INVALID_HANDLE_VALUE)
            return;
        do {
            use(fromWide(found.cFileName), found);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }

    uint64_t secondsSince(const FILETIME& time)
    {
        FILETIME nowTime {};
        GetSystemTimeAsFileTime(&nowTime);
        const auto ticks = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
        const uint64_t now = ticks(nowTime), then = ticks(time);
        // FILETIME counts 100-nanosecond ticks, so dividing by ten million gives seconds;
        // 36,000,000,000 ticks is 3600 s. A time in the future counts as 0.
        return now > then ? (now - then) / 10000000u : 0;
    }
} // namespace

std::vector<std::u16string> WindowsPlatform::removeOldWorkFolders(const std::u16string& temp, uint64_t minAgeSeconds)
{
    std::u16string folder = withBackslashes(temp);
    if (!folder.empty() && folder.back() != u'\\')
        folder.push_back(u'\\');
    std::vector<std::u16string> stale;
    // The user's own temporary folder admits only that user, so the owner needs no check here.
    forEachMatch(folder + u"vadrixupdate-*", [&](const std::u16string& name, const WIN32_FIND_DATAW& found) {
        // Only real folders qualify; a reparse point with this name is neither followed nor
        // deleted.
        const bool plainFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            && !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
        // Short 8.3 names match patterns too: the long name is what counts.
        if (plainFolder && name.size() == 19 && name.compare(0, 13, u"vadrixupdate-") == 0
            && secondsSince(found.ftLastWriteTime) >= minAgeSeconds)
            stale.push_back(folder + name);
    });
    // Deletion waits until the search has ended, so the listing does not change while it is read.
    // Only paths that deleteTree removed are returned.
    std::vector<std::u16string> removed;
    for (const std::u16string& path : stale) {
        if (deleteTree(path))
            removed.push_back(path);
    }
    return removed;
}

std::vector<std::u16string> WindowsPlatform::removeLeftoversBeside(const std::u16string& path)
{
    // The name createFileBeside makes, without its six random characters.
    std::u16string prefix = siblingName(path, u"new");
    // For C:\App\reader.exe the prefix becomes C:\App\.reader.exe.vadrix-new-. nameLength is its
    // name part plus six, the full length of a createFileBeside name.
    prefix.resize(prefix.size() - 6);
    const size_t slash = prefix.rfind(u'\\');
    const std::u16string folder = slash == std::u16string::npos ? std::u16string() : prefix.substr(0, slash + 1);
    const size_t nameLength = prefix.size() - folder.size() + 6;
    std::vector<std::u16string> removed;
    forEachMatch(prefix + u"*", [&](const std::u16string& name, const WIN32_FIND_DATAW& found) {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            return;
        // The length test keeps only names with exactly six characters after the prefix, and so
        // long names rather than 8.3 aliases. Folders and reparse points are never deleted.
        if (name.size() == nameLength && name.compare(0, nameLength - 6, prefix.substr(folder.size())) == 0
            && DeleteFileW(wide(folder + name)))
            removed.push_back(folder + name);
    });
    return removed;
}

bool WindowsPlatform::limitMemory(uint64_t bytes)
{
    // A job of our own whose only limit is the committed memory of this process.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return false;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits {};
    // Silent breakaway: the relaunched program starts outside the job, without the limit.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
    // The limit caps the committed memory of each process in the job. A failure to set it or to
    // join the job gives false.
    limits.ProcessMemoryLimit = static_cast<SIZE_T>(bytes);
    const bool ok = SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)
        && AssignProcessToJobObject(job, GetCurrentProcess());
    // The job lives as long as the process that belongs to it; the handle is not needed.
    CloseHandle(job);
    return ok;
}

Platform& systemPlatform()
{
    // Created on the first call and shared by every caller afterwards; the language makes that
    // first initialisation thread-safe.
    static WindowsPlatform platform;
    return platform;
}

} // namespace vadrix
