// Fuzzes the rule and manifest parsers, the release check and the name checks
// that guard the installation folder.
#include "manifest.h"
#include "pathrules.h"
#include "release.h"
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
            || again.files.size() != manifest.files.size() || again.version != manifest.version
            || again.ruleSha256 != manifest.ruleSha256)
            std::abort();
    }
    // Nothing but the publisher's key makes a signature: no input passes as a release.
    const vadrix::PublicKey key { 0x3d, 0x40, 0x17, 0xc3, 0xe8, 0x43, 0x89, 0x5a, 0x92, 0xb7, 0x0a, 0xa7, 0x4d, 0x1b,
        0x7e, 0xbc, 0x9c, 0x98, 0x2c, 0xcf, 0x2e, 0xc4, 0x96, 0x8c, 0xc0, 0xcd, 0x55, 0xf1, 0x2a, 0xf4, 0x66, 0x0c };
    const size_t cut = text.find('\n');
    vadrix::PackageTexts texts;
    texts.signature = text.substr(0, cut);
    texts.manifest = cut == std::string::npos ? std::string() : text.substr(cut + 1);
    texts.rules = text;
    if (vadrix::checkRelease(texts, key, 0).status == vadrix::ReleaseStatus::Accepted)
        std::abort();
    return 0;
}
