// Makes an update package from two installation folders: a 7z archive with one
// top-level folder named like the package file, holding "update.rule", the new
// files to copy, the ".hdt" deltas for the changed ones, "update.manifest" with
// the release's version and the checksums the updater verifies, and
// "update.manifest.sig", the publisher's signature of that manifest.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ravsal::package {

struct PlannedRule
{
    std::string name; // '/'-separated, relative to the installation folder
    int operation; // 1 copy, 2 patch, 3 check, 4 mkdir
};

struct PackageSummary
{
    int copies = 0;
    int patches = 0;
    int checks = 0;
    int folders = 0;
    uint64_t archiveSize = 0;
};

struct PackageOptions
{
    // A delta is shipped only when it is smaller than this share of the new file.
    double deltaShare = 0.8;
    // The release's version (major*100000 + minor*1000 + patch), named in the manifest.
    uint32_t version = 0;
    // The text of the publisher's secret key file. Without it the package is not
    // signed, which only tests want: every updater refuses such a package.
    std::string secretKey;
};

// "100002" or "1.0.2" (minor below 100, patch below 1000); false for anything else.
bool parseReleaseVersion(const std::string& text, uint32_t& version);

// The rule file text for `rules`, a JSON array in the given order.
std::string ruleFileText(const std::vector<PlannedRule>& rules);

bool makePackage(const std::filesystem::path& oldFolder, const std::filesystem::path& newFolder,
    const std::filesystem::path& packageFile, const PackageOptions& options, PackageSummary& summary,
    std::string& error);

} // namespace ravsal::package
