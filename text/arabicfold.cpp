/*
 * Folds Arabic text for searching, one UTF-16 unit at a time. foldArabic drops each unit
 * isDroppedMark accepts and maps the rest through folded, so marks vanish and letter variants
 * become one base letter. containsArabicLetter works on its own and scans for any letter in the
 * Arabic blocks.
 */
#include "arabicfold.h"

namespace {
bool isDroppedMark(char16_t c)
{
    return (c >= 0x064B && c <= 0x065F) // harakat, tanwin, shadda, sukun and the other combining marks
        || c == 0x0670 // superscript alef
        || c == 0x0640 // tatweel
        || (c >= 0x0610 && c <= 0x061A) || (c >= 0x06D6 && c <= 0x06ED);
}

char16_t folded(char16_t c)
{
    switch (c) {
    case 0x0622: // آ
    case 0x0623: // أ
    case 0x0625: // إ
    case 0x0671: // ٱ
        return 0x0627;
    case 0x0649: // ى
        return 0x064A;
    case 0x0629: // ة
        return 0x0647;
    default:
        return c;
    }
}

}

QString foldArabic(const QString& text)
{
    QString result;
    result.reserve(text.size());
    // Surrogate halves lie outside every range tested, so characters beyond the BMP are kept as
    // they are.
    for (const QChar c : text) {
        if (!isDroppedMark(c.unicode()))
            result.append(QChar(folded(c.unicode())));
    }
    return result;
}

bool containsArabicLetter(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool arabicBlock = (u >= 0x0600 && u <= 0x06FF) || (u >= 0x0750 && u <= 0x077F)
            || (u >= 0x08A0 && u <= 0x08FF) || (u >= 0xFB50 && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF);
        // Tatweel is excluded by name because QChar::isLetter accepts it, being a modifier letter.
        if (arabicBlock && c.isLetter() && u != 0x0640)
            return true;
    }
    return false;
}
