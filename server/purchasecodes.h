// One-time codes that open the purchase page without a session in its address: each is bound
// to one user and one book, good for ten minutes, taken once by paying, and kept only as a
// SHA-256 hash.
#pragma once

#include "storage.h"

#include <cstdint>
#include <string>

namespace purchasecodes {

constexpr int64_t lifetime = 10 * 60;

// A new code for that user and book (256 random bits, URL-safe); Failed when it cannot be stored.
StoreStatus issue(Storage& storage, int64_t now, int64_t userId, int64_t bookId, std::string& code);
// The hash a code is stored under; empty for text that cannot be a code (nothing to look up).
std::string hash(const std::string& code);

} // namespace purchasecodes
