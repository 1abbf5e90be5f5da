// ravsal-package: the publisher's tool for deltas and update packages.
#include "deltamaker.h"
#include "packagemaker.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {
int usage()
{
    std::fprintf(stderr,
        "usage:\n"
        "  ravsal-package delta OLD-FILE NEW-FILE DELTA.hdt\n"
        "  ravsal-package package OLD-FOLDER NEW-FOLDER PACKAGE-FILE\n");
    return 2;
}

bool readFile(const char* path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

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
    std::ofstream out(deltaPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(delta.data()), static_cast<std::streamsize>(delta.size()));
    if (!out) {
        std::fprintf(stderr, "ravsal-package: could not write %s\n", deltaPath);
        return 1;
    }
    std::printf("%s: %zu bytes (new file %zu bytes)\n", deltaPath, delta.size(), newBytes.size());
    return 0;
}

int makePackageFile(const char* oldFolder, const char* newFolder, const char* packagePath)
{
    ravsal::package::PackageSummary summary;
    std::string error;
    if (!ravsal::package::makePackage(std::filesystem::u8path(oldFolder), std::filesystem::u8path(newFolder),
            std::filesystem::u8path(packagePath), {}, summary, error)) {
        std::fprintf(stderr, "ravsal-package: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %llu bytes; %d copies, %d patches, %d checks, %d new folders\n", packagePath,
        static_cast<unsigned long long>(summary.archiveSize), summary.copies, summary.patches, summary.checks,
        summary.folders);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "delta") == 0)
        return makeDeltaFile(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], "package") == 0)
        return makePackageFile(argv[2], argv[3], argv[4]);
    return usage();
}
