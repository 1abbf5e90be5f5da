// Every character the text formatter puts in a font of its own is drawn by that
// font as the reader loads it: a glyph the font lacks shows as a box.
#include "fonts.h"
#include "textformat.h"

#include <QFont>
#include <QRawFont>
#include <QRegularExpression>
#include <QTest>

class TestFontCoverage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerApplicationFonts(); }

    void formattedCharactersAreInTheirFonts_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addRow("ornament") << formatArabicSpan(QStringLiteral("<aga>t</aga>"));
        QTest::addRow("Arabic digits") << formatArabicSpan(QStringLiteral("<arabicnum>1234567890</arabicnum>"));
        QTest::addRow("ornate parentheses")
            << formatArabicSpan(QString(QChar(0xFD3E)) + QStringLiteral("x") + QChar(0xFD3F));
        // The blessing ("r") and the digits of an Arabic passage, in the passage's font.
        QTest::addRow("Arabic passage") << formatRichContent(QStringLiteral("<rtl>r 12</rtl>"));
    }

    void formattedCharactersAreInTheirFonts()
    {
        QFETCH(QString, html);
        static const QRegularExpression span(QStringLiteral("<font face=[\"']([^\"']+)[\"'][^>]*>([^<]*)</font>"));
        int spans = 0;
        for (auto it = span.globalMatch(html); it.hasNext(); ++spans) {
            const QRegularExpressionMatch match = it.next();
            const QString family = match.captured(1);
            // The name the stored text asks for, mapped onto the font that is shipped.
            const QString shipped = QFont::substitute(family);
            const QRawFont font = QRawFont::fromFont(QFont(shipped));
            QVERIFY2(font.isValid(), qPrintable(family));
            QCOMPARE(font.familyName(), shipped);
            const QString drawn = match.captured(2).remove(QLatin1Char(' '));
            for (const QChar c : drawn)
                QVERIFY2(font.supportsCharacter(c),
                    qPrintable(QStringLiteral("U+%1 in %2 (%3)")
                                   .arg(c.unicode(), 4, 16, QLatin1Char('0'))
                                   .arg(family, shipped)));
        }
        QVERIFY(spans > 0);
    }
};

QTEST_MAIN(TestFontCoverage)
#include "tst_fontcoverage.moc"
