/*
 * Keeps each book's entry in a hash, a first-in-first-out list of waiting ids, the one
 * transferring id and the ids cancelled mid-transfer. takeNext moves the head of the waiting list
 * into the free transfer slot, setPreparing or finish frees that slot again, and finish either
 * drops the entry or marks it failed. Id 0 is never queued and serves as "none".
 */
#include "downloadqueue.h"

bool DownloadQueue::enqueue(uint bookId)
{
    if (bookId == 0)
        return false;
    // value() of an unknown id gives a default Entry in State::None. An unknown or failed book is
    // therefore queued afresh, and a failed entry's old reason is replaced.
    const State state = m_entries.value(bookId).state;
    if (state == State::Waiting || state == State::Transferring || state == State::Preparing)
        return false;
    m_entries.insert(bookId, Entry { State::Waiting, 0, QString() });
    m_waiting << bookId;
    return true;
}

uint DownloadQueue::takeNext()
{
    // Example: with waiting [5, 7] and nothing transferring, this returns 5 and leaves [7]. A
    // second call returns 0 until book 5 is prepared or finished.
    if (m_transferring != 0 || m_waiting.isEmpty())
        return 0;
    m_transferring = m_waiting.takeFirst();
    Entry& entry = m_entries[m_transferring];
    entry.state = State::Transferring;
    entry.percent = 0;
    return m_transferring;
}

void DownloadQueue::setProgress(uint bookId, int percent)
{
    auto it = m_entries.find(bookId);
    if (it != m_entries.end() && it->state == State::Transferring)
        it->percent = qBound(-1, percent, 100);
}

void DownloadQueue::setPreparing(uint bookId)
{
    auto it = m_entries.find(bookId);
    if (it == m_entries.end())
        return;
    it->state = State::Preparing;
    it->percent = 100;
    // Too late to cancel: what ends it now is an install or a failure.
    m_cancelled.removeAll(bookId);
    if (m_transferring == bookId)
        m_transferring = 0;
}

void DownloadQueue::setFailure(uint bookId, const QString& reason)
{
    auto it = m_entries.find(bookId);
    // Only the first reason is kept.
    if (it != m_entries.end() && it->failure.isEmpty())
        it->failure = reason;
}

void DownloadQueue::finish(uint bookId, bool installed)
{
    if (m_transferring == bookId)
        m_transferring = 0;
    auto it = m_entries.find(bookId);
    if (it == m_entries.end())
        return;
    // Removing the cancel mark here keeps a later download of the same book from counting as
    // cancelled.
    const bool cancelled = m_cancelled.removeAll(bookId) > 0;
    if (installed || cancelled) {
        m_entries.erase(it);
        return;
    }
    it->state = State::Failed;
    it->percent = 0;
}

bool DownloadQueue::cancel(uint bookId)
{
    auto it = m_entries.find(bookId);
    if (it == m_entries.end())
        return false;
    switch (it->state) {
    case State::Waiting:
        m_waiting.removeAll(bookId);
        m_entries.erase(it);
        // Returns false although the book was removed, because only a transferring book needs its
        // transfer aborted.
        return false;
    case State::Transferring:
        if (!m_cancelled.contains(bookId))
            m_cancelled << bookId;
        return true;
    case State::None:
    case State::Preparing:
    case State::Failed:
        break;
    }
    return false;
}

void DownloadQueue::forget(uint bookId)
{
    auto it = m_entries.find(bookId);
    if (it != m_entries.end() && it->state == State::Failed)
        m_entries.erase(it);
}

int DownloadQueue::activeCount() const
{
    int count = 0;
    for (const Entry& entry : m_entries)
        count += entry.state == State::Waiting || entry.state == State::Transferring || entry.state == State::Preparing;
    return count;
}
