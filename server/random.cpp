/*
 * Wraps libsodium's random source and SHA-256 into text secrets; initialise() has to succeed
 * before any other call.
 */
#include "random.h"

#include <cstdio>
#include <cstring>
#include <sodium.h>
#include <vector>

namespace secrets {

bool initialise()
{
    return sodium_init() >= 0;
}

std::string hexToken(size_t bytes)
{
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    // The extra byte holds the NUL that sodium_bin2hex writes; pop_back drops it, so 16 bytes give
    // 32 digits.
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
    hex.pop_back();
    return hex;
}

std::string urlToken(size_t bytes)
{
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    std::string text(sodium_base64_encoded_len(bytes, variant), '\0');
    sodium_bin2base64(text.data(), text.size(), raw.data(), raw.size(), variant);
    // The encoded length counts a terminating NUL; trimming to strlen leaves, for example, 43
    // characters for 32 bytes.
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string sha256Hex(const std::string& secret)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
    std::string hex(sizeof digest * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), digest, sizeof digest);
    hex.pop_back();
    return hex;
}

std::string smsCode()
{
    char text[8];
    // randombytes_uniform gives 0 to 99999 without modulo bias, and %05u pads it, so 42 becomes
    // "00042".
    std::snprintf(text, sizeof text, "%05u", static_cast<unsigned>(randombytes_uniform(100000)));
    return text;
}

} // namespace secrets
