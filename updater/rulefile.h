// The package's "update.rule": a JSON array of {"name", "oper"} rules applied one
// after another to the installation folder.
#pragma once

#include <string>
#include <vector>

namespace vadrix {

class Platform;

enum class RuleOperation { Copy = 1, Patch = 2, Check = 3, Mkdir = 4 };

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

// Reads W/"update.rule" and applies it to the folder of the target executable.
// False for the failures that end the updater (file missing, unreadable, not JSON,
// not an array); single rules that fail are logged and do not count.
bool applyRuleFile(Platform& platform, const std::u16string& workFolder, const std::u16string& targetPath);

// Runs one rule; exposed so tests can drive the operations one by one.
void applyRule(
    Platform& platform, const Rule& rule, const std::u16string& workFolder, const std::u16string& targetFolder);

} // namespace vadrix
