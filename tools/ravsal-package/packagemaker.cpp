/*
 * Compares two folder trees and writes a 7z archive for the updater. listTree gathers both trees
 * into sorted maps, and makePackage walks the new one and picks a rule for each entry: mkdir for a
 * folder missing from the old tree, check for an identical file, patch when makeDelta gives a
 * small enough delta, and copy otherwise. Copies and deltas go through ArchiveWriter under one top
 * folder, followed by the rule file from ruleFileText, a manifest of SHA-256 checksums and, when a
 * secret key is given, its signature. parseReleaseVersion turns the version argument into the
 * number the manifest carries.
 */
#include "packagemaker.h"

#include "deltamaker.h"
#include "installedversion.h"
#include "manifest.h"
#include "sha256.h"
#include "signature.h"
#include "textconv.h"
#include "utf8locale.h"

#include <archive.h>
#include <archive_entry.h>
#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace ravsal::package {

namespace {
    enum class Kind { File, Folder };

    // Relative '/'-separated names of everything below `root`, sorted so that a folder
    // comes before what it holds.
    bool listTree(const fs::path& root, std::map<std::string, Kind>& tree, std::string& error)
    {
        std::error_code ec;
        if (!fs::is_directory(root, ec)) {
            error = "not a folder: " + root.string();
            return false;
        }
        // All calls in the loop share `ec`; the first failure ends the walk and is reported below.
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path relative = fs::relative(it->path(), root, ec);
            // The generic form uses '/' on every platform, matching the names in the rule file.
            const std::string name = relative.generic_u8string();
            // Links are rejected; they are neither followed nor stored.
            if (it->is_symlink(ec)) {
                error = "links cannot be packaged: " + name;
                return false;
            }
            // The map sorts names lexicographically, and a folder's name is a prefix of everything
            // inside it, so the folder sorts before its contents.
            tree[name] = it->is_directory(ec) ? Kind::Folder : Kind::File;
        }
        if (ec) {
            error = "could not read " + root.string() + ": " + ec.message();
            return false;
        }
        return true;
    }

    bool readFile(const fs::path& path, std::vector<uint8_t>& bytes)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return !in.bad();
    }

    // libarchive's Windows build has no UTF-8 locale to convert with: names go in as UTF-16.
    void setEntryName(archive_entry* entry, const std::string& name)
    {
#ifdef _WIN32
        const std::u16string wide = vadrix::utf8ToUtf16(name);
        archive_entry_copy_pathname_w(entry, reinterpret_cast<const wchar_t*>(wide.c_str()));
#else
        archive_entry_set_pathname_utf8(entry, name.c_str());
#endif
    }

    struct ArchiveWriter
    {
        // The handle is created with the object and freed in the destructor, so each early return
        // in makePackage releases the archive.
        archive* handle = archive_write_new();
        ~ArchiveWriter() { archive_write_free(handle); }

        bool folder(const std::string& name)
        {
            std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(
                archive_entry_new(), archive_entry_free);
            setEntryName(entry.get(), name);
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            archive_entry_set_perm(entry.get(), 0755);
            return archive_write_header(handle, entry.get()) == ARCHIVE_OK;
        }

        bool file(const std::string& name, const std::vector<uint8_t>& bytes, int permissions)
        {
            std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(
                archive_entry_new(), archive_entry_free);
            setEntryName(entry.get(), name);
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_perm(entry.get(), permissions);
            archive_entry_set_size(entry.get(), static_cast<la_int64_t>(bytes.size()));
            if (archive_write_header(handle, entry.get()) != ARCHIVE_OK)
                return false;
            // An empty file gets only its header, with no data write.
            return bytes.empty()
                || archive_write_data(handle, bytes.data(), bytes.size()) == static_cast<la_ssize_t>(bytes.size());
        }
    };

    std::string sha256Of(const std::vector<uint8_t>& bytes)
    {
        vadrix::Sha256 hash;
        hash.add(bytes.data(), bytes.size());
        return hash.hexDigest();
    }

    int permissionsOf(const fs::path& path)
    {
        std::error_code ec;
        const fs::perms perms = fs::status(path, ec).permissions();
        // Falls back to 0644 when the status cannot be read; the mask keeps only permission bits.
        return ec ? 0644 : static_cast<int>(perms & fs::perms::mask);
    }
} // namespace

std::string ruleFileText(const std::vector<PlannedRule>& rules)
{
    // Items added to the array belong to it, so deleting the array frees them all.
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> array(cJSON_CreateArray(), cJSON_Delete);
    for (const PlannedRule& rule : rules) {
        cJSON* item = cJSON_CreateObject();
        cJSON_AddStringToObject(item, "name", rule.name.c_str());
        cJSON_AddNumberToObject(item, "oper", rule.operation);
        cJSON_AddItemToArray(array.get(), item);
    }
    char* printed = cJSON_Print(array.get());
    // Falls back to the text of an empty array when printing fails.
    std::string text = printed ? printed : "[]";
    cJSON_free(printed);
    return text + "\n";
}

bool parseReleaseVersion(const std::string& text, uint32_t& version)
{
    if (text.find('.') == std::string::npos)
        return vadrix::parseVersionNumber(text, version);
    unsigned major = 0, minor = 0, patch = 0;
    char end = 0;
    // A fourth conversion by %c means trailing text, so the result is false. find_first_not_of
    // also rejects the signs and spaces that %u would accept. The bounds keep the result in 32
    // bits: 40000*100000 + 99*1000 + 999 = 4000099999.
    if (std::sscanf(text.c_str(), "%u.%u.%u%c", &major, &minor, &patch, &end) != 3 || minor >= 100 || patch >= 1000
        || major > 40000 || text.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    // Example: "1.0.2" gives 100002 and "2.15.7" gives 215007.
    version = major * 100000 + minor * 1000 + patch;
    // "0.0.0" yields zero and is refused.
    return version > 0;
}

bool makePackage(const fs::path& oldFolder, const fs::path& newFolder, const fs::path& packageFile,
    const PackageOptions& options, PackageSummary& summary, std::string& error)
{
    if (!options.secretKey.empty() && options.version == 0) {
        error = "a signed package needs the release's version";
        return false;
    }
    // A wrong key file is found before anything is written.
    std::string probe;
    // Signing an empty text checks that the key loads before the archive is opened.
    if (!options.secretKey.empty() && !vadrix::signManifest(options.secretKey, std::string(), probe, error))
        return false;
    std::map<std::string, Kind> oldTree, newTree;
    if (!listTree(oldFolder, oldTree, error) || !listTree(newFolder, newTree, error))
        return false;

    // The updater unpacks into a folder named like the package file without its extension.
    const std::string top = packageFile.stem().u8string();
    if (top.empty()) {
        error = "the package file needs a name";
        return false;
    }
    // Non-ASCII names reach the archive only through a UTF-8 locale.
    const vadrix::ScopedUtf8Locale utf8Names;
    std::vector<PlannedRule> folderRules, fileRules;
    // Checksums of what every copy and patch installs, so the updater can refuse a
    // damaged payload or an installed file that is not the one the delta was made for.
    vadrix::Manifest manifest;
    std::set<std::string> archivedFolders;
    ArchiveWriter writer;
    archive_write_set_format_7zip(writer.handle);
    std::error_code ec;
    // Any earlier file at the package path is removed first; a removal failure is ignored here and
    // shows up when the archive is opened.
    fs::remove(packageFile, ec);
#ifdef _WIN32
    const int opened = archive_write_open_filename_w(writer.handle, packageFile.c_str());
#else
    const int opened = archive_write_open_filename(writer.handle, packageFile.c_str());
#endif
    if (opened != ARCHIVE_OK) {
        error = "could not create " + packageFile.u8string() + ": " + archive_error_string(writer.handle);
        return false;
    }
    // The top folder's entry comes before everything it holds.
    if (!writer.folder(top + "/")) {
        error = archive_error_string(writer.handle);
        return false;
    }
    for (const auto& [name, kind] : newTree) {
        const auto old = oldTree.find(name);
        if (kind == Kind::Folder) {
            if (old != oldTree.end() && old->second == Kind::File) {
                error = "a file becomes a folder, which the rules cannot express: " + name;
                return false;
            }
            // Folders that already exist need no rule; only new ones get mkdir (4).
            if (old == oldTree.end()) {
                folderRules.push_back({ name, 4 });
                ++summary.folders;
            }
            continue;
        }
        if (old != oldTree.end() && old->second == Kind::Folder) {
            error = "a folder becomes a file, which the rules cannot express: " + name;
            return false;
        }
        std::vector<uint8_t> newBytes, oldBytes;
        if (!readFile(newFolder / fs::u8path(name), newBytes)
            || (old != oldTree.end() && !readFile(oldFolder / fs::u8path(name), oldBytes))) {
            error = "could not read " + name;
            return false;
        }
        // An unchanged file gets a check rule (3) and no entry in the archive or the manifest.
        if (old != oldTree.end() && oldBytes == newBytes) {
            fileRules.push_back({ name, 3 });
            ++summary.checks;
            continue;
        }
        std::vector<uint8_t> delta;
        std::string deltaError;
        // A delta is used only when the old file exists, makeDelta succeeds and the delta is under
        // deltaShare of the new size. Example: for a 10000-byte new file and 0.8, the delta must
        // be under 8000 bytes. When makeDelta fails, the file is copied instead.
        bool patched = old != oldTree.end() && makeDelta(oldBytes, newBytes, delta, deltaError)
            && static_cast<double>(delta.size()) < options.deltaShare * static_cast<double>(newBytes.size());
        // Payload folders are listed once, before their first file.
        for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
            const std::string folder = name.substr(0, slash);
            if (archivedFolders.insert(folder).second)
                writer.folder(top + "/" + folder + "/");
        }
        // A patched file is stored as its name plus ".hdt" with fixed 0644; a copy keeps the new
        // file's permissions.
        const bool written = patched
            ? writer.file(top + "/" + name + ".hdt", delta, 0644)
            : writer.file(top + "/" + name, newBytes, permissionsOf(newFolder / fs::u8path(name)));
        if (!written) {
            error = std::string("could not write the archive: ") + archive_error_string(writer.handle);
            return false;
        }
        fileRules.push_back({ name, patched ? 2 : 1 });
        // The manifest records the checksum of the installed result, plus the old file's checksum
        // when the file is patched.
        manifest.files[name] = { sha256Of(newBytes), patched ? sha256Of(oldBytes) : std::string() };
        ++(patched ? summary.patches : summary.copies);
    }
    // Folder rules come before all file rules, so every mkdir precedes the copies into that
    // folder.
    std::vector<PlannedRule> rules = folderRules;
    rules.insert(rules.end(), fileRules.begin(), fileRules.end());
    const std::string text = ruleFileText(rules);
    if (!writer.file(top + "/update.rule", std::vector<uint8_t>(text.begin(), text.end()), 0644)) {
        error = std::string("could not write the archive: ") + archive_error_string(writer.handle);
        return false;
    }
    manifest.version = options.version;
    // The manifest holds the rule file's hash, so signing the manifest covers the rules too.
    manifest.ruleSha256 = sha256Of(std::vector<uint8_t>(text.begin(), text.end()));
    const std::string manifestText = vadrix::manifestText(manifest);
    const std::string manifestName = top + "/" + vadrix::utf16ToUtf8(vadrix::kManifestFileName);
    if (!writer.file(manifestName, std::vector<uint8_t>(manifestText.begin(), manifestText.end()), 0644)) {
        error = std::string("could not write the archive: ") + archive_error_string(writer.handle);
        return false;
    }
    if (!options.secretKey.empty()) {
        std::string signature;
        // Signs the exact manifest text stored in the archive.
        if (!vadrix::signManifest(options.secretKey, manifestText, signature, error))
            return false;
        const std::string signatureName = top + "/" + vadrix::utf16ToUtf8(vadrix::kSignatureFileName);
        if (!writer.file(signatureName, std::vector<uint8_t>(signature.begin(), signature.end()), 0644)) {
            error = std::string("could not write the archive: ") + archive_error_string(writer.handle);
            return false;
        }
    }
    // The 7z archive is complete only once this close succeeds.
    if (archive_write_close(writer.handle) != ARCHIVE_OK) {
        error = std::string("could not finish the archive: ") + archive_error_string(writer.handle);
        return false;
    }
    // The size is read after the close, when the file is complete.
    summary.archiveSize = fs::file_size(packageFile, ec);
    return true;
}

} // namespace ravsal::package
