// Secrets from the operating system's CSPRNG (libsodium): session ids, SMS codes, codes.
#pragma once

#include <string>

namespace secrets {

// Initialises libsodium once; false when the library cannot start.
bool initialise();
// 2*bytes lower-case hexadecimal digits.
std::string hexToken(size_t bytes);
// Exactly five decimal digits, "00000" to "99999".
std::string smsCode();

} // namespace secrets
