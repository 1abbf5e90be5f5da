#include "searchscope.h"

#include "dbmanager.h"
#include "paths.h"

namespace SearchScope {

Value read(DbManager& db)
{
    return db.getSearchScope() == AllBooks ? AllBooks : OpenBook;
}

bool write(DbManager& db, int scope)
{
    return (scope == OpenBook || scope == AllBooks) && db.updateSearchScope(scope);
}

QList<SearchableBook> downloadedBooks(DbManager& db)
{
    QList<SearchableBook> books;
    const QList<Book*> shelf = db.getBookList();
    for (const Book* listed : shelf) {
        // The shelf list leaves out the key and whether the file is there; the single-book read has both.
        const Book book = db.getBook(listed->id());
        if (book.downloaded() && !book.token().isEmpty())
            books << SearchableBook { book.id(), listed->name(), bookFilePath(book.id()), book.token() };
    }
    qDeleteAll(shelf);
    return books;
}

} // namespace SearchScope
