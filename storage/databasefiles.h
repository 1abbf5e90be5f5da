// A database on disk is its file and the files SQLite keeps beside it: the
// write-ahead log "-wal", its index "-shm", and the "-journal" of files from
// before the log. Whatever deletes, replaces, copies or sets aside a database
// does it to all of them: a log left beside another file at the same path
// would be applied to that file and ruin it.
#pragma once

#include <QString>
#include <QStringList>

class QSqlDatabase;

namespace DatabaseFiles {

// "-wal", "-shm", "-journal".
const QStringList& companionSuffixes();

// Moves the log's pages into the file and empties the log; false when a reader
// on another connection keeps some of it (they stay in the log, nothing is lost).
bool checkpoint(QSqlDatabase& connection);

// Whether a log with pages in it lies beside path.
bool hasPendingLog(const QString& path);

// Removes the companions left beside path (before a new file is made there),
// then the file itself when withFile. True when none of them is left.
bool remove(const QString& path, QString& error, bool withFile = true);

// Puts "from" in the place of "to" in one step; the old file is never deleted
// first. "from" must be closed with its log checkpointed: a log with pages
// beside it refuses the move, which would lose them. The companions of "to"
// belong to the file it replaces and go before it does.
bool replace(const QString& from, const QString& to, QString& error);

// Renames the file and its companions to "kept" and the same suffixes, the
// companions first: no log of the old file stays beside a new one at path (one
// that cannot be renamed is removed, and error says so). True when the file moved.
bool setAside(const QString& path, const QString& kept, QString& error);

// Copies the file and its log (if it holds pages) to "to"; checkpoint first to
// copy the file alone.
bool copy(const QString& from, const QString& to, QString& error);

} // namespace DatabaseFiles
