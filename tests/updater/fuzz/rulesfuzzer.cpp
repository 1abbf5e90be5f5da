// Fuzzes the rule and manifest parsers and the name checks that guard the
// installation folder.
#include "manifest.h"
#include "pathrules.h"
#include "rulefile.h"
#include "textconv.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const vadrix::RuleList list = vadrix::parseRuleText(text.c_str());
    if (list.status != vadrix::RuleParseStatus::Ok && !list.rules.empty())
        std::abort();
    for (const vadrix::Rule& rule : list.rules) {
        const int operation = static_cast<int>(rule.operation);
        if (operation < 1 || operation > 4)
            std::abort();
        const std::u16string name = vadrix::utf8ToUtf16(rule.name);
        std::u16string path = u"/install/";
        if (!vadrix::isContainedName(name) || !vadrix::joinPath(path, name))
            continue;
        // An accepted name never climbs: no ".." component survives in the joined path.
        const std::u16string joined = u"/" + path + u"/";
        if (joined.find(u"/../") != std::u16string::npos || path.find(u':') != std::u16string::npos)
            std::abort();
    }
    // An accepted manifest holds only well-formed checksums and prints back to itself.
    vadrix::Manifest manifest;
    if (vadrix::parseManifestText(text.c_str(), manifest)) {
        for (const auto& [name, entry] : manifest.files) {
            if (entry.sha256.size() != 64 || (!entry.oldSha256.empty() && entry.oldSha256.size() != 64))
                std::abort();
        }
        vadrix::Manifest again;
        if (!vadrix::parseManifestText(vadrix::manifestText(manifest).c_str(), again)
            || again.files.size() != manifest.files.size())
            std::abort();
    }
    return 0;
}
