// Uzbek Cyrillic to Latin.
//
// The conversion is defined as a sequence of passes over the whole text, each seeing the result of the one
// before: (1) text in straight double quotes and (2) in guillemets gets curly quotes; (3) the letter table;
// (4-8) capital Ё Ч Ш Ю Я become YO CH SH YU YA next to a Latin capital, else Yo Ch Sh Yu Ya; (9, 10) Ц/ц
// between vowels become TS/ts, else S/s; (11-13) capital Е becomes YE in capitals, Ye at a word start, else E;
// (14, 15) small е becomes ye at a word start or after a vowel, else e; (16) every run of apostrophe signs
// becomes one ASCII apostrophe. This class gives the same text in two scans; the tests hold it to the
// pass-by-pass version on real and generated text.
#pragma once

#include "replacelist.h"
#include "uztranslit.h"

#include <QStringList>

class UzCyr2Lat : public UzTranslit
{
public:
    UzCyr2Lat();
    ~UzCyr2Lat() override;

    QString transliterate(const QString& text) const override;

    // The letter table, in the order it is applied: cyrSequences[i] becomes latSequences[i].
    const QStringList& cyrSequences() const { return m_cyrSequences; }
    const QStringList& latSequences() const { return m_latSequences; }

private:
    int convertLetters(const char16_t* in, int n, char16_t* out) const;
    int applyCaseRules(const char16_t* in, int n, char16_t* out) const;

    QStringList m_cyrSequences;
    QStringList m_latSequences;
    translit::ReplaceList m_letters;
};
