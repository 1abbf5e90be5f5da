// Logins as the reader sends them: a phone number arrives as "998…" from registration,
// as "+998…" from sign-in, and as " 998…" when a literal "+" in a form body decoded as a
// blank. All of them name one account. Pure functions, no I/O.
#pragma once

#include <string>

namespace logins {

enum class Kind { Invalid, Phone, Email };

struct Login
{
    Kind kind = Kind::Invalid;
    std::string value; // digits only for a phone ("998901234567"), lower case for an e-mail
};

Login normalise(const std::string& raw);
bool isValidEmail(const std::string& email);

} // namespace logins
