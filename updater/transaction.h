// All or nothing: every rule first prepares its result beside the installed file
// (new content in a hidden file, new folders); only when every rule has succeeded
// are the new files moved over the old ones, each in one step, with the replaced
// files kept until the end. A failure at any point puts the old files back.
#pragma once

#include "rulefile.h"

#include <string>
#include <vector>

namespace vadrix {

class Platform;

class UpdateTransaction
{
public:
    explicit UpdateTransaction(Platform& platform);
    // Whatever was neither committed nor rolled back is rolled back.
    ~UpdateTransaction();
    UpdateTransaction(const UpdateTransaction&) = delete;
    UpdateTransaction& operator=(const UpdateTransaction&) = delete;

    // The file whose content counts now for `destination`: its prepared new
    // content when an earlier rule made one, else the installed file.
    std::u16string currentFile(const std::u16string& destination) const;

    // Records a rule's prepared outcome; the log line of its success is written at commit.
    void addReplacement(const Rule& rule, const std::u16string& destination, const std::u16string& preparedFile);
    // `created` lists the folders the rule made, outermost first.
    void addFolder(const Rule& rule, const std::vector<std::u16string>& created);
    void addCheck(const Rule& rule, bool exists);

    // Moves every prepared file into place, in rule order, logging each rule as it
    // lands. False when one could not be moved; the caller then rolls back.
    bool commit();
    // Puts back what was replaced, removes prepared files and new empty folders.
    // Returns false when some old file could not be put back (each is logged).
    bool rollback();

private:
    struct Step
    {
        Rule rule;
        std::u16string destination;
        std::u16string prepared; // new content, for copies and patches
        std::u16string kept; // the old content under a second name, while the run lasts
        std::vector<std::u16string> createdFolders; // made by this run, outermost first
        bool exists = false; // for checks; for replacements, whether there was an old file
        bool superseded = false; // a later rule built on this content and lands instead
        bool moved = false; // the new content is in place
    };

    bool land(Step& step);

    Platform& m_platform;
    std::vector<Step> m_steps;
    bool m_finished = false;
};

} // namespace vadrix
