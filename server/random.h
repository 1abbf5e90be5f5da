// Secrets from the operating system's CSPRNG (libsodium): session ids, SMS codes, codes.
#pragma once

#include <string>

namespace secrets {

// Initialises libsodium once; false when the library cannot start.
bool initialise();
// 2*bytes lower-case hexadecimal digits.
std::string hexToken(size_t bytes);
// `bytes` random bytes in URL-safe Base64 without padding (A-Z a-z 0-9 - _).
std::string urlToken(size_t bytes);
// Lower-case hexadecimal SHA-256 of a secret, for storing it without the secret itself.
std::string sha256Hex(const std::string& secret);
// Exactly five decimal digits, "00000" to "99999".
std::string smsCode();

} // namespace secrets
