#include "platform_posix.h"

#include "pathrules.h"
#include "textconv.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace vadrix {

namespace {
    // /proc/<pid>/stat: "pid (comm) S ..."; a zombie has already ended.
    bool hasEnded(const std::string& procFolder)
    {
        std::FILE* f = std::fopen((procFolder + "/stat").c_str(), "r");
        if (!f)
            return true;
        char buffer[512];
        const size_t got = std::fread(buffer, 1, sizeof buffer - 1, f);
        std::fclose(f);
        buffer[got] = '\0';
        const char* close = std::strrchr(buffer, ')');
        if (!close || close[1] != ' ')
            return true;
        return close[2] == 'Z' || close[2] == 'X';
    }

    // The executable's file name; the short command name when the link is unreadable.
    std::string executableName(const std::string& procFolder, bool& truncated)
    {
        truncated = false;
        char target[4096];
        const ssize_t length = readlink((procFolder + "/exe").c_str(), target, sizeof target - 1);
        if (length > 0) {
            std::string path(target, static_cast<size_t>(length));
            const std::string deleted = " (deleted)";
            if (path.size() > deleted.size()
                && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
                path.resize(path.size() - deleted.size());
            return path.substr(path.rfind('/') + 1);
        }
        std::FILE* f = std::fopen((procFolder + "/comm").c_str(), "r");
        if (!f)
            return std::string();
        char comm[64] = {};
        const size_t got = std::fread(comm, 1, sizeof comm - 1, f);
        std::fclose(f);
        std::string name(comm, got);
        while (!name.empty() && name.back() == '\n')
            name.pop_back();
        truncated = true;
        return name;
    }

    int removeEntry(const char* path, const struct stat*, int, struct FTW*)
    {
        return std::remove(path);
    }

    bool writeAll(int fd, const uint8_t* bytes, uint64_t size, uint64_t& written)
    {
        written = 0;
        while (written < size) {
            const ssize_t n
                = write(fd, bytes + written, static_cast<size_t>(std::min<uint64_t>(size - written, 1 << 30)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            written += static_cast<uint64_t>(n);
        }
        return true;
    }
} // namespace

std::string PosixPlatform::nativePath(const std::u16string& path)
{
    std::string native = utf16ToUtf8(path);
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

bool PosixPlatform::checkProcess(const std::u16string& exeName, bool terminate)
{
    DIR* proc = opendir("/proc");
    if (!proc)
        return false;
    std::vector<pid_t> pids;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid > 0 && end && *end == '\0')
            pids.push_back(static_cast<pid_t>(pid));
    }
    closedir(proc);
    std::sort(pids.begin(), pids.end());

    const pid_t self = getpid();
    for (const pid_t pid : pids) {
        if (pid == self)
            continue;
        const std::string folder = "/proc/" + std::to_string(pid);
        bool truncated = false;
        const std::u16string name = utf8ToUtf16(executableName(folder, truncated));
        if (name.empty())
            continue;
        // The kernel keeps only 15 bytes of the command name.
        const bool same = equalsIgnoringCase(name, exeName)
            || (truncated && name.size() == 15 && equalsIgnoringCase(name, exeName.substr(0, 15)));
        if (!same)
            continue;
        if (hasEnded(folder))
            continue;
        if (terminate)
            kill(pid, SIGTERM);
        return true;
    }
    return false;
}

void PosixPlatform::sleepMs(unsigned milliseconds)
{
    timespec wait { static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L };
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) { }
}

std::u16string PosixPlatform::tempFolder()
{
    const char* env = std::getenv("TMPDIR");
    std::string folder = env && *env ? env : "/tmp";
    if (folder.back() != '/')
        folder.push_back('/');
    return utf8ToUtf16(folder);
}

std::u16string PosixPlatform::ownExecutablePath()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return std::u16string();
    return utf8ToUtf16(std::string(path, static_cast<size_t>(length)));
}

bool PosixPlatform::launchDetached(const std::u16string& path)
{
    const std::string native = nativePath(path);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    // Its own session: the program outlives the updater and its terminal.
    flags |= POSIX_SPAWN_SETSID;
#endif
    posix_spawnattr_setflags(&attributes, flags);
    char* argv[] = { const_cast<char*>(native.c_str()), nullptr };
    pid_t pid = 0;
    const int result = posix_spawn(&pid, native.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    return result == 0;
}

PathKind PosixPlatform::pathKind(const std::u16string& path)
{
    struct stat info;
    if (stat(nativePath(path).c_str(), &info) != 0)
        return PathKind::Missing;
    return S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::File;
}

bool PosixPlatform::deleteTree(const std::u16string& path)
{
    const std::string native = nativePath(path);
    struct stat info;
    if (lstat(native.c_str(), &info) != 0)
        return false;
    return nftw(native.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

bool PosixPlatform::copyFile(const std::u16string& from, const std::u16string& to)
{
    const int in = open(nativePath(from).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info;
    if (fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(in);
        return false;
    }
    const int out = open(nativePath(to).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, info.st_mode & 07777);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    uint8_t buffer[64 * 1024];
    for (;;) {
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        uint64_t written = 0;
        if (!writeAll(out, buffer, static_cast<uint64_t>(got), written)) {
            ok = false;
            break;
        }
    }
    // Like a copy on Windows, the destination takes the source's attributes.
    if (ok)
        fchmod(out, info.st_mode & 07777);
    ok = close(out) == 0 && ok;
    close(in);
    return ok;
}

bool PosixPlatform::deleteFile(const std::u16string& path)
{
    return unlink(nativePath(path).c_str()) == 0;
}

MkdirResult PosixPlatform::makeFolders(const std::u16string& path)
{
    std::string native = nativePath(path);
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    if (native.empty())
        return MkdirResult::Failed;
    struct stat info;
    if (stat(native.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? MkdirResult::AlreadyExists : MkdirResult::FileExists;
    for (size_t slash = native.find('/', 1); slash != std::string::npos; slash = native.find('/', slash + 1)) {
        const std::string parent = native.substr(0, slash);
        if (mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST)
            return MkdirResult::Failed;
    }
    if (mkdir(native.c_str(), 0755) == 0)
        return MkdirResult::Created;
    if (errno == EEXIST)
        return MkdirResult::AlreadyExists;
    return MkdirResult::Failed;
}

std::FILE* PosixPlatform::openFile(const std::u16string& path, const char* mode)
{
    return std::fopen(nativePath(path).c_str(), mode);
}

uint64_t PosixPlatform::fileSize(const std::u16string& path)
{
    const int fd = open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat info;
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    return regular ? static_cast<uint64_t>(info.st_size) : 0;
}

uint64_t PosixPlatform::readWholeFile(const std::u16string& path, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    const int fd = open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return 0;
    }
    bytes.resize(static_cast<size_t>(info.st_size));
    uint64_t total = 0;
    while (total < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + total, bytes.size() - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        total += static_cast<uint64_t>(got);
    }
    close(fd);
    bytes.resize(total);
    return total;
}

uint64_t PosixPlatform::writeWholeFile(const std::u16string& path, const uint8_t* bytes, uint64_t size)
{
    const int fd = open(nativePath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return 0;
    uint64_t written = 0;
    writeAll(fd, bytes, size, written);
    if (close(fd) != 0)
        return 0;
    return written;
}

void PosixPlatform::markExecutable(const std::u16string& path)
{
    const std::string native = nativePath(path);
    struct stat info;
    if (stat(native.c_str(), &info) == 0)
        chmod(native.c_str(), (info.st_mode & 07777) | ((info.st_mode & 0444) >> 2));
}

std::string PosixPlatform::toLocalText(const std::u16string& text)
{
    return utf16ToUtf8(text);
}

Platform& systemPlatform()
{
    static PosixPlatform platform;
    return platform;
}

} // namespace vadrix
