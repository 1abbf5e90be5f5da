// The readable form of a book that publishers write (JSON) and the tools turn
// into an encrypted book database.
#pragma once

#include <QList>
#include <QString>

struct BookSource
{
    struct Hadith
    {
        quint32 id = 0;
        quint32 number = 0;
        QString uzContent; // Uzbek Cyrillic with <p> paragraphs
        QString arContent; // Arabic with <arabicnum>, digits, <aga>t</aga>, ornate parentheses, "r"
    };
    struct Baab
    {
        quint32 id = 0;
        quint32 number = 0;
        QString uzTitle;
        QString uzTitlePlain;
        QString arTitle;
        QString content; // commentary: <p>, <br>, <rtl>
        QList<Hadith> hadiths;
    };
    struct Kitaab
    {
        quint32 id = 0;
        quint32 number = 0;
        QString uzTitle;
        QString uzTitlePlain;
        QString arTitle;
        QString content;
        QList<Baab> baabs;
    };
    struct Titled
    {
        quint32 id = 0;
        QString title;
        QString content;
    };

    QList<Kitaab> kitaabs;
    QList<Titled> appendices;
    QList<Titled> introductions;
    // A book may come without an introductions table at all.
    bool hasIntroductions = false;
};

// Parses the JSON form; on failure returns false and says why in `error`.
bool parseBookSource(const QByteArray& json, BookSource& book, QString& error);
QByteArray bookSourceToJson(const BookSource& book);

// The intro database's articles: a JSON list of objects {id, title, content}
// with distinct ids.
bool parseIntroArticles(const QByteArray& json, QList<BookSource::Titled>& articles, QString& error);
