// The books' downloads (context property "downloads"): one transfer at a
// time, the others waiting their turn, and each book's state (waiting, its
// percentage, being prepared, failed with the reason) for every page that shows
// the book, whether or not it was open when the download began. Lives on the
// window's thread; the transfers run on the network thread.
#pragma once

#include "downloadqueue.h"

#include <QObject>

class NetworkManager;
class NetworkTaskWorker;

class Downloads : public QObject
{
    Q_OBJECT
    // Books waiting, transferring or being prepared.
    Q_PROPERTY(int activeCount READ activeCount NOTIFY changed)
    // The book transferring now (0: none) and its percentage (-1: size not known yet).
    Q_PROPERTY(uint current READ current NOTIFY changed)
    Q_PROPERTY(int currentPercent READ currentPercent NOTIFY changed)
public:
    // The numbers of DownloadQueue::State.
    enum State { None = 0, Waiting = 1, Transferring = 2, Preparing = 3, Failed = 4 };
    Q_ENUM(State)

    explicit Downloads(NetworkTaskWorker* worker, QObject* parent = nullptr);

    // Runs on the network thread when it starts.
    void listenTo(NetworkManager* network);

    // Queues the book; a book already on its way is left as it is, never restarted.
    Q_INVOKABLE void start(uint bookId);
    // A waiting book leaves the queue; a transferring one is aborted. A book being prepared goes on.
    Q_INVOKABLE void cancel(uint bookId);

    Q_INVOKABLE int state(uint bookId) const { return int(m_queue.entry(bookId).state); }
    Q_INVOKABLE int percent(uint bookId) const { return m_queue.entry(bookId).percent; }
    // A failed download's reason; empty when it broke off without one.
    Q_INVOKABLE QString failure(uint bookId) const { return m_queue.entry(bookId).failure; }

    int activeCount() const { return m_queue.activeCount(); }
    uint current() const { return m_queue.transferring(); }
    int currentPercent() const { return m_queue.entry(m_queue.transferring()).percent; }

signals:
    void changed();
    // A book's state, percentage or reason changed.
    void bookChanged(uint bookId);
    // For the reader, before the pages hear of it: the transfer of bookId starts
    // now (its file will be replaced), and it ended (installed, or the old book kept).
    void transferStarting(uint bookId);
    void ended(uint bookId, bool installed);
    // A download failed (not cancelled); reason may be empty.
    void failed(uint bookId, const QString& reason);

private:
    void onProgress(uint bookId, int percent);
    void onPreparing(uint bookId);
    void onFailure(uint bookId, const QString& reason);
    void onFinished(uint bookId, bool installed);
    void startNext();
    void tell(uint bookId);

    NetworkTaskWorker* m_worker;
    DownloadQueue m_queue;
};
