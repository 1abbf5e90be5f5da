// Installing a downloaded book: the key is checked, the downloaded file must
// open with it, the key and version are stored, and only then the file is
// renamed over the old book. At every moment either the old or the new book
// opens with the stored key.
#pragma once

#include <QByteArray>
#include <QString>

class DbManager;

namespace BookInstall {

// A key the server may send: exactly 64 hexadecimal digits.
bool isWellFormedKey(const QByteArray& key);

// Replaces "to" by "from" in one step (the old file is never deleted first).
bool replaceFile(const QString& from, const QString& to, QString& error);

// Installs "<books>/<id>.dbtmp" as "<books>/<id>.db". On failure the old book,
// its stored key and version are as they were, and error holds what to log.
bool install(DbManager& db, quint32 bookId, const QByteArray& key, quint32 version, QString& error);

} // namespace BookInstall
