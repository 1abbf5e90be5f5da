// Deterministic marked-up Uzbek Cyrillic text shaped like a long baab: titles in capitals, hadiths in
// paragraphs with quotes, hyphenated particles, Arabic passages and HTML tags.
#pragma once

#include <QString>
#include <QStringList>

namespace sample {

// Built-in words, one per entry, as they appear in the collection's texts.
QStringList uzbekWords();

// A text of about targetUtf8Bytes bytes in UTF-8 built from words; the same seed gives the same text.
QString baabText(const QStringList& words, int targetUtf8Bytes, quint32 seed);

} // namespace sample
