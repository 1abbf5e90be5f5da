#include "rulefile.h"

#include "deltapatch.h"
#include "pathrules.h"
#include "platform.h"
#include "textconv.h"
#include "updatelog.h"

#include <cjson/cJSON.h>

#include <memory>

namespace vadrix {

namespace {
    constexpr int kDeleteAttempts = 5;
    constexpr unsigned kRetryDelayMs = 1000;

    struct JsonDeleter
    {
        void operator()(cJSON* tree) const { cJSON_Delete(tree); }
    };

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

    void copyRule(
        Platform& platform, const std::string& name, const std::u16string& source, const std::u16string& destination)
    {
        if (platform.pathKind(destination) == PathKind::File) {
            logMessage("copy(%s): file exists, trying delete", name.c_str());
            for (int attempt = 1;; ++attempt) {
                if (platform.deleteFile(destination))
                    break;
                if (attempt == kDeleteAttempts)
                    return;
                logMessage("delete(%s): could not delete file (%d/%d times trying with 1000ms delay)", name.c_str(),
                    attempt, kDeleteAttempts);
                platform.sleepMs(kRetryDelayMs);
            }
        }
        if (platform.copyFile(source, destination))
            logMessage("copy(%s): ok", name.c_str());
        else
            logMessage("copy(%s): failed", name.c_str());
    }
} // namespace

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
        if (operation < 1 || operation > 4)
            continue;
        list.rules.push_back({ name->valuestring, static_cast<RuleOperation>(operation) });
    }
    return list;
}

void applyRule(
    Platform& platform, const Rule& rule, const std::u16string& workFolder, const std::u16string& targetFolder)
{
    const std::string& name = rule.name;
    const std::u16string wideName = utf8ToUtf16(name);
    printLine("src dir", workFolder);
    std::u16string source = workFolder;
    std::u16string destination = targetFolder;
    // Names come from a downloaded file: one that climbs out of the folders, or that
    // does not fit a path, is refused like a failed operation.
    const bool usable = isContainedName(wideName) && joinPath(source, wideName) && joinPath(destination, wideName);
    if (!usable) {
        if (rule.operation == RuleOperation::Check)
            logMessage("check(%s): not exists", name.c_str());
        else
            logMessage("%s(%s): failed", operationName(rule.operation), name.c_str());
        return;
    }
    printLine("src", source);
    printLine("dst", destination);

    switch (rule.operation) {
    case RuleOperation::Copy:
        copyRule(platform, name, source, destination);
        break;
    case RuleOperation::Patch:
        if (patchFile(platform, source, destination))
            logMessage("patch(%s): ok", name.c_str());
        else
            logMessage("patch(%s): failed", name.c_str());
        break;
    case RuleOperation::Check:
        if (platform.pathKind(destination) != PathKind::File)
            logMessage("check(%s): not exists", name.c_str());
        else
            logMessage("check(%s): ok", name.c_str());
        break;
    case RuleOperation::Mkdir:
        if (platform.makeFolders(destination) == MkdirResult::Failed)
            logMessage("mkdir(%s): failed", name.c_str());
        else
            logMessage("mkdir(%s): ok", name.c_str());
        break;
    }
}

bool applyRuleFile(Platform& platform, const std::u16string& workFolder, const std::u16string& targetPath)
{
    std::u16string rulePath = workFolder;
    joinPath(rulePath, u"update.rule");
    if (platform.pathKind(rulePath) != PathKind::File) {
        logWide(u"rule file not found: %s", rulePath.c_str());
        return false;
    }
    // Text mode: CR LF line ends are read as LF where the system has them.
    std::FILE* file = platform.openFile(rulePath, "r");
    if (!file) {
        logWide(u"could not open rule file: %s", rulePath.c_str());
        return false;
    }
    std::fseek(file, 0, SEEK_END);
    const long length = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    const size_t read = text.empty() ? 0 : std::fread(&text[0], 1, text.size(), file);
    text.resize(read);
    std::fclose(file);

    const RuleList list = parseRuleText(text.c_str());
    if (list.status == RuleParseStatus::ParseError) {
        logMessage("could not parse rule");
        return false;
    }
    if (list.status == RuleParseStatus::NotArray) {
        logMessage("invalid rule");
        return false;
    }
    // A bare file name lives in the current folder; an empty prefix would mean the root.
    const std::u16string targetFolder = parentFolder(targetPath).value_or(u"./");
    for (const Rule& rule : list.rules)
        applyRule(platform, rule, workFolder, targetFolder);
    return true;
}

} // namespace vadrix
