// The full-text index of a book's hadiths, inside the book file: fts_hadith
// (Uzbek and Arabic text without tags) and fts_hadith_ar (the Arabic text
// folded, see foldArabic), with the version of their definition recorded in
// ravsal_search_index. Statements in the SQL map "searchindex".
#pragma once

class QSqlDatabase;

namespace SearchIndex {

// The version of the index definition this build writes. Raise it whenever the
// definition changes: books indexed by an older one are rebuilt on their next open.
constexpr int currentVersion = 2;

// The version recorded in the book; 0 when none is (no index yet, or one built
// before versions were recorded), -1 when it cannot be read.
int recordedVersion(QSqlDatabase& book);

// Drops any index the book holds, builds both tables from the hadith rows and
// records currentVersion, all in one transaction: a failure (logged) leaves
// the book as it was, so the next open tries again. The book keeps a
// write-ahead log from then on. Takes no lock of the
// program's; a book whose index another connection has just built is left as it is.
bool build(QSqlDatabase& book);

} // namespace SearchIndex
