#include "random.h"

#include <cstdio>
#include <sodium.h>
#include <vector>

namespace secrets {

bool initialise()
{
    return sodium_init() >= 0;
}

std::string hexToken(size_t bytes)
{
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
    hex.pop_back();
    return hex;
}

std::string smsCode()
{
    char text[8];
    std::snprintf(text, sizeof text, "%05u", static_cast<unsigned>(randombytes_uniform(100000)));
    return text;
}

} // namespace secrets
