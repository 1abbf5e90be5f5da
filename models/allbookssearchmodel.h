// The hits of a search across all downloaded books ("allBooksSearchModel"),
// grouped by book and ranked within each, one page of ten appended at a time.
// The search itself runs on a thread of its own; a new search, or clearing,
// drops whatever an older one still delivers.
#pragma once

#include "allbookssearch.h"
#include "owninglistmodel.h"
#include "searchhitroles.h"

#include <QThread>
#include <atomic>
#include <memory>

class AllBooksSearchWorker;

class AllBooksSearchModel : public OwningListModel<BookHit>, public SearchHitRoles
{
    Q_OBJECT
    // Hits of every book together; -1 while the books are still being counted.
    Q_PROPERTY(int total READ total NOTIFY totalChanged)
    // A page has been asked for and has not arrived yet.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // More pages remain after the rows shown.
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)
public:
    // The hit roles of the one-book results, and the book's.
    enum BookRoles {
        BookIdRole = FirstFreeRole, ///< id of the book the hit is in
        BookNameRole, ///< name of that book, in the reader's alphabet (the group heading)
    };

    explicit AllBooksSearchModel(QObject* parent = nullptr);
    ~AllBooksSearchModel() override;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A new search: the rows go, the first page follows. Nothing typed only clears.
    void search(const QString& typed, const QList<SearchableBook>& books);
    Q_INVOKABLE void loadMore();
    // Empties the list and drops the running search.
    Q_INVOKABLE void cancel();
    // As cancel, and the search thread closes its connections to the books
    // (before a download replaces one, or when signing out forgets them).
    void releaseBooks();
    Q_INVOKABLE QVariant get(int row, int role = HadithNameRole) const;

    int total() const { return m_total; }
    bool busy() const { return m_busy; }
    bool hasMore() const;

signals:
    void totalChanged();
    void busyChanged();
    void hasMoreChanged();
    // A page of the current search has been added (possibly empty).
    void pageArrived(int rows);

private:
    void onPageFound(quint64 generation, const QList<BookHit>& hits, bool atEnd);
    void onTotalFound(quint64 generation, int total);
    quint64 nextGeneration();
    void setBusy(bool busy);
    void setTotal(int total);
    void setAtEnd(bool atEnd);
    void refreshHasMore();

    std::shared_ptr<std::atomic<quint64>> m_latest;
    quint64 m_generation = 0;
    QThread m_thread;
    AllBooksSearchWorker* m_worker = nullptr;
    int m_total = 0;
    bool m_busy = false;
    bool m_atEnd = true;
    bool m_hasMore = false;
};
