// UTF-8 <-> UTF-16 conversion for paths and rule names.
#pragma once

#include <string>

namespace vadrix {

// Invalid sequences become U+FFFD; nothing is dropped silently.
std::u16string utf8ToUtf16(const std::string& text);
std::string utf16ToUtf8(const std::u16string& text);

} // namespace vadrix
