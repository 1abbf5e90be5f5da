// Runs the search across all books on a thread of its own. Each search carries
// a generation number; the owner raises `latest` for every new search, and the
// worker drops work and results of any older one, between two books at the latest.
#pragma once

#include "allbookssearch.h"

#include <QObject>
#include <atomic>
#include <memory>

class AllBooksSearchWorker : public QObject
{
    Q_OBJECT
public:
    explicit AllBooksSearchWorker(std::shared_ptr<std::atomic<quint64>> latest, QObject* parent = nullptr);

public slots:
    // First page, then the total; a search that is no longer the latest is dropped.
    void start(quint64 generation, const QString& typed, const QList<SearchableBook>& books);
    // The next page of the current search.
    void more(quint64 generation);
    // Closes every book connection, so that a download can replace a book file
    // (Windows refuses to replace a file that is open) and no search reads a
    // replaced file's old content. The next search opens the books again.
    void release();

signals:
    void pageFound(quint64 generation, const QList<BookHit>& hits, bool atEnd);
    void totalFound(quint64 generation, int total);

private:
    bool stale(quint64 generation) const;

    std::shared_ptr<std::atomic<quint64>> m_latest;
    AllBooksSearch m_search;
    quint64 m_current = 0;
};
