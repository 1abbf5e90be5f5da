/*
 * Reads and writes the package manifest as JSON through cJSON. parseManifestText resets its
 * output, checks the format number, then for format 2 the version and rule checksum, then each
 * file entry, and sets `present` only once all of it passed. A failed parse can leave fields
 * partly filled, but `present` stays false. manifestText builds the same shape back and picks
 * format 2 exactly when the version is nonzero.
 */
#include "manifest.h"

#include <cjson/cJSON.h>

#include <memory>

namespace vadrix {

namespace {
    // Lets unique_ptr free a parsed or built tree with cJSON_Delete on every return path.
    struct JsonDeleter
    {
        void operator()(cJSON* tree) const { cJSON_Delete(tree); }
    };

    // Only a string of exactly 64 lowercase hex digits passes, so uppercase 'A'-'F', 63 characters
    // or a non-string all fail.
    bool isDigest(const cJSON* value)
    {
        if (!cJSON_IsString(value) || !value->valuestring)
            return false;
        const std::string text = value->valuestring;
        if (text.size() != 64)
            return false;
        for (const char c : text) {
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
                return false;
        }
        return true;
    }
} // namespace

bool parseManifestText(const char* text, Manifest& manifest)
{
    // The reset comes first so nothing from an earlier manifest survives into this one.
    manifest = Manifest();
    std::unique_ptr<cJSON, JsonDeleter> tree(cJSON_Parse(text));
    if (!tree || !cJSON_IsObject(tree.get()))
        return false;
    const cJSON* format = cJSON_GetObjectItemCaseSensitive(tree.get(), "format");
    const cJSON* files = cJSON_GetObjectItemCaseSensitive(tree.get(), "files");
    // The format is compared as a double, so 1.0 passes while 1.5 and 3 fail.
    if (!cJSON_IsNumber(format) || (format->valuedouble != 1 && format->valuedouble != 2) || !cJSON_IsArray(files))
        return false;
    if (format->valuedouble == 2) {
        const cJSON* version = cJSON_GetObjectItemCaseSensitive(tree.get(), "version");
        const cJSON* ruleDigest = cJSON_GetObjectItemCaseSensitive(tree.get(), "rule_sha256");
        // A whole number in range: a fraction or an overflow must not round to another version.
        if (!cJSON_IsNumber(version) || version->valuedouble < 1 || version->valuedouble > 4294967295.0
            || version->valuedouble != static_cast<double>(static_cast<uint32_t>(version->valuedouble))
            || !isDigest(ruleDigest))
            return false;
        // Exact after the check above: 3.0 becomes 3.
        manifest.version = static_cast<uint32_t>(version->valuedouble);
        manifest.ruleSha256 = ruleDigest->valuestring;
    }
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, files)
    {
        const cJSON* name = cJSON_GetObjectItemCaseSensitive(element, "name");
        const cJSON* digest = cJSON_GetObjectItemCaseSensitive(element, "sha256");
        const cJSON* oldDigest = cJSON_GetObjectItemCaseSensitive(element, "old_sha256");
        // "old_sha256" is optional, but when present it must be a valid digest like "sha256".
        if (!cJSON_IsObject(element) || !cJSON_IsString(name) || !name->valuestring || !isDigest(digest)
            || (oldDigest && !isDigest(oldDigest)))
            return false;
        // A missing old checksum is stored as an empty string, which manifestText treats as
        // absent.
        ManifestEntry entry { digest->valuestring, oldDigest ? oldDigest->valuestring : std::string() };
        // A name listed twice with different checksums cannot be trusted either way.
        const auto [it, inserted] = manifest.files.emplace(name->valuestring, entry);
        // An exact duplicate is accepted and kept once.
        if (!inserted && (it->second.sha256 != entry.sha256 || it->second.oldSha256 != entry.oldSha256))
            return false;
    }
    manifest.present = true;
    return true;
}

std::string manifestText(const Manifest& manifest)
{
    std::unique_ptr<cJSON, JsonDeleter> tree(cJSON_CreateObject());
    // Version 0 means format 1, and then neither "version" nor "rule_sha256" is written.
    cJSON_AddNumberToObject(tree.get(), "format", manifest.version ? 2 : 1);
    if (manifest.version) {
        cJSON_AddNumberToObject(tree.get(), "version", manifest.version);
        cJSON_AddStringToObject(tree.get(), "rule_sha256", manifest.ruleSha256.c_str());
    }
    cJSON* files = cJSON_AddArrayToObject(tree.get(), "files");
    for (const auto& [name, entry] : manifest.files) {
        cJSON* item = cJSON_CreateObject();
        cJSON_AddStringToObject(item, "name", name.c_str());
        cJSON_AddStringToObject(item, "sha256", entry.sha256.c_str());
        if (!entry.oldSha256.empty())
            cJSON_AddStringToObject(item, "old_sha256", entry.oldSha256.c_str());
        cJSON_AddItemToArray(files, item);
    }
    char* printed = cJSON_Print(tree.get());
    // cJSON_Print returns null when it cannot allocate, and "{}" is used then.
    std::string text = printed ? printed : "{}";
    cJSON_free(printed);
    return text + "\n";
}

} // namespace vadrix
