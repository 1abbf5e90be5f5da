/*
 * Records the steps prepared for an update, then applies or undoes them. The add methods append
 * steps in rule order, and currentFile lets later rules read earlier rules' prepared output.
 * commit lands each replacement in order, keeping the old content under a second name until every
 * file is in place, then syncs the touched folders and deletes the kept copies. rollback walks the
 * steps backwards, restoring moved files, deleting prepared ones that never landed and removing
 * created folders. The destructor rolls back unless commit or rollback has finished.
 */
#include "transaction.h"

#include "pathrules.h"
#include "platform.h"
#include "textconv.h"
#include "updatelog.h"

#include <set>

namespace vadrix {

namespace {
    // Five attempts with 1000 ms between them wait at most four seconds in all.
    constexpr int kReplaceAttempts = 5;
    constexpr unsigned kRetryDelayMs = 1000;
} // namespace

UpdateTransaction::UpdateTransaction(Platform& platform)
    : m_platform(platform)
{
}

UpdateTransaction::~UpdateTransaction()
{
    if (!m_finished)
        rollback();
}

// The newest prepared file for this destination wins, so a chain of rules sees the latest content.
std::u16string UpdateTransaction::currentFile(const std::u16string& destination) const
{
    for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it) {
        if (!it->prepared.empty() && it->destination == destination)
            return it->prepared;
    }
    return destination;
}

// Earlier replacements of the same destination are marked superseded; commit deletes them instead
// of moving them, so only the last prepared file lands, and it already builds on them through
// currentFile.
void UpdateTransaction::addReplacement(
    const Rule& rule, const std::u16string& destination, const std::u16string& preparedFile)
{
    for (Step& earlier : m_steps) {
        if (!earlier.prepared.empty() && earlier.destination == destination)
            earlier.superseded = true;
    }
    Step step;
    step.rule = rule;
    step.destination = destination;
    step.prepared = preparedFile;
    m_steps.push_back(step);
}

void UpdateTransaction::addFolder(const Rule& rule, const std::vector<std::u16string>& created)
{
    Step step;
    step.rule = rule;
    step.createdFolders = created;
    m_steps.push_back(step);
}

void UpdateTransaction::addCheck(const Rule& rule, bool exists)
{
    Step step;
    step.rule = rule;
    step.exists = exists;
    m_steps.push_back(step);
}

bool UpdateTransaction::land(Step& step)
{
    const char* name = step.rule.name.c_str();
    const char* operation = operationName(step.rule.operation);
    // A superseded file never lands; deleting it is all its step needs.
    if (step.superseded) {
        m_platform.deleteFile(step.prepared);
        logMessage("%s(%s): ok", operation, name);
        return true;
    }
    // Checked again at commit time rather than trusted from preparation.
    step.exists = m_platform.pathKind(step.destination) == PathKind::File;
    if (step.exists) {
        if (step.rule.operation == RuleOperation::Copy)
            logMessage("copy(%s): file exists, trying delete", name);
        // A second name for the old content, so a later failure can put it back.
        if (!m_platform.keepCopyBeside(step.destination, step.kept)) {
            logWide(u"could not keep the old file: %s", step.destination.c_str());
            logMessage("%s(%s): failed", operation, name);
            return false;
        }
    }
    // Retries the move up to kReplaceAttempts times, sleeping between failures but not after the
    // last one.
    for (int attempt = 1;; ++attempt) {
        if (m_platform.replaceFile(step.prepared, step.destination))
            break;
        if (attempt == kReplaceAttempts) {
            logMessage("%s(%s): failed", operation, name);
            return false;
        }
        logMessage("delete(%s): could not delete file (%d/%d times trying with 1000ms delay)", name, attempt,
            kReplaceAttempts);
        m_platform.sleepMs(kRetryDelayMs);
    }
    // Set only after the move, since rollback relies on it to know whether the destination holds
    // new content.
    step.moved = true;
    logMessage("%s(%s): ok", operation, name);
    return true;
}

// Mkdir and Check did their work during preparation, so here they only log; a failed landing
// returns false with m_finished still unset, leaving rollback to the caller or the destructor.
bool UpdateTransaction::commit()
{
    std::set<std::u16string> folders;
    for (Step& step : m_steps) {
        const char* name = step.rule.name.c_str();
        switch (step.rule.operation) {
        case RuleOperation::Mkdir:
            logMessage("mkdir(%s): ok", name);
            break;
        case RuleOperation::Check:
            logMessage(step.exists ? "check(%s): ok" : "check(%s): not exists", name);
            break;
        case RuleOperation::Copy:
        case RuleOperation::Patch:
            if (!land(step))
                return false;
            // The set syncs each parent folder once, however many files it received.
            folders.insert(parentFolder(step.destination).value_or(u"./"));
            break;
        }
    }
    // Synced after every file is in place and before any kept copy is deleted.
    for (const std::u16string& folder : folders)
        m_platform.syncFolder(folder);
    // Only now, with every new file in place, do the old ones go.
    for (Step& step : m_steps) {
        if (!step.kept.empty() && !m_platform.deleteFile(step.kept))
            logWide(u"could not remove the replaced file: %s", step.kept.c_str());
    }
    m_finished = true;
    return true;
}

// Works in reverse order so later steps are undone before the earlier ones they built on.
bool UpdateTransaction::rollback()
{
    bool restored = true;
    for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it) {
        Step& step = *it;
        if (step.moved) {
            // An empty kept name means there was no old file, so the new one is deleted instead.
            const bool back = step.kept.empty() ? m_platform.deleteFile(step.destination)
                                                : m_platform.replaceFile(step.kept, step.destination);
            if (back) {
                step.kept.clear();
                step.moved = false;
            } else {
                // The old content stays under its second name for the user to find.
                logWide(u"could not restore the old file: %s", step.destination.c_str());
                restored = false;
            }
        } else {
            if (!step.prepared.empty())
                m_platform.deleteFile(step.prepared);
            // A copy kept for a step that never moved is deleted as well.
            if (!step.kept.empty())
                m_platform.deleteFile(step.kept);
        }
        // Only empty folders go: the user may have put files there meanwhile.
        for (auto folder = step.createdFolders.rbegin(); folder != step.createdFolders.rend(); ++folder)
            m_platform.removeFolder(*folder);
    }
    // Clearing the steps and marking the transaction finished keeps the destructor from rolling
    // back a second time.
    m_steps.clear();
    m_finished = true;
    return restored;
}

} // namespace vadrix
