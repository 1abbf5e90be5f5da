// The publisher's signature and the release checks, free of files: key texts,
// manifests of format 2, and every way a package can fail checkRelease.
#include "release.h"
#include "installedversion.h"
#include "manifest.h"
#include "packagemaker.h"
#include "sha256.h"
#include "signature.h"
#include "testsupport.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdio>

using namespace vadrix;
using namespace testing_support;

namespace {

// Hex SHA-256 of a text, used for the rule and program checksums a manifest carries and for
// comparing what checkRelease returns.
std::string sha(const std::string& text)
{
    Sha256 hash;
    hash.add(text.data(), text.size());
    return hash.hexDigest();
}

// Parses the test publisher's public key text; a failed parse is recorded as a non-fatal test
// failure, and the key is returned anyway.
PublicKey keyOf(const PublisherKeys& keys)
{
    PublicKey key {};
    EXPECT_TRUE(parsePublicKeyText(keys.publicText, key));
    return key;
}

// Signs through the same signManifest call the package tool uses; on failure EXPECT_TRUE records
// the error text and whatever signature holds is still returned.
std::string signedBy(const PublisherKeys& keys, const std::string& manifest)
{
    std::string signature, error;
    EXPECT_TRUE(signManifest(keys.secret, manifest, signature, error)) << error;
    return signature;
}

// A plain Ed25519 signature of `message` with the secret key, as another use of
// the same key might make one.
std::string bareSignature(const PublisherKeys& keys, const std::string& message)
{
    // The secret key text is the label followed by hex digits; 128 digits decode, two per byte, to
    // the 64 bytes that libsodium's crypto_sign_SECRETKEYBYTES asks for.
    const std::string hex = keys.secret.substr(std::string("ravsal-ed25519-secret ").size(), 128);
    unsigned char secret[crypto_sign_SECRETKEYBYTES];
    for (size_t i = 0; i < sizeof secret; ++i)
        secret[i] = static_cast<unsigned char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    unsigned char signature[crypto_sign_BYTES];
    // Signs the raw message bytes and nothing else; the case that uses this expects BadSignature,
    // so a valid Ed25519 signature of the manifest alone is not enough for checkRelease.
    crypto_sign_detached(
        signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(), secret);
    std::string text;
    char digits[3];
    // Encodes the 64 signature bytes as 128 lowercase hex digits; digits has room for two digits
    // and the terminator that snprintf writes.
    for (const unsigned char b : signature) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        text += digits;
    }
    return text;
}

TEST(PublisherKey, OnlyAWellFormedPublicKeyLineIsAKey)
{
    // The 64 hex digits after the label are the 32-byte key, reused to build near misses.
    const std::string hex = testPublisherKeys().publicText.substr(std::string("ravsal-ed25519-public ").size(), 64);
    // Each entry differs from a valid key line in one respect, and its label names that respect in
    // a failure message.
    const std::pair<const char*, std::string> refused[] = {
        { "empty", "" },
        { "the secret key file", testPublisherKeys().secret },
        { "no label", hex },
        { "another label", "ravsal-ed25519-secret " + hex },
        { "one digit short", "ravsal-ed25519-public " + hex.substr(1) },
        { "one digit more", "ravsal-ed25519-public " + hex + "0" },
        { "not hex", "ravsal-ed25519-public " + std::string(64, 'g') },
        { "a second line", "ravsal-ed25519-public " + hex + "\nmore" },
    };
    PublicKey key {};
    for (const auto& [label, text] : refused)
        EXPECT_FALSE(parsePublicKeyText(text, key)) << label;
    // Surrounding white space and a CRLF line end are accepted, so a key file saved with Windows
    // line ends still parses.
    EXPECT_TRUE(parsePublicKeyText(" ravsal-ed25519-public " + hex + "\r\n", key));
    std::string signature, error;
    // A public key text passed where the secret is needed is refused, with a message that points
    // to keygen.
    EXPECT_FALSE(signManifest(testPublisherKeys().publicText, "{}", signature, error));
    EXPECT_EQ(error, "not a secret key file (made by \"ravsal-package keygen\")");
}

TEST(ManifestFormat, VersionAndRuleChecksumAreWholeAndWellFormed)
{
    // A format 2 manifest must carry the rule file's checksum; the short "abc" below is refused.
    const std::string rule = "\"rule_sha256\": \"" + sha("[]") + "\"";
    // The version must be a JSON integer from 1 to 4294967295, the range of uint32_t; a fraction,
    // a negative, zero, a string or a missing value is refused, as is any format other than 2.
    const std::pair<std::string, bool> cases[] = {
        { "{\"format\": 2, \"version\": 100002, " + rule + ", \"files\": []}", true },
        { "{\"format\": 2, \"version\": 4294967295, " + rule + ", \"files\": []}", true },
        { "{\"format\": 2, \"version\": 4294967296, " + rule + ", \"files\": []}", false },
        { "{\"format\": 2, \"version\": 100002.5, " + rule + ", \"files\": []}", false },
        { "{\"format\": 2, \"version\": -1, " + rule + ", \"files\": []}", false },
        { "{\"format\": 2, \"version\": 0, " + rule + ", \"files\": []}", false },
        { "{\"format\": 2, \"version\": \"100002\", " + rule + ", \"files\": []}", false },
        { "{\"format\": 2, " + rule + ", \"files\": []}", false },
        { "{\"format\": 2, \"version\": 100002, \"files\": []}", false },
        { "{\"format\": 2, \"version\": 100002, \"rule_sha256\": \"abc\", \"files\": []}", false },
        { "{\"format\": 1.5, \"files\": []}", false },
        { "{\"format\": 3, \"version\": 100002, " + rule + ", \"files\": []}", false },
    };
    for (const auto& [text, valid] : cases) {
        Manifest manifest;
        EXPECT_EQ(parseManifestText(text.c_str(), manifest), valid) << text;
    }
    // Round trip: the output of manifestText must parse back with the same version, rule checksum
    // and file count.
    Manifest written;
    written.version = 100002;
    written.ruleSha256 = sha("[]");
    written.files["a"] = { sha("a"), std::string() };
    Manifest read;
    ASSERT_TRUE(parseManifestText(manifestText(written).c_str(), read));
    EXPECT_EQ(read.version, 100002u);
    EXPECT_EQ(read.ruleSha256, sha("[]"));
    EXPECT_EQ(read.files.size(), 1u);
}

TEST(VersionNumbers, OnlyPlainWholeNumbers)
{
    // White space around the number is allowed; 4294967295 is the largest value that fits.
    const std::pair<const char*, uint32_t> accepted[]
        = { { "100002", 100002 }, { " 7\n", 7 }, { "4294967295", 4294967295u } };
    for (const auto& [text, value] : accepted) {
        uint32_t version = 0;
        EXPECT_TRUE(parseVersionNumber(std::string(text), version)) << text;
        EXPECT_EQ(version, value);
    }
    // Refused: empty text, zero, any sign, anything past uint32_t, dots, letters and inner spaces.
    for (const char* text : { "", "0", "-1", "+5", "4294967296", "99999999999", "1.0.2", "12a", "1 2" }) {
        uint32_t version = 0;
        EXPECT_FALSE(parseVersionNumber(std::string(text), version)) << text;
    }
    uint32_t version = 0;
    // Release versions map to major*100000 + minor*1000 + patch: 1.0.2 gives 100000+0+2 = 100002,
    // and 12.34.567 gives 1200000+34000+567 = 1234567.
    EXPECT_TRUE(ravsal::package::parseReleaseVersion("1.0.2", version));
    EXPECT_EQ(version, 100002u);
    EXPECT_TRUE(ravsal::package::parseReleaseVersion("12.34.567", version));
    EXPECT_EQ(version, 1234567u);
    // Minor must stay below 100 and patch below 1000, so the fields cannot overlap; exactly three
    // parts are needed, and 0.0.0 is refused because it would map to 0.
    for (const char* text : { "1.100.0", "1.0.1000", "1.0", "1.0.2.3", "1.0.2x", "1..2", "-1.0.2", "0.0.0" })
        EXPECT_FALSE(ravsal::package::parseReleaseVersion(text, version)) << text;
}

// A release as the package tool makes it, then altered in one way per case.
TEST(ReleaseCheck, EveryAlterationIsRefused)
{
    const std::string rules = "[{\"name\": \"ravsal\", \"oper\": 1}]\n";
    // Builds a format 2 manifest text with one file, so that each case can vary the version, the
    // rule text or the program checksum.
    const auto manifestFor = [](uint32_t version, const std::string& ruleText, const std::string& programSha) {
        Manifest manifest;
        manifest.version = version;
        manifest.ruleSha256 = sha(ruleText);
        manifest.files["ravsal"] = { programSha, std::string() };
        return manifestText(manifest);
    };
    const std::string good = manifestFor(100002, rules, sha("program 1.0.2"));
    const PublisherKeys& ours = testPublisherKeys();
    const PublisherKeys& theirs = otherPublisherKeys();
    // Changes the eleventh hex digit to '1' if it is '0' and to '0' otherwise, so the signature no
    // longer matches.
    std::string flipped = signedBy(ours, good);
    flipped[10] = flipped[10] == '0' ? '1' : '0';
    std::string manifestV1 = good;
    // manifestText writes a tab after "format":, so the eleven characters "format":<tab>2 are
    // found and turned into format 1 while the rest stays as it was.
    manifestV1.replace(manifestV1.find("\"format\":\t2"), 11, "\"format\":\t1");

    struct Case
    {
        const char* label;
        PackageTexts texts;
        bool haveKey;
        // Version number recorded as installed; 0 stands for a first install with nothing
        // recorded.
        uint32_t installed;
        ReleaseStatus status;
    };
    // Each case changes one thing from "as published". A changed manifest sent with the original
    // signature fails as BadSignature, so the signature covers the exact bytes, a trailing line
    // feed included. Only texts that were themselves signed reach the manifest, rule and version
    // checks.
    const std::vector<Case> cases = {
        { "as published", { good, signedBy(ours, good), rules }, true, 100001, ReleaseStatus::Accepted },
        { "first install, nothing recorded", { good, signedBy(ours, good), rules }, true, 0, ReleaseStatus::Accepted },
        { "no key in the installation", { good, signedBy(ours, good), rules }, false, 100001,
            ReleaseStatus::NoPublisherKey },
        { "no signature", { good, std::nullopt, rules }, true, 100001, ReleaseStatus::Unsigned },
        { "no manifest", { std::nullopt, signedBy(ours, good), rules }, true, 100001, ReleaseStatus::Unsigned },
        { "empty signature", { good, std::string(), rules }, true, 100001, ReleaseStatus::BadSignature },
        { "signature of garbage", { good, std::string(128, 'z'), rules }, true, 100001, ReleaseStatus::BadSignature },
        { "one bit of the signature", { good, flipped, rules }, true, 100001, ReleaseStatus::BadSignature },
        { "signed by another publisher", { good, signedBy(theirs, good), rules }, true, 100001,
            ReleaseStatus::BadSignature },
        { "another program checksum, right for its payload",
            { manifestFor(100002, rules, sha("evil")), signedBy(ours, good), rules }, true, 100001,
            ReleaseStatus::BadSignature },
        { "a higher version written in",
            { manifestFor(100009, rules, sha("program 1.0.2")), signedBy(ours, good), rules }, true, 100001,
            ReleaseStatus::BadSignature },
        { "a line feed added", { good + "\n", signedBy(ours, good), rules }, true, 100001,
            ReleaseStatus::BadSignature },
        { "our key's signature of the bare manifest, made for something else",
            { good, bareSignature(ours, good), rules }, true, 100001, ReleaseStatus::BadSignature },
        { "signed, but of format 1 without a version", { manifestV1, signedBy(ours, manifestV1), rules }, true, 100001,
            ReleaseStatus::MalformedManifest },
        { "signed text that is no manifest", { "not json", signedBy(ours, "not json"), rules }, true, 100001,
            ReleaseStatus::MalformedManifest },
        { "rule file swapped", { good, signedBy(ours, good), "[{\"name\": \"evil\", \"oper\": 1}]\n" }, true, 100001,
            ReleaseStatus::RuleMismatch },
        { "rule file emptied", { good, signedBy(ours, good), "" }, true, 100001, ReleaseStatus::RuleMismatch },
        { "same version again", { good, signedBy(ours, good), rules }, true, 100002, ReleaseStatus::NotNewer },
        { "downgrade", { good, signedBy(ours, good), rules }, true, 100003, ReleaseStatus::NotNewer },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Only the "no key" case passes nullopt; every other case verifies with our key, so a
        // signature made with theirs must fail.
        const std::optional<PublicKey> key = c.haveKey ? std::optional<PublicKey>(keyOf(ours)) : std::nullopt;
        const ReleaseCheck check = checkRelease(c.texts, key, c.installed);
        EXPECT_EQ(check.status, c.status) << releaseStatusText(check, c.installed);
        // On acceptance the parsed manifest comes back with the check, and its version and program
        // checksum must be the signed ones.
        if (c.status == ReleaseStatus::Accepted) {
            EXPECT_EQ(check.manifest.version, 100002u);
            EXPECT_EQ(check.manifest.files.at("ravsal").sha256, sha("program 1.0.2"));
        }
    }
}

} // namespace
