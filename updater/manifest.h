// "update.manifest": the checksums the publisher's package tool records beside the
// rule file, so the updater can tell a changed installed file or a damaged payload
// from a good one. From format 2 on it also names the release's version and the
// rule file's checksum, and the publisher signs it ("update.manifest.sig").
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace vadrix {

constexpr const char16_t* kManifestFileName = u"update.manifest";
constexpr const char16_t* kSignatureFileName = u"update.manifest.sig";

struct ManifestEntry
{
    std::string sha256; // the file as it must be after the update
    std::string oldSha256; // for a patch: the installed file it applies to
};

struct Manifest
{
    bool present = false;
    uint32_t version = 0; // the release this package installs (format 2; 0 in format 1)
    std::string ruleSha256; // of "update.rule" as packaged (format 2)
    std::map<std::string, ManifestEntry> files; // by rule name, as written in the rules
};

// Pure: parses {"format": 1, "files": [{"name", "sha256", "old_sha256"?}, ...]}, or
// format 2 with "version" (a whole number from 1 to 2^32 - 1) and "rule_sha256" too.
// False for anything else (not JSON, a member of the wrong type, a malformed checksum).
bool parseManifestText(const char* text, Manifest& manifest);

// The manifest text for the package tool, in the same form: format 2 when it has a version.
std::string manifestText(const Manifest& manifest);

} // namespace vadrix
