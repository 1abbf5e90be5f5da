// "update.manifest": the checksums the publisher's package tool records beside the
// rule file, so the updater can tell a changed installed file or a damaged payload
// from a good one. Older updaters never read it.
#pragma once

#include <map>
#include <string>

namespace vadrix {

constexpr const char16_t* kManifestFileName = u"update.manifest";

struct ManifestEntry
{
    std::string sha256; // the file as it must be after the update
    std::string oldSha256; // for a patch: the installed file it applies to
};

struct Manifest
{
    bool present = false;
    std::map<std::string, ManifestEntry> files; // by rule name, as written in the rules
};

// Pure: parses {"format": 1, "files": [{"name", "sha256", "old_sha256"?}, ...]}.
// False for anything else (not JSON, a member of the wrong type, a malformed checksum).
bool parseManifestText(const char* text, Manifest& manifest);

// The manifest text for the package tool, in the same form.
std::string manifestText(const Manifest& manifest);

} // namespace vadrix
