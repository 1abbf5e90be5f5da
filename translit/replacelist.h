// An ordered list of plain replacements applied in one scan.
//
// Applying the list entry by entry over the whole text (every occurrence of source i becomes target i, then
// the next entry runs over the result) gives the same text as this scan, provided that no target contains a
// character of any source and that all sources of two or more characters come before the one-character
// sources. Both tables of the converters have that shape; the constructor checks it.
//
// Under those conditions an earlier entry can only take characters away from a later one, so overlapping
// matches are settled locally: the entry that comes first in the list wins, and among matches of one entry
// the leftmost wins, exactly as the entry-by-entry replacement decides.
#pragma once

#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <vector>

namespace translit {

class ReplaceList
{
public:
    ReplaceList(const QStringList& sources, const QStringList& targets);

    // Upper bound of the output length for an input of n characters.
    int maxOutput(int n) const { return n * m_maxGrowth; }

    // Converts in[0..n) into out and returns the end of the output. Characters that no entry covers are
    // handed to other(c, index, out), which writes their output and advances out.
    template <typename Other> char16_t* apply(const char16_t* in, int n, char16_t* out, Other&& other) const;

private:
    struct Piece
    {
        int offset = 0; // into m_chars
        int length = -1; // -1: none
    };
    struct CharInfo
    {
        Piece single; // the one-character entry for this character
        int bucketBegin = 0; // range of m_bucket: long entries starting with this character, in list order
        int bucketEnd = 0;
        quint64 seconds = 0; // bit (c % 64) set for every second character c of those entries
    };
    struct Long
    {
        int entry; // position among the long entries, which is their order in the list
        int length;
        char16_t second; // the second source character, checked before the rest
        Piece source;
        Piece target;
    };
    struct Candidate
    {
        int pos;
        int bucket; // index into m_bucket
        int entry; // its place in the list
        int length;
    };
    using Candidates = QVarLengthArray<Candidate, 8>;

    Piece store(const QString& s);
    // First long entry in m_bucket[from, to) whose source stands at in[pos], or -1.
    int matchIn(const char16_t* in, int n, int pos, int from, int to) const;
    // Cheap test that rules out most positions before the entries are compared.
    static bool mayStart(const CharInfo& ci, const char16_t* in, int n, int pos)
    {
        return pos + 1 < n && (ci.seconds >> (in[pos + 1] & 63)) & 1;
    }
    int matchAt(const char16_t* in, int n, int pos) const
    {
        const char16_t c = in[pos];
        if (c >= m_info.size())
            return -1;
        const CharInfo& ci = m_info[c];
        return mayStart(ci, in, n, pos) ? matchIn(in, n, pos, ci.bucketBegin, ci.bucketEnd) : -1;
    }
    void collect(const char16_t* in, int n, int pos, Candidates& found) const;
    char16_t* put(Piece p, char16_t* out) const
    {
        const char16_t* s = m_chars.data() + p.offset;
        for (int k = 0; k < p.length; ++k)
            *out++ = s[k];
        return out;
    }
    template <typename Other> char16_t* single(const char16_t* in, int pos, char16_t* out, Other& other) const
    {
        const char16_t c = in[pos];
        if (c < m_info.size() && m_info[c].single.length >= 0)
            return put(m_info[c].single, out);
        other(c, pos, out);
        return out;
    }
    template <typename Other>
    char16_t* applyGroup(const char16_t* in, int n, int& i, char16_t* out, Other& other) const;

    std::vector<char16_t> m_chars; // all sources and targets, back to back
    std::vector<CharInfo> m_info; // by character
    std::vector<Long> m_bucket;
    int m_maxGrowth = 1;
};

template <typename Other> char16_t* ReplaceList::apply(const char16_t* in, int n, char16_t* out, Other&& other) const
{
    const int limit = int(m_info.size());
    int i = 0;
    while (i < n) {
        const char16_t c = in[i];
        if (c >= limit) {
            other(c, i, out);
            ++i;
            continue;
        }
        const CharInfo& ci = m_info[c];
        if (mayStart(ci, in, n, i)) {
            const int b = matchIn(in, n, i, ci.bucketBegin, ci.bucketEnd);
            if (b >= 0) {
                // Usually the match stands alone: no other entry at i, none starting inside it.
                const Long& match = m_bucket[b];
                bool alone = matchIn(in, n, i, b + 1, ci.bucketEnd) < 0;
                for (int j = i + 1; alone && j < i + match.length; ++j)
                    alone = matchAt(in, n, j) < 0;
                if (alone) {
                    out = put(match.target, out);
                    i += match.length;
                } else {
                    out = applyGroup(in, n, i, out, other);
                }
                continue;
            }
        }
        if (ci.single.length >= 0)
            out = put(ci.single, out);
        else
            other(c, i, out);
        ++i;
    }
    return out;
}

// Overlapping matches from position i on: earlier entries claim first, an entry's own matches left to right.
// Advances i past the group.
template <typename Other>
char16_t* ReplaceList::applyGroup(const char16_t* in, int n, int& i, char16_t* out, Other& other) const
{
    Candidates found;
    collect(in, n, i, found);
    int end = i;
    for (const Candidate& k : found)
        end = std::max(end, k.pos + k.length);
    for (int j = i + 1; j < end; ++j) {
        const int before = found.size();
        collect(in, n, j, found);
        for (int k = before; k < found.size(); ++k)
            end = std::max(end, found[k].pos + found[k].length);
    }
    std::sort(found.begin(), found.end(),
        [](const Candidate& a, const Candidate& b) { return a.entry != b.entry ? a.entry < b.entry : a.pos < b.pos; });
    QVarLengthArray<int, 16> claimedAt(end - i); // bucket index of the match claimed at each position, or -1
    std::fill(claimedAt.begin(), claimedAt.end(), -1);
    QVarLengthArray<bool, 16> taken(end - i);
    std::fill(taken.begin(), taken.end(), false);
    for (const Candidate& k : found) {
        const auto from = taken.begin() + (k.pos - i);
        if (std::find(from, from + k.length, true) != from + k.length)
            continue;
        std::fill(from, from + k.length, true);
        claimedAt[k.pos - i] = k.bucket;
    }
    for (int j = i; j < end;) {
        const int b = claimedAt[j - i];
        if (b >= 0) {
            out = put(m_bucket[b].target, out);
            j += m_bucket[b].length;
        } else {
            out = single(in, j, out, other);
            ++j;
        }
    }
    i = end;
    return out;
}

} // namespace translit
