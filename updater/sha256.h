// SHA-256 of a byte stream, from the system's crypto library (libcrypto on POSIX,
// CNG on Windows), for checking files against the package's manifest.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace vadrix {

class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(const void* data, size_t size);
    // Lower-case hex of the digest; empty when the library failed.
    std::string hexDigest();

private:
    struct State;
    State* m_state;
};

// Reads the stream to its end; empty when reading fails.
std::string sha256OfStream(std::FILE* file);

} // namespace vadrix
