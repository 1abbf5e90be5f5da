// Whether an unpacked package is a release of our publisher that is newer than the
// installed program: its manifest signed with the publisher's key, naming a higher
// version and the very rule file that came with it. Pure, for the updater and the
// reader alike.
#pragma once

#include "manifest.h"
#include "signature.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vadrix {

enum class ReleaseStatus {
    Accepted,
    NoPublisherKey, // this installation has no key to check with: nothing is accepted
    Unsigned, // no manifest or no signature
    BadSignature, // not signed by the publisher's key, or altered since
    MalformedManifest, // signed, yet not a manifest of format 2
    RuleMismatch, // the rule file is not the one the manifest names
    NotNewer, // a downgrade, or the installed version again
};

struct PackageTexts
{
    std::optional<std::string> manifest; // "update.manifest", byte for byte
    std::optional<std::string> signature; // "update.manifest.sig"
    std::string rules; // "update.rule"
};

struct ReleaseCheck
{
    ReleaseStatus status = ReleaseStatus::Unsigned;
    Manifest manifest; // parsed only once the signature holds
};

ReleaseCheck checkRelease(
    const PackageTexts& package, const std::optional<PublicKey>& publisherKey, uint32_t installedVersion);

// A sentence for the log: why a package was refused, or that it was accepted.
std::string releaseStatusText(const ReleaseCheck& check, uint32_t installedVersion);

} // namespace vadrix
