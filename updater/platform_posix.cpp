/*
 * Implements Platform on POSIX systems using /proc, the stat family, mkdtemp and mkostemp, rename,
 * link and nftw. nativePath turns each UTF-16 path into UTF-8 with '/' before any system call.
 * Files made beside a target get hidden names from siblingPattern, which removeLeftoversBeside
 * later matches again. limitMemory records the earlier address-space soft limit in m_memoryLimited
 * and m_originalLimit, so that launchDetached can hand it back to the program it starts.
 * systemPlatform hands out one static instance.
 */
#include "platform_posix.h"

#include "pathrules.h"
#include "textconv.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

// Passed to posix_spawn so the launched program gets the updater's environment.
extern char** environ;

namespace vadrix {

namespace {
    // /proc/<pid>/stat: "pid (comm) S ..."; a zombie has already ended.
    bool hasEnded(const std::string& procFolder)
    {
        // A stat file that cannot be opened means the process is gone.
        std::FILE* f = std::fopen((procFolder + "/stat").c_str(), "r");
        if (!f)
            return true;
        char buffer[512];
        const size_t got = std::fread(buffer, 1, sizeof buffer - 1, f);
        std::fclose(f);
        buffer[got] = '\0';
        // The last ')' is used because the command name itself may contain ')' or spaces. The
        // state letter follows ") ", and anything else is treated as ended.
        const char* close = std::strrchr(buffer, ')');
        if (!close || close[1] != ' ')
            return true;
        return close[2] == 'Z' || close[2] == 'X';
    }

    // The executable's full path without the mark of a replaced file; empty when unreadable.
    std::string executablePathOf(const std::string& procFolder)
    {
        char target[4096];
        // readlink does not terminate the text, so the length builds the string, and a failure
        // gives an empty path.
        const ssize_t length = readlink((procFolder + "/exe").c_str(), target, sizeof target - 1);
        if (length <= 0)
            return std::string();
        std::string path(target, static_cast<size_t>(length));
        const std::string deleted = " (deleted)";
        // " (deleted)" is what the kernel appends once the running file was unlinked or replaced.
        // Stripping it lets the path still match the target.
        if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
            path.resize(path.size() - deleted.size());
        return path;
    }

    // Callback for nftw: with FTW_DEPTH, children come before their folder, so std::remove only
    // meets empty folders. A nonzero return stops the walk.
    int removeEntry(const char* path, const struct stat*, int, struct FTW*)
    {
        return std::remove(path);
    }

    // "<folder>/.<name>.vadrix-<tag>-XXXXXX": hidden, beside the file, and short
    // enough for any file system's name limit.
    std::string siblingPattern(const std::string& path, const char* tag)
    {
        // For "/opt/app/VadrixEBook" and tag "new" the result is
        // "/opt/app/.VadrixEBook.vadrix-new-XXXXXX". The name part is cut to 200 bytes.
        const size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (name.size() > 200)
            name.resize(200);
        return folder + "." + name + ".vadrix-" + tag + "-XXXXXX";
    }

    bool startsWith(const std::string& text, const std::string& head)
    {
        return text.size() >= head.size() && text.compare(0, head.size(), head) == 0;
    }

    // The names in `folder` that start with `prefix` and have `tailLength` bytes after it
    // (any length when negative), with what lstat says of each; nothing is followed.
    template <typename Use>
    void forEachEntry(const std::string& folder, const std::string& prefix, long tailLength, Use use)
    {
        // O_NOFOLLOW refuses a folder that is itself a link. fstatat below looks names up relative
        // to this same descriptor.
        const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        // fdopendir takes over the descriptor, so closedir closes it, and close is only needed
        // when fdopendir fails.
        DIR* dir = fdopendir(fd);
        if (!dir) {
            close(fd);
            return;
        }
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // With prefix "vadrixupdate-" and tail 6, "vadrixupdate-a1b2c3" matches, while
            // "vadrixupdate-a1b2c3d" does not.
            if (!startsWith(name, prefix) || (tailLength >= 0 && name.size() != prefix.size() + size_t(tailLength)))
                continue;
            struct stat info;
            if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
                use(name, info);
        }
        closedir(dir);
    }
} // namespace

std::string PosixPlatform::nativePath(const std::u16string& path)
{
    std::string native = utf16ToUtf8(path);
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

bool PosixPlatform::checkProcess(const std::u16string& executablePath, bool terminate)
{
    // The same file by identity, or by its full path when it has since been replaced.
    const std::string target = nativePath(executablePath);
    struct stat targetInfo;
    // Without a target file, only the path comparison below can match.
    const bool haveTarget = stat(target.c_str(), &targetInfo) == 0;
    char resolved[PATH_MAX];
    // When realpath fails, the path is compared as given.
    const std::string canonical = realpath(target.c_str(), resolved) ? std::string(resolved) : target;

    DIR* proc = opendir("/proc");
    if (!proc)
        return false;
    std::vector<pid_t> pids;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Only names made entirely of digits are process folders.
        if (pid > 0 && end && *end == '\0')
            pids.push_back(static_cast<pid_t>(pid));
    }
    closedir(proc);
    // Sorting makes the lowest matching pid the one found and signalled.
    std::sort(pids.begin(), pids.end());

    const pid_t self = getpid();
    for (const pid_t pid : pids) {
        if (pid == self)
            continue;
        const std::string folder = "/proc/" + std::to_string(pid);
        // A process whose executable cannot be read (another user's) is not ours to end.
        const std::string exe = executablePathOf(folder);
        if (exe.empty())
            continue;
        struct stat info;
        // stat on /proc/<pid>/exe follows the link to the running file itself, so device and inode
        // identify it even under another path.
        const bool sameFile = haveTarget && stat((folder + "/exe").c_str(), &info) == 0
            && info.st_dev == targetInfo.st_dev && info.st_ino == targetInfo.st_ino;
        if (!sameFile && exe != canonical)
            continue;
        // A zombie matches but no longer runs, so the search goes on.
        if (hasEnded(folder))
            continue;
        if (terminate)
            kill(pid, SIGTERM);
        // Returns at the first live match, so at most one process is signalled per call.
        return true;
    }
    return false;
}

void PosixPlatform::sleepMs(unsigned milliseconds)
{
    // 1500 ms becomes 1 s and 500000000 ns. After a signal, nanosleep stores the remainder in
    // `wait` and the loop sleeps only that.
    timespec wait { static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L };
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) { }
}

std::u16string PosixPlatform::tempFolder()
{
    const char* env = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to "/tmp".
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
    // The program inherits resource limits: it gets back the one it had.
    if (m_memoryLimited) {
        // Only the soft limit is put back, so the updater itself also runs without the cap
        // afterwards.
        rlimit limit {};
        if (getrlimit(RLIMIT_AS, &limit) == 0) {
            limit.rlim_cur = static_cast<rlim_t>(m_originalLimit);
            setrlimit(RLIMIT_AS, &limit);
        }
    }
    const std::string native = nativePath(path);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // An empty mask and default handling of every signal keep blocked or ignored signals from
    // reaching the program.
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
    // posix_spawn takes the path as is, with no PATH search, and the program's only argument is
    // its own path.
    const int result = posix_spawn(&pid, native.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    return result == 0;
}

PathKind PosixPlatform::pathKind(const std::u16string& path)
{
    struct stat info;
    if (stat(nativePath(path).c_str(), &info) != 0)
        return PathKind::Missing;
    // stat follows links, so a dangling link is Missing.
    return S_ISDIR(info.st_mode) ? PathKind::Folder : S_ISREG(info.st_mode) ? PathKind::File : PathKind::Other;
}

PathKind PosixPlatform::entryKind(const std::u16string& path)
{
    struct stat info;
    if (lstat(nativePath(path).c_str(), &info) != 0)
        return PathKind::Missing;
    return S_ISDIR(info.st_mode) ? PathKind::Folder : S_ISREG(info.st_mode) ? PathKind::File : PathKind::Other;
}

std::u16string PosixPlatform::createPrivateFolder(const std::u16string& parent)
{
    std::string pattern = nativePath(parent);
    // An empty or unterminated parent gets a '/', so an empty parent makes a folder below "/".
    if (pattern.empty() || pattern.back() != '/')
        pattern.push_back('/');
    pattern += "vadrixupdate-XXXXXX";
    // mkdtemp makes the folder with mode 0700 under a name nobody could plant beforehand.
    if (!mkdtemp(&pattern[0]))
        return std::u16string();
    return utf8ToUtf16(pattern + "/");
}

bool PosixPlatform::deleteTree(const std::u16string& path)
{
    const std::string native = nativePath(path);
    struct stat info;
    // lstat first, so a missing path fails here instead of in the walk. FTW_PHYS removes links
    // without following them, using at most 16 descriptors.
    if (lstat(native.c_str(), &info) != 0)
        return false;
    return nftw(native.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

bool PosixPlatform::deleteFile(const std::u16string& path)
{
    return unlink(nativePath(path).c_str()) == 0;
}

bool PosixPlatform::removeFolder(const std::u16string& path)
{
    return rmdir(nativePath(path).c_str()) == 0;
}

MkdirResult PosixPlatform::makeFolders(const std::u16string& path)
{
    std::string native = nativePath(path);
    // Trailing separators go, but a lone "/" stays.
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    if (native.empty())
        return MkdirResult::Failed;
    struct stat info;
    // stat follows links, so a link to a folder counts as AlreadyExists.
    if (stat(native.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? MkdirResult::AlreadyExists : MkdirResult::FileExists;
    // Each prefix up to a '/' after the first character is created in turn. An existing prefix
    // that is a file only fails at the final mkdir. The 0755 mode is reduced by the umask.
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
    const std::string native = nativePath(path);
    // Any mode but reading uses plain fopen, which follows links and creates or truncates.
    if (mode[0] != 'r')
        return std::fopen(native.c_str(), mode);
    // fstat on the opened descriptor checks the file actually opened, not whatever the path names
    // later.
    const int fd = open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    std::FILE* file = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? fdopen(fd, mode) : nullptr;
    if (!file)
        close(fd);
    return file;
}

std::FILE* PosixPlatform::createNewFile(const std::u16string& path)
{
    // O_EXCL together with O_NOFOLLOW fails on any existing entry, a link included.
    const int fd = open(nativePath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (!file)
        close(fd);
    return file;
}

std::FILE* PosixPlatform::createFileBeside(const std::u16string& beside, std::u16string& path)
{
    std::string pattern = siblingPattern(nativePath(beside), "new");
    // mkostemp fills in the six X's and creates the file exclusively, with mode 0600.
    const int fd = mkostemp(&pattern[0], O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        // The file just created is removed so a failure leaves nothing behind.
        unlink(pattern.c_str());
        return nullptr;
    }
    path = utf8ToUtf16(pattern);
    return file;
}

bool PosixPlatform::closeDurably(std::FILE* file)
{
    // Every step runs even after an earlier one failed, so the stream is always closed, and true
    // means all three succeeded.
    bool ok = std::fflush(file) == 0;
    ok = fsync(fileno(file)) == 0 && ok;
    return std::fclose(file) == 0 && ok;
}

void PosixPlatform::copyPermissions(const std::u16string& from, const std::u16string& to)
{
    struct stat info;
    if (stat(nativePath(from).c_str(), &info) == 0)
        chmod(nativePath(to).c_str(), info.st_mode & 07777);
}

bool PosixPlatform::replaceFile(const std::u16string& from, const std::u16string& to)
{
    // rename replaces `to` in one step when both lie on one file system, as files made beside it
    // do.
    return rename(nativePath(from).c_str(), nativePath(to).c_str()) == 0;
}

bool PosixPlatform::keepCopyBeside(const std::u16string& path, std::u16string& keptPath)
{
    const std::string native = nativePath(path);
    // A second link costs nothing and keeps the very bytes; a new name is drawn until one is free.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = siblingPattern(native, "old");
        // The last six characters are the X's of the pattern, each drawn from 36 letters and
        // digits.
        for (size_t i = name.size() - 6; i < name.size(); ++i)
            name[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
        if (link(native.c_str(), name.c_str()) == 0) {
            keptPath = utf8ToUtf16(name);
            return true;
        }
        // Only a taken name is retried. Any other error, such as links being unsupported, goes on
        // to the copy.
        if (errno != EEXIST)
            break;
    }
    // File systems without links get a copy.
    std::FILE* in = openFile(path, "rb");
    if (!in)
        return false;
    std::u16string copyPath;
    std::FILE* out = createFileBeside(path, copyPath);
    bool ok = out != nullptr;
    char buffer[64 * 1024];
    while (ok) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, in);
        if (got == 0) {
            // fread returning 0 means end of file or an error, and ferror tells the two apart.
            ok = !std::ferror(in);
            break;
        }
        ok = std::fwrite(buffer, 1, got, out) == got;
    }
    std::fclose(in);
    if (out) {
        // The copy is closed even after a failed write, then deleted, so no partial copy is
        // reported.
        ok = closeDurably(out) && ok;
        if (!ok)
            deleteFile(copyPath);
    }
    if (ok)
        keptPath = copyPath;
    return ok;
}

void PosixPlatform::syncFolder(const std::u16string& folder)
{
    // Errors are ignored, since the caller has no result to act on.
    const int fd = open(nativePath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

uint64_t PosixPlatform::fileSize(const std::u16string& path)
{
    // Follows links, unlike openFile, and gives 0 for anything not a plain file, just as for an
    // empty or missing one.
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
    // The size comes from fstat. A file that shrinks meanwhile yields fewer bytes, and the resize
    // after the loop trims to what was read.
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

std::vector<std::u16string> PosixPlatform::removeOldWorkFolders(const std::u16string& temp, uint64_t minAgeSeconds)
{
    std::string folder = nativePath(temp);
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    const time_t now = time(nullptr);
    std::vector<std::string> stale;
    // mkdtemp's six characters follow the prefix, as createPrivateFolder makes them.
    forEachEntry(folder, "vadrixupdate-", 6, [&](const std::string& name, const struct stat& info) {
        // lstat data, so a link is never S_ISDIR. The mode must be exactly 0700 and the owner the
        // effective user. With minAgeSeconds 3600, a folder last changed two hours ago is stale.
        const bool ours = S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 07777) == 0700;
        if (ours && now - info.st_mtime >= static_cast<time_t>(minAgeSeconds))
            stale.push_back(folder + name);
    });
    std::vector<std::u16string> removed;
    // Removal runs only after the listing is closed, so deleting cannot disturb readdir.
    for (const std::string& path : stale) {
        if (deleteTree(utf8ToUtf16(path)))
            removed.push_back(utf8ToUtf16(path));
    }
    return removed;
}

std::vector<std::u16string> PosixPlatform::removeLeftoversBeside(const std::u16string& path)
{
    // The pattern createFileBeside fills in, without its six random characters.
    std::string pattern = siblingPattern(nativePath(path), "new");
    pattern.resize(pattern.size() - 6);
    const size_t slash = pattern.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
    const std::string prefix = pattern.substr(folder.size());
    std::vector<std::u16string> removed;
    forEachEntry(folder, prefix, 6, [&](const std::string& name, const struct stat& info) {
        // A link, a folder or anything else that is no plain file was not made by us.
        if (S_ISREG(info.st_mode) && info.st_uid == geteuid() && unlink((folder + name).c_str()) == 0)
            removed.push_back(utf8ToUtf16(folder + name));
    });
    return removed;
}

bool PosixPlatform::limitMemory(uint64_t bytes)
{
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer reserves terabytes of address space for its shadow memory, so under a cap
    // on the address space it can map nothing: a build with it runs without the cap.
    (void)bytes;
    // Returns before the cap is applied, so m_memoryLimited stays false and launchDetached
    // restores nothing.
    return false;
#endif
    rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) != 0)
        return false;
    // Only ever lowered: a tighter limit set by the caller stays.
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= bytes)
        return true;
    const rlim_t original = limit.rlim_cur;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        return false;
    // Recorded only once the limit was actually lowered.
    m_memoryLimited = true;
    m_originalLimit = static_cast<uint64_t>(original);
    return true;
}

Platform& systemPlatform()
{
    // Built on first call and shared by every caller, so the memory-limit state stays with it.
    static PosixPlatform platform;
    return platform;
}

} // namespace vadrix
