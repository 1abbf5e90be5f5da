/*
 * Each function opens its own short-lived read-only SQLCipher connection under a fresh name,
 * applies the key, runs its query and removes the connection again, so no probe leaves a
 * connection behind or clashes with another. The inspect command calls readTables first, then
 * missingBookTable on the tables it found, and calls checkIntegrity only after the key has opened
 * the file. When readTables fails, leftoverJournal tells an interrupted write apart from a wrong
 * key.
 */
#include "bookprobe.h"

#include "sqlcipher/sqlcipherdriver.h"
#include "storedstatement.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace bookprobe {

bool readTables(const QString& path, const QByteArray& hexKey, QStringList& tables, QString& error)
{
    if (!QFileInfo(path).isFile()) {
        error = QCoreApplication::translate("bookprobe", "%1 is not a file").arg(path);
        return false;
    }
    registerSqlCipherDriver();
    // A random UUID as the connection name keeps repeated probes from reusing or replacing a
    // connection that Qt already holds under a fixed name.
    const QString name = QUuid::createUuid().toString();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITECIPHER"), name);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(path);
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery query(db);
            // With SQLCipher a wrong key usually shows up only at the first read of sqlite_master
            // below, and ok carries that failure.
            ok = query.exec(StoredStatement::keyStatement(hexKey));
            // A wrong key is an expected answer here, not something for the cipher's own error
            // log (the level holds only once a key has initialised the cipher).
            query.exec(QStringLiteral("PRAGMA cipher_log_level = NONE"));
            ok = ok && query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view')"));
            if (ok) {
                tables.clear();
                while (query.next())
                    tables << query.value(0).toString();
            } else {
                error = query.lastError().databaseText();
            }
            // The statement is finished before close, so no active query keeps the connection
            // busy.
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool checkIntegrity(const QString& path, const QByteArray& hexKey, QStringList& problems)
{
    registerSqlCipherDriver();
    const QString name = QUuid::createUuid().toString();
    problems.clear();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITECIPHER"), name);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(path);
        if (!db.open()) {
            problems << db.lastError().text();
        } else {
            QSqlQuery query(db);
            // The key and log-level results are not checked here: with a key that does not work,
            // the integrity check itself fails and its error becomes the problem reported.
            query.exec(StoredStatement::keyStatement(hexKey));
            query.exec(QStringLiteral("PRAGMA cipher_log_level = NONE"));
            if (query.exec(QStringLiteral("PRAGMA integrity_check"))) {
                while (query.next())
                    problems << query.value(0).toString();
                // An error while stepping through the rows is added after the rows already read.
                if (query.lastError().isValid())
                    problems << query.lastError().databaseText();
            } else {
                problems << query.lastError().databaseText();
            }
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    // A healthy file yields exactly one row, "ok"; any other list is handed back as the problems.
    if (problems == QStringList { QStringLiteral("ok") }) {
        problems.clear();
        return true;
    }
    return false;
}

QString leftoverJournal(const QString& path)
{
    // "-journal" is checked before "-wal", so the first non-empty one is named; empty files are
    // skipped.
    for (const char* suffix : { "-journal", "-wal" }) {
        const QFileInfo journal(path + QLatin1String(suffix));
        if (journal.isFile() && journal.size() > 0)
            return journal.filePath();
    }
    return {};
}

QString missingBookTable(const QStringList& tables)
{
    // The tables are checked in this fixed order; e.g. a file with only ravsal_kitaab and
    // ravsal_hadith reports "ravsal_baab".
    for (const char* table : { "ravsal_kitaab", "ravsal_baab", "ravsal_hadith", "ravsal_appendix" }) {
        if (!tables.contains(QLatin1String(table)))
            return QLatin1String(table);
    }
    return {};
}

} // namespace bookprobe
