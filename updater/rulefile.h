// The package's "update.rule": a JSON array of {"name", "oper"} rules applied one
// after another to the installation folder.
#pragma once

#include <string>
#include <vector>

namespace vadrix {

class Platform;

enum class RuleOperation { Copy = 1, Patch = 2, Check = 3, Mkdir = 4 };

// "copy", "patch", "check" or "mkdir", as the log lines name the operations.
const char* operationName(RuleOperation operation);

struct Rule
{
    std::string name; // UTF-8, as written in the file
    RuleOperation operation;
};

enum class RuleParseStatus { Ok, ParseError, NotArray };

struct RuleList
{
    RuleParseStatus status = RuleParseStatus::ParseError;
    std::vector<Rule> rules; // only the valid elements, in order
};

// Pure: parses the text (up to its first NUL) and keeps the valid rules.
RuleList parseRuleText(const char* text);

enum class ApplyResult {
    Done, // every rule succeeded and every new file is in place
    RuleFileFailed, // missing, unreadable, not JSON, not an array: nothing was touched
    RolledBack, // a rule failed; the installation is as it was before
    RollbackFailed, // a rule failed and some old file could not be put back (each is logged)
};

// Reads W/"update.rule" (and W/"update.manifest" when the package has one) and
// applies it to the folder of the target executable, all or nothing.
ApplyResult applyRuleFile(Platform& platform, const std::u16string& workFolder, const std::u16string& targetPath);

} // namespace vadrix
