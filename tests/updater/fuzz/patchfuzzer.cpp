// Fuzzes patchFile against the in-memory patcher: both must agree on every input,
// the installed file is never written, and a failed patch yields nothing.
#include "deltapatch.h"
#include "platform_posix.h"
#include "textconv.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// Installed content of the size the header names (a delta is only applied to a
// file of the size it was made for), so inputs reach the body.
std::vector<uint8_t> installedContent(const uint8_t* data, size_t size)
{
    int64_t length = 300;
    if (size >= vadrix::kDeltaHeaderSize) {
        const int64_t named = vadrix::decodeSignMagnitude(data + 8);
        if (named > 0 && named <= (1 << 16))
            length = named;
    }
    std::vector<uint8_t> bytes;
    for (int64_t i = 0; i < length; ++i)
        bytes.push_back(static_cast<uint8_t>(i * 7 + (i >> 3)));
    return bytes;
}

// A folder in memory-backed storage, one per process.
const std::string& folder()
{
    // Never destroyed: the clean-up registered below runs at exit, after the
    // destructors of statics made later than it would already have run.
    static const std::string& path = *new std::string([] {
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = base + "/updater-fuzz-XXXXXX";
        std::string made = mkdtemp(pattern.data());
        std::atexit([] {
            std::remove((folder() + "/app").c_str());
            std::remove((folder() + "/app.hdt").c_str());
            rmdir(folder().c_str());
        });
        return made;
    }());
    return path;
}

void writeAll(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
}

std::vector<uint8_t> readAll(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    int c;
    while ((c = std::fgetc(f)) != EOF)
        bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Sizes beyond a few megabytes only measure the allocator.
    if (size >= vadrix::kDeltaHeaderSize && vadrix::decodeSignMagnitude(data + 16) > (1 << 22))
        return 0;
    const std::vector<uint8_t> old = installedContent(data, size);
    std::vector<uint8_t> inMemory;
    const bool memoryOk = vadrix::patchBuffer(data, size, old, inMemory) == vadrix::PatchStatus::Ok;

    static vadrix::PosixPlatform platform;
    const std::string delta = folder() + "/app.hdt";
    const std::string installed = folder() + "/app";
    writeAll(delta, data, size);
    writeAll(installed, old.data(), old.size());
    std::vector<uint8_t> built;
    const bool fileOk
        = vadrix::patchFile(platform, vadrix::utf8ToUtf16(folder() + "/app"), vadrix::utf8ToUtf16(installed), built);
    const std::vector<uint8_t> after = readAll(installed);

    if (memoryOk != fileOk || after != old)
        std::abort();
    if (fileOk ? built != inMemory : !built.empty())
        std::abort();
    return 0;
}
