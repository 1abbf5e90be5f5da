/*
 * Handles Ed25519 key files, signing and verification of manifests with libsodium. Keys are
 * one-line texts of a label and hex digits, and signatures are bare hex lines. signManifest and
 * verifyManifest both sign kContext followed by the manifest, so a signature verifies only for the
 * same prefix and manifest bytes. Each entry point calls sodium_init first, and secret key bytes
 * are wiped after use.
 */
#include "signature.h"

#include <sodium.h>

#include <algorithm>
#include <vector>

namespace vadrix {

namespace {
    // Different labels keep a public key file from being read as a secret one and the other way
    // round.
    constexpr const char* kPublicLabel = "ravsal-ed25519-public";
    constexpr const char* kSecretLabel = "ravsal-ed25519-secret";
    // Signed before the manifest, so a signature made by the same key for anything
    // else can never pass for a release's.
    constexpr const char* kContext = "ravsal release manifest\n";

    bool isSpace(char c)
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    }

    // Strips only spaces, tabs, CR and LF; an all-space text becomes empty.
    std::string trimmed(const std::string& text)
    {
        size_t begin = 0, end = text.size();
        while (begin < end && isSpace(text[begin]))
            ++begin;
        while (end > begin && isSpace(text[end - 1]))
            --end;
        return text.substr(begin, end - begin);
    }

    int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Exactly `size` bytes as 2·size hex digits, nothing else.
    bool parseHex(const std::string& hex, size_t size, std::vector<uint8_t>& bytes)
    {
        if (hex.size() != 2 * size)
            return false;
        bytes.assign(size, 0);
        for (size_t i = 0; i < size; ++i) {
            const int high = hexValue(hex[2 * i]);
            const int low = hexValue(hex[2 * i + 1]);
            if (high < 0 || low < 0)
                return false;
            bytes[i] = static_cast<uint8_t>(high * 16 + low);
        }
        return true;
    }

    std::string toHex(const uint8_t* bytes, size_t size)
    {
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        hex.reserve(2 * size);
        for (size_t i = 0; i < size; ++i) {
            hex.push_back(digits[bytes[i] >> 4]);
            hex.push_back(digits[bytes[i] & 15]);
        }
        return hex;
    }

    // "<label> <hex>" with exactly `size` bytes.
    bool parseKeyLine(const std::string& text, const char* label, size_t size, std::vector<uint8_t>& bytes)
    {
        const std::string line = trimmed(text);
        const std::string prefix = std::string(label) + " ";
        // A line shorter than the prefix compares unequal and is refused.
        if (line.compare(0, prefix.size(), prefix) != 0)
            return false;
        return parseHex(line.substr(prefix.size()), size, bytes);
    }

    std::string signedMessage(const std::string& manifest)
    {
        return kContext + manifest;
    }
} // namespace

// key is written only when the whole line parsed.
bool parsePublicKeyText(const std::string& text, PublicKey& key)
{
    std::vector<uint8_t> bytes;
    if (!parseKeyLine(text, kPublicLabel, key.size(), bytes))
        return false;
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return true;
}

bool generateKeyPair(std::string& secretText, std::string& publicText)
{
    if (sodium_init() < 0)
        return false;
    // crypto_sign_keypair fills both buffers, giving 64 and 128 hex digits in the two texts.
    uint8_t publicKey[crypto_sign_PUBLICKEYBYTES];
    uint8_t secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    secretText = std::string(kSecretLabel) + " " + toHex(secretKey, sizeof secretKey) + "\n";
    publicText = std::string(kPublicLabel) + " " + toHex(publicKey, sizeof publicKey) + "\n";
    // Wipes the stack copy of the secret key once it is in text form.
    sodium_memzero(secretKey, sizeof secretKey);
    return true;
}

bool signManifest(
    const std::string& secretText, const std::string& manifest, std::string& signatureText, std::string& error)
{
    if (sodium_init() < 0) {
        error = "the signing library could not start";
        return false;
    }
    std::vector<uint8_t> secretKey;
    if (!parseKeyLine(secretText, kSecretLabel, crypto_sign_SECRETKEYBYTES, secretKey)) {
        error = "not a secret key file (made by \"ravsal-package keygen\")";
        return false;
    }
    const std::string message = signedMessage(manifest);
    uint8_t signature[crypto_sign_BYTES];
    const int signedOk = crypto_sign_detached(
        signature, nullptr, reinterpret_cast<const uint8_t*>(message.data()), message.size(), secretKey.data());
    // Wiped before the result is checked, so both the success and the failure path erase the key.
    sodium_memzero(secretKey.data(), secretKey.size());
    if (signedOk != 0) {
        error = "signing failed";
        return false;
    }
    signatureText = toHex(signature, sizeof signature) + "\n";
    return true;
}

bool verifyManifest(const PublicKey& key, const std::string& manifest, const std::string& signatureText)
{
    if (sodium_init() < 0)
        return false;
    std::vector<uint8_t> signature;
    // The signature must be exactly crypto_sign_BYTES, 128 hex digits, once surrounding white
    // space is removed.
    if (!parseHex(trimmed(signatureText), crypto_sign_BYTES, signature))
        return false;
    const std::string message = signedMessage(manifest);
    return crypto_sign_verify_detached(
               signature.data(), reinterpret_cast<const uint8_t*>(message.data()), message.size(), key.data())
        == 0;
}

} // namespace vadrix
