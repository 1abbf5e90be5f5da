#include "syncrate.h"

#include <algorithm>

SyncRate::SyncRate(Settings settings)
    : m_settings(settings)
{
}

bool SyncRate::take(int64_t userId, int64_t cost, int64_t now, int64_t& retryAfter)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t rate = std::max<int64_t>(1, m_settings.bytesPerSecond);
    const int64_t burst = m_settings.burstBytes;
    // Accounts whose budget has filled again are forgotten once a minute: the table holds only
    // the accounts that sent much lately.
    if (now - m_lastSweep >= 60) {
        m_lastSweep = now;
        for (auto it = m_budgets.begin(); it != m_budgets.end();)
            it = it->second.bytes + (now - it->second.at) * rate >= burst ? m_budgets.erase(it) : std::next(it);
    }
    auto found = m_budgets.find(userId);
    Budget budget { burst, now };
    if (found != m_budgets.end()) {
        budget = found->second;
        // A clock that went back refills nothing.
        const int64_t elapsed = std::max<int64_t>(0, now - budget.at);
        budget.bytes
            = elapsed >= (burst - budget.bytes) / rate + 1 ? burst : std::min(burst, budget.bytes + elapsed * rate);
        budget.at = std::max(budget.at, now);
    }
    // A cost past the whole burst is taken from a full budget, so that no exchange the server
    // reads is refused for ever.
    const int64_t needed = std::min(cost, burst);
    if (budget.bytes < needed) {
        retryAfter = (needed - budget.bytes + rate - 1) / rate;
        m_budgets[userId] = budget;
        return false;
    }
    budget.bytes -= needed;
    m_budgets[userId] = budget;
    retryAfter = 0;
    return true;
}
