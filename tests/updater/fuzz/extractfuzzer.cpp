// Fuzzes the unpacker with hostile 7z archives: whatever the input, nothing is
// written outside the fresh work folder, no link is ever made, and the folder is
// removed completely afterwards.
#include "extract.h"
#include "platform_posix.h"
#include "textconv.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A folder in memory-backed storage, one per process, holding only the archive
// and, while an input runs, the work folder.
const std::string& folder()
{
    // Never destroyed: the clean-up registered below runs at exit, after the
    // destructors of statics made later than it would already have run.
    static const std::string& path = *new std::string([] {
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = base + "/updater-extract-fuzz-XXXXXX";
        std::string made = mkdtemp(pattern.data());
        std::atexit([] {
            std::remove((folder() + "/package.7z").c_str());
            rmdir(folder().c_str());
        });
        return made;
    }());
    return path;
}

int entriesIn(const std::string& path)
{
    int count = 0;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir))
            count += std::string(entry->d_name) != "." && std::string(entry->d_name) != "..";
        closedir(dir);
    }
    return count;
}

int refuseLinks(const char*, const struct stat* info, int, struct FTW*)
{
    return S_ISLNK(info->st_mode) || !(S_ISREG(info->st_mode) || S_ISDIR(info->st_mode)) ? 1 : 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vadrix::PosixPlatform platform;
    const std::string archive = folder() + "/package.7z";
    std::FILE* f = std::fopen(archive.c_str(), "wb");
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);

    const std::u16string root = platform.createPrivateFolder(vadrix::utf8ToUtf16(folder()));
    if (root.empty())
        std::abort();
    vadrix::extractArchive(platform, vadrix::utf8ToUtf16(archive), root, u"pkg");
    // Only the archive and the work folder: nothing landed beside them.
    if (entriesIn(folder()) != 2)
        std::abort();
    const std::string native = vadrix::utf16ToUtf8(root);
    if (nftw(native.c_str(), refuseLinks, 16, FTW_PHYS) != 0)
        std::abort();
    // Below the work folder only the package's top folder.
    if (entriesIn(native) > 1
        || (entriesIn(native) == 1 && platform.entryKind(root + u"pkg") != vadrix::PathKind::Folder))
        std::abort();
    if (!platform.deleteTree(root) || entriesIn(folder()) != 1)
        std::abort();
    return 0;
}
