// Running stored statements and raw SQL on a connection; shared by the three
// database classes, which add their own locking and error logging.
#pragma once

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <functional>

class QSqlDatabase;
class QSqlQuery;

namespace StoredStatement {

using Binder = std::function<void(QSqlQuery&)>;

// Prepares statement `id` of SQL-map `document` (with "%1" replaced by
// `idList` when the statement has it), binds and executes it.
bool run(
    QSqlQuery& query, const QString& document, const QString& id, const Binder& bind = {}, const QString& idList = {});

// Raw SQL without parameters. The list form starts with a record holding one
// field "rowid" (the last insert id) followed by every row; the single form
// holds "rowid" plus the first row's fields, or the first column with a null
// value when no row came back.
bool execRaw(QSqlQuery& query, QList<QSqlRecord>& records, const QString& sql);
bool execRaw(QSqlQuery& query, QSqlRecord& record, const QString& sql);

// The statement that checks for a table (query succeeded, table exists).
QString tableExistsSql(const QString& name);

// "PRAGMA key" for a raw key of 64 (or 96) hexadecimal digits; empty when the
// key has any other form, so that nothing foreign reaches the SQL text.
QString keyStatement(const QByteArray& hexKey);

} // namespace StoredStatement
