#include "sha256.h"

namespace vadrix {

// Hashes from the stream's current position to its end; a read error gives an empty string.
std::string sha256OfStream(std::FILE* file)
{
    Sha256 hash;
    char buffer[64 * 1024];
    for (;;) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, file);
        if (got == 0)
            break;
        hash.add(buffer, got);
    }
    return std::ferror(file) ? std::string() : hash.hexDigest();
}

} // namespace vadrix
