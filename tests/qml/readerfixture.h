// A small book for the window tests: two kitaabs; the first with a short baab
// and a baab of 25 hadiths that all speak of "садақа" (three search pages),
// the second with one baab whose hadith links to an appendix.
#pragma once

#include "booksource.h"

namespace ReaderFixture {

// Every hadith gets the same Arabic text, which differs only by its number in the arabicnum tag.
// id and number are set separately.
inline BookSource::Hadith hadith(quint32 id, quint32 number, const QString& uz)
{
    BookSource::Hadith h;
    h.id = id;
    h.number = number;
    h.uzContent = uz;
    h.arContent = QStringLiteral("<arabicnum>%1</arabicnum> - قال رسول الله r إنما الأعمال بالنيات").arg(number);
    return h;
}

// The plain title is the title itself, and the baab's content is built from the title.
inline BookSource::Baab baab(quint32 id, quint32 number, const QString& title, const QString& arTitle)
{
    BookSource::Baab b;
    b.id = id;
    b.number = number;
    b.uzTitle = title;
    b.uzTitlePlain = title;
    b.arTitle = arTitle;
    b.content = QStringLiteral("Боб шарҳи: ") + title;
    return b;
}

inline BookSource book()
{
    BookSource book;

    BookSource::Kitaab faith;
    faith.id = 1;
    faith.number = 1;
    faith.uzTitle = QStringLiteral("Иймон китоби");
    faith.uzTitlePlain = QStringLiteral("Иймон китоби");
    faith.arTitle = QStringLiteral("كتاب الإيمان");
    faith.content = QStringLiteral("<p>Иймон ҳақидаги ривоятлар.</p>");
    BookSource::Baab intention = baab(10, 1, QStringLiteral("Ният ҳақида"), QStringLiteral("باب النية"));
    // These hadiths have ids 1 to 3 and numbers 1 to 3.
    for (quint32 i = 1; i <= 3; ++i)
        intention.hadiths << hadith(i, i, QStringLiteral("<p>Амаллар ниятга кўрадир, %1-ривоят (қисқа).</p>").arg(i));
    BookSource::Baab charity = baab(11, 2, QStringLiteral("Садақа ҳақида"), QStringLiteral("باب الصدقة"));
    // These hadiths have ids 101 to 125 and numbers 4 to 28, so numbering continues after the
    // first baab. Each text contains "садақа", which makes 25 search hits.
    for (quint32 i = 1; i <= 25; ++i) {
        charity.hadiths << hadith(100 + i, 3 + i,
            QStringLiteral("<p>Расулуллоҳ садақа ҳақида %1-марта айтдилар: font (ва) ҳар бир яхшилик "
                           "садақадир.</p>")
                .arg(i));
    }
    faith.baabs << intention << charity;

    BookSource::Kitaab prayer;
    prayer.id = 2;
    prayer.number = 2;
    prayer.uzTitle = QStringLiteral("Намоз китоби");
    prayer.uzTitlePlain = QStringLiteral("Намоз китоби");
    prayer.arTitle = QStringLiteral("كتاب الصلاة");
    prayer.content = QStringLiteral("<p>Намоз ҳақидаги ривоятлар.</p>");
    BookSource::Baab times = baab(20, 1, QStringLiteral("Намоз вақтлари"), QStringLiteral("باب المواقيت"));
    // Number 29 continues the numbering from the first kitaab. The link "appendix:1" matches the
    // appendix with id 1 added below.
    times.hadiths << hadith(
        201, 29, QStringLiteral("<p>Намоз вақтлари ҳақида <a href=\"appendix:1\">иловага</a> қаранг.</p>"));
    times.hadiths << hadith(202, 30, QStringLiteral("<p>Бомдод намози ҳақида.</p>"));
    prayer.baabs << times;

    book.kitaabs << faith << prayer;

    BookSource::Titled appendix;
    appendix.id = 1;
    appendix.title = QStringLiteral("Вақтлар жадвали");
    appendix.content = QStringLiteral("<p>Иловадаги жадвал матни.</p>");
    book.appendices << appendix;

    // The introduction also has id 1, but it is kept in a separate list from the appendices.
    BookSource::Titled introduction;
    introduction.id = 1;
    introduction.title = QStringLiteral("Китоб ҳақида");
    introduction.content = QStringLiteral("<p>Китобнинг муқаддимаси.</p>");
    book.introductions << introduction;
    book.hasIntroductions = true;
    return book;
}

// These are the intro database's articles, kept apart from the book's own introductions.
inline QList<BookSource::Titled> introArticles()
{
    BookSource::Titled first;
    first.id = 1;
    first.title = QStringLiteral("Ҳадис илми ҳақида");
    first.content = QStringLiteral("Ҳадис илми Пайғамбаримиз сўзларини ўрганади.");
    BookSource::Titled second;
    second.id = 2;
    second.title = QStringLiteral("Таржима ҳақида");
    second.content = QStringLiteral("Таржимада маънони аниқ етказишга ҳаракат қилинди.");
    return { first, second };
}

} // namespace ReaderFixture
