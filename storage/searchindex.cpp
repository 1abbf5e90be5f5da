#include "searchindex.h"
#include "arabicfold.h"
#include "logmacros.h"
#include "sqlmap.h"
#include "storagelogging.h"
#include "storedstatement.h"
#include "textformat.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
const QString indexDoc = QStringLiteral("searchindex");
const char buildSignature[] = "bool SearchIndex::build(QSqlDatabase&)";

bool reported(bool ok, const char* where, const QSqlQuery& query)
{
    if (!ok)
        lCritical(dbBookManagerLog) << where << ";" << query.lastError() << ";" << query.lastQuery();
    return ok;
}

bool runAll(QSqlDatabase& book, std::initializer_list<const char*> ids)
{
    for (const char* id : ids) {
        QSqlQuery query(book);
        if (!reported(StoredStatement::run(query, indexDoc, QLatin1String(id)), buildSignature, query))
            return false;
    }
    return true;
}

bool hasTable(QSqlDatabase& book, const QString& name)
{
    QSqlQuery query(book);
    return query.exec(StoredStatement::tableExistsSql(name)) && query.next();
}

bool fill(QSqlDatabase& book)
{
    QSqlQuery rows(book);
    if (!reported(StoredStatement::run(rows, indexDoc, QStringLiteral("selectHadiths")), buildSignature, rows))
        return false;
    // One prepared insert per table for every row of the build.
    QSqlQuery words(book);
    QSqlQuery arabic(book);
    if (!reported(words.prepare(QStringLiteral("INSERT INTO fts_hadith(rowid, uz_content, ar_content) VALUES "
                                               "(:rowid, :uz_content, :ar_content)")),
            buildSignature, words)
        || !reported(arabic.prepare(getSqlQuery(indexDoc, QStringLiteral("insertArabic"))), buildSignature, arabic))
        return false;
    while (rows.next()) {
        const int rowid = int(rows.value(0).toUInt());
        const QString arContent = removeTags(rows.value(2).toString());
        words.bindValue(QStringLiteral(":rowid"), rowid);
        words.bindValue(QStringLiteral(":uz_content"), removeTags(rows.value(1).toString()));
        words.bindValue(QStringLiteral(":ar_content"), arContent);
        arabic.bindValue(QStringLiteral(":rowid"), rowid);
        arabic.bindValue(QStringLiteral(":ar_content"), foldArabic(arContent));
        if (!reported(words.exec(), buildSignature, words) || !reported(arabic.exec(), buildSignature, arabic))
            return false;
    }
    // A read that broke off half-way must not leave a half-built index behind.
    return reported(!rows.lastError().isValid(), buildSignature, rows);
}

bool buildIndex(QSqlDatabase& book)
{
    // The write lock first, then a second look: another connection (the window
    // and the search across books may open the same book at once) may have
    // built the index while this one waited, and then nothing is left to do.
    {
        QSqlQuery begin(book);
        if (!reported(begin.exec(QStringLiteral("BEGIN IMMEDIATE")), buildSignature, begin))
            return false;
    }
    if (SearchIndex::recordedVersion(book) >= SearchIndex::currentVersion
        && hasTable(book, QStringLiteral("fts_hadith")) && hasTable(book, QStringLiteral("fts_hadith_ar"))) {
        book.commit();
        return true;
    }
    bool ok = runAll(book,
                  { "dropHadithIndex", "dropArabicIndex", "createHadithIndex", "createArabicIndex",
                      "createVersionTable", "raiseHadithBuildMemory", "raiseArabicBuildMemory" })
        && fill(book) && runAll(book, { "resetHadithBuildMemory", "resetArabicBuildMemory" });
    if (ok) {
        QSqlQuery record(book);
        ok = reported(StoredStatement::run(record, indexDoc, QStringLiteral("recordVersion"),
                          [](QSqlQuery& q) { q.bindValue(QStringLiteral(":version"), SearchIndex::currentVersion); }),
            buildSignature, record);
    }
    if (ok && !book.commit()) {
        lCritical(dbBookManagerLog) << buildSignature << ";" << book.lastError();
        ok = false;
    }
    if (!ok)
        book.rollback();
    return ok;
}

}

namespace SearchIndex {

int recordedVersion(QSqlDatabase& book)
{
    QSqlQuery query(book);
    if (!reported(query.exec(StoredStatement::tableExistsSql(QStringLiteral("ravsal_search_index"))),
            "int SearchIndex::recordedVersion(QSqlDatabase&)", query))
        return -1;
    if (!query.next())
        return 0;
    query.finish();
    if (!reported(StoredStatement::run(query, indexDoc, QStringLiteral("selectVersion")),
            "int SearchIndex::recordedVersion(QSqlDatabase&)", query))
        return -1;
    return query.next() ? query.value(0).toInt() : 0;
}

bool build(QSqlDatabase& book)
{
    const bool ok = buildIndex(book);
    // The index is a book's only write; once it is in, the book keeps a
    // write-ahead log, so that its readers (the window, the search across books)
    // read on while a later build writes and commits. Switched after the first
    // build, not before: a fresh download's index, written by nobody but its
    // install, then goes into the file once, not into the log and again into
    // the file at the checkpoint.
    if (ok) {
        QSqlQuery journal(book);
        if (!journal.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
            lDebug(dbBookManagerLog) << "journal mode unchanged:" << journal.lastError().text();
    }
    return ok;
}

} // namespace SearchIndex
