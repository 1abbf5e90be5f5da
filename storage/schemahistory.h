// What each step of the schema history leaves behind, so that a database whose
// version row is lost can be placed in the history by its tables and columns.
// Pure logic: the caller reads the schema.
#pragma once

#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QString>

namespace SchemaHistory {

// Table name -> column names, all lower case.
using Schema = QHash<QString, QSet<QString>>;

// True when the statement is a CREATE TABLE or ALTER TABLE ... ADD COLUMN whose
// result is already in the schema (the table with all its columns, or the
// column). Any other statement leaves no mark that can be checked: false.
bool effectPresent(const QString& sql, const Schema& schema);

// The highest position in the migration list (the array loadMigrations() gives)
// whose statements all left their marks in the schema; -1 when none did.
int derivedVersion(const QJsonArray& versions, const Schema& schema);

} // namespace SchemaHistory
