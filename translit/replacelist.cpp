/*
 * Builds the tables a ReplaceList scans with, and finds long-entry matches at one input position.
 * The constructor appends targets and long sources to one character pool, keeps each character's
 * one-character target, and lays out long entries in m_bucket grouped by first character, with a
 * 64-bit mask of their second characters; matchIn and collect then compare input against that
 * pool. Debug builds assert the table shape the scan depends on.
 */
#include "replacelist.h"

#include <QSet>

namespace translit {

ReplaceList::ReplaceList(const QStringList& sources, const QStringList& targets)
{
    Q_ASSERT(sources.size() == targets.size());
#ifndef QT_NO_DEBUG
    QSet<QChar> sourceChars;
    for (const QString& s : sources) {
        for (QChar c : s)
            sourceChars.insert(c);
    }
    bool singlesStarted = false;
    for (int i = 0; i < sources.size(); ++i) {
        Q_ASSERT_X(!sources.at(i).isEmpty(), "ReplaceList", "empty source");
        for (QChar c : targets.at(i))
            Q_ASSERT_X(!sourceChars.contains(c), "ReplaceList", "a target contains a source character");
        if (sources.at(i).size() == 1)
            singlesStarted = true;
        Q_ASSERT_X(sources.at(i).size() == 1 || !singlesStarted, "ReplaceList", "a long source after short ones");
        Q_ASSERT_X(sources.at(i).size() == 1 || !targets.at(i).isEmpty(), "ReplaceList", "long source, empty target");
    }
#endif

    int maxChar = 0;
    for (const QString& s : sources)
        maxChar = std::max(maxChar, int(s.at(0).unicode()));
    // m_info covers characters 0..maxChar only; apply and collect treat anything above it as
    // uncovered.
    m_info.resize(maxChar + 1);

    // Long entries grouped by first character, each group in list order.
    std::vector<std::vector<Long>> byFirst(maxChar + 1);
    int entry = 0;
    for (int i = 0; i < sources.size(); ++i) {
        const QString& s = sources.at(i);
        const QString& t = targets.at(i);
        // The ceiling of target over source length, so maxOutput(n) is a bound: "ё"→"yo" gives
        // (2+0)/1 = 2, "S'H"→"СҲ" gives (2+2)/3 = 1.
        m_maxGrowth = std::max(m_maxGrowth, int((t.size() + s.size() - 1) / s.size()));
        if (s.size() == 1) {
            CharInfo& ci = m_info[s.at(0).unicode()];
            // The first one-character entry wins, as in entry-by-entry replacement, where the
            // earlier entry has already removed every occurrence.
            if (ci.single.length < 0) // a repeated source never matches again
                ci.single = store(t);
            continue;
        }
        byFirst[s.at(0).unicode()].push_back({ 0, int(s.size()), char16_t(s.at(1).unicode()), store(s), store(t) });
        ++entry;
    }
    for (int c = 0; c <= maxChar; ++c) {
        m_info[c].bucketBegin = int(m_bucket.size());
        m_bucket.insert(m_bucket.end(), byFirst[c].begin(), byFirst[c].end());
        m_info[c].bucketEnd = int(m_bucket.size());
        for (const Long& l : byFirst[c])
            m_info[c].seconds |= quint64(1) << (l.second & 63);
    }
    // Order of the long entries in the list, for settling overlaps.
    std::vector<int> listOrder;
    for (const Long& l : m_bucket)
        listOrder.push_back(l.source.offset);
    for (Long& l : m_bucket)
        l.entry = int(std::count_if(listOrder.begin(), listOrder.end(), [&](int o) { return o < l.source.offset; }));
}

ReplaceList::Piece ReplaceList::store(const QString& s)
{
    Piece p { int(m_chars.size()), int(s.size()) };
    for (QChar c : s)
        m_chars.push_back(c.unicode());
    return p;
}

int ReplaceList::matchIn(const char16_t* in, int n, int pos, int from, int to) const
{
    // Every long source has at least two characters, so with no second input character nothing can
    // match.
    if (pos + 1 >= n)
        return -1;
    const char16_t second = in[pos + 1];
    for (int b = from; b < to; ++b) {
        const Long& l = m_bucket[b];
        if (l.second != second || pos + l.length > n)
            continue;
        const char16_t* s = m_chars.data() + l.source.offset;
        // The first character chose the bucket and the second was compared above, so comparison
        // resumes at index 2.
        int k = 2;
        while (k < l.length && in[pos + k] == s[k])
            ++k;
        if (k == l.length)
            return b;
    }
    return -1;
}

void ReplaceList::collect(const char16_t* in, int n, int pos, Candidates& found) const
{
    const char16_t c = in[pos];
    if (c >= m_info.size())
        return;
    const CharInfo& ci = m_info[c];
    for (int b = ci.bucketBegin; b < ci.bucketEnd; b = b + 1) {
        // Restarting the search just past each hit appends every long entry matching at pos, in
        // bucket order.
        b = matchIn(in, n, pos, b, ci.bucketEnd);
        if (b < 0)
            return;
        found.append({ pos, b, m_bucket[b].entry, m_bucket[b].length });
    }
}

} // namespace translit
