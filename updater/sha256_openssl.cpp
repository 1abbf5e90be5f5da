/*
 * Implements Sha256 with OpenSSL's EVP digest calls: the constructor creates and initialises a
 * context, add feeds bytes and hexDigest finishes. The ok flag keeps the first failure, after
 * which add does nothing and hexDigest returns empty; it is also cleared after a digest, so a
 * second call returns empty.
 */
#include "sha256.h"

#include <openssl/evp.h>

namespace vadrix {

struct Sha256::State
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool ok = false;
};

Sha256::Sha256()
    : m_state(new State)
{
    m_state->ok = m_state->context && EVP_DigestInit_ex(m_state->context, EVP_sha256(), nullptr) == 1;
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(m_state->context);
    delete m_state;
}

void Sha256::add(const void* data, size_t size)
{
    if (m_state->ok && size > 0)
        m_state->ok = EVP_DigestUpdate(m_state->context, data, size) == 1;
}

std::string Sha256::hexDigest()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!m_state->ok || EVP_DigestFinal_ex(m_state->context, digest, &length) != 1)
        return std::string();
    m_state->ok = false;
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 15]);
    }
    return text;
}

} // namespace vadrix
