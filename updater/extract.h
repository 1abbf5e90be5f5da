// Unpacks a 7z update package into the temporary folder, entry by entry.
#pragma once

#include <string>

namespace vadrix {

class Platform;

// Every entry is tried; the result is true only if every entry was written.
// `destination` is a fresh folder of the updater's own. Entries outside the
// package's top folder `topFolder`, links, and names already written fail
// without writing anything; files are never opened through a link.
bool extractArchive(Platform& platform, const std::u16string& archivePath, const std::u16string& destination,
    const std::u16string& topFolder);

} // namespace vadrix
