/*
 * Loads the publisher's public key: the compiled-in key text if it parses, else the key file in
 * the installation folder, read and parsed.
 */
#include "publisherkey.h"

#include "pathrules.h"
#include "platform.h"
#include "publisherkey_builtin.h"

#include <vector>

namespace vadrix {

std::optional<PublicKey> builtInPublisherKey()
{
    PublicKey key {};
    if (!parsePublicKeyText(kBuiltInPublisherKey, key))
        return std::nullopt;
    return key;
}

std::optional<PublicKey> installedPublisherKey(Platform& platform, const std::u16string& installationFolder)
{
    // A key built in is never overridden by a file.
    if (const auto builtIn = builtInPublisherKey())
        return builtIn;
    std::u16string path = installationFolder;
    // Only a plain file counts; entryKind reports a link or a folder as something else.
    if (!joinPath(path, kPublisherKeyFileName) || platform.entryKind(path) != PathKind::File)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    platform.readWholeFile(path, bytes);
    PublicKey key {};
    // A file over 4096 bytes is refused without parsing.
    if (bytes.size() > 4096 || !parsePublicKeyText(std::string(bytes.begin(), bytes.end()), key))
        return std::nullopt;
    return key;
}

} // namespace vadrix
