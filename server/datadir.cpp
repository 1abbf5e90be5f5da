/*
 * Filesystem helpers for the data folder, built directly on POSIX calls: existence checks, folder
 * creation, whole-file writes and copies, a SHA-256 digest of a file and the last part of a path.
 * copyFile and writeFile follow one pattern: write to the target name plus ".partial", fsync,
 * close, rename over the target, and unlink the partial file on any failure. Errors come back as
 * text that systemError builds from errno, so each caller builds its message right after the
 * failing call, before another call can change errno.
 */
#include "datadir.h"

#include "text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace files {

namespace {

    std::string systemError(const std::string& what, const std::string& path)
    {
        return what + " " + path + ": " + std::strerror(errno);
    }

    bool writeAll(int fd, const char* data, size_t size)
    {
        // Loops because write may accept fewer bytes than asked; EINTR retries the same chunk, and
        // any other error stops at once with errno left for the caller's message.
        while (size > 0) {
            const ssize_t written = ::write(fd, data, size);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            data += written;
            size -= size_t(written);
        }
        return true;
    }

} // namespace

bool exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

bool makeDirectory(const std::string& path, std::string& error)
{
    // EEXIST counts as success, so repeated calls are harmless; any existing entry of that name,
    // folder or not, is accepted.
    if (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST)
        return true;
    error = systemError("cannot create the folder", path);
    return false;
}

bool copyFile(const std::string& from, const std::string& to, std::string& error)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = systemError("cannot read", from);
        return false;
    }
    const std::string partial = to + ".partial";
    const int out = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        error = systemError("cannot write", partial);
        ::close(in);
        return false;
    }
    // Copies in 64 KiB blocks (1 << 16 = 65536 bytes).
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got == 0)
            break;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || !writeAll(out, buffer.data(), size_t(got))) {
            ok = false;
            break;
        }
    }
    // The data is synced before the rename so the new name never points at unwritten blocks; the
    // sync is skipped once an earlier step failed.
    ok = ok && ::fsync(out) == 0;
    if (!ok)
        error = systemError("cannot copy to", partial);
    ::close(in);
    // A failing close can still report a lost write, so it is checked, but it replaces the error
    // text only when no earlier error was recorded.
    if (::close(out) != 0 && ok) {
        ok = false;
        error = systemError("cannot write", partial);
    }
    // The partial file sits beside the target, so the rename stays within one folder and replaces
    // the target in a single step.
    if (ok && ::rename(partial.c_str(), to.c_str()) != 0) {
        ok = false;
        error = systemError("cannot rename to", to);
    }
    if (!ok)
        ::unlink(partial.c_str());
    return ok;
}

bool writeFile(const std::string& path, const std::string& content, std::string& error, int mode)
{
    const std::string partial = path + ".partial";
    const int out = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (out < 0) {
        error = systemError("cannot write", partial);
        return false;
    }
    // The write and the sync share one flag; a failed write skips the sync.
    bool ok = writeAll(out, content.data(), content.size()) && ::fsync(out) == 0;
    // close runs before ok is tested, so the descriptor is closed even after a failed write.
    ok = ::close(out) == 0 && ok;
    ok = ok && ::rename(partial.c_str(), path.c_str()) == 0;
    if (!ok) {
        error = systemError("cannot write", path);
        ::unlink(partial.c_str());
    }
    return ok;
}

// size counts the bytes actually read; hex is set only on success, while size may hold a partial
// count after a read error.
bool sha256File(const std::string& path, std::string& hex, long long& size, std::string& error)
{
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = systemError("cannot read", path);
        return false;
    }
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    std::vector<char> buffer(1 << 16);
    size = 0;
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got == 0)
            break;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ok = false;
            error = systemError("cannot read", path);
            break;
        }
        EVP_DigestUpdate(context, buffer.data(), size_t(got));
        size += got;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The digest is finalised and the context freed on every path, including a read error.
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    ::close(in);
    if (ok)
        hex = text::lowerHex(digest, length);
    return ok;
}

std::string baseName(const std::string& path)
{
    // Text after the last '/'; with no slash the whole path comes back, and a trailing slash gives
    // an empty string.
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace files
