// The delta format: header checks, the body's runs and bounds, a destination left
// alone on every failure, and deltas made by the publisher's tool.
#include "deltamaker.h"
#include "deltapatch.h"
#include "suffixsort.h"
#include "testsupport.h"
#include "updatelog.h"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

using namespace vadrix;
using namespace testing_support;

namespace {

using Bytes = std::vector<uint8_t>;

// The bytes of the text, without a terminating zero. Used for magics and run contents.
Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The 8-byte sign-magnitude form that the header sizes and each control value use, produced by the
// code under test.
Bytes number(int64_t value)
{
    Bytes b(8);
    encodeSignMagnitude(value, b.data());
    return b;
}

// Built by hand: every magnitude byte is zero and only the sign bit (the top bit of the last byte)
// is set. This lets cases feed the negative-zero form, which decodes to 0 but is refused as a
// size.
Bytes negativeZero()
{
    Bytes b(8, 0);
    b[7] = 0x80;
    return b;
}

// One control triple and the bytes it consumes. After diffLength bytes come extraLength bytes, and
// seek moves the old-file position before the next block.
struct Block
{
    int64_t diffLength;
    int64_t extraLength;
    int64_t seek;
    Bytes runs; // the diff run followed by the extra run
};

// For each block, writes diffLength, extraLength and seek as 8-byte values, then the block's run
// bytes. An empty list gives an empty body.
Bytes bodyOf(const std::vector<Block>& blocks)
{
    Bytes body;
    for (const Block& block : blocks) {
        for (int64_t value : { block.diffLength, block.extraLength, block.seek }) {
            const Bytes n = number(value);
            body.insert(body.end(), n.begin(), n.end());
        }
        body.insert(body.end(), block.runs.begin(), block.runs.end());
    }
    return body;
}

// Compresses with bzip2 at block size 9. The buffer leaves room for input that grows when
// compressed. length goes in as the capacity and comes back as the compressed size, hence the
// resize.
Bytes compress(const Bytes& body)
{
    Bytes out(body.size() + body.size() / 100 + 1024);
    unsigned length = static_cast<unsigned>(out.size());
    EXPECT_EQ(
        BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &length,
            const_cast<char*>(reinterpret_cast<const char*>(body.data())), static_cast<unsigned>(body.size()), 9, 0, 0),
        BZ_OK);
    out.resize(length);
    return out;
}

// Header layout: the 8-byte magic, the old size, the new size, then the compressed body. Raw byte
// arguments let cases supply a wrong magic, negative zero or an uncompressed body.
Bytes deltaOf(
    const Bytes& oldSize, const Bytes& newSize, const Bytes& compressedBody, const std::string& magic = "VADRIXUD")
{
    Bytes delta = bytesOf(magic);
    delta.insert(delta.end(), oldSize.begin(), oldSize.end());
    delta.insert(delta.end(), newSize.begin(), newSize.end());
    delta.insert(delta.end(), compressedBody.begin(), compressedBody.end());
    return delta;
}

Bytes deltaOf(int64_t oldSize, int64_t newSize, const std::vector<Block>& blocks)
{
    return deltaOf(number(oldSize), number(newSize), compress(bodyOf(blocks)));
}

// The delta lives in m_work and the destination in m_install, so a case can remove either on its
// own. m_result receives the new content, which patchFile returns rather than writes.
class PatchFile : public ::testing::Test
{
protected:
    // Writes the delta beside the destination and patches; returns the result.
    bool patch(
        const Bytes* delta, const std::string& sourceName = "app.bin", const std::string& deltaName = "app.bin.hdt")
    {
        // A null delta leaves the file absent, for the case where the delta is missing.
        if (delta)
            writeBytes(m_work / deltaName, *delta);
        // patchFile finds the delta from the source name: "app.bin" becomes "app.bin.hdt" in
        // m_work. That is why the two default names differ only by ".hdt".
        return patchFile(m_platform, u16(m_work / sourceName), u16(destination()), m_result);
    }
    std::string destination() const { return m_install / "app.bin"; }
    std::string result() const { return std::string(m_result.begin(), m_result.end()); }

    TempFolder m_work;
    TempFolder m_install;
    SystemPlatform m_platform;
    // Declared after m_platform, so the platform already exists when the capture is attached to
    // it.
    LogCapture m_log { m_platform };
    Bytes m_result;
};

TEST(SignMagnitude, RoundTripsAndReadsBothZeros)
{
    // Covers zero, both signs, a value that fills one low byte (255), a power of two past 32 bits
    // and INT64_MAX. Each must decode back to itself.
    for (int64_t value : { int64_t(0), int64_t(1), int64_t(-1), int64_t(255), int64_t(-256), int64_t(1) << 40,
             -(int64_t(1) << 62), INT64_MAX }) {
        uint8_t bytes[8];
        encodeSignMagnitude(value, bytes);
        EXPECT_EQ(decodeSignMagnitude(bytes), value);
    }
    // The magnitude sits in the low bytes, least significant first, and the sign in the top bit of
    // the last byte, so 5 with 0x80 reads as -5.
    const uint8_t minusFive[8] = { 5, 0, 0, 0, 0, 0, 0, 0x80 };
    EXPECT_EQ(decodeSignMagnitude(minusFive), -5);
    EXPECT_EQ(decodeSignMagnitude(negativeZero().data()), 0);
}

struct FailureCase
{
    const char* label;
    bool hasDelta;
    Bytes delta;
    bool hasDestination;
    std::string destination;
    std::vector<std::string> log; // "<DELTA>" and "<DEST>" stand for the paths
};

// Each case must fail, leave m_result empty, and leave the destination present or absent exactly
// as set up, with its bytes intact. Cases with an empty log fail while decoding the body, which
// writes no log line.
TEST_F(PatchFile, EveryFailureLeavesTheDestinationAlone)
{
    // The installed file has the size the deltas below were made for, except where a case says otherwise.
    const std::string old = "olds";
    // One block with no diff run, a 4-byte extra run "next" and no seek. With a 4-byte "olds" it
    // would succeed, so each case fails only on the part it changes.
    const Bytes goodBody = compress(bodyOf({ { 0, 4, 0, bytesOf("next") } }));
    // 5000 bytes of one letter, compressed and then cut in half, so the bzip2 stream ends partway
    // through.
    Bytes truncated = compress(bodyOf({ { 0, 5000, 0, Bytes(5000, 'x') } }));
    truncated.resize(truncated.size() / 2);
    const std::vector<FailureCase> cases = {
        { "no delta file", false, {}, true, old, { "could not open delta file: <DELTA>" } },
        { "shorter than the header", true, bytesOf("VADRIXUD\x01"), true, old, { "invalid diff file" } },
        { "wrong magic", true, deltaOf(number(4), number(4), goodBody, "VADRIXUX"), true, old,
            { "invalid diff file" } },
        { "old size zero", true, deltaOf(number(0), number(4), goodBody), true, old, { "invalid old file size" } },
        { "old size negative", true, deltaOf(number(-4), number(4), goodBody), true, old, { "invalid old file size" } },
        { "old size minus zero", true, deltaOf(negativeZero(), number(4), goodBody), true, old,
            { "invalid old file size" } },
        { "new size zero", true, deltaOf(number(4), number(0), goodBody), true, old, { "invalid new file size" } },
        { "new size negative", true, deltaOf(number(4), number(-4), goodBody), true, old, { "invalid new file size" } },
        { "made for a file of another size", true, deltaOf(number(999), number(4), goodBody), true, old,
            { "invalid old file size: <DEST> has 4 bytes, the delta was made for 999" } },
        { "made for a larger file (a cut installed file)", true, deltaOf(number(5), number(4), goodBody), true, old,
            { "invalid old file size: <DEST> has 4 bytes, the delta was made for 5" } },
        { "destination missing", true, deltaOf(number(4), number(4), goodBody), false, "",
            { "could not get file content: <DEST>" } },
        { "destination empty", true, deltaOf(number(4), number(4), goodBody), true, "",
            { "could not get file content: <DEST>" } },
        { "body is not bzip2", true, deltaOf(number(4), number(4), bytesOf("plain text, not compressed")), true, old,
            {} },
        { "truncated bzip2", true, deltaOf(number(4), number(5000), truncated), true, old, {} },
        { "body ends early", true, deltaOf(4, 10, { { 0, 4, 0, bytesOf("next") } }), true, old, {} },
        { "short control value", true, deltaOf(number(4), number(4), compress(Bytes(12, 0))), true, old, {} },
        { "diff run past the end", true, deltaOf(4, 4, { { 5, 0, 0, Bytes(5, 1) } }), true, old, {} },
        { "extra run past the end", true, deltaOf(4, 4, { { 2, 3, 0, Bytes(5, 1) } }), true, old, {} },
        { "negative diff run", true, deltaOf(4, 4, { { -1, 4, 0, bytesOf("next") } }), true, old, {} },
        { "negative extra run", true, deltaOf(4, 4, { { 0, -4, 0, bytesOf("next") } }), true, old, {} },
        { "run beyond 32 bits", true, deltaOf(4, 4, { { int64_t(1) << 31, 0, 0, Bytes(4, 1) } }), true, old, {} },
        { "huge run length", true, deltaOf(4, 4, { { INT64_MAX, 0, 0, Bytes(4, 1) } }), true, old, {} },
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.label);
        m_log.clear();
        // Both files are cleared first so no case inherits the previous case's delta or
        // destination.
        std::remove((m_work / "app.bin.hdt").c_str());
        std::remove(destination().c_str());
        if (c.hasDestination)
            writeFile(destination(), c.destination);
        EXPECT_FALSE(patch(c.hasDelta ? &c.delta : nullptr));
        EXPECT_TRUE(m_result.empty());
        EXPECT_EQ(exists(destination()), c.hasDestination);
        if (c.hasDestination) {
            EXPECT_EQ(readFile(destination()), c.destination);
        }
        std::vector<std::string> expected;
        // line is a copy, so replacing placeholders with the real paths leaves the case table
        // untouched.
        for (std::string line : c.log) {
            const auto replace = [&line](const std::string& key, const std::string& value) {
                const auto at = line.find(key);
                if (at != std::string::npos)
                    line.replace(at, key.size(), value);
            };
            replace("<DELTA>", m_work / "app.bin.hdt");
            replace("<DEST>", destination());
            expected.push_back(line);
        }
        EXPECT_EQ(m_log.lines(), expected);
    }
}

struct SuccessCase
{
    const char* label;
    std::string old;
    Bytes delta;
    std::string expected;
};

TEST_F(PatchFile, BuildsTheNewContent)
{
    Bytes diffOverEnd = { 1, 1, 1, 1 };
    // Old "ab" (size 2), new size 4, one diff run of 4 bytes each equal to 1. The old bytes give
    // a+1=b and b+1=c, and the two positions past the old end count as 0, giving 1 and 1. The
    // result is "bc\x01\x01".
    Bytes tail = deltaOf(2, 4, { { 4, 0, 0, diffOverEnd } });
    // Seek before the start: "X" comes from the extra run, then seek -2 puts the old position at
    // -2. The 4-byte diff of 10s reads positions -2 and -1 as 0, giving 0x0a twice, then adds 10
    // to 'a' and 'b'. Forward and back: the first diff copies "012" and leaves the position at 3,
    // seek 4 moves it to 7, and the next diff copies "789".
    const std::vector<SuccessCase> cases = {
        { "extra run only", "whatever was there", deltaOf(18, 9, { { 0, 9, 0, bytesOf("brand new") } }), "brand new" },
        { "diff past the old end keeps the diff bytes", "ab", tail, std::string("bc\x01\x01", 4) },
        { "seek before the start", "abcd",
            deltaOf(4, 5, { { 0, 1, -2, bytesOf("X") }, { 4, 0, 0, Bytes { 10, 10, 10, 10 } } }),
            std::string("X\x0a\x0a") + char('a' + 10) + char('b' + 10) },
        { "seek forward and back", "0123456789", deltaOf(10, 6, { { 3, 0, 4, Bytes(3, 0) }, { 3, 0, 0, Bytes(3, 0) } }),
            "012789" },
        { "diff run over the whole old file", "abc", deltaOf(3, 3, { { 3, 0, 0, Bytes { 1, 1, 1 } } }), "bcd" },
        { "data after the new content is ignored", "abc",
            deltaOf(3, 3, { { 3, 0, 0, Bytes(3, 0) }, { 0, 100, 0, Bytes(100, 'z') } }), "abc" },
        { "negative zero seek", "abc", deltaOf(number(3), number(3), compress([] {
             // bodyOf({}) is empty. The triple 3, 0, negative zero is appended by hand, because
             // Block holds int64_t and cannot carry negative zero. Three zero diff bytes then copy
             // "abc".
             Bytes b = bodyOf({});
             for (const Bytes& n : { number(3), number(0), negativeZero() })
                 b.insert(b.end(), n.begin(), n.end());
             b.insert(b.end(), { 0, 0, 0 });
             return b;
         }())),
            "abc" },
    };
    for (const SuccessCase& c : cases) {
        SCOPED_TRACE(c.label);
        m_log.clear();
        writeFile(destination(), c.old);
        EXPECT_TRUE(patch(&c.delta));
        EXPECT_EQ(result(), c.expected);
        // Success must leave the destination's bytes as written. Only m_result carries the new
        // content.
        EXPECT_EQ(readFile(destination()), c.old) << "the patch builds the content, the rules install it";
        EXPECT_TRUE(m_log.lines().empty());
    }
}

TEST_F(PatchFile, DeltaNameTakesHdtOnce)
{
    const Bytes delta = deltaOf(3, 2, { { 0, 2, 0, bytesOf("ok") } });
    writeFile(destination(), "old");
    // A name already ending in ".hdt" is used as it is.
    EXPECT_TRUE(patch(&delta, "given.hdt", "given.hdt"));
    EXPECT_EQ(result(), "ok");
    // The check is case-sensitive: ".HDT" gets ".hdt" appended.
    writeFile(destination(), "old");
    // "upper.HDT" gets ".hdt" appended. "upper.HDT.hdt" was never written, so opening fails.
    EXPECT_FALSE(patch(&delta, "upper.HDT", "upper.HDT"));
    EXPECT_EQ(m_log.lines(), std::vector<std::string> { "could not open delta file: " + (m_work / "upper.HDT.hdt") });
}

// Machine-code-like content: runs of opcodes with embedded addresses.
Bytes syntheticBinary(size_t size, uint32_t seed)
{
    // A fixed seed gives the same bytes on every run. About a quarter of the chunks are 16 random
    // bytes. The rest are one 8-byte pattern with a 3-byte address below 100000.
    std::mt19937 random(seed);
    Bytes out;
    while (out.size() < size) {
        const uint32_t kind = random() % 4;
        if (kind == 0) {
            for (int i = 0; i < 16; ++i)
                out.push_back(static_cast<uint8_t>(random()));
        } else {
            const uint32_t address = random() % 100000;
            const uint8_t op[] = { 0x48, 0x8b, 0x05, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
                static_cast<uint8_t>(address >> 16), 0, 0xe8 };
            out.insert(out.end(), op, op + sizeof op);
        }
    }
    // The last chunk may overshoot the size, so the buffer is trimmed back to it.
    out.resize(size);
    return out;
}

// The next build: code inserted and removed, every embedded address moved a little.
Bytes nextBuild(const Bytes& old)
{
    Bytes next = old;
    // Stops 8 bytes short of the end, so the reads at i+1 and i+2 and the write at i+3 stay in
    // range. Random chunks that happen to hold the pattern are shifted too.
    for (size_t i = 0; i + 8 < next.size(); ++i) {
        if (next[i] == 0x48 && next[i + 1] == 0x8b && next[i + 2] == 0x05)
            next[i + 3] = static_cast<uint8_t>(next[i + 3] + 0x20);
    }
    const Bytes inserted = syntheticBinary(3000, 99);
    // 3000 new bytes are inserted at a third of the old length. Then 2000 bytes are erased
    // starting at half of the already grown length.
    next.insert(next.begin() + static_cast<long>(next.size() / 3), inserted.begin(), inserted.end());
    next.erase(
        next.begin() + static_cast<long>(next.size() / 2), next.begin() + static_cast<long>(next.size() / 2 + 2000));
    return next;
}

TEST(DeltaMaker, RoundTripsSimilarBinariesCompactly)
{
    const Bytes old = syntheticBinary(400000, 7);
    const Bytes next = nextBuild(old);
    Bytes delta;
    std::string error;
    // makeDelta builds the delta that patchBuffer must turn back into next from old.
    ASSERT_TRUE(ravsal::package::makeDelta(old, next, delta, error)) << error;
    Bytes rebuilt;
    ASSERT_EQ(patchBuffer(delta.data(), delta.size(), old, rebuilt), PatchStatus::Ok);
    EXPECT_EQ(rebuilt, next);
    // Similar content shrinks to a fraction of what copying would ship.
    EXPECT_LT(delta.size(), next.size() / 10) << "delta " << delta.size() << " of " << next.size();
}

TEST(DeltaMaker, HandlesUnrelatedAndTinyInputs)
{
    const std::vector<std::pair<Bytes, Bytes>> pairs = {
        { bytesOf("a"), bytesOf("b") },
        { bytesOf("same"), bytesOf("same") },
        { Bytes(1000, 0), Bytes(3000, 0) },
        { syntheticBinary(5000, 1), syntheticBinary(7000, 2) },
        { bytesOf("abababababab"), bytesOf("babababa") },
    };
    for (const auto& [old, next] : pairs) {
        Bytes delta, rebuilt;
        std::string error;
        ASSERT_TRUE(ravsal::package::makeDelta(old, next, delta, error)) << error;
        ASSERT_EQ(patchBuffer(delta.data(), delta.size(), old, rebuilt), PatchStatus::Ok);
        EXPECT_EQ(rebuilt, next);
    }
    Bytes delta;
    std::string error;
    // An empty old or new input is refused in both directions. These are the only inputs here
    // where makeDelta must fail.
    EXPECT_FALSE(ravsal::package::makeDelta({}, bytesOf("x"), delta, error));
    EXPECT_FALSE(ravsal::package::makeDelta(bytesOf("x"), {}, delta, error));
}

// For each alphabet size and length, a random text's suffix array must equal the indices sorted by
// comparing their suffixes. Alphabet 1 gives all-equal bytes, where a shorter suffix (a later
// index) sorts first.
TEST(SuffixSort, MatchesAPlainSort)
{
    std::mt19937 random(3);
    for (int alphabet : { 1, 2, 3, 4, 256 }) {
        for (int size : { 1, 2, 3, 7, 50, 1000 }) {
            Bytes text(static_cast<size_t>(size));
            for (uint8_t& c : text)
                c = static_cast<uint8_t>(random() % alphabet);
            std::vector<int32_t> expected(text.size());
            for (size_t i = 0; i < expected.size(); ++i)
                expected[i] = static_cast<int32_t>(i);
            std::sort(expected.begin(), expected.end(), [&text](int32_t a, int32_t b) {
                // std::lexicographical_compare puts a proper prefix before its longer suffix, the
                // same order buildSuffixArray must produce.
                return std::lexicographical_compare(text.begin() + a, text.end(), text.begin() + b, text.end());
            });
            EXPECT_EQ(ravsal::package::buildSuffixArray(text.data(), size), expected)
                << "alphabet " << alphabet << ", size " << size;
        }
    }
}

} // namespace
