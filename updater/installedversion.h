// "installed.version" in the installation folder: the release installed there,
// written by the installation and by the updater after every update. The updater
// refuses any signed package that is not newer.
#pragma once

#include <cstdint>
#include <string>

namespace vadrix {

class Platform;

constexpr const char16_t* kInstalledVersionFileName = u"installed.version";

// Pure: decimal digits (white space around them allowed), 1 to 2^32 - 1.
bool parseVersionNumber(const std::string& text, uint32_t& version);

// The recorded version; 0 when there is no record or it is unreadable.
uint32_t recordedVersion(Platform& platform, const std::u16string& installationFolder);

// Replaces the record in one step; false when it could not be written.
bool recordVersion(Platform& platform, const std::u16string& installationFolder, uint32_t version);

} // namespace vadrix
