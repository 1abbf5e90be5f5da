// What the reader types to go to a hadith: its number in the book ("2563"), or
// its place as the hadith list shows it, "kitaab:baab:hadith" ("3:12:245").
// Pure parsing; DbBookManager::findHadith finds the address in the open book.
#pragma once

#include <QString>

struct HadithAddress
{
    enum class Problem {
        None,
        Empty, // nothing typed
        NotANumber, // letters, signs, a minus, an empty part
        Zero, // numbers start at 1
        TooLarge, // beyond any book
        WrongShape, // neither one number nor three joined by ':'
    };

    // Larger numbers are refused before they reach a statement.
    static constexpr quint32 largest = 9999999;

    quint32 kitaab = 0; // 0: any kitaab (a bare hadith number)
    quint32 baab = 0; // 0: any baab
    quint32 hadith = 0;
    Problem problem = Problem::Empty;

    bool isValid() const { return problem == Problem::None; }
    bool hasPlace() const { return kitaab != 0; }

    // Blanks around the numbers and the colons are allowed; Arabic-Indic and
    // Eastern Arabic-Indic digits count like 0-9.
    static HadithAddress parse(const QString& typed);
};

// Where an address leads in a book.
struct HadithPlace
{
    quint32 hadithId = 0; // 0: no such hadith in the book
    quint32 kitaabOrder = 0;
    quint32 baabOrder = 0;
    // Where the navigation goes: the hadith's kitaab and baab.
    quint32 kitaabId = 0;
    quint32 baabId = 0;
    QString kitaabName;
    bool found() const { return hadithId != 0; }
};
