/*
 * Builds the uncompressed delta body and the complete delta file. makeDeltaBody indexes the old
 * content once in a Matcher over its suffix array, then walks the new content looking for long
 * exact matches. Each alignment it adopts becomes one block written through BodyWriter: a control
 * triple, byte differences against the previous alignment, then literal bytes that no alignment
 * covers. forwardExtent and backwardExtent decide how far the old and new alignments reach toward
 * each other. makeDelta checks the inputs, writes a fixed header holding both sizes and appends
 * the bzip2-compressed body.
 */
#include "deltamaker.h"

#include "deltapatch.h"
#include "suffixsort.h"

#include <bzlib.h>

#include <algorithm>
#include <cstring>

namespace ravsal::package {

namespace {
    // How far a fresh exact match must beat the current alignment before a new
    // block starts: smaller gives more, shorter blocks.
    constexpr int64_t kNewAlignmentGain = 8;

    // Answers longest-match queries against the old content; it keeps a pointer into the caller's
    // vector, so that vector must outlive the Matcher and stay unchanged.
    class Matcher
    {
    public:
        Matcher(const std::vector<uint8_t>& old)
            : m_old(old.data())
            , m_size(static_cast<int64_t>(old.size()))
            , m_order(buildSuffixArray(old.data(), static_cast<int32_t>(old.size())))
        {
        }

        // Length of the longest prefix of `target` found in the old content; its start in `position`.
        int64_t longest(const uint8_t* target, int64_t targetSize, int64_t& position) const
        {
            // Empty old content has no suffixes to search, so the match length is zero.
            if (m_size == 0) {
                position = 0;
                return 0;
            }
            int64_t low = 0;
            int64_t high = m_size - 1;
            // Narrows the sorted suffixes to two neighbours between which the target would sort;
            // the longest common prefix is with one of them. With one suffix, low and high are
            // both 0 and the loop is skipped.
            while (high - low > 1) {
                const int64_t middle = low + (high - low) / 2;
                const int64_t start = m_order[middle];
                const int64_t length = std::min(m_size - start, targetSize);
                const int compared = std::memcmp(m_old + start, target, static_cast<size_t>(length));
                // A suffix that equals the target over its whole length but is shorter sorts
                // before it, because the end of the text sorts first.
                if (compared < 0 || (compared == 0 && m_size - start < targetSize))
                    low = middle;
                else
                    high = middle;
            }
            const int64_t lowLength = common(m_order[low], target, targetSize);
            const int64_t highLength = common(m_order[high], target, targetSize);
            // On equal lengths the lower suffix wins.
            if (lowLength >= highLength) {
                position = m_order[low];
                return lowLength;
            }
            position = m_order[high];
            return highLength;
        }

    private:
        int64_t common(int64_t start, const uint8_t* target, int64_t targetSize) const
        {
            const int64_t limit = std::min(m_size - start, targetSize);
            int64_t i = 0;
            while (i < limit && m_old[start + i] == target[i])
                ++i;
            return i;
        }

        const uint8_t* m_old;
        int64_t m_size;
        std::vector<int32_t> m_order;
    };

    // Serializes blocks in the layout the updater reads back: three 8-byte numbers (diff length,
    // extra length, seek), then the diff bytes, then the extra bytes.
    class BodyWriter
    {
    public:
        void block(const uint8_t* diff, int64_t diffLength, const uint8_t* extra, int64_t extraLength, int64_t seek)
        {
            number(diffLength);
            number(extraLength);
            number(seek);
            m_body.insert(m_body.end(), diff, diff + diffLength);
            m_body.insert(m_body.end(), extra, extra + extraLength);
        }
        // Moves the buffer out, leaving the writer empty.
        std::vector<uint8_t> take() { return std::move(m_body); }

    private:
        void number(int64_t value)
        {
            uint8_t bytes[8];
            vadrix::encodeSignMagnitude(value, bytes);
            m_body.insert(m_body.end(), bytes, bytes + 8);
        }
        std::vector<uint8_t> m_body;
    };

    // Best split point: how far the previous alignment is worth extending forward.
    int64_t forwardExtent(
        const uint8_t* old, int64_t oldSize, const uint8_t* neu, int64_t from, int64_t oldFrom, int64_t until)
    {
        // The score 2*matches - length rises on a match and falls on a miss, and the best prefix
        // is where it peaks. Example: match, match, miss, match scores 1, 2, 1, 2, so best is 2,
        // because a tie does not replace it.
        int64_t matches = 0, bestScore = 0, best = 0;
        for (int64_t i = 0; from + i < until && oldFrom + i < oldSize;) {
            if (old[oldFrom + i] == neu[from + i])
                ++matches;
            ++i;
            // Keep a prefix where more than half the bytes match.
            if (matches * 2 - i > bestScore * 2 - best) {
                bestScore = matches;
                best = i;
            }
        }
        return best;
    }

    // The same backwards from a new match, not crossing `floor`.
    int64_t backwardExtent(const uint8_t* old, const uint8_t* neu, int64_t at, int64_t oldAt, int64_t floor)
    {
        // Counts back from the byte before `at`; `floor` keeps the extent from reaching before the
        // previous block's start.
        int64_t matches = 0, bestScore = 0, best = 0;
        for (int64_t i = 1; at - i >= floor && oldAt - i >= 0; ++i) {
            if (old[oldAt - i] == neu[at - i])
                ++matches;
            if (matches * 2 - i > bestScore * 2 - best) {
                bestScore = matches;
                best = i;
            }
        }
        return best;
    }
} // namespace

std::vector<uint8_t> makeDeltaBody(const std::vector<uint8_t>& oldContent, const std::vector<uint8_t>& newContent)
{
    const uint8_t* old = oldContent.data();
    const uint8_t* neu = newContent.data();
    const int64_t oldSize = static_cast<int64_t>(oldContent.size());
    const int64_t newSize = static_cast<int64_t>(newContent.size());
    const Matcher matcher(oldContent);
    BodyWriter writer;
    std::vector<uint8_t> diff;

    // The block being built covers new[lastScan, ...) aligned with old[lastPos, ...).
    int64_t scan = 0, matchLength = 0, matchPosition = 0;
    int64_t lastScan = 0, lastPosition = 0, lastOffset = 0;
    // True when new[i] lines up with old through the current block's offset; an old position out
    // of range counts as a mismatch.
    auto alignedAt = [&](int64_t i) {
        const int64_t j = i + lastOffset;
        return j >= 0 && j < oldSize && old[j] == neu[i];
    };

    while (scan < newSize) {
        // Bytes of the fresh match that the current alignment already gets right.
        int64_t alreadyAligned = 0;
        // Skips past the previous match, whose bytes the alignment chosen for it already explains.
        scan += matchLength;
        int64_t counted = scan;
        for (; scan < newSize; ++scan) {
            matchLength = matcher.longest(neu + scan, newSize - scan, matchPosition);
            // `counted` only moves forward, so each byte is checked against the current alignment
            // once while the window slides.
            for (; counted < scan + matchLength; ++counted) {
                if (alignedAt(counted))
                    ++alreadyAligned;
            }
            // Stops when the whole match is what the current alignment already gives, or when it
            // beats that alignment by more than kNewAlignmentGain bytes. Example: a 20-byte match
            // with 10 bytes already aligned stops (20 > 18); with 12 aligned it does not.
            if ((matchLength == alreadyAligned && matchLength != 0) || matchLength > alreadyAligned + kNewAlignmentGain)
                break;
            // The window moves one byte, so the byte at `scan` leaves it and its share of
            // alreadyAligned is taken back.
            if (alignedAt(scan))
                --alreadyAligned;
        }
        // A match the current alignment already covers opens no block, and scanning resumes after
        // it.
        if (matchLength == alreadyAligned && scan != newSize)
            continue;

        int64_t forward = forwardExtent(old, oldSize, neu, lastScan, lastPosition, scan);
        // At the end of new there is no next match to extend backwards from.
        int64_t backward = scan < newSize ? backwardExtent(old, neu, scan, matchPosition, lastScan) : 0;
        // Where both extents claim the same bytes, split where the score is best.
        if (lastScan + forward > scan - backward) {
            const int64_t overlap = (lastScan + forward) - (scan - backward);
            // The score counts bytes where the old alignment matches minus bytes where the new one
            // does. `split` is where the running total peaks, so forward keeps `split` bytes of
            // the overlap and backward keeps the rest.
            int64_t score = 0, bestScore = 0, split = 0;
            for (int64_t i = 0; i < overlap; ++i) {
                if (neu[lastScan + forward - overlap + i] == old[lastPosition + forward - overlap + i])
                    ++score;
                if (neu[scan - backward + i] == old[matchPosition - backward + i])
                    --score;
                if (score > bestScore) {
                    bestScore = score;
                    split = i + 1;
                }
            }
            forward += split - overlap;
            backward -= split;
        }

        // Each diff byte is new minus old modulo 256, so matching bytes become zero and compress
        // well.
        diff.resize(static_cast<size_t>(forward));
        for (int64_t i = 0; i < forward; ++i)
            diff[i] = static_cast<uint8_t>(neu[lastScan + i] - old[lastPosition + i]);
        const int64_t extraStart = lastScan + forward;
        // The bytes between the forward extent and the next block's backward extent have no
        // alignment and are stored literally.
        const int64_t extraLength = (scan - backward) - extraStart;
        // The seek moves the old position from the end of this diff run to where the next
        // alignment starts, and it can be negative.
        writer.block(
            diff.data(), forward, neu + extraStart, extraLength, (matchPosition - backward) - (lastPosition + forward));

        // The next block begins `backward` bytes before the match, at the match's offset.
        lastScan = scan - backward;
        lastPosition = matchPosition - backward;
        lastOffset = matchPosition - scan;
    }
    return writer.take();
}

bool makeDelta(const std::vector<uint8_t>& oldContent, const std::vector<uint8_t>& newContent,
    std::vector<uint8_t>& delta, std::string& error)
{
    if (oldContent.empty() || newContent.empty()) {
        error = "both files must have content";
        return false;
    }
    if (static_cast<int64_t>(oldContent.size()) > kMaxDeltaInput
        || static_cast<int64_t>(newContent.size()) > kMaxDeltaInput) {
        error = "file too large for a delta";
        return false;
    }
    std::vector<uint8_t> body = makeDeltaBody(oldContent, newContent);

    // Header layout: zero-filled, magic at the front, old size at offset 8 and new size at offset
    // 16, both in the sign-magnitude form the body uses.
    delta.assign(vadrix::kDeltaHeaderSize, 0);
    std::memcpy(delta.data(), vadrix::kDeltaMagic, sizeof vadrix::kDeltaMagic);
    vadrix::encodeSignMagnitude(static_cast<int64_t>(oldContent.size()), delta.data() + 8);
    vadrix::encodeSignMagnitude(static_cast<int64_t>(newContent.size()), delta.data() + 16);

    bz_stream stream {};
    // Block size 9, quiet, default work factor.
    if (BZ2_bzCompressInit(&stream, 9, 0, 0) != BZ_OK) {
        error = "bzip2 could not start";
        return false;
    }
    stream.next_in = reinterpret_cast<char*>(body.data());
    stream.avail_in = static_cast<unsigned>(body.size());
    uint8_t chunk[256 * 1024];
    int status = BZ_FINISH_OK;
    // BZ_FINISH is passed on every round until the stream ends; each round drains whatever output
    // fits in chunk.
    while (status != BZ_STREAM_END) {
        stream.next_out = reinterpret_cast<char*>(chunk);
        stream.avail_out = sizeof chunk;
        status = BZ2_bzCompress(&stream, BZ_FINISH);
        if (status != BZ_FINISH_OK && status != BZ_STREAM_END) {
            BZ2_bzCompressEnd(&stream);
            error = "bzip2 failed";
            return false;
        }
        // Appends only the bytes written this round: chunk's size minus the space still free.
        delta.insert(delta.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
    }
    BZ2_bzCompressEnd(&stream);
    return true;
}

} // namespace ravsal::package
