/*
 * Applies a package's rule file to the installation folder in two phases. applyRuleFile reads and
 * parses the JSON rules and an optional manifest. A RuleRunner then prepares each rule in order:
 * it writes each new file's content into a hidden file beside its destination and records it in an
 * UpdateTransaction, while Mkdir rules create their folders at once. Only after every rule is
 * prepared does commit move the prepared files into place, and any failed preparation or commit
 * ends in rollback. PreparedFile hashes exactly the bytes it writes, so the manifest check judges
 * the content that would be installed.
 */
#include "rulefile.h"

#include "deltapatch.h"
#include "manifest.h"
#include "pathrules.h"
#include "platform.h"
#include "sha256.h"
#include "textconv.h"
#include "transaction.h"
#include "updatelog.h"

#include <cjson/cJSON.h>

#include <memory>

namespace vadrix {

namespace {
    // Lets unique_ptr free the parsed cJSON tree on every return path of parseRuleText.
    struct JsonDeleter
    {
        void operator()(cJSON* tree) const { cJSON_Delete(tree); }
    };

    // unique_ptr never calls its deleter for a null pointer, so a failed open is never handed to
    // fclose.
    struct FileCloser
    {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    // Reads a small text file of the package; false when it cannot be opened.
    bool readText(Platform& platform, const std::u16string& path, std::string& text)
    {
        // Text mode: CR LF line ends are read as LF where the system has them.
        std::unique_ptr<std::FILE, FileCloser> file(platform.openFile(path, "r"));
        if (!file)
            return false;
        // Cleared first so a reused string holds only this file's text.
        text.clear();
        char buffer[64 * 1024];
        for (;;) {
            const size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
            // fread returns 0 both at the end and on an error; ferror below tells them apart, so a
            // read error returns false even after part of the text was appended.
            if (got == 0)
                break;
            text.append(buffer, got);
        }
        return !std::ferror(file.get());
    }

    // Writes `bytes`, or the stream `from`, into a new hidden file beside `destination`.
    class PreparedFile
    {
    public:
        // m_path is declared before m_file, so it is already constructed when createFileBeside
        // fills it in; m_file is null when creation fails, and callers must check isOpen before
        // write or copyFrom.
        PreparedFile(Platform& platform, const std::u16string& destination)
            : m_platform(platform)
            , m_file(platform.createFileBeside(destination, m_path))
        {
        }
        // Unless keep was called, the hidden file is deleted, so every failing return after
        // construction leaves nothing behind; after finish m_file is null and the stream is not
        // closed a second time.
        ~PreparedFile()
        {
            if (m_file)
                std::fclose(m_file);
            if (!m_kept && !m_path.empty())
                m_platform.deleteFile(m_path);
        }
        bool isOpen() const { return m_file != nullptr; }
        // The hash takes the data before fwrite, so the digest covers every byte handed in; a
        // zero-size write succeeds without touching the stream.
        bool write(const void* data, size_t size)
        {
            m_hash.add(data, size);
            return size == 0 || std::fwrite(data, 1, size, m_file) == size;
        }
        // Copies in 64 KiB pieces until fread returns 0; success then depends only on the source's
        // error flag, and any failed write stops at once.
        bool copyFrom(std::FILE* from)
        {
            char buffer[64 * 1024];
            for (;;) {
                const size_t got = std::fread(buffer, 1, sizeof buffer, from);
                if (got == 0)
                    return !std::ferror(from);
                if (!write(buffer, got))
                    return false;
            }
        }
        // Flushed to the disk and closed; the checksum of what was written.
        bool finish(std::string& sha256)
        {
            // m_file is cleared before closing, so the destructor never closes it again, whatever
            // closeDurably returns.
            std::FILE* file = m_file;
            m_file = nullptr;
            sha256 = m_hash.hexDigest();
            // An empty digest means the hash library failed, which fails the file even when it
            // closed well.
            return m_platform.closeDurably(file) && !sha256.empty();
        }
        // From here on the transaction owns the file.
        const std::u16string& keep()
        {
            // The returned reference points into this object, so callers use it before the
            // PreparedFile goes out of scope.
            m_kept = true;
            return m_path;
        }

    private:
        Platform& m_platform;
        std::u16string m_path;
        std::FILE* m_file;
        Sha256 m_hash;
        bool m_kept = false;
    };

    // Turns each rule into a step of the transaction; no installed file is replaced here, only
    // hidden files are written and Mkdir folders created.
    class RuleRunner
    {
    public:
        RuleRunner(Platform& platform, const Manifest& manifest, const std::u16string& workFolder,
            const std::u16string& targetFolder, UpdateTransaction& transaction)
            : m_platform(platform)
            , m_manifest(manifest)
            , m_work(workFolder)
            , m_target(targetFolder)
            , m_transaction(transaction)
        {
        }

        // Prepares one rule; false when the update cannot go on.
        bool prepare(const Rule& rule)
        {
            const std::u16string wideName = utf8ToUtf16(rule.name);
            printLine("src dir", m_work);
            std::u16string source = m_work;
            std::u16string destination = m_target;
            // Names come from a downloaded file: one that climbs out of the folders, or
            // that does not fit a path, is refused like a failed operation.
            const bool usable
                = isContainedName(wideName) && joinPath(source, wideName) && joinPath(destination, wideName);
            if (!usable) {
                // A Check with an unusable name is recorded as absent, so it is logged as "not
                // exists" at commit and never stops the update.
                if (rule.operation == RuleOperation::Check) {
                    m_transaction.addCheck(rule, false);
                    return true;
                }
                return failed(rule);
            }
            printLine("src", source);
            printLine("dst", destination);
            switch (rule.operation) {
            case RuleOperation::Copy:
                return prepareCopy(rule, source, destination);
            case RuleOperation::Patch:
                return preparePatch(rule, source, destination);
            case RuleOperation::Check:
                // Looking through currentFile means a file prepared by an earlier rule counts as
                // present: copy "a.dll" then check "a.dll" on a system without it records true,
                // because the hidden prepared file exists.
                m_transaction.addCheck(
                    rule, m_platform.pathKind(m_transaction.currentFile(destination)) == PathKind::File);
                return true;
            case RuleOperation::Mkdir:
                return prepareFolder(rule, destination);
            }
            // Reached only for a value outside the enum, which parseRuleText never produces.
            return failed(rule);
        }

    private:
        // Returns false so every caller can end with return failed(rule).
        bool failed(const Rule& rule)
        {
            logMessage("%s(%s): failed", operationName(rule.operation), rule.name.c_str());
            return false;
        }

        // With a manifest, every file a rule installs must be listed and match.
        bool matchesManifest(const Rule& rule, const std::string& sha256, const std::string& oldSha256)
        {
            if (!m_manifest.present)
                return true;
            const auto entry = m_manifest.files.find(rule.name);
            if (entry == m_manifest.files.end()) {
                logMessage("%s(%s): not listed in the manifest", operationName(rule.operation), rule.name.c_str());
                return false;
            }
            if (rule.operation == RuleOperation::Patch && entry->second.oldSha256 != oldSha256) {
                logMessage("patch(%s): the installed file is not the one the update was made for", rule.name.c_str());
                return false;
            }
            if (entry->second.sha256 != sha256) {
                logMessage(
                    "%s(%s): checksum differs from the manifest", operationName(rule.operation), rule.name.c_str());
                return false;
            }
            return true;
        }

        bool prepareCopy(const Rule& rule, const std::u16string& source, const std::u16string& destination)
        {
            // Never through a link, and only a plain file replaces a plain file.
            if (m_platform.entryKind(source) != PathKind::File) {
                logMessage("copy(%s): not a file in the package", rule.name.c_str());
                return failed(rule);
            }
            // A folder or any other kind of entry at the destination fails the rule; a missing one
            // is a new file.
            const PathKind installed = m_platform.pathKind(destination);
            if (installed != PathKind::File && installed != PathKind::Missing)
                return failed(rule);
            std::unique_ptr<std::FILE, FileCloser> in(m_platform.openFile(source, "rb"));
            PreparedFile out(m_platform, destination);
            std::string sha256;
            // Stops at the first failure among opening the package file, creating the hidden file,
            // copying and flushing; out's destructor then deletes the hidden file.
            if (!in || !out.isOpen() || !out.copyFrom(in.get()) || !out.finish(sha256))
                return failed(rule);
            // On a mismatch the hidden file is deleted as well, because keep has not been called
            // yet.
            if (!matchesManifest(rule, sha256, std::string()))
                return failed(rule);
            const std::u16string& prepared = out.keep();
            // The result is not checked, so a copy without the package file's permissions still
            // goes on.
            m_platform.copyPermissions(source, prepared);
            m_transaction.addReplacement(rule, destination, prepared);
            return true;
        }

        bool preparePatch(const Rule& rule, const std::u16string& source, const std::u16string& destination)
        {
            // May be an earlier rule's prepared file, so two patches of the same destination apply
            // one after the other.
            const std::u16string current = m_transaction.currentFile(destination);
            std::vector<uint8_t> content;
            std::string oldSha256;
            // patchFile builds the whole new content in memory and reports the checksum of the
            // file it started from.
            if (!patchFile(m_platform, source, current, content, &oldSha256))
                return failed(rule);
            PreparedFile out(m_platform, destination);
            std::string sha256;
            if (!out.isOpen() || !out.write(content.data(), content.size()) || !out.finish(sha256))
                return failed(rule);
            if (!matchesManifest(rule, sha256, oldSha256))
                return failed(rule);
            const std::u16string& prepared = out.keep();
            // Permissions come from the file being patched, since the package holds only a delta.
            m_platform.copyPermissions(current, prepared);
            m_transaction.addReplacement(rule, destination, prepared);
            return true;
        }

        bool prepareFolder(const Rule& rule, const std::u16string& destination)
        {
            // The folders that are missing now, outermost first, so a rollback can remove them all.
            std::vector<std::u16string> missing;
            // Walks up while entries are missing, trimming trailing separators but keeping a lone
            // one, and inserts each at the front; with target "/opt/app" and "plugins/x" where
            // only "/opt/app" exists this gives "/opt/app/plugins" then "/opt/app/plugins/x".
            for (std::u16string folder = destination; m_platform.entryKind(folder) == PathKind::Missing;) {
                while (folder.size() > 1 && isSeparator(folder.back()))
                    folder.pop_back();
                missing.insert(missing.begin(), folder);
                const auto parent = parentFolder(folder);
                // Stops at the root, where there is no parent or the parent is the folder itself,
                // so the loop cannot run forever.
                if (!parent || *parent == folder)
                    break;
                folder = *parent;
            }
            // A file in the folder's place is a failure, not a folder.
            const MkdirResult result = m_platform.makeFolders(destination);
            // Any other result, including folders that already exist, is success.
            if (result == MkdirResult::Failed || result == MkdirResult::FileExists)
                return failed(rule);
            // The folders exist already; the step only tells rollback which ones to remove.
            m_transaction.addFolder(rule, missing);
            return true;
        }

        // The folder strings are held by reference, so the runner must not outlive the strings it
        // was given, as in applyRuleFile.
        Platform& m_platform;
        const Manifest& m_manifest;
        const std::u16string& m_work;
        const std::u16string& m_target;
        UpdateTransaction& m_transaction;
    };

    // Turns the rollback's outcome into the result reported for a failed update.
    ApplyResult rolledBack(UpdateTransaction& transaction)
    {
        if (!transaction.rollback()) {
            logMessage("update failed and could not be rolled back completely");
            return ApplyResult::RollbackFailed;
        }
        logMessage("update rolled back");
        return ApplyResult::RolledBack;
    }
} // namespace

// Unknown values give an empty string.
const char* operationName(RuleOperation operation)
{
    switch (operation) {
    case RuleOperation::Copy:
        return "copy";
    case RuleOperation::Patch:
        return "patch";
    case RuleOperation::Check:
        return "check";
    case RuleOperation::Mkdir:
        return "mkdir";
    }
    return "";
}

// status stays ParseError when cJSON cannot parse the text; inside an array, elements that are not
// objects, lack a string name or a numeric oper, or have oper outside 1 to 4 are skipped without
// error. [{"name":"a","oper":1},{"name":"b","oper":5},3] yields only copy "a".
RuleList parseRuleText(const char* text)
{
    RuleList list;
    std::unique_ptr<cJSON, JsonDeleter> tree(cJSON_Parse(text));
    if (!tree)
        return list;
    if (!cJSON_IsArray(tree.get())) {
        list.status = RuleParseStatus::NotArray;
        return list;
    }
    list.status = RuleParseStatus::Ok;
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, tree.get())
    {
        if (!cJSON_IsObject(element))
            continue;
        // The first of repeated members counts; names match case-sensitively.
        const cJSON* name = cJSON_GetObjectItemCaseSensitive(element, "name");
        const cJSON* oper = cJSON_GetObjectItemCaseSensitive(element, "oper");
        if (!cJSON_IsString(name) || !name->valuestring || !cJSON_IsNumber(oper))
            continue;
        // valueint is the number with its fraction cut off, saturated to int.
        const int operation = oper->valueint;
        // After the cut, 4.5 becomes 4 (Mkdir) and 0.5 becomes 0, which is skipped.
        if (operation < 1 || operation > 4)
            continue;
        list.rules.push_back({ name->valuestring, static_cast<RuleOperation>(operation) });
    }
    return list;
}

ApplyResult applyRuleFile(Platform& platform, const std::u16string& workFolder, const std::u16string& targetPath)
{
    std::u16string rulePath = workFolder;
    joinPath(rulePath, u"update.rule");
    // Checked first so a missing or non-file rule path is reported apart from a read failure.
    if (platform.entryKind(rulePath) != PathKind::File) {
        logWide(u"rule file not found: %s", rulePath.c_str());
        return ApplyResult::RuleFileFailed;
    }
    std::string text;
    if (!readText(platform, rulePath, text)) {
        logWide(u"could not open rule file: %s", rulePath.c_str());
        return ApplyResult::RuleFileFailed;
    }
    // Parsing stops at the first NUL in the file's text.
    const RuleList list = parseRuleText(text.c_str());
    if (list.status == RuleParseStatus::ParseError) {
        logMessage("could not parse rule");
        return ApplyResult::RuleFileFailed;
    }
    if (list.status == RuleParseStatus::NotArray) {
        logMessage("invalid rule");
        return ApplyResult::RuleFileFailed;
    }
    Manifest manifest;
    std::u16string manifestPath = workFolder;
    joinPath(manifestPath, kManifestFileName);
    // Only a missing manifest means none: an unreadable or invalid one stops the update before
    // anything is touched.
    if (platform.entryKind(manifestPath) != PathKind::Missing) {
        std::string manifestText;
        if (!readText(platform, manifestPath, manifestText) || !parseManifestText(manifestText.c_str(), manifest)) {
            logWide(u"invalid manifest: %s", manifestPath.c_str());
            return ApplyResult::RuleFileFailed;
        }
    }
    // A bare file name lives in the current folder; an empty prefix would mean the root.
    const std::u16string targetFolder = parentFolder(targetPath).value_or(u"./");
    // Its destructor rolls back unless commit or rollback has finished, so no return path leaves a
    // half-made update.
    UpdateTransaction transaction(platform);
    RuleRunner runner(platform, manifest, workFolder, targetFolder, transaction);
    // The first failing rule stops; the steps prepared before it are undone.
    for (const Rule& rule : list.rules) {
        if (!runner.prepare(rule))
            return rolledBack(transaction);
    }
    if (!transaction.commit())
        return rolledBack(transaction);
    return ApplyResult::Done;
}

} // namespace vadrix
