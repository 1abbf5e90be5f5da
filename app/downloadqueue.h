// Which books are downloading, waiting or failed, and which transfer starts
// next. One transfer runs at a time; a book asked for meanwhile waits its turn
// instead of replacing the running one. Pure: the caller starts and aborts the
// transfers this says to.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

class DownloadQueue
{
public:
    // The numbers are what QML reads (DownloadState in the book list's roles).
    enum class State { None = 0, Waiting = 1, Transferring = 2, Preparing = 3, Failed = 4 };

    struct Entry
    {
        State state = State::None;
        // 0..100 while transferring, -1 while the size is not known.
        int percent = 0;
        // A failure's reason as the server or the network said it; empty when none was given.
        QString failure;
    };

    // Queues the book unless it is waiting, transferring or being prepared: a
    // second press never restarts it. True when it was queued.
    bool enqueue(uint bookId);
    // The waiting book whose transfer starts now, marked as transferring; 0 when
    // a transfer runs or nothing waits.
    uint takeNext();

    void setProgress(uint bookId, int percent);
    // Every byte is in; the book is checked and indexed. The next transfer may start.
    void setPreparing(uint bookId);
    // The reason a running download gives before it ends.
    void setFailure(uint bookId, const QString& reason);
    // The download ended: an installed book leaves the queue; a failed one stays
    // as failed (with the reason given, if any) unless it was cancelled.
    void finish(uint bookId, bool installed);

    // A waiting book leaves the queue at once. True when the book is
    // transferring: the caller aborts the transfer, whose end then counts as a
    // cancel. A book being prepared cannot be cancelled.
    bool cancel(uint bookId);
    // A failed book's reason is forgotten (its page was read, or it is asked for again).
    void forget(uint bookId);

    Entry entry(uint bookId) const { return m_entries.value(bookId); }
    // Books waiting, transferring or being prepared.
    int activeCount() const;
    // The book transferring now, or 0.
    uint transferring() const { return m_transferring; }
    QList<uint> books() const { return m_entries.keys(); }

private:
    QHash<uint, Entry> m_entries;
    QList<uint> m_waiting;
    uint m_transferring = 0;
    // Transfers the reader cancelled: their end is no failure.
    QList<uint> m_cancelled;
};
