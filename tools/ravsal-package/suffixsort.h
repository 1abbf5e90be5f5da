// Suffix array by induced sorting: linear time, about nine bytes of work memory
// per input byte, which keeps multi-megabyte binaries quick to diff.
#pragma once

#include <cstdint>
#include <vector>

namespace ravsal::package {

// The start positions of all suffixes of `text` in lexicographic order.
std::vector<int32_t> buildSuffixArray(const uint8_t* text, int32_t size);

} // namespace ravsal::package
