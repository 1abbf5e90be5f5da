// Where the updater and the reader find the publisher's public key: built into the
// program (CMake RAVSAL_PUBLISHER_KEY_FILE), else "publisher.pub" in the
// installation folder, which is as protected as the programs beside it.
#pragma once

#include "signature.h"

#include <optional>
#include <string>

namespace vadrix {

class Platform;

constexpr const char16_t* kPublisherKeyFileName = u"publisher.pub";

// The key compiled in, if the build was given one.
std::optional<PublicKey> builtInPublisherKey();

// The built-in key, else the installation's key file; none when neither is there
// or the file is not a public key.
std::optional<PublicKey> installedPublisherKey(Platform& platform, const std::u16string& installationFolder);

} // namespace vadrix
