// Delta files (".hdt"): a 24-byte header and one bzip2 stream of control triples,
// diff runs and extra runs that turn the installed file into its new version.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vadrix {

class Platform;

constexpr size_t kDeltaHeaderSize = 24;
constexpr char kDeltaMagic[8] = { 'V', 'A', 'D', 'R', 'I', 'X', 'U', 'D' };

// 63-bit little-endian magnitude with the sign in the top bit of the last byte.
int64_t decodeSignMagnitude(const uint8_t* bytes);
void encodeSignMagnitude(int64_t value, uint8_t* bytes);

// Hands out the decompressed body in pieces of exactly the requested size.
class PatchBodyReader
{
public:
    virtual ~PatchBodyReader() = default;
    // False when fewer than `count` bytes are left or the stream is corrupt.
    virtual bool readExact(uint8_t* into, int32_t count) = 0;
};

// Builds `newSize` bytes into `out` from the body and the old content. Pure: no I/O.
bool applyPatchBody(PatchBodyReader& body, const uint8_t* old, int64_t oldSize, uint8_t* out, int64_t newSize);

// Reads a bzip2 stream held in memory.
class MemoryBodyReader : public PatchBodyReader
{
public:
    MemoryBodyReader(const uint8_t* data, size_t size);
    ~MemoryBodyReader() override;
    bool isOpen() const { return m_open; }
    bool readExact(uint8_t* into, int32_t count) override;

private:
    struct State;
    State* m_state;
    bool m_open = false;
    bool m_ended = false;
};

enum class PatchStatus {
    Ok,
    InvalidHeader, // "invalid diff file"
    InvalidOldSize, // "invalid old file size"
    InvalidNewSize, // "invalid new file size"
    OldSizeDiffers, // the delta was made for a file of another size
    EmptyOld,
    BodyFailed,
    OutOfMemory,
};

// The whole patch in memory, with the checks of patchFile: for tools, benchmarks
// and fuzzing. `result` is only filled on success.
PatchStatus patchBuffer(
    const uint8_t* delta, size_t deltaSize, const std::vector<uint8_t>& old, std::vector<uint8_t>& result);

// Builds in `result` the new version of `oldFile` from the delta `source` (".hdt"
// appended unless present); writes nothing. The delta must have been made for a
// file of the installed size. With `oldSha256` the old content's checksum is
// reported too, from the bytes the patch was built on.
bool patchFile(Platform& platform, const std::u16string& source, const std::u16string& oldFile,
    std::vector<uint8_t>& result, std::string* oldSha256 = nullptr);

} // namespace vadrix
