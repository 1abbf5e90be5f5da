/*
 * Drives a DownloadQueue from the window thread. start and cancel change it at the reader's
 * request, and the NetworkManager signals wired in listenTo report progress, preparation, failure
 * reasons and ends. After each change tell emits bookChanged and changed. startNext hands the next
 * waiting book to the network thread through the worker, so preparation and every end call it to
 * fill the freed slot.
 */
#include "downloads.h"
#include "applogging.h"
#include "logmacros.h"
#include "networkmanager.h"
#include "networktaskworker.h"

Downloads::Downloads(NetworkTaskWorker* worker, QObject* parent)
    : QObject(parent)
    , m_worker(worker)
{
}

void Downloads::listenTo(NetworkManager* n)
{
    using N = NetworkManager;
    connect(n, &N::bookDownloadProgress, this, &Downloads::onProgress);
    connect(n, &N::bookPreparing, this, &Downloads::onPreparing);
    connect(n, &N::bookDownloadFailed, this, &Downloads::onFailure);
    connect(n, &N::bookDownloadFinished, this, &Downloads::onFinished);
}

void Downloads::start(uint bookId)
{
    if (!m_queue.enqueue(bookId)) {
        lInfo(managerLog) << "book" << bookId << "is already on its way";
        return;
    }
    lInfo(managerLog) << "book" << bookId << "is queued";
    tell(bookId);
    startNext();
}

void Downloads::cancel(uint bookId)
{
    const bool abort = m_queue.cancel(bookId);
    lInfo(managerLog) << "the download of book" << bookId << "is cancelled";
    if (abort)
        m_worker->run([bookId](NetworkManager& n) { n.cancelMediaDownload(bookId); });
    else
        tell(bookId);
}

void Downloads::onProgress(uint bookId, int percent)
{
    const int before = m_queue.entry(bookId).percent;
    m_queue.setProgress(bookId, percent);
    // Only a changed percentage is told, so repeated equal reports emit nothing.
    if (m_queue.entry(bookId).percent != before)
        tell(bookId);
}

void Downloads::onPreparing(uint bookId)
{
    m_queue.setPreparing(bookId);
    tell(bookId);
    startNext();
}

void Downloads::onFailure(uint bookId, const QString& reason)
{
    // No tell here: the reason surfaces only when the finish marks the book failed.
    m_queue.setFailure(bookId, reason);
}

void Downloads::onFinished(uint bookId, bool installed)
{
    m_queue.finish(bookId, installed);
    // Read after finish: an installed or cancelled book is gone and reads as None, so failed is
    // not emitted for it.
    const DownloadQueue::Entry entry = m_queue.entry(bookId);
    tell(bookId);
    emit ended(bookId, installed);
    if (entry.state == DownloadQueue::State::Failed)
        emit failed(bookId, entry.failure);
    startNext();
}

void Downloads::startNext()
{
    const uint bookId = m_queue.takeNext();
    if (bookId == 0)
        return;
    // Emitted before the network request is queued, so listeners act before the transfer begins.
    emit transferStarting(bookId);
    tell(bookId);
    m_worker->run([bookId](NetworkManager& n) { n.requestMediaDownload(bookId); });
}

void Downloads::tell(uint bookId)
{
    emit bookChanged(bookId);
    emit changed();
}
