// Makes ".hdt" delta files: an alignment of the new file against the old one found
// through the old file's suffix array, written as control triples, diff runs and
// extra runs in one bzip2 stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ravsal::package {

// Largest input the 32-bit suffix array handles.
constexpr int64_t kMaxDeltaInput = INT32_MAX - 1;

// The uncompressed body: the triples and runs the updater reads back.
std::vector<uint8_t> makeDeltaBody(const std::vector<uint8_t>& oldContent, const std::vector<uint8_t>& newContent);

// A whole delta file. False (with `error`) when either content is empty or too large,
// since the updater refuses empty files on both sides.
bool makeDelta(const std::vector<uint8_t>& oldContent, const std::vector<uint8_t>& newContent,
    std::vector<uint8_t>& delta, std::string& error);

} // namespace ravsal::package
