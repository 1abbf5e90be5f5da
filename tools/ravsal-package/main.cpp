// ravsal-package: the publisher's tool for deltas, signing keys and update packages.
#include "deltamaker.h"
#include "installedversion.h"
#include "packagemaker.h"
#include "platform.h"
#include "signature.h"
#include "textconv.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Exit status 2 marks a usage error, separate from 1 for a failed operation.
int usage()
{
    std::fprintf(stderr,
        "usage:\n"
        "  ravsal-package delta OLD-FILE NEW-FILE DELTA.hdt\n"
        "  ravsal-package keygen SECRET-FILE PUBLIC-FILE\n"
        "  ravsal-package package --sign-key SECRET-FILE --version VERSION OLD-FOLDER NEW-FOLDER PACKAGE-FILE\n"
        "VERSION is the new release's, as 1.0.2 or 100002; the package is signed with the\n"
        "secret key, and the programs accept it with the public key of the same pair.\n"
        "VERSION is also written to NEW-FOLDER/installed.version, so that the release tree\n"
        "installs as that release and the updater refuses anything not newer.\n");
    return 2;
}

// Reading to the end sets eof and fail, so only bad counts as an error. An empty file succeeds
// with no bytes.
bool readFile(const char* path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Empty or oversized inputs are left to makeDelta, which reports them through its error text.
int makeDeltaFile(const char* oldPath, const char* newPath, const char* deltaPath)
{
    std::vector<uint8_t> oldBytes, newBytes, delta;
    if (!readFile(oldPath, oldBytes) || !readFile(newPath, newBytes)) {
        std::fprintf(stderr, "ravsal-package: could not read the input files\n");
        return 1;
    }
    std::string error;
    if (!ravsal::package::makeDelta(oldBytes, newBytes, delta, error)) {
        std::fprintf(stderr, "ravsal-package: %s\n", error.c_str());
        return 1;
    }
    // trunc replaces an existing delta file; a failed open shows up in the write check below.
    std::ofstream out(deltaPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(delta.data()), static_cast<std::streamsize>(delta.size()));
    if (!out) {
        std::fprintf(stderr, "ravsal-package: could not write %s\n", deltaPath);
        return 1;
    }
    std::printf("%s: %zu bytes (new file %zu bytes)\n", deltaPath, delta.size(), newBytes.size());
    return 0;
}

// A new file only (never over an existing one), readable by its owner alone when `mode` says so.
bool writeNewFile(const char* path, const std::string& text, mode_t mode)
{
    // O_EXCL refuses an existing file, and O_NOFOLLOW refuses a symbolic link as the last path
    // component, so an existing key file is never overwritten.
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        std::fprintf(stderr, "ravsal-package: could not create %s: %s\n", path,
            errno == EEXIST ? "it exists already; a key file is never overwritten" : std::strerror(errno));
        return false;
    }
    // The umask may only have narrowed the mode; this makes it exact.
    bool ok = fchmod(fd, mode) == 0;
    // Each step still runs after an earlier one fails, because `ok` sits on the right of &&; any
    // failure then removes the partial file.
    ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ok;
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "ravsal-package: could not write %s\n", path);
        unlink(path);
    }
    return ok;
}

int makeKeyPair(const char* secretPath, const char* publicPath)
{
    struct stat info;
    // Checked before generating anything, so that an existing public key stops the command before
    // a secret file is created.
    if (lstat(publicPath, &info) == 0) {
        std::fprintf(stderr, "ravsal-package: %s exists already; a key file is never overwritten\n", publicPath);
        return 1;
    }
    std::string secretText, publicText;
    if (!vadrix::generateKeyPair(secretText, publicText)) {
        std::fprintf(stderr, "ravsal-package: the signing library could not start\n");
        return 1;
    }
    // The secret is written first and readable by its owner alone; the public key is readable by
    // all.
    if (!writeNewFile(secretPath, secretText, 0600))
        return 1;
    if (!writeNewFile(publicPath, publicText, 0644)) {
        // A pair is never left half written: when the public key cannot be written, the secret is
        // removed.
        unlink(secretPath);
        return 1;
    }
    std::printf(
        "secret key: %s (keep it off the build machines and the server)\npublic key: %s\n", secretPath, publicPath);
    return 0;
}

// The release tree names its own version: an installation made from it has the
// updater's floor from the start, and the package carries the record too.
bool recordReleaseVersion(const char* tree, uint32_t version)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::u8path(tree), ec)) {
        std::fprintf(stderr, "ravsal-package: not a folder: %s\n", tree);
        return false;
    }
    // The record's path, needed for the chmod and the message.
    const std::string record = std::string(tree) + "/" + vadrix::utf16ToUtf8(vadrix::kInstalledVersionFileName);
    // Readable by all, as the rest of an installation.
    if (!vadrix::recordVersion(vadrix::systemPlatform(), vadrix::utf8ToUtf16(tree), version)
        || chmod(record.c_str(), 0644) != 0) {
        std::fprintf(stderr, "ravsal-package: could not write %s\n", record.c_str());
        return false;
    }
    return true;
}

int makePackageFile(int argc, char** argv)
{
    ravsal::package::PackageOptions options;
    const char* keyPath = nullptr;
    const char* versionText = nullptr;
    std::vector<const char*> positional;
    // Options may appear anywhere among the three positional names. A flag without a value, or any
    // other "--" argument, prints the usage.
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sign-key") == 0 && i + 1 < argc)
            keyPath = argv[++i];
        else if (std::strcmp(argv[i], "--version") == 0 && i + 1 < argc)
            versionText = argv[++i];
        else if (std::strncmp(argv[i], "--", 2) == 0)
            return usage();
        else
            positional.push_back(argv[i]);
    }
    if (positional.size() != 3 || !keyPath || !versionText)
        return usage();
    if (!ravsal::package::parseReleaseVersion(versionText, options.version)) {
        std::fprintf(stderr, "ravsal-package: not a version: %s (1.0.2 or 100002)\n", versionText);
        return 1;
    }
    std::vector<uint8_t> key;
    if (!readFile(keyPath, key) || key.empty()) {
        std::fprintf(stderr, "ravsal-package: could not read the key file %s\n", keyPath);
        return 1;
    }
    // Writing the record into the new folder first means listTree finds it and the package carries
    // it like any other file.
    if (!recordReleaseVersion(positional[1], options.version)) {
        // The key bytes are overwritten before returning, so the secret does not linger in this
        // buffer.
        std::fill(key.begin(), key.end(), uint8_t(0));
        return 1;
    }
    options.secretKey.assign(key.begin(), key.end());
    std::fill(key.begin(), key.end(), uint8_t(0));
    ravsal::package::PackageSummary summary;
    std::string error;
    const bool made = ravsal::package::makePackage(std::filesystem::u8path(positional[0]),
        std::filesystem::u8path(positional[1]), std::filesystem::u8path(positional[2]), options, summary, error);
    // Wiped whether or not the package was made.
    std::fill(options.secretKey.begin(), options.secretKey.end(), '\0');
    if (!made) {
        std::fprintf(stderr, "ravsal-package: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %llu bytes; release %u, signed; %d copies, %d patches, %d checks, %d new folders\n", positional[2],
        static_cast<unsigned long long>(summary.archiveSize), options.version, summary.copies, summary.patches,
        summary.checks, summary.folders);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // The argument counts for delta and keygen are exact; package parses its own arguments.
    if (argc == 5 && std::strcmp(argv[1], "delta") == 0)
        return makeDeltaFile(argv[2], argv[3], argv[4]);
    if (argc == 4 && std::strcmp(argv[1], "keygen") == 0)
        return makeKeyPair(argv[2], argv[3]);
    if (argc >= 2 && std::strcmp(argv[1], "package") == 0)
        return makePackageFile(argc, argv);
    return usage();
}
