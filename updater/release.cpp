/*
 * Decides whether an unpacked package is an acceptable release, with checks in a fixed order. A
 * publisher key must be present, then both the manifest and the signature. The signature must hold
 * over the exact manifest text, and the manifest must parse with a nonzero version. The rule
 * file's SHA-256 must match the one in the manifest, and the version must be above the installed
 * one. The first failing check sets the status and returns.
 */
#include "release.h"

#include "sha256.h"

namespace vadrix {

ReleaseCheck checkRelease(
    const PackageTexts& package, const std::optional<PublicKey>& publisherKey, uint32_t installedVersion)
{
    ReleaseCheck check;
    if (!publisherKey) {
        check.status = ReleaseStatus::NoPublisherKey;
        return check;
    }
    if (!package.manifest || !package.signature) {
        check.status = ReleaseStatus::Unsigned;
        return check;
    }
    // Nothing of the manifest is read before the signature holds.
    if (!verifyManifest(*publisherKey, *package.manifest, *package.signature)) {
        check.status = ReleaseStatus::BadSignature;
        return check;
    }
    if (!parseManifestText(package.manifest->c_str(), check.manifest) || check.manifest.version == 0) {
        // The partly parsed manifest is reset, so a caller never sees its fields after a refusal.
        check.manifest = Manifest();
        check.status = ReleaseStatus::MalformedManifest;
        return check;
    }
    Sha256 ruleHash;
    ruleHash.add(package.rules.data(), package.rules.size());
    const std::string ruleSha256 = ruleHash.hexDigest();
    // An empty digest never matches, even an empty field in the manifest.
    if (ruleSha256.empty() || ruleSha256 != check.manifest.ruleSha256) {
        check.status = ReleaseStatus::RuleMismatch;
        return check;
    }
    // An equal version is NotNewer: with 7 installed, only 8 or higher is accepted.
    check.status = check.manifest.version > installedVersion ? ReleaseStatus::Accepted : ReleaseStatus::NotNewer;
    return check;
}

std::string releaseStatusText(const ReleaseCheck& check, uint32_t installedVersion)
{
    switch (check.status) {
    case ReleaseStatus::Accepted:
        return "signed release " + std::to_string(check.manifest.version) + " accepted";
    case ReleaseStatus::NoPublisherKey:
        return "no readable publisher key is installed (built in or publisher.pub); no package can be trusted";
    case ReleaseStatus::Unsigned:
        return "the package is not signed; refused";
    case ReleaseStatus::BadSignature:
        return "the package's signature is not the publisher's; refused";
    case ReleaseStatus::MalformedManifest:
        return "the package's signed manifest is malformed; refused";
    case ReleaseStatus::RuleMismatch:
        return "the package's rule file is not the signed one; refused";
    case ReleaseStatus::NotNewer:
        return "the package is release " + std::to_string(check.manifest.version) + ", not newer than the installed "
            + std::to_string(installedVersion) + "; refused";
    }
    // Reached only for a status value outside the enum's named cases.
    return std::string();
}

} // namespace vadrix
