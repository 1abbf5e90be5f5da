#include "platform_windows.h"

#include "pathrules.h"

#include <windows.h>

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
        const DWORD low = SetFilePointer(file, 0, &high, FILE_END);
        if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
            return 0;
        SetFilePointer(file, 0, nullptr, FILE_BEGIN);
        return (static_cast<uint64_t>(static_cast<DWORD>(high)) << 32) | low;
    }
} // namespace

bool WindowsPlatform::checkProcess(const std::u16string& exeName, bool terminate)
{
    Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid())
        return false;
    PROCESSENTRY32W entry {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.value, &entry); more; more = Process32NextW(snapshot.value, &entry)) {
        if (!equalsIgnoringCase(fromWide(entry.szExeFile), exeName))
            continue;
        if (terminate) {
            Handle process(OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID));
            if (process.valid())
                TerminateProcess(process.value, 0);
        }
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
    if (length == 0 || length >= kMaxPath)
        return std::u16string();
    return fromWide(buffer);
}

std::u16string WindowsPlatform::ownExecutablePath()
{
    wchar_t buffer[kMaxPath] = {};
    const DWORD length = GetModuleFileNameW(nullptr, buffer, kMaxPath);
    if (length == 0 || length >= kMaxPath)
        return std::u16string();
    return fromWide(buffer);
}

bool WindowsPlatform::launchDetached(const std::u16string& path)
{
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", wide(path), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

PathKind WindowsPlatform::pathKind(const std::u16string& path)
{
    const DWORD attributes = GetFileAttributesW(wide(path));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return PathKind::Missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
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
    return SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted;
}

bool WindowsPlatform::copyFile(const std::u16string& from, const std::u16string& to)
{
    return CopyFileW(wide(from), wide(to), FALSE) != FALSE;
}

bool WindowsPlatform::deleteFile(const std::u16string& path)
{
    return DeleteFileW(wide(path)) != FALSE;
}

MkdirResult WindowsPlatform::makeFolders(const std::u16string& path)
{
    switch (SHCreateDirectoryExW(nullptr, wide(withBackslashes(path)), nullptr)) {
    case ERROR_SUCCESS:
        return MkdirResult::Created;
    case ERROR_FILE_EXISTS:
        return MkdirResult::FileExists;
    case ERROR_ALREADY_EXISTS:
        return MkdirResult::AlreadyExists;
    default:
        return MkdirResult::Failed;
    }
}

std::FILE* WindowsPlatform::openFile(const std::u16string& path, const char* mode)
{
    wchar_t wideMode[8] = {};
    for (size_t i = 0; mode[i] && i < 7; ++i)
        wideMode[i] = static_cast<wchar_t>(mode[i]);
    return _wfsopen(wide(path), wideMode, _SH_DENYWR);
}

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
    bytes.resize(static_cast<size_t>(sizeOf(file.value)));
    uint64_t total = 0;
    while (total < bytes.size()) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<uint64_t>(bytes.size() - total, 1u << 30));
        if (!ReadFile(file.value, bytes.data() + total, want, &got, nullptr) || got == 0)
            break;
        total += got;
    }
    bytes.resize(static_cast<size_t>(total));
    return total;
}

uint64_t WindowsPlatform::writeWholeFile(const std::u16string& path, const uint8_t* bytes, uint64_t size)
{
    Handle file(CreateFileW(
        wide(path), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return 0;
    uint64_t total = 0;
    while (total < size) {
        DWORD written = 0;
        const DWORD want = static_cast<DWORD>(std::min<uint64_t>(size - total, 1u << 30));
        if (!WriteFile(file.value, bytes + total, want, &written, nullptr) || written == 0)
            break;
        total += written;
    }
    return total;
}

void WindowsPlatform::markExecutable(const std::u16string&) { }

std::string WindowsPlatform::toLocalText(const std::u16string& text)
{
    if (text.empty())
        return std::string();
    const int length
        = WideCharToMultiByte(CP_ACP, 0, wide(text), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_ACP, 0, wide(text), static_cast<int>(text.size()), &out[0], length, nullptr, nullptr);
    return out;
}

Platform& systemPlatform()
{
    static WindowsPlatform platform;
    return platform;
}

} // namespace vadrix
