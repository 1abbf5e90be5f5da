// Unpacks a 7z update package into the temporary folder, entry by entry.
#pragma once

#include <string>

namespace vadrix {

class Platform;

// Every entry is tried; the result is true only if every entry was written.
// Entries whose names would leave `destination` fail without writing anything.
bool extractArchive(Platform& platform, const std::u16string& archivePath, const std::u16string& destination);

} // namespace vadrix
