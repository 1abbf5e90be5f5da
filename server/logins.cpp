/*
 * Turns a typed login into a canonical phone number or lower-case e-mail address, so different
 * spellings of one login compare equal. normalise trims the text, drops a leading "+" and phone
 * separators, and treats the result as a phone when only digits remain; otherwise it lower-cases
 * the trimmed text and checks it with isValidEmail, returning Kind::Invalid when neither fits.
 */
#include "logins.h"

#include <algorithm>
#include <cctype>

namespace logins {

namespace {

    std::string trimmed(const std::string& text)
    {
        const auto first = text.find_first_not_of(" \t\r\n");
        if (first == std::string::npos)
            return {};
        const auto last = text.find_last_not_of(" \t\r\n");
        return text.substr(first, last - first + 1);
    }

    bool allDigits(const std::string& text)
    {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
    }

    // Uzbek numbers without the country code have nine digits.
    constexpr size_t localNumberLength = 9;
    constexpr const char* countryCode = "998";

} // namespace

bool isValidEmail(const std::string& email)
{
    if (email.size() < 3 || email.size() > 254)
        return false;
    const auto at = email.find('@');
    if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos)
        return false;
    const std::string domain = email.substr(at + 1);
    const auto dot = domain.rfind('.');
    if (dot == std::string::npos || dot == 0 || domain.size() - dot - 1 < 2)
        return false;
    for (unsigned char c : email) {
        if (c <= ' ' || c >= 0x7f || std::string("<>()[]\\,;:\"").find(char(c)) != std::string::npos)
            return false;
    }
    // domain.front() cannot see an empty domain, since a dot was found in it above.
    return domain.find("..") == std::string::npos && domain.front() != '-';
}

Login normalise(const std::string& raw)
{
    std::string text = trimmed(raw);
    if (!text.empty() && text.front() == '+')
        text.erase(0, 1);
    // Separators that people type inside phone numbers.
    std::string digits;
    for (char c : text) {
        if (c != ' ' && c != '-' && c != '(' && c != ')')
            digits += c;
    }
    // " +998 (90) 123-45-67" becomes "998901234567"; "901234567" has nine digits and gets "998" in
    // front. Digit counts outside 10 to 15 are invalid.
    if (allDigits(digits)) {
        if (digits.size() == localNumberLength)
            digits = countryCode + digits;
        if (digits.size() < 10 || digits.size() > 15)
            return {};
        return { Kind::Phone, digits };
    }
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (!isValidEmail(lower))
        return {};
    return { Kind::Email, lower };
}

} // namespace logins
