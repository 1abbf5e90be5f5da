/*
 * Rebuilds a file's new content from its old content and a delta. The delta is a 24-byte header
 * (magic, then old and new size as sign-magnitude integers) followed by one bzip2-compressed body.
 * The body is read through PatchBodyReader: FileBodyReader streams it from the delta file using
 * bzip2's file API, and MemoryBodyReader decompresses a buffer using the low-level stream API.
 * patchFile and patchBuffer check the header the same way and then hand the body to
 * applyPatchBody, which does the reconstruction. Nothing is written to disk; the result is
 * returned in a vector.
 */
#include "deltapatch.h"

#include "pathrules.h"
#include "platform.h"
#include "sha256.h"
#include "textconv.h"
#include "updatelog.h"

#include <bzlib.h>

#include <climits>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

namespace vadrix {

int64_t decodeSignMagnitude(const uint8_t* bytes)
{
    // The top bit of byte 7 is the sign, so it is masked out of the magnitude. For example, bytes
    // 05 00 00 00 00 00 00 80 decode to -5.
    uint64_t magnitude = bytes[7] & 0x7F;
    for (int i = 6; i >= 0; --i)
        magnitude = (magnitude << 8) | bytes[i];
    // The magnitude has at most 63 bits, so it fits in int64_t and can be negated.
    const int64_t value = static_cast<int64_t>(magnitude);
    return (bytes[7] & 0x80) ? -value : value;
}

void encodeSignMagnitude(int64_t value, uint8_t* bytes)
{
    const bool negative = value < 0;
    // The negation is done on the unsigned value, so no signed arithmetic can overflow.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<uint8_t>(magnitude & 0xFF);
        magnitude >>= 8;
    }
    bytes[7] &= 0x7F;
    if (negative)
        bytes[7] |= 0x80;
}

namespace {
    // Positions may leave the old content in both directions; wrapping addition
    // keeps absurd adjustments defined without changing sane ones.
    int64_t wrappingAdd(int64_t a, int64_t b)
    {
        // The unsigned sum wraps modulo 2^64.
        return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
    }

    // Adds the old bytes under a diff run; positions outside the old content keep the diff byte.
    void addOldBytes(uint8_t* run, int64_t length, const uint8_t* old, int64_t oldSize, int64_t oldPos)
    {
        // [first, last) is the range of run indices whose old position lies inside [0, oldSize).
        // For example, with oldPos = -3, length = 10 and oldSize = 5: first = 3 and last = min(10,
        // 8) = 8, so indices 3 to 7 take old bytes 0 to 4.
        int64_t first = 0;
        int64_t last = 0;
        if (oldPos < 0) {
            // The whole run ends before the old content begins.
            if (oldPos <= -length)
                return;
            first = -oldPos;
            last = std::min(length, oldSize - oldPos);
        } else {
            if (oldPos >= oldSize)
                return;
            last = std::min(length, oldSize - oldPos);
        }
        for (int64_t i = first; i < last; ++i)
            run[i] = static_cast<uint8_t>(run[i] + old[oldPos + i]);
    }

    // Reads the body through a bzip2 file handle that it does not own; patchFile closes that
    // handle.
    class FileBodyReader : public PatchBodyReader
    {
    public:
        explicit FileBodyReader(BZFILE* file)
            : m_file(file)
        {
        }
        bool readExact(uint8_t* into, int32_t count) override
        {
            int error = BZ_OK;
            const int got = BZ2_bzRead(&error, m_file, into, count);
            // BZ_STREAM_END is still accepted when the read hits the end of the stream, but only
            // if every requested byte arrived. A short read fails.
            return (error == BZ_OK || error == BZ_STREAM_END) && got == count;
        }

    private:
        BZFILE* m_file;
    };

    struct FileCloser
    {
        // Closes the delta file on every return path of patchFile, early returns included.
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    // A size taken from a downloaded header may be more than the machine has.
    bool reserveBytes(std::vector<uint8_t>& bytes, size_t size)
    {
        // resize zero-fills the vector. An allocation failure is logged and reported as false
        // instead of being thrown to the caller.
        try {
            bytes.resize(size);
            return true;
        } catch (const std::exception&) { // bad_alloc, or length_error beyond what a vector can hold
            logMessage("not enough memory for %llu bytes", static_cast<unsigned long long>(size));
            return false;
        }
    }
} // namespace

bool applyPatchBody(PatchBodyReader& body, const uint8_t* old, int64_t oldSize, uint8_t* out, int64_t newSize)
{
    // Each pass reads one triple: the diff run length, the extra run length and the adjustment to
    // the old position.
    int64_t oldPos = 0;
    int64_t newPos = 0;
    uint8_t control[8];
    // Every run is bounds-checked before it is read, so the loop ends with newPos exactly equal to
    // newSize. Body bytes left after that are never read.
    while (newPos < newSize) {
        int64_t triple[3];
        for (int64_t& value : triple) {
            if (!body.readExact(control, 8))
                return false;
            value = decodeSignMagnitude(control);
        }
        const int64_t diffLength = triple[0];
        const int64_t extraLength = triple[1];
        // A run length reaches the bzip2 reader as a signed 32-bit count.
        if (diffLength < 0 || diffLength > INT32_MAX || extraLength < 0 || extraLength > INT32_MAX)
            return false;
        // This check comes before the read, so `out` is never written past newSize.
        if (newPos + diffLength > newSize)
            return false;
        if (!body.readExact(out + newPos, static_cast<int32_t>(diffLength)))
            return false;
        // The diff run is first read raw into `out`, and then the old bytes are added to it in
        // place.
        addOldBytes(out + newPos, diffLength, old, oldSize, oldPos);
        newPos += diffLength;
        // The old position moves with the diff run only. The extra run does not move it, and the
        // third value can then move it in either direction.
        oldPos = wrappingAdd(oldPos, diffLength);
        if (newPos + extraLength > newSize)
            return false;
        if (!body.readExact(out + newPos, static_cast<int32_t>(extraLength)))
            return false;
        newPos += extraLength;
        oldPos = wrappingAdd(oldPos, triple[2]);
    }
    return true;
}

// The header only declares State, so bz_stream stays out of it.
struct MemoryBodyReader::State
{
    // Zero-initialising leaves bzalloc, bzfree and opaque null, so bzip2 uses its default
    // allocator.
    bz_stream stream {};
};

MemoryBodyReader::MemoryBodyReader(const uint8_t* data, size_t size)
    : m_state(new State)
{
    // m_open records whether initialisation worked. The destructor ends the stream only in that
    // case, and readExact refuses every read otherwise.
    m_open = BZ2_bzDecompressInit(&m_state->stream, 0, 0) == BZ_OK;
    m_state->stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(data));
    // avail_in is unsigned, so input larger than UINT_MAX is clamped. Bytes past the clamp are
    // never seen, and reads that need them fail as truncated.
    m_state->stream.avail_in = static_cast<unsigned>(std::min<size_t>(size, UINT_MAX));
}

MemoryBodyReader::~MemoryBodyReader()
{
    if (m_open)
        BZ2_bzDecompressEnd(&m_state->stream);
    delete m_state;
}

bool MemoryBodyReader::readExact(uint8_t* into, int32_t count)
{
    if (!m_open || count < 0)
        return false;
    bz_stream& s = m_state->stream;
    s.next_out = reinterpret_cast<char*>(into);
    s.avail_out = static_cast<unsigned>(count);
    // One BZ2_bzDecompress call may fill only part of the output, so it is called again until
    // `count` bytes are there.
    while (s.avail_out > 0) {
        // After the end of the stream has been reached, any request that still needs bytes fails.
        if (m_ended)
            return false;
        const int result = BZ2_bzDecompress(&s);
        if (result == BZ_STREAM_END) {
            m_ended = true;
        } else if (result != BZ_OK) {
            return false;
        } else if (s.avail_in == 0 && s.avail_out > 0) {
            // Input used up before the stream ended: truncated.
            return false;
        }
    }
    return true;
}

PatchStatus patchBuffer(
    const uint8_t* delta, size_t deltaSize, const std::vector<uint8_t>& old, std::vector<uint8_t>& result)
{
    if (deltaSize < kDeltaHeaderSize || std::memcmp(delta, kDeltaMagic, sizeof kDeltaMagic) != 0)
        return PatchStatus::InvalidHeader;
    const int64_t oldSize = decodeSignMagnitude(delta + 8);
    if (oldSize <= 0)
        return PatchStatus::InvalidOldSize;
    const int64_t newSize = decodeSignMagnitude(delta + 16);
    if (newSize <= 0)
        return PatchStatus::InvalidNewSize;
    // Since oldSize > 0 is already required, an empty `old` would also fail the size comparison
    // below. This check reports it under a status of its own.
    if (old.empty())
        return PatchStatus::EmptyOld;
    if (static_cast<uint64_t>(oldSize) != old.size())
        return PatchStatus::OldSizeDiffers;
    MemoryBodyReader body(delta + kDeltaHeaderSize, deltaSize - kDeltaHeaderSize);
    if (!body.isOpen())
        return PatchStatus::BodyFailed;
    // The nothrow form of new returns null instead of throwing, which becomes OutOfMemory.
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[static_cast<size_t>(newSize) + 1]);
    if (!out)
        return PatchStatus::OutOfMemory;
    if (!applyPatchBody(body, old.data(), static_cast<int64_t>(old.size()), out.get(), newSize))
        return PatchStatus::BodyFailed;
    // `result` is assigned only here, after a full success, so a failure leaves it as it was.
    result.assign(out.get(), out.get() + newSize);
    return PatchStatus::Ok;
}

bool patchFile(Platform& platform, const std::u16string& source, const std::u16string& oldFile,
    std::vector<uint8_t>& result, std::string* oldSha256)
{
    result.clear();
    std::u16string deltaPath = source;
    // For example, "pkg/app" becomes "pkg/app.hdt", while "app.hdt" is left as it is.
    if (!endsWith(deltaPath, u".hdt"))
        deltaPath += u".hdt";
    std::unique_ptr<std::FILE, FileCloser> delta(platform.openFile(deltaPath, "rb"));
    if (!delta) {
        logWide(u"could not open delta file: %s", deltaPath.c_str());
        return false;
    }
    uint8_t header[kDeltaHeaderSize];
    // These are the same header checks patchBuffer makes. The fread also leaves the file
    // positioned just after the header.
    if (std::fread(header, 1, sizeof header, delta.get()) != sizeof header
        || std::memcmp(header, kDeltaMagic, sizeof kDeltaMagic) != 0) {
        logMessage("invalid diff file");
        return false;
    }
    const int64_t expectedOldSize = decodeSignMagnitude(header + 8);
    if (expectedOldSize <= 0) {
        logMessage("invalid old file size");
        return false;
    }
    const int64_t newSize = decodeSignMagnitude(header + 16);
    if (newSize <= 0) {
        logMessage("invalid new file size");
        return false;
    }
    const uint64_t oldSize = platform.fileSize(oldFile);
    // A size of 0 counts as a failure here. Since expectedOldSize is already known to be positive,
    // an empty file could never match anyway.
    if (oldSize == 0) {
        logWide(u"could not get file content: %s", oldFile.c_str());
        return false;
    }
    // A delta applied to another file than the one it was made from builds wrong bytes.
    if (oldSize != static_cast<uint64_t>(expectedOldSize)) {
        logWide(u"invalid old file size: %s has %s bytes, the delta was made for %s", oldFile.c_str(),
            utf8ToUtf16(std::to_string(oldSize)).c_str(), utf8ToUtf16(std::to_string(expectedOldSize)).c_str());
        return false;
    }
    std::vector<uint8_t> old;
    const uint64_t read = platform.readWholeFile(oldFile, old);
    // The file is read separately from its size query, so the byte count is compared again.
    if (read != oldSize) {
        logWide(u"could not get file content (%s) size: %u <> %u", oldFile.c_str(), static_cast<unsigned>(oldSize),
            static_cast<unsigned>(read));
        return false;
    }
    // The checksum is taken from the exact bytes the patch is built on, not from a second read of
    // the file.
    if (oldSha256) {
        Sha256 hash;
        hash.add(old.data(), old.size());
        *oldSha256 = hash.hexDigest();
    }
    int error = BZ_OK;
    // bzip2 starts reading at the current file position, just after the 24 header bytes, so this
    // call has to come after the header fread.
    BZFILE* bz = BZ2_bzReadOpen(&error, delta.get(), 0, 0, nullptr, 0);
    if (error != BZ_OK) {
        logMessage("could not open bz: %d", error);
        // A handle returned despite the error is still closed.
        if (bz)
            BZ2_bzReadClose(&error, bz);
        return false;
    }
    bool ok = false;
    // Comparing against SIZE_MAX keeps the cast to size_t from truncating newSize where size_t is
    // narrower than 64 bits.
    if (static_cast<uint64_t>(newSize) < SIZE_MAX && reserveBytes(result, static_cast<size_t>(newSize))) {
        FileBodyReader body(bz);
        ok = applyPatchBody(body, old.data(), static_cast<int64_t>(old.size()), result.data(), newSize);
    }
    // The result is cleared on failure, so the caller never sees a partly built file.
    if (!ok)
        result.clear();
    // Closing the bzip2 handle leaves the FILE open; the `delta` unique_ptr closes it afterwards.
    BZ2_bzReadClose(&error, bz);
    return ok;
}

} // namespace vadrix
