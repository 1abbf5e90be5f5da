// Vowelled Arabic hadith text for the benchmark book, as printed collections
// carry it: harakat, shadda, sukun, tanwin, wasla, superscript alef.
#pragma once

#include "booksource.h"

#include <QString>
#include <QStringList>

// The words, the most frequent first.
QStringList vowelledArabicWords();
// Gives every hadith of the book vowelled Arabic text with the reader's markers
// (<arabicnum>, "r"); the same seed gives the same text.
void vowelArabicTexts(BookSource& book, quint32 seed);
