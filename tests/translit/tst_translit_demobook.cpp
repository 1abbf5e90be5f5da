// The converters against the pass-by-pass reference on whole texts of a generated demo book: hadiths with
// "<p>" paragraphs and numbers, Arabic with its markers, commentary with "<rtl>" passages and line breaks,
// and titles, each converted as the reader converts a stored text, and the Latin result converted back.
#include "booksource.h"
#include "demobook.h"
#include "referencetranslit.h"
#include "uzcyr2lat.h"
#include "uzlat2cyr.h"

#include <QtTest>

class TestTranslitDemoBook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        const QStringList words = readWordList(QStringLiteral(UZ_WORD_LIST), error);
        QVERIFY2(!words.isEmpty(), qPrintable(error + QStringLiteral(" (scripts/setup-deps.sh installs it)")));
        DemoBookSize size;
        size.kitaabs = 4;
        size.baabs = 30;
        size.hadiths = 300;
        size.appendices = 10;
        size.introductions = 2;
        const BookSource book = generateDemoBook(11, words, size);
        for (const auto& kitaab : book.kitaabs) {
            m_texts << kitaab.uzTitle << kitaab.content;
            for (const auto& baab : kitaab.baabs) {
                m_texts << baab.uzTitle << baab.content;
                for (const auto& hadith : baab.hadiths)
                    m_texts << hadith.uzContent << hadith.arContent;
            }
        }
        for (const auto& item : book.appendices + book.introductions)
            m_texts << item.title << item.content;
        QVERIFY(m_texts.size() > 600);
    }

    void cyrillicToLatinAndBack()
    {
        UzCyr2Lat toLatin;
        UzLat2Cyr toCyrillic;
        int differences = 0;
        QString report;
        auto check = [&](const char* what, const QString& input, const QString& product, const QString& expected) {
            if (product == expected)
                return;
            if (differences++ < 3)
                report += QStringLiteral("\n%1 of:\n  %2\n  product   %3\n  reference %4")
                              .arg(QLatin1String(what), input, product, expected);
        };
        for (const QString& text : qAsConst(m_texts)) {
            const QString latin = reference::cyr2Lat(text);
            check("Cyrillic to Latin", text, toLatin.transliterate(text), latin);
            check("Latin to Cyrillic", latin, toCyrillic.transliterate(latin), reference::lat2Cyr(latin));
        }
        QVERIFY2(differences == 0, qPrintable(QString::number(differences) + QStringLiteral(" texts differ") + report));
    }

private:
    QStringList m_texts;
};

QTEST_GUILESS_MAIN(TestTranslitDemoBook)
#include "tst_translit_demobook.moc"
