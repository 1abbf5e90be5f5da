// Uzbek Latin to Cyrillic, used for what the user types (search words) and for Latin text in general.
//
// Defined as passes over the whole text, each seeing the result of the one before: (1) g and o with any
// apostrophe sign become ғ and ў; (2) the other apostrophe signs become ʼ; (3) the words on мўъж/мўът; (4)
// hyphenated particles at a word end (-da -ku -chi -yu -u) are joined; (5) the exception words; (6) ʼ becomes
// the hard sign where a letter is next to it; (7) the letter table; (8) the soft-sign markers [ь] and [Ь];
// (9-12) E/e become Э/э at a word start or after А, О, У and non-Cyrillic characters, else Е/е; (13) эв after
// а, о, у becomes ев. This class gives the same text in a few scans, held to the pass-by-pass version by tests.
#pragma once

#include "replacelist.h"
#include "uztranslit.h"

#include <QStringList>

class UzLat2Cyr : public UzTranslit
{
public:
    UzLat2Cyr();
    ~UzLat2Cyr() override;

    QString transliterate(const QString& text) const override;

    // Exception words (applied first) and letters, each in the order they are applied.
    const QStringList& exceptionLatin() const { return m_exceptionLatin; }
    const QStringList& exceptionCyrillic() const { return m_exceptionCyrillic; }
    const QStringList& letterLatin() const { return m_letterLatin; }
    const QStringList& letterCyrillic() const { return m_letterCyrillic; }

private:
    QStringList m_exceptionLatin;
    QStringList m_exceptionCyrillic;
    QStringList m_letterLatin;
    QStringList m_letterCyrillic;
    translit::ReplaceList m_exceptions;
    translit::ReplaceList m_letters;
};
