// Ed25519 signatures of release manifests (libsodium): the publisher's key files,
// signing in the package tool, and the check in the updater and the reader.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vadrix {

using PublicKey = std::array<uint8_t, 32>;

// Key files are one line each: "ravsal-ed25519-public <64 hex digits>" and
// "ravsal-ed25519-secret <128 hex digits>", so one is never taken for the other.
// Pure: false for anything else (surrounding white space allowed).
bool parsePublicKeyText(const std::string& text, PublicKey& key);

// A new key pair as the two files' texts; false when the library cannot start.
bool generateKeyPair(std::string& secretText, std::string& publicText);

// The signature file's text for `manifest`: one line of 128 hex digits.
// False, with `error` set, when `secretText` is not a secret key file's text.
bool signManifest(
    const std::string& secretText, const std::string& manifest, std::string& signatureText, std::string& error);

// True only when `signatureText` is a signature of exactly `manifest` by `key`.
bool verifyManifest(const PublicKey& key, const std::string& manifest, const std::string& signatureText);

} // namespace vadrix
