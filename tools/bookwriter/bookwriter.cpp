/*
 * Builds encrypted SQLite databases through the SQLCipher Qt driver. writeBookDatabase fills the
 * kitaab, baab, hadith, appendix and optional muqaddima tables from a BookSource, and
 * writeIntroDatabase fills the muqaddima table alone. Both pass a filling lambda to
 * writeEncrypted, which checks the key and the target, then creates "<target>.part". It keys that
 * file, runs the lambda inside one transaction and renames the part over the target only after a
 * successful commit. execAll and insertTitled are the helpers the lambdas share; each stops at the
 * first SQL error and reports it through the error string.
 */
#include "bookwriter.h"
#include "sqlcipher/sqlcipherdriver.h"
#include "storedstatement.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <cstdio>
#include <functional>

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("BookWriter", text);
}

// Executed in this order, one statement at a time; the inserts below bind their values by
// position, so their value order must follow the column order written here.
const char* const bookSchema[] = {
    "CREATE TABLE ravsal_kitaab (id INTEGER PRIMARY KEY, ar_title TEXT, uz_title TEXT, uz_title_plain TEXT, "
    "kitaab_number INTEGER, content TEXT)",
    "CREATE TABLE ravsal_baab (id INTEGER PRIMARY KEY, id_kitaab INTEGER, ar_title TEXT, uz_title TEXT, "
    "uz_title_plain TEXT, baab_number INTEGER, content TEXT)",
    "CREATE TABLE ravsal_hadith (id INTEGER PRIMARY KEY, id_baab INTEGER, id_kitaab INTEGER, uz_content TEXT, "
    "ar_content TEXT, hadis_nr INTEGER)",
    "CREATE INDEX ravsal_baab_kitaab ON ravsal_baab (id_kitaab)",
    "CREATE INDEX ravsal_hadith_baab ON ravsal_hadith (id_baab)",
    "CREATE TABLE ravsal_appendix (id INTEGER PRIMARY KEY, title TEXT, content TEXT)",
};
// Created only for a book with introductions, so a book without them has no muqaddima table at
// all; the intro database consists of this table alone.
const char muqaddimaSchema[] = "CREATE TABLE ravsal_muqaddima (id INTEGER PRIMARY KEY, uz_title TEXT, content TEXT)";

// Opens a fresh encrypted file at `path`, runs `fill` in one transaction and
// renames the file over `target` when everything succeeded.
bool writeEncrypted(const QString& target, const QByteArray& hexKey, QString& error,
    const std::function<bool(QSqlDatabase&, QString&)>& fill)
{
    // An empty statement means the key was rejected; nothing is created or removed in that case.
    const QString keyStatement = StoredStatement::keyStatement(hexKey);
    if (keyStatement.isEmpty()) {
        error = tr("the key must be 64 hexadecimal digits");
        return false;
    }
    // A read-only output is the publisher's way of saying "keep this one";
    // replacing it by rename would ignore that.
    const QFileInfo existing(target);
    // The mode bits, not access(): root may write anything.
    const QFile::Permissions writable = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    // Checked before the part file exists, so a refused target leaves no extra file behind.
    if (existing.exists() && !(existing.permissions() & writable)) {
        error = tr("%1 is read-only; it was left as it is").arg(target);
        return false;
    }
    const QString part = target + QStringLiteral(".part");
    // Drops a part file left from an earlier failed run so the new database starts empty.
    QFile::remove(part);
    registerSqlCipherDriver();
    // A fresh connection name per call keeps repeated or concurrent writes from sharing one Qt
    // connection.
    const QString name = QUuid::createUuid().toString();
    bool ok = false;
    {
        // Scoped so that db and query are destroyed before removeDatabase below, which expects no
        // live handle on the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITECIPHER"), name);
        db.setDatabaseName(part);
        if (!db.open()) {
            error = tr("cannot create %1: %2").arg(part, db.lastError().text());
        } else {
            QSqlQuery query(db);
            // The key statement runs before the transaction and before any schema statement
            // touches the file; fill runs only if both succeeded.
            ok = query.exec(keyStatement) && db.transaction();
            if (ok)
                ok = fill(db, error);
            if (ok && !db.commit()) {
                error = db.lastError().text();
                ok = false;
            }
            // Failures that set no message, such as the key statement or opening the transaction,
            // fall back to this query's last error.
            if (!ok && error.isEmpty())
                error = query.lastError().text();
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    // The new file keeps the mode of the one it replaces.
    if (ok && existing.exists())
        QFile::setPermissions(part, existing.permissions());
    // std::rename is used because QFile::rename refuses to replace an existing file; until this
    // point the old target is untouched.
    if (ok && std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        error = tr("cannot move %1 to %2").arg(part, target);
        ok = false;
    }
    // Any failure, a failed rename included, deletes the part so only the previous target remains.
    if (!ok)
        QFile::remove(part);
    return ok;
}

bool execAll(QSqlDatabase& db, std::initializer_list<const char*> statements, QString& error)
{
    QSqlQuery query(db);
    for (const char* sql : statements) {
        if (!query.exec(QString::fromLatin1(sql))) {
            error = query.lastError().text();
            return false;
        }
    }
    return true;
}

// Prepares sql once and executes it per item, binding id, title and content to placeholders 0, 1
// and 2; an empty list inserts nothing and succeeds.
bool insertTitled(QSqlDatabase& db, const QString& sql, const QList<BookSource::Titled>& items, QString& error)
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const auto& item : items) {
        query.bindValue(0, item.id);
        query.bindValue(1, item.title);
        query.bindValue(2, item.content);
        if (!query.exec()) {
            error = query.lastError().text();
            return false;
        }
    }
    return true;
}
}

bool writeBookDatabase(const QString& path, const QByteArray& hexKey, const BookSource& book, QString& error)
{
    // Runs inside writeEncrypted's transaction, so returning false leaves the target as it was; a
    // duplicate id in any table fails its primary key and aborts the whole book.
    return writeEncrypted(path, hexKey, error, [&](QSqlDatabase& db, QString& err) {
        for (const char* sql : bookSchema) {
            if (!execAll(db, { sql }, err))
                return false;
        }
        if (book.hasIntroductions && !execAll(db, { muqaddimaSchema }, err))
            return false;

        QSqlQuery kitaabs(db), baabs(db), hadiths(db);
        kitaabs.prepare(QStringLiteral("INSERT INTO ravsal_kitaab VALUES (?, ?, ?, ?, ?, ?)"));
        baabs.prepare(QStringLiteral("INSERT INTO ravsal_baab VALUES (?, ?, ?, ?, ?, ?, ?)"));
        hadiths.prepare(QStringLiteral("INSERT INTO ravsal_hadith VALUES (?, ?, ?, ?, ?, ?)"));
        // Parents go in before their children and each child row repeats its parents' ids: a baab
        // stores its kitaab id, a hadith both its baab and kitaab ids, matching the id_kitaab and
        // id_baab indexes.
        for (const auto& kitaab : book.kitaabs) {
            const QVariantList kv { kitaab.id, kitaab.arTitle, kitaab.uzTitle, kitaab.uzTitlePlain, kitaab.number,
                kitaab.content };
            for (int i = 0; i < kv.size(); ++i)
                kitaabs.bindValue(i, kv.at(i));
            if (!kitaabs.exec()) {
                err = kitaabs.lastError().text();
                return false;
            }
            for (const auto& baab : kitaab.baabs) {
                const QVariantList bv { baab.id, kitaab.id, baab.arTitle, baab.uzTitle, baab.uzTitlePlain, baab.number,
                    baab.content };
                for (int i = 0; i < bv.size(); ++i)
                    baabs.bindValue(i, bv.at(i));
                if (!baabs.exec()) {
                    err = baabs.lastError().text();
                    return false;
                }
                for (const auto& hadith : baab.hadiths) {
                    const QVariantList hv { hadith.id, baab.id, kitaab.id, hadith.uzContent, hadith.arContent,
                        hadith.number };
                    for (int i = 0; i < hv.size(); ++i)
                        hadiths.bindValue(i, hv.at(i));
                    if (!hadiths.exec()) {
                        err = hadiths.lastError().text();
                        return false;
                    }
                }
            }
        }
        if (!insertTitled(db, QStringLiteral("INSERT INTO ravsal_appendix VALUES (?, ?, ?)"), book.appendices, err))
            return false;
        // Without introductions the muqaddima table was never created, so its insert is skipped
        // and the book still succeeds.
        return !book.hasIntroductions
            || insertTitled(
                db, QStringLiteral("INSERT INTO ravsal_muqaddima VALUES (?, ?, ?)"), book.introductions, err);
    });
}

bool writeIntroDatabase(
    const QString& path, const QByteArray& hexKey, const QList<BookSource::Titled>& articles, QString& error)
{
    return writeEncrypted(path, hexKey, error, [&](QSqlDatabase& db, QString& err) {
        return execAll(db, { muqaddimaSchema }, err)
            && insertTitled(db, QStringLiteral("INSERT INTO ravsal_muqaddima VALUES (?, ?, ?)"), articles, err);
    });
}
