// Which books the search box searches, remembered in the application
// database's settings table like the reader's other settings.
#pragma once

#include "allbookssearch.h"

#include <QList>

class DbManager;

namespace SearchScope {

enum Value { OpenBook = 1, AllBooks = 2 };

// OpenBook until the reader chose otherwise (also when the stored value is unreadable).
Value read(DbManager& db);
bool write(DbManager& db, int scope);

// The downloaded books with a stored key, in shelf order, as the search across
// all books opens them: "<books>/<id>.db" with the key kept for the book.
QList<SearchableBook> downloadedBooks(DbManager& db);

} // namespace SearchScope
