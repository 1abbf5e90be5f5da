// The conversions written out pass by pass, exactly as defined: every plain replacement and every QRegExp
// rewrite in order, the regular expressions built on every call. Slow on purpose; the fast converters must
// give the same text on every input.
#pragma once

#include <QString>
#include <QStringList>

namespace reference {

QString cyr2Lat(const QString& text);
QString lat2Cyr(const QString& text);

// The tables, typed out independently of the product's copy.
QStringList cyrSequences();
QStringList latSequences();
QStringList exceptionLatin();
QStringList exceptionCyrillic();
QStringList letterLatin();
QStringList letterCyrillic();

} // namespace reference
