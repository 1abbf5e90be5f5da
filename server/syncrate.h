// How fast one account's computers may send changes: a budget of bytes per account that
// refills at a steady rate up to a burst. A reader's first sync of thousands of bookmarks
// fits in the burst; an account that sends without end is slowed to the steady rate.
// Kept in memory: each server instance counts the requests it answers.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

class SyncRate
{
public:
    struct Settings
    {
        int64_t burstBytes = 8 * 1024 * 1024;
        int64_t bytesPerSecond = 64 * 1024;
    };

    explicit SyncRate(Settings settings);

    // Spends `cost` bytes of the account's budget at `now` (seconds). False when the budget
    // does not cover them: nothing is spent and retryAfter is the whole seconds until it will.
    bool take(int64_t userId, int64_t cost, int64_t now, int64_t& retryAfter);

    // The cost of one exchange: its changes, and a floor so that empty ones count too.
    static int64_t cost(size_t changesBytes) { return int64_t(changesBytes) + 1024; }

private:
    struct Budget
    {
        int64_t bytes = 0;
        int64_t at = 0;
    };

    const Settings m_settings;
    std::mutex m_mutex;
    std::unordered_map<int64_t, Budget> m_budgets;
    int64_t m_lastSweep = 0;
};
