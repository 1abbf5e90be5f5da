/*
 * Builds and runs SQL on a caller's QSqlQuery, always in forward-only mode. run() takes statement
 * text from the SQL map, fills its "%1" with an id list, then prepares, binds through the callback
 * and executes. The execRaw forms run parameterless SQL and return a leading "rowid" record
 * holding the last insert id, followed by row data, then clear the query. tableExistsSql and
 * keyStatement build SQL text, escaping the name or rejecting a key that is not hex.
 */
#include "storedstatement.h"
#include "sqlmap.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>

namespace StoredStatement {

bool run(QSqlQuery& query, const QString& document, const QString& id, const Binder& bind, const QString& idList)
{
    // Every reader walks its rows once: no need to keep them all.
    query.setForwardOnly(true);
    QString sql = getSqlQuery(document, id);
    // Only statements with a placeholder take the id list; arg() on text without one logs a
    // warning.
    if (sql.contains(QLatin1String("%1")))
        sql = sql.arg(idList);
    if (!query.prepare(sql))
        return false;
    if (bind)
        bind(query);
    return query.exec();
}

namespace {
    QSqlRecord rowidRecord(const QSqlQuery& query)
    {
        QSqlRecord record;
        // The id is read right after exec(), before any row is stepped.
        record.append(QSqlField(QStringLiteral("rowid"), QVariant::LongLong));
        record.setValue(0, query.lastInsertId());
        return record;
    }
}

bool execRaw(QSqlQuery& query, QList<QSqlRecord>& records, const QString& sql)
{
    query.setForwardOnly(true);
    if (!query.exec(sql))
        return false;
    records.clear();
    records.append(rowidRecord(query));
    while (query.next())
        records.append(query.record());
    // Releases the statement and its rows once they have been copied out.
    query.clear();
    return true;
}

bool execRaw(QSqlQuery& query, QSqlRecord& record, const QString& sql)
{
    query.setForwardOnly(true);
    if (!query.exec(sql))
        return false;
    record = rowidRecord(query);
    if (query.next()) {
        const QSqlRecord row = query.record();
        for (int i = 0; i < row.count(); ++i)
            record.append(row.field(i));
    } else {
        // With no row, the column's field is kept with its value cleared, so callers still see the
        // column.
        QSqlField first = query.record().field(0);
        first.clear();
        record.append(first);
    }
    query.clear();
    return true;
}

QString tableExistsSql(const QString& name)
{
    QString quoted = name;
    // Doubles single quotes as SQL string literals require: O'Neil becomes 'O''Neil'.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='%1';").arg(quoted);
}

QString keyStatement(const QByteArray& hexKey)
{
    // Anchored, so the whole key must be hex; 64 digits is a 32-byte key.
    static const QRegularExpression hex(QStringLiteral("^(?:[0-9A-Fa-f]{64}|[0-9A-Fa-f]{96})$"));
    const QString key = QString::fromLatin1(hexKey);
    if (!hex.match(key).hasMatch())
        return QString();
    return QStringLiteral("PRAGMA key=\"x'%1'\"").arg(key);
}

} // namespace StoredStatement
