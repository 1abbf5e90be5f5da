#include "hadithsearch.h"
#include "logmacros.h"
#include "storagelogging.h"
#include "storedstatement.h"

#include <QRegExp>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace {
const QString hadithDoc = QStringLiteral("hadith");

bool succeeded(bool ok, const char* where, const QSqlQuery& query)
{
    if (!ok || query.lastError().isValid()) {
        lCritical(dbBookManagerLog) << where << ";" << query.lastError() << ";" << query.lastQuery();
        return false;
    }
    return true;
}
}

QString HadithSearch::ftsQuery(const QString& typed)
{
    // Every term costs FTS5 a pass over its doclists, and a short prefix stands
    // for thousands of terms: a repeated word counts once, and the words and
    // characters of one search are bounded.
    const QStringList words
        = typed.left(maxSearchCharacters).split(QRegExp(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QStringList terms;
    QSet<QString> seen;
    bool shortPrefixTaken = false;
    for (QString term : words) {
        if (terms.size() == maxSearchWords)
            break;
        if (seen.contains(term.toLower()))
            continue;
        seen.insert(term.toLower());
        // A prefix of one or two letters stands for thousands of terms: the first
        // one (what a reader types as a search begins) stays a prefix, any
        // further one matches as a whole word.
        const bool isShort = term.size() < minPrefixLength;
        const bool prefix = !isShort || !shortPrefixTaken;
        shortPrefixTaken = shortPrefixTaken || isShort;
        term.replace(QLatin1Char('"'), QLatin1String("\"\""));
        terms << QLatin1Char('"') + term + (prefix ? QLatin1String("\"*") : QLatin1String("\""));
    }
    return terms.join(QLatin1Char(' '));
}

int HadithSearch::count(QSqlDatabase& book, const QString& typed)
{
    const QString match = ftsQuery(typed);
    if (match.isEmpty() || !book.isOpen())
        return 0;
    QSqlQuery query(book);
    const bool ok = StoredStatement::run(query, hadithDoc, QStringLiteral("hadithFindRows"),
        [&](QSqlQuery& q) { q.bindValue(QStringLiteral(":search_word"), match); });
    const int total = ok && query.next() ? query.value(QStringLiteral("total")).toInt() : 0;
    return succeeded(ok, "int HadithSearch::count(QSqlDatabase&, const QString&)", query) ? total : 0;
}

QList<SearchedHadith> HadithSearch::page(QSqlDatabase& book, const QString& typed, int page)
{
    QList<SearchedHadith> hits;
    const QString match = ftsQuery(typed);
    if (match.isEmpty() || page < 1 || !book.isOpen())
        return hits;
    QSqlQuery query(book);
    const bool ok = StoredStatement::run(query, hadithDoc, QStringLiteral("hadithFind"), [&](QSqlQuery& q) {
        q.bindValue(QStringLiteral(":search_word"), match);
        q.bindValue(QStringLiteral(":from"), (page - 1) * pageSize);
        q.bindValue(QStringLiteral(":to"), pageSize);
    });
    while (ok && query.next()) {
        SearchedHadith hit;
        hit.setHadithId(query.value(QStringLiteral("hadith_id")).toUInt());
        hit.setHadithName(query.value(QStringLiteral("hadith_name")).toString());
        hit.setBaabId(query.value(QStringLiteral("baab_id")).toUInt());
        hit.setBaabName(query.value(QStringLiteral("baab_name")).toString());
        hit.setBaabOrder(query.value(QStringLiteral("baab_order")).toUInt());
        hit.setKitaabId(query.value(QStringLiteral("kitaab_id")).toUInt());
        hit.setKitaabName(query.value(QStringLiteral("kitaab_name")).toString());
        hit.setKitaabOrder(query.value(QStringLiteral("kitaab_order")).toUInt());
        hits.append(hit);
    }
    // A row that fails to come back ends the page early: say so.
    succeeded(ok, "QList<SearchedHadith> HadithSearch::page(QSqlDatabase&, const QString&, int)", query);
    return hits;
}
