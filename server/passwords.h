// Passwords are kept only as Argon2id hashes (libsodium's crypto_pwhash).
#pragma once

#include <string>

enum class PasswordCost {
    Minimum, // tests and benchmarks: the smallest limits the library accepts
    Interactive, // the default for a server
    Moderate,
};

class PasswordHasher
{
public:
    explicit PasswordHasher(PasswordCost cost);
    bool hash(const std::string& password, std::string& out) const;
    bool verify(const std::string& hash, const std::string& password) const;
    // Spends the time of one verification, so that an unknown login answers as slowly as a known one.
    void verifyNothing(const std::string& password) const;

private:
    unsigned long long m_opsLimit;
    size_t m_memLimit;
    std::string m_decoy;
};
