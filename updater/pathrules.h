// Path helpers shared by the whole updater. Paths are UTF-16 and limited to the
// sizes of the fixed buffers the published packages were made for.
#pragma once

#include <optional>
#include <string>

namespace vadrix {

// A path buffer holds 512 code units including the terminator.
constexpr size_t kMaxPath = 512;
// Archive entry names are limited to 259 code units.
constexpr size_t kMaxEntryName = 259;

// Appends a separator to `path` when it has none, then `part` without one leading
// separator, and turns every '\' into '/'. Returns false when the result would not
// fit; `path` then keeps whatever was already appended, as the fixed buffer did.
bool joinPath(std::u16string& path, const std::u16string& part);
// The separator-only form: `joinPath(path, nothing)`.
bool joinPath(std::u16string& path);

// The path up to and including its last separator (not looking at the first unit).
std::optional<std::u16string> parentFolder(const std::u16string& path);
// The part after the last '/', '\' or ':' (not looking at the first unit).
std::u16string fileNamePart(const std::u16string& path);
// `fileNamePart` cut at its last '.'.
std::u16string baseName(const std::u16string& path);
bool endsWith(const std::u16string& text, const std::u16string& tail);
bool contains(const std::u16string& text, const std::u16string& part);
// Compares ASCII letters without regard to case, every other unit exactly.
bool equalsIgnoringCase(const std::u16string& a, const std::u16string& b);

// A name taken from a downloaded package must stay below the folder it is joined
// to: no ':' (drive letters, streams), no component made only of dots and spaces
// with two or more dots ("..", "...", ".. " all climb on Windows), and no two
// leading separators (a UNC root). joinPath already drops one leading separator.
bool isContainedName(const std::u16string& name);
// Archive entries are joined without that drop, so a leading separator is refused too.
bool isContainedEntryName(const std::u16string& name);

inline bool isSeparator(char16_t c)
{
    return c == u'/' || c == u'\\';
}

} // namespace vadrix
