/*
 * Implements Sha256 with Windows CNG: the constructor opens the SHA-256 provider and a hash
 * object, add feeds data and hexDigest finishes once. The ok flag keeps the first failure, and a
 * digest clears it, so later calls return empty. NTSTATUS codes below zero are errors, so the >= 0
 * tests accept success and warnings.
 */
#include "sha256.h"

#include <windows.h>

#include <bcrypt.h>

namespace vadrix {

struct Sha256::State
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool ok = false;
};

Sha256::Sha256()
    : m_state(new State)
{
    m_state->ok = BCryptOpenAlgorithmProvider(&m_state->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) >= 0
        && BCryptCreateHash(m_state->algorithm, &m_state->hash, nullptr, 0, nullptr, 0, 0) >= 0;
}

Sha256::~Sha256()
{
    // Either handle may be null when the constructor failed part way.
    if (m_state->hash)
        BCryptDestroyHash(m_state->hash);
    if (m_state->algorithm)
        BCryptCloseAlgorithmProvider(m_state->algorithm, 0);
    delete m_state;
}

void Sha256::add(const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (m_state->ok && size > 0) {
        // BCryptHashData takes a ULONG length, so data goes in pieces of at most 2^30 bytes; 3 GiB
        // is fed as three pieces.
        const ULONG piece = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
        m_state->ok = BCryptHashData(m_state->hash, const_cast<PUCHAR>(bytes), piece, 0) >= 0;
        bytes += piece;
        size -= piece;
    }
}

std::string Sha256::hexDigest()
{
    unsigned char digest[32];
    if (!m_state->ok || BCryptFinishHash(m_state->hash, digest, sizeof digest, 0) < 0)
        return std::string();
    m_state->ok = false;
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : digest) {
        text.push_back(hex[byte >> 4]);
        text.push_back(hex[byte & 15]);
    }
    return text;
}

} // namespace vadrix
