// Search over every downloaded book at once: the books are searched one after
// another in shelf order, each through the same one-book search (HadithSearch)
// on a connection of its own, so hits stay grouped by book and ranked within
// it. Pages of ten are cut across the book boundaries.
#pragma once

#include "bookitems.h"
#include "hadithsearch.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QSqlDatabase>
#include <QString>
#include <functional>

class QSqlError;

// A downloaded book as the search opens it.
struct SearchableBook
{
    quint32 id = 0;
    QString name;
    QString path;
    QByteArray key; // 64 hexadecimal digits, as stored for the book
};

// One hit and the book it was found in.
struct BookHit
{
    quint32 bookId = 0;
    QString bookName;
    SearchedHadith hit;
};

class AllBooksSearch
{
public:
    static constexpr int pageSize = HadithSearch::pageSize;
    // Asked between two books and two pages; true ends the work early.
    using Cancelled = std::function<bool()>;

    AllBooksSearch() = default;
    ~AllBooksSearch();
    AllBooksSearch(const AllBooksSearch&) = delete;
    AllBooksSearch& operator=(const AllBooksSearch&) = delete;

    // The books to search, in this order. A book listed again with the same
    // file and key keeps its open connection, unless the file has been replaced
    // since (a download renames a new file over it; the old connection would
    // go on reading the old content).
    void setBooks(const QList<SearchableBook>& books);
    // Starts a new search from the first book.
    void start(const QString& typed);
    // The next pageSize hits (fewer at the end); empty when cancelled.
    QList<BookHit> nextPage(const Cancelled& cancelled = {});
    bool atEnd() const;
    // Hits of every book together, or -1 when cancelled.
    int total(const Cancelled& cancelled = {});
    // Hits of one listed book (by its place in the list); 0 for a book that
    // cannot be opened or whose search meets a damaged page.
    int countInBook(int index);
    // Ids of the books that could not be opened or searched, damaged ones
    // included (each logged once).
    QList<quint32> skippedBooks() const;

private:
    struct OpenBook
    {
        SearchableBook book;
        QSqlDatabase connection;
        bool failed = false;
        int count = -1; // hits of the current search, -1 until counted
        QString fileStamp; // size and time of the file when it was opened
    };
    static QString fileStamp(const QString& path);
    QSqlDatabase* connectionFor(int index);
    // A search of the book met a damaged page: it is skipped from then on.
    bool skipIfDamaged(int index, const QSqlError& error);
    static void closeConnection(QSqlDatabase& connection);

    QList<OpenBook> m_books;
    QString m_typed;
    int m_bookIndex = 0;
    int m_bookPage = 1;
    QList<BookHit> m_buffered;
};

Q_DECLARE_METATYPE(SearchableBook)
Q_DECLARE_METATYPE(QList<SearchableBook>)
Q_DECLARE_METATYPE(BookHit)
Q_DECLARE_METATYPE(QList<BookHit>)
