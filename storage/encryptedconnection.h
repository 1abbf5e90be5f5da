// Every connection to an encrypted database file is made and keyed here: a
// name of its own (connections are per thread and per object), the 20 s busy
// time-out that orders writers across connections, and the key statement.
// The callers log a failure in their own words.
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// A new, unopened connection to the file at path.
QSqlDatabase addEncryptedConnection(const QString& path);

struct EncryptedOpen
{
    enum class Step { None, Open, Key };
    // The step that failed; None when the connection is open and keyed.
    Step failed = Step::None;
    QSqlError error;
    // The statement that failed (the key step), for the log.
    QString statement;

    bool ok() const { return failed == Step::None; }
};

// Opens the connection and applies the key (hex, as stored). A key of any
// other form never reaches the SQL text: it fails the key step. A wrong key
// does not fail here; the first real statement on the connection does.
EncryptedOpen openEncrypted(QSqlDatabase& connection, const QByteArray& hexKey);
