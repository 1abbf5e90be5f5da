// Arabic text folded to the form the search index holds: what a reader types
// with or without harakat and the vowelled stored text meet in one form.
// Pure functions: no state, no I/O.
#pragma once

#include <QString>

// Harakat, shadda, sukun, superscript alef, tatweel and the Quranic annotation
// marks (U+0610–061A, U+06D6–06ED) removed; أ إ آ ٱ → ا, ى → ي, ة → ه.
// Everything else is kept as it is.
QString foldArabic(const QString& text);
// Whether the text holds at least one Arabic letter (not only marks or tatweel).
bool containsArabicLetter(const QString& text);
