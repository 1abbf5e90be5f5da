/*
 * Hashes and checks passwords in libsodium's Argon2id string format. The cost chosen at
 * construction sets the limits of new hashes, and a decoy hash made at the same time gives
 * verifyNothing a real hash to check.
 */
#include "passwords.h"

#include <sodium.h>

PasswordHasher::PasswordHasher(PasswordCost cost)
{
    switch (cost) {
    case PasswordCost::Minimum:
        m_opsLimit = crypto_pwhash_OPSLIMIT_MIN;
        m_memLimit = crypto_pwhash_MEMLIMIT_MIN;
        break;
    case PasswordCost::Interactive:
        m_opsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
        m_memLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
        break;
    case PasswordCost::Moderate:
        m_opsLimit = crypto_pwhash_OPSLIMIT_MODERATE;
        m_memLimit = crypto_pwhash_MEMLIMIT_MODERATE;
        break;
    }
    // The decoy is hashed with the same limits as real hashes, so checking it costs about as much
    // as checking a stored hash of this cost.
    hash("decoy password", m_decoy);
}

bool PasswordHasher::hash(const std::string& password, std::string& out) const
{
    char text[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(
            text, password.data(), password.size(), m_opsLimit, m_memLimit, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return false;
    out = text;
    return true;
}

bool PasswordHasher::verify(const std::string& hash, const std::string& password) const
{
    // A string of crypto_pwhash_STRBYTES or more cannot fit the library's NUL-terminated format,
    // so it is refused before the call.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void PasswordHasher::verifyNothing(const std::string& password) const
{
    verify(m_decoy, password);
}
