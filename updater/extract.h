// Unpacks a 7z update package into the temporary folder, entry by entry.
#pragma once

#include "release.h"

#include <string>

namespace vadrix {

class Platform;

// Reads "update.rule", "update.manifest" and "update.manifest.sig" of the package's
// top folder into memory, writing nothing. False when the archive cannot be read,
// a name is listed twice, an entry is not a plain file or is larger than a few
// megabytes. A missing manifest or signature is left empty for checkRelease to refuse.
bool readPackageTexts(
    Platform& platform, const std::u16string& archivePath, const std::u16string& topFolder, PackageTexts& texts);

// Every entry is tried; the result is true only if every entry was written.
// `destination` is a fresh folder of the updater's own. Entries outside the
// package's top folder `topFolder`, links, and names already written fail
// without writing anything; files are never opened through a link.
bool extractArchive(Platform& platform, const std::u16string& archivePath, const std::u16string& destination,
    const std::u16string& topFolder);

} // namespace vadrix
