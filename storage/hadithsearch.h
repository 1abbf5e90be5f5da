// Searching the hadiths of one book through its full-text index, on any open
// connection to the book: what the reader typed becomes an FTS5 expression,
// and the hits are counted or read one page at a time, best first.
#pragma once

#include "bookitems.h"

#include <QList>
#include <QString>

class QSqlDatabase;
class QSqlError;

class HadithSearch
{
public:
    static constexpr int pageSize = 10;
    // Bounds of one search: the words after repeated ones are dropped, and the
    // characters of the typed text.
    static constexpr int maxSearchWords = 10;
    static constexpr int maxSearchCharacters = 200;
    // Of the words shorter than this only the first is a prefix; the others match whole words.
    static constexpr int minPrefixLength = 3;

    // What the reader typed as FTS5 expressions: every word a quoted prefix term
    // (short words after the first one whole words, see minPrefixLength),
    // joined by AND, each word once, at most maxSearchWords of them from the
    // first maxSearchCharacters characters. Words with Arabic letters are
    // folded (foldArabic) and go to `arabic`, for the folded Arabic index;
    // the others to `words`, for fts_hadith. A word left without characters
    // by folding (only harakat or tatweel) is dropped.
    struct Match
    {
        QString words;
        QString arabic;
        bool isEmpty() const { return words.isEmpty() && arabic.isEmpty(); }
    };
    static Match match(const QString& typed);
    // match(typed).words.
    static QString ftsQuery(const QString& typed);

    // A hit's snippet cut to at most wordsBefore words before its first
    // highlighted word, "..." standing for what went: a preview of two lines
    // then always shows the word that was found. Pure.
    static QString fromFirstHit(const QString& snippet, int wordsBefore = 3);

    // How many hadiths match; 0 when nothing matches, nothing was typed or the
    // query failed (which is logged, and then set in `error` when one is given,
    // so a damaged book is told from one without hits). Takes no lock: the
    // caller serialises the work on its connection.
    static int count(QSqlDatabase& book, const QString& typed, QSqlError* error = nullptr);
    // Page `page` (from 1) of the matching hadiths, best first, at most pageSize;
    // a failure as for count.
    static QList<SearchedHadith> page(QSqlDatabase& book, const QString& typed, int page, QSqlError* error = nullptr);
};
