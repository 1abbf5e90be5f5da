#include "suffixsort.h"

#include <algorithm>

namespace ravsal::package {

namespace {
    // A virtual end marker, smaller than every symbol, follows the text; it is never
    // stored. Type S: the suffix is smaller than the next one; L: larger.
    template <typename Symbol> class InducedSorter
    {
    public:
        InducedSorter(const Symbol* text, int32_t size, int32_t alphabet, int32_t* order)
            : m_text(text)
            , m_size(size)
            , m_alphabet(alphabet)
            , m_order(order)
            , m_smaller(static_cast<size_t>(size))
            , m_counts(static_cast<size_t>(alphabet), 0)
        {
        }

        void run()
        {
            classify();
            // First pass: LMS positions in text order give their substrings sorted.
            std::vector<int32_t> lms;
            for (int32_t i = 1; i < m_size; ++i) {
                if (isLms(i))
                    lms.push_back(i);
            }
            induce(lms);
            const std::vector<int32_t> sortedLms = sortLmsSuffixes(lms);
            induce(sortedLms);
        }

    private:
        bool isLms(int32_t i) const { return i > 0 && m_smaller[i] && !m_smaller[i - 1]; }

        void classify()
        {
            m_smaller[m_size - 1] = false; // the end marker is smaller than anything
            for (int32_t i = m_size - 2; i >= 0; --i)
                m_smaller[i] = m_text[i] < m_text[i + 1] || (m_text[i] == m_text[i + 1] && m_smaller[i + 1]);
            for (int32_t i = 0; i < m_size; ++i)
                ++m_counts[m_text[i]];
        }

        void bucketHeads(std::vector<int32_t>& heads) const
        {
            heads.resize(m_counts.size());
            int32_t sum = 0;
            for (size_t c = 0; c < m_counts.size(); ++c) {
                heads[c] = sum;
                sum += m_counts[c];
            }
        }

        void bucketTails(std::vector<int32_t>& tails) const
        {
            tails.resize(m_counts.size());
            int32_t sum = 0;
            for (size_t c = 0; c < m_counts.size(); ++c) {
                sum += m_counts[c];
                tails[c] = sum;
            }
        }

        // Places `seeds` (LMS positions, wanted order) at their bucket ends, then sorts
        // the L-type suffixes left to right and the S-type ones right to left.
        void induce(const std::vector<int32_t>& seeds)
        {
            std::fill(m_order, m_order + m_size, -1);
            std::vector<int32_t> bucket;
            bucketTails(bucket);
            for (auto it = seeds.rbegin(); it != seeds.rend(); ++it)
                m_order[--bucket[m_text[*it]]] = *it;

            bucketHeads(bucket);
            // The suffix before the end marker comes first in its bucket.
            m_order[bucket[m_text[m_size - 1]]++] = m_size - 1;
            for (int32_t i = 0; i < m_size; ++i) {
                const int32_t before = m_order[i] - 1;
                if (m_order[i] > 0 && !m_smaller[before])
                    m_order[bucket[m_text[before]]++] = before;
            }
            bucketTails(bucket);
            for (int32_t i = m_size - 1; i >= 0; --i) {
                const int32_t before = m_order[i] - 1;
                if (m_order[i] > 0 && m_smaller[before])
                    m_order[--bucket[m_text[before]]] = before;
            }
        }

        // Two LMS substrings are equal when they have the same length and symbols; the
        // last one reaches the end marker and equals nothing.
        bool sameLmsSubstring(int32_t a, int32_t b, const std::vector<int32_t>& lengthAt) const
        {
            const int32_t length = lengthAt[a / 2];
            if (length != lengthAt[b / 2])
                return false;
            if (a + length > m_size || b + length > m_size)
                return false;
            return std::equal(m_text + a, m_text + a + length, m_text + b);
        }

        std::vector<int32_t> sortLmsSuffixes(const std::vector<int32_t>& lms)
        {
            const int32_t count = static_cast<int32_t>(lms.size());
            if (count == 0)
                return {};
            // Lengths of the LMS substrings, including the next LMS symbol (or the end marker).
            std::vector<int32_t> lengthAt(static_cast<size_t>(m_size / 2 + 1), 0);
            for (int32_t k = 0; k < count; ++k) {
                const int32_t next = k + 1 < count ? lms[k + 1] : m_size;
                lengthAt[lms[k] / 2] = next - lms[k] + 1;
            }
            // Name the substrings in their induced order.
            std::vector<int32_t> nameAt(static_cast<size_t>(m_size / 2 + 1), -1);
            int32_t names = 0;
            int32_t previous = -1;
            for (int32_t i = 0; i < m_size; ++i) {
                const int32_t p = m_order[i];
                if (!isLms(p))
                    continue;
                if (previous < 0 || !sameLmsSubstring(previous, p, lengthAt))
                    ++names;
                nameAt[p / 2] = names - 1;
                previous = p;
            }
            std::vector<int32_t> reduced(static_cast<size_t>(count));
            for (int32_t k = 0; k < count; ++k)
                reduced[k] = nameAt[lms[k] / 2];

            std::vector<int32_t> reducedOrder(static_cast<size_t>(count));
            if (names < count) {
                InducedSorter<int32_t>(reduced.data(), count, names, reducedOrder.data()).run();
            } else {
                for (int32_t k = 0; k < count; ++k)
                    reducedOrder[reduced[k]] = k;
            }
            std::vector<int32_t> sorted(static_cast<size_t>(count));
            for (int32_t k = 0; k < count; ++k)
                sorted[k] = lms[reducedOrder[k]];
            return sorted;
        }

        const Symbol* m_text;
        int32_t m_size;
        int32_t m_alphabet;
        int32_t* m_order;
        std::vector<bool> m_smaller;
        std::vector<int32_t> m_counts;
    };
} // namespace

std::vector<int32_t> buildSuffixArray(const uint8_t* text, int32_t size)
{
    std::vector<int32_t> order(static_cast<size_t>(size > 0 ? size : 0));
    if (size == 1)
        order[0] = 0;
    else if (size > 1)
        InducedSorter<uint8_t>(text, size, 256, order.data()).run();
    return order;
}

} // namespace ravsal::package
