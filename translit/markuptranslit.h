// Converting text that carries markup: the tags (<a href="…">, <br>, …) stay
// exactly as they are, and only the text between them is converted.
#pragma once

#include <QString>

class UzTranslit;

// The text is converted as one piece, so quotes pair up across tags as they do
// in plain text; each tag stands in for a character the converter leaves alone.
QString transliterateOutsideTags(const UzTranslit& converter, const QString& text);
