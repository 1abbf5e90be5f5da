/*
 * Runs one AllBooksSearch on the worker's thread, driven by queued slot calls that carry a
 * generation. A call is dropped whenever its generation no longer equals the shared counter, both
 * before and during the work, and results are emitted only while it still does.
 */
#include "allbookssearchworker.h"

AllBooksSearchWorker::AllBooksSearchWorker(std::shared_ptr<std::atomic<quint64>> latest, QObject* parent)
    : QObject(parent)
    , m_latest(std::move(latest))
{
}

bool AllBooksSearchWorker::stale(quint64 generation) const
{
    return generation != m_latest->load();
}

void AllBooksSearchWorker::start(quint64 generation, const QString& typed, const QList<SearchableBook>& books)
{
    // Searches typed while this thread was busy queue up: only the newest runs.
    if (stale(generation))
        return;
    // Lets more() refuse a generation that was never started here.
    m_current = generation;
    m_search.setBooks(books);
    m_search.start(typed);
    const auto cancelled = [this, generation] { return stale(generation); };
    const QList<BookHit> first = m_search.nextPage(cancelled);
    if (stale(generation))
        return;
    // The page is emitted before counting, since the count opens and queries every book.
    emit pageFound(generation, first, m_search.atEnd());
    // The first page is on screen before the books are counted.
    const int total = m_search.total(cancelled);
    // -1 means the count was cancelled.
    if (total >= 0 && !stale(generation))
        emit totalFound(generation, total);
}

void AllBooksSearchWorker::more(quint64 generation)
{
    if (generation != m_current || stale(generation))
        return;
    const QList<BookHit> page = m_search.nextPage([this, generation] { return stale(generation); });
    if (!stale(generation))
        emit pageFound(generation, page, m_search.atEnd());
}

void AllBooksSearchWorker::release()
{
    m_current = 0;
    // An empty list closes every connection through setBooks.
    m_search.setBooks({});
}
