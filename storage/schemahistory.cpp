/*
 * Places a database in its migration history by checking, newest step first, whether every CREATE
 * TABLE and ALTER TABLE ADD COLUMN of a step already shows in a table-to-columns map.
 * effectPresent judges one statement, columnNames splits a CREATE TABLE column list for it, and
 * derivedVersion walks the steps and asks effectPresent about each statement that is not a DROP.
 */
#include "schemahistory.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace SchemaHistory {

namespace {

    // The column names of a CREATE TABLE column list: the first word of every
    // definition at the outer level (constraints such as PRIMARY KEY (a) are
    // not columns).
    QSet<QString> columnNames(const QString& list)
    {
        // An optional opening double quote, backtick or bracket is skipped, so "name", `name` and
        // [name] all give name.
        static const QRegularExpression firstWord(QStringLiteral("^\\s*[\"`\\[]?(\\w+)"));
        static const QSet<QString> constraints { QStringLiteral("primary"), QStringLiteral("unique"),
            QStringLiteral("check"), QStringLiteral("foreign"), QStringLiteral("constraint") };
        QSet<QString> names;
        int depth = 0;
        int start = 0;
        // The loop runs one past the end with a made-up comma, so the last definition is handled
        // like the others; commas inside parentheses, as in NUMERIC(10,2), do not split.
        for (int i = 0; i <= list.size(); ++i) {
            const QChar c = i < list.size() ? list.at(i) : QLatin1Char(',');
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')'))
                --depth;
            else if (c == QLatin1Char(',') && depth == 0) {
                const QRegularExpressionMatch m = firstWord.match(list.mid(start, i - start));
                const QString name = m.captured(1).toLower();
                if (m.hasMatch() && !constraints.contains(name))
                    names.insert(name);
                start = i + 1;
            }
        }
        return names;
    }

} // namespace

bool effectPresent(const QString& sql, const Schema& schema)
{
    static const QRegularExpression create(
        QStringLiteral("^\\s*create\\s+table\\s+(?:if\\s+not\\s+exists\\s+)?(\\w+)\\s*\\((.*)\\)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression addColumn(
        QStringLiteral("^\\s*alter\\s+table\\s+(\\w+)\\s+add\\s+(?:column\\s+)?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);

    QRegularExpressionMatch m = create.match(sql);
    if (m.hasMatch()) {
        const auto table = schema.constFind(m.captured(1).toLower());
        // The table may hold more columns than the statement names, since later ALTERs add to it.
        // For CREATE TABLE t (id INTEGER, name TEXT, UNIQUE (name)) the set checked is {id, name}.
        return table != schema.constEnd() && table->contains(columnNames(m.captured(2)));
    }
    m = addColumn.match(sql);
    if (m.hasMatch()) {
        const auto table = schema.constFind(m.captured(1).toLower());
        return table != schema.constEnd() && table->contains(m.captured(2).toLower());
    }
    return false;
}

int derivedVersion(const QJsonArray& versions, const Schema& schema)
{
    // From the last step down, so the step returned is the highest whose marks are all there.
    for (int i = versions.size() - 1; i >= 0; --i) {
        const QJsonArray queries = versions.at(i).toObject().value(QStringLiteral("queries")).toArray();
        bool marked = false;
        bool allPresent = true;
        for (const QJsonValue& query : queries) {
            const QString sql = query.toObject().value(QStringLiteral("sql")).toString();
            // A DROP leaves nothing to find; the CREATE after it does.
            if (sql.trimmed().startsWith(QLatin1String("drop"), Qt::CaseInsensitive))
                continue;
            // A step made only of DROPs, or of no statements, marks nothing and is never chosen.
            marked = true;
            allPresent = allPresent && effectPresent(sql, schema);
        }
        if (marked && allPresent)
            return i;
    }
    return -1;
}

} // namespace SchemaHistory
