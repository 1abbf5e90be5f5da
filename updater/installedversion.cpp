/*
 * Reads and writes the installed version record, a file in the installation folder that holds a
 * decimal number followed by a newline. recordedVersion returns 0 when the record is missing, too
 * long or not a valid number, and 0 is never a valid version because parseVersionNumber rejects
 * it. recordVersion writes a prepared file beside the record and then replaces the record with it.
 */
#include "installedversion.h"

#include "pathrules.h"
#include "platform.h"

#include <vector>

namespace vadrix {

namespace {
    std::u16string recordPath(const std::u16string& installationFolder)
    {
        std::u16string path = installationFolder;
        joinPath(path, kInstalledVersionFileName);
        return path;
    }
} // namespace

bool parseVersionNumber(const std::string& text, uint32_t& version)
{
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t' || text[begin] == '\r' || text[begin] == '\n'))
        ++begin;
    while (end > begin
        && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' || text[end - 1] == '\n'))
        --end;
    // Ten digits are enough for 4294967295. Limiting the length also keeps the 64-bit accumulator
    // from overflowing.
    if (begin == end || end - begin > 10)
        return false;
    uint64_t value = 0;
    for (size_t i = begin; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    // For example, "4294967296" has ten digits and passes the length check, but it exceeds
    // 0xffffffff and is refused.
    if (value == 0 || value > 0xffffffffu)
        return false;
    version = static_cast<uint32_t>(value);
    return true;
}

uint32_t recordedVersion(Platform& platform, const std::u16string& installationFolder)
{
    const std::u16string path = recordPath(installationFolder);
    if (platform.entryKind(path) != PathKind::File)
        return 0;
    std::vector<uint8_t> bytes;
    platform.readWholeFile(path, bytes);
    uint32_t version = 0;
    // A record longer than 64 bytes is refused before any parsing.
    if (bytes.size() > 64 || !parseVersionNumber(std::string(bytes.begin(), bytes.end()), version))
        return 0;
    return version;
}

bool recordVersion(Platform& platform, const std::u16string& installationFolder, uint32_t version)
{
    const std::u16string path = recordPath(installationFolder);
    std::u16string prepared;
    std::FILE* file = platform.createFileBeside(path, prepared);
    if (!file)
        return false;
    const std::string text = std::to_string(version) + "\n";
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The prepared file is closed durably before it replaces the record. On any failure, the
    // prepared file is deleted.
    if (!platform.closeDurably(file) || !written || !platform.replaceFile(prepared, path)) {
        platform.deleteFile(prepared);
        return false;
    }
    return true;
}

} // namespace vadrix
