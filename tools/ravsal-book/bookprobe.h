// A look into an encrypted database before the reader's classes open it: does
// the key open it, and which tables does it hold. Opens read-only, so neither
// a wrong key nor a foreign file is ever written to.
#pragma once

#include <QByteArray>
#include <QStringList>

namespace bookprobe {

// False with a reason when the file cannot be opened or read with `hexKey`
// (a wrong key, or no SQLite database at all).
bool readTables(const QString& path, const QByteArray& hexKey, QStringList& tables, QString& error);

// SQLite's integrity check over the whole file: true when it reports "ok";
// otherwise `problems` holds what it found (or why it could not run).
bool checkIntegrity(const QString& path, const QByteArray& hexKey, QStringList& problems);

// The journal of an interrupted write beside `path` ("-journal" or "-wal",
// not empty), or empty. With one present a read-only open fails whatever the key.
QString leftoverJournal(const QString& path);

// The tables every book database has; the first one missing from `tables`, or empty.
QString missingBookTable(const QStringList& tables);

} // namespace bookprobe
