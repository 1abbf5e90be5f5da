/*
 * Searches the listed books one after another and cuts their hits into pages that cross book
 * boundaries. Each book keeps its own open connection, its hit count for the current search and a
 * failed flag. A cursor made of a book index and a page number, plus a buffer of hits already
 * fetched, carries each nextPage call on from where the last one stopped. setBooks keeps the
 * connections it can reuse and restarts the search with the text typed before, so a caller sets
 * the books first and then calls start. A book that cannot be opened, or that meets damage, is
 * skipped until setBooks lists it again.
 */
#include "allbookssearch.h"

#include "dbbookmanager.h"
#include "encryptedconnection.h"
#include "logmacros.h"
#include "sqlcipher/sqlcipherdriver.h"
#include "storagelogging.h"
#include "storedstatement.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

// Goes through closeConnection so that each named connection is also removed from Qt's connection
// list.
AllBooksSearch::~AllBooksSearch()
{
    for (OpenBook& open : m_books)
        closeConnection(open.connection);
}

void AllBooksSearch::setBooks(const QList<SearchableBook>& books)
{
    QList<OpenBook> kept;
    for (const SearchableBook& book : books) {
        // A new entry starts unfailed and uncounted, so a book that failed before is tried again.
        OpenBook entry { book, {}, false, -1, {} };
        for (OpenBook& open : m_books) {
            if (open.book.id == book.id && open.book.path == book.path && open.book.key == book.key
                && open.connection.isValid() && open.fileStamp == fileStamp(book.path)) {
                entry.connection = open.connection;
                entry.fileStamp = open.fileStamp;
                // The reused connection is taken out of the old entry, so the closing loop below
                // does not close it.
                open.connection = QSqlDatabase();
                break;
            }
        }
        kept << entry;
    }
    for (OpenBook& open : m_books)
        closeConnection(open.connection);
    m_books = kept;
    // Restarts so that the cursor and the buffer never point into the old list.
    start(m_typed);
}

void AllBooksSearch::start(const QString& typed)
{
    m_typed = typed;
    // Failed flags are kept, so a skipped book stays skipped until setBooks.
    m_bookIndex = 0;
    m_bookPage = 1;
    m_buffered.clear();
    for (OpenBook& open : m_books)
        open.count = -1;
}

QList<BookHit> AllBooksSearch::nextPage(const Cancelled& cancelled)
{
    QList<BookHit> page;
    // Buffered hits come first. A book's page that does not fit is left in the buffer for the next
    // call. Example with pages of 10: book A gives 4 hits, so it is finished; book B gives a full
    // 10, of which 6 are taken, 4 stay buffered, and B goes on at its page 2.
    while (page.size() < pageSize) {
        if (!m_buffered.isEmpty()) {
            page << m_buffered.takeFirst();
            continue;
        }
        if (m_bookIndex >= m_books.size())
            break;
        // Only checked before a book is queried, so a single query is never interrupted.
        if (cancelled && cancelled())
            return {};
        QSqlDatabase* connection = connectionFor(m_bookIndex);
        QSqlError error;
        // A failed book gives no hits, which counts as a short page and moves on to the next book.
        QList<SearchedHadith> hits
            = connection ? HadithSearch::page(*connection, m_typed, m_bookPage, &error) : QList<SearchedHadith>();
        if (skipIfDamaged(m_bookIndex, error))
            hits.clear();
        const SearchableBook& book = m_books.at(m_bookIndex).book;
        for (const SearchedHadith& hit : hits)
            m_buffered << BookHit { book.id, book.name, hit };
        // A short page is the book's last one.
        if (hits.size() < HadithSearch::pageSize) {
            ++m_bookIndex;
            m_bookPage = 1;
        } else {
            ++m_bookPage;
        }
    }
    return page;
}

bool AllBooksSearch::atEnd() const
{
    if (!m_buffered.isEmpty())
        return false;
    // A full last page leaves the next one unknown, unless the books were counted.
    for (int i = m_bookIndex; i < m_books.size(); ++i) {
        const int count = m_books.at(i).count;
        // The hits already fetched from the current book. Example: count 25 and page 3 give shown
        // 20, and since 25 > 20 the search is not at its end. An uncounted book (-1) also keeps it
        // open.
        const int shown = i == m_bookIndex ? (m_bookPage - 1) * HadithSearch::pageSize : 0;
        if (m_books.at(i).failed)
            continue;
        if (count < 0 || count > shown)
            return false;
    }
    return true;
}

int AllBooksSearch::total(const Cancelled& cancelled)
{
    int sum = 0;
    for (int i = 0; i < m_books.size(); ++i) {
        if (cancelled && cancelled())
            return -1;
        // Each count is cached per book, so a later call or atEnd does not query again.
        sum += countInBook(i);
    }
    return sum;
}

int AllBooksSearch::countInBook(int index)
{
    QSqlDatabase* connection = connectionFor(index);
    if (!connection)
        return 0;
    OpenBook& open = m_books[index];
    if (open.count < 0) {
        QSqlError error;
        const int count = HadithSearch::count(*connection, m_typed, &error);
        // A damaged book counts 0 and is marked failed, which atEnd then skips.
        if (skipIfDamaged(index, error))
            return 0;
        open.count = count;
    }
    return open.count;
}

bool AllBooksSearch::skipIfDamaged(int index, const QSqlError& error)
{
    if (!DbBookManager::isDamage(error))
        return false;
    // Skipped as a book that cannot be opened is, not counted as one without hits.
    OpenBook& open = m_books[index];
    lWarning(dbBookManagerLog) << "Search across books skips a damaged book:" << open.book.id << open.book.path;
    // Once the book is failed, connectionFor returns null for it until setBooks.
    closeConnection(open.connection);
    open.failed = true;
    return true;
}

QList<quint32> AllBooksSearch::skippedBooks() const
{
    QList<quint32> ids;
    for (const OpenBook& open : m_books) {
        if (open.failed)
            ids << open.book.id;
    }
    return ids;
}

QSqlDatabase* AllBooksSearch::connectionFor(int index)
{
    if (index < 0 || index >= m_books.size())
        return nullptr;
    OpenBook& open = m_books[index];
    if (open.failed)
        return nullptr;
    if (open.connection.isOpen())
        return &open.connection;
    {
        // The reader's own open first: it refuses a missing, unreadable or
        // damaged book and builds or renews the search index as the reader
        // would, so this search finds what the one-book search finds.
        DbBookManager reader;
        if (!reader.openFile(open.book.path, open.book.key)) {
            lWarning(dbBookManagerLog) << "Search across books skips a book that cannot be opened:" << open.book.id
                                       << open.book.path;
            open.failed = true;
            return nullptr;
        }
    }
    // The stamp is taken when the file is opened; setBooks compares it to decide whether to reuse
    // the connection.
    open.fileStamp = fileStamp(open.book.path);
    open.connection = addEncryptedConnection(open.book.path);
    if (!openEncrypted(open.connection, open.book.key).ok()) {
        lWarning(dbBookManagerLog) << "Search across books skips a book that cannot be opened:" << open.book.id
                                   << open.book.path;
        closeConnection(open.connection);
        open.failed = true;
        return nullptr;
    }
    return &open.connection;
}

QString AllBooksSearch::fileStamp(const QString& path)
{
    const QFileInfo file(path);
    // Size, modification time and metadata change time in milliseconds, compared as one string.
    return QStringLiteral("%1 %2 %3")
        .arg(file.size())
        .arg(file.lastModified().toMSecsSinceEpoch())
        .arg(file.metadataChangeTime().toMSecsSinceEpoch());
}

void AllBooksSearch::closeConnection(QSqlDatabase& connection)
{
    // An invalid handle does nothing, so a second call is harmless.
    if (!connection.isValid())
        return;
    const QString name = connection.connectionName();
    connection.close();
    // The handle is emptied before removeDatabase, so no copy held here is still in use when Qt
    // removes the connection.
    connection = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}
