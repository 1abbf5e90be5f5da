#include "searchscope.h"

#include "dbmanager.h"
#include "dbmutexes.h"
#include "paths.h"
#include "sqlmap.h"

#include <QMutexLocker>
#include <QSqlRecord>
#include <QVariant>

namespace SearchScope {

Value read(DbManager& db)
{
    QMutexLocker lock(&appDbMutex);
    QSqlRecord record;
    if (!db.execQuerySync(record, getSqlQuery(QStringLiteral("search_scope"), QStringLiteral("selectSearchScope"))))
        return OpenBook;
    return record.value(QStringLiteral("value")).toInt() == AllBooks ? AllBooks : OpenBook;
}

bool write(DbManager& db, int scope)
{
    if (scope != OpenBook && scope != AllBooks)
        return false;
    QMutexLocker lock(&appDbMutex);
    QSqlRecord record;
    return db.execQuerySync(
        record, getSqlQuery(QStringLiteral("search_scope"), QStringLiteral("updateSearchScope")).arg(scope));
}

QList<SearchableBook> downloadedBooks(DbManager& db)
{
    QList<SearchableBook> books;
    const QList<Book*> shelf = db.getBookList();
    for (const Book* listed : shelf) {
        // The shelf list leaves out the key and whether the file is there; the single-book read has both.
        const Book book = db.getBook(listed->id());
        if (book.downloaded() && !book.token().isEmpty())
            books << SearchableBook { book.id(), listed->name(), booksPath() + QStringLiteral("%1.db").arg(book.id()),
                book.token() };
    }
    qDeleteAll(shelf);
    return books;
}

} // namespace SearchScope
