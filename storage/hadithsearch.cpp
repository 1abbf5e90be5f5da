#include "hadithsearch.h"
#include "arabicfold.h"
#include "logmacros.h"
#include "storagelogging.h"
#include "storedstatement.h"

#include <QRegExp>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {
const QString hadithDoc = QStringLiteral("hadith");
// As many words as the snippet of hadith/hadithFind holds.
constexpr int snippetWords = 10;

bool succeeded(bool ok, const char* where, const QSqlQuery& query, QSqlError* error)
{
    if (!ok || query.lastError().isValid()) {
        lCritical(dbBookManagerLog) << where << ";" << query.lastError() << ";" << query.lastQuery();
        if (error)
            *error = query.lastError();
        return false;
    }
    return true;
}
}

HadithSearch::Match HadithSearch::match(const QString& typed)
{
    // Every term costs FTS5 a pass over its doclists, and a short prefix stands
    // for thousands of terms: a repeated word counts once, and the words and
    // characters of one search are bounded.
    const QStringList words
        = typed.left(maxSearchCharacters).split(QRegExp(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QStringList terms, arabicTerms;
    QSet<QString> seen;
    bool shortPrefixTaken = false;
    for (const QString& word : words) {
        if (terms.size() + arabicTerms.size() == maxSearchWords)
            break;
        QString term = foldArabic(word);
        // Punctuation standing alone (pasted Arabic brings "،" and ":") is no
        // word: as an empty phrase it would make a search of both tables find nothing.
        const bool hasLetter = std::any_of(term.cbegin(), term.cend(), [](QChar c) { return c.isLetterOrNumber(); });
        if (!hasLetter || seen.contains(term.toLower()))
            continue;
        seen.insert(term.toLower());
        // A prefix of one or two letters stands for thousands of terms: the first
        // one (what a reader types as a search begins) stays a prefix, any
        // further one matches as a whole word.
        const bool isShort = term.size() < minPrefixLength;
        const bool prefix = !isShort || !shortPrefixTaken;
        shortPrefixTaken = shortPrefixTaken || isShort;
        const bool arabic = containsArabicLetter(term);
        term.replace(QLatin1Char('"'), QLatin1String("\"\""));
        (arabic ? arabicTerms : terms) << QLatin1Char('"') + term
                + (prefix ? QLatin1String("\"*") : QLatin1String("\""));
    }
    return { terms.join(QLatin1Char(' ')), arabicTerms.join(QLatin1Char(' ')) };
}

QString HadithSearch::ftsQuery(const QString& typed)
{
    return match(typed).words;
}

namespace {
// The statements for a match: the Arabic index, fts_hadith, or both.
QString statement(const HadithSearch::Match& match, const char* words, const char* arabic, const char* mixed)
{
    const char* id = match.arabic.isEmpty() ? words : match.words.isEmpty() ? arabic : mixed;
    return QLatin1String(id);
}

void bindMatch(QSqlQuery& query, const HadithSearch::Match& match)
{
    if (!match.words.isEmpty())
        query.bindValue(QStringLiteral(":search_word"), match.words);
    if (!match.arabic.isEmpty())
        query.bindValue(QStringLiteral(":arabic_word"), match.arabic);
}

// The first `count` words of a text, "..." when more follows: the name of a
// hit whose words are all in its Arabic text, as FTS5 names a hit it finds in
// no column of the snippet.
QString leadingWords(const QString& text, int count)
{
    int words = 0;
    bool inWord = false;
    for (int i = 0; i < text.size(); ++i) {
        const bool wordChar = text.at(i).isLetterOrNumber() || text.at(i).isMark();
        if (wordChar && !inWord && words++ == count)
            return text.left(i).trimmed() + QLatin1String("...");
        inWord = wordChar;
    }
    return text;
}
}

QString HadithSearch::fromFirstHit(const QString& snippet, int wordsBefore)
{
    const int hit = snippet.indexOf(QLatin1String("<b>"));
    int at = hit;
    for (int words = 0; at > 0 && words < wordsBefore; ++words) {
        while (at > 0 && snippet.at(at - 1).isSpace())
            --at;
        while (at > 0 && !snippet.at(at - 1).isSpace())
            --at;
    }
    // Only words before the hit: the snippet is cut after the spaces before them.
    if (at <= 0)
        return snippet;
    const QString kept = snippet.mid(at);
    return kept.startsWith(QLatin1String("...")) ? kept : QLatin1String("...") + kept;
}

int HadithSearch::count(QSqlDatabase& book, const QString& typed, QSqlError* error)
{
    const Match terms = match(typed);
    if (terms.isEmpty() || !book.isOpen())
        return 0;
    QSqlQuery query(book);
    const bool ok = StoredStatement::run(query, hadithDoc,
        statement(terms, "hadithFindRows", "hadithFindArabicRows", "hadithFindMixedRows"),
        [&](QSqlQuery& q) { bindMatch(q, terms); });
    const int total = ok && query.next() ? query.value(QStringLiteral("total")).toInt() : 0;
    return succeeded(ok, "int HadithSearch::count(QSqlDatabase&, const QString&)", query, error) ? total : 0;
}

QList<SearchedHadith> HadithSearch::page(QSqlDatabase& book, const QString& typed, int page, QSqlError* error)
{
    QList<SearchedHadith> hits;
    const Match terms = match(typed);
    if (terms.isEmpty() || page < 1 || !book.isOpen())
        return hits;
    QSqlQuery query(book);
    const bool ok = StoredStatement::run(
        query, hadithDoc, statement(terms, "hadithFind", "hadithFindArabic", "hadithFindMixed"), [&](QSqlQuery& q) {
            bindMatch(q, terms);
            q.bindValue(QStringLiteral(":from"), (page - 1) * pageSize);
            q.bindValue(QStringLiteral(":to"), pageSize);
        });
    const bool arabicOnly = terms.words.isEmpty();
    while (ok && query.next()) {
        SearchedHadith hit;
        hit.setHadithId(query.value(QStringLiteral("hadith_id")).toUInt());
        const QString name = query.value(QStringLiteral("hadith_name")).toString();
        hit.setHadithName(arabicOnly ? leadingWords(name, snippetWords) : fromFirstHit(name));
        hit.setBaabId(query.value(QStringLiteral("baab_id")).toUInt());
        hit.setBaabName(query.value(QStringLiteral("baab_name")).toString());
        hit.setBaabOrder(query.value(QStringLiteral("baab_order")).toUInt());
        hit.setKitaabId(query.value(QStringLiteral("kitaab_id")).toUInt());
        hit.setKitaabName(query.value(QStringLiteral("kitaab_name")).toString());
        hit.setKitaabOrder(query.value(QStringLiteral("kitaab_order")).toUInt());
        hits.append(hit);
    }
    // A row that fails to come back ends the page early: say so.
    succeeded(ok, "QList<SearchedHadith> HadithSearch::page(QSqlDatabase&, const QString&, int)", query, error);
    return hits;
}
