// A full-size demo book made deterministically from a seed and a word list:
// the shape and markup of a real book, for the reader, the tests and the
// benchmarks. The same seed and words always give the same book.
#pragma once

#include "booksource.h"

#include <QStringList>

struct DemoBookSize
{
    int kitaabs = 97;
    int baabs = 3900;
    int hadiths = 7600;
    int appendices = 40;
    int introductions = 5;
};

BookSource generateDemoBook(quint32 seed, const QStringList& vocabulary, const DemoBookSize& size = {});

// Reads a word list with one word per line (the first line may hold the count,
// as in hunspell dictionaries; "/flags" after a word are dropped).
QStringList readWordList(const QString& path, QString& error);
