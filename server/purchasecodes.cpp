/*
 * Issues one-time purchase codes and derives the key they are stored under. issue() hands a code
 * back only after its hash and expiry are stored, and hash() refuses any text that urlToken(32)
 * could not have produced.
 */
#include "purchasecodes.h"

#include "random.h"

#include <cctype>

namespace purchasecodes {

namespace {

    constexpr size_t randomBytes = 32;
    constexpr size_t codeLength = 43; // 32 bytes in Base64 without padding

} // namespace

StoreStatus issue(Storage& storage, int64_t now, int64_t userId, int64_t bookId, std::string& code)
{
    const std::string fresh = secrets::urlToken(randomBytes);
    // The expiry is now plus lifetime: a code issued at 1000 is good until 1600.
    const StoreStatus stored = storage.insertPurchaseCode({ hash(fresh), userId, bookId, now + lifetime });
    if (stored != StoreStatus::Ok)
        return StoreStatus::Failed;
    code = fresh;
    return StoreStatus::Ok;
}

std::string hash(const std::string& code)
{
    if (code.size() != codeLength)
        return {};
    for (unsigned char c : code) {
        if (!std::isalnum(c) && c != '-' && c != '_')
            return {};
    }
    return secrets::sha256Hex(code);
}

} // namespace purchasecodes
