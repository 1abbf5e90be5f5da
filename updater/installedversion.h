// "installed.version" in the installation folder: the release the updater last put
// in place, so that it refuses an older signed package even when it is not told
// the installed version.
#pragma once

#include <cstdint>
#include <string>

namespace vadrix {

class Platform;

constexpr const char16_t* kInstalledVersionFileName = u"installed.version";

// Pure: decimal digits (white space around them allowed), 1 to 2^32 - 1.
bool parseVersionNumber(const std::string& text, uint32_t& version);
bool parseVersionNumber(const std::u16string& text, uint32_t& version);

// The recorded version; 0 when there is no record or it is unreadable.
uint32_t recordedVersion(Platform& platform, const std::u16string& installationFolder);

// Replaces the record in one step; false when it could not be written.
bool recordVersion(Platform& platform, const std::u16string& installationFolder, uint32_t version);

} // namespace vadrix
