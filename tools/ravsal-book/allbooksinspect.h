// "ravsal-book inspect --search WORDS --all-books FOLDER": searches every book
// of a reader's data folder as the reader's search across all books does, with
// the keys the reader keeps for them, and prints the hits grouped by book.
#pragma once

#include <QStringList>

namespace allbooksinspect {

// True when the arguments ask for this form of inspect.
bool wanted(const QStringList& arguments);
QString usage();
int run(const QStringList& arguments);

} // namespace allbooksinspect
