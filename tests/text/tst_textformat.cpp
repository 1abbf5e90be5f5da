// Stored markup to rich text, step by step.
#include "textformat.h"

#include <QRegExp>
#include <QTest>

namespace {
// ta wraps converted digits and ornate parentheses in formatArabicSpan. para opens each paragraph
// in formatRichContent, and rtlOpen opens each <rtl> passage.
const QString ta = QStringLiteral("<font face=\"Traditional Arabic\">");
const QString para = QStringLiteral("<p style='text-indent: 30px' dir=' ltr' align='justify'><font face='Montserrat'>");
const QString rtlOpen = QStringLiteral("<font face='me_quran2' dir='rtl' align='right'>");
// Builds a string from UTF-16 code units, so expected outputs can name code points such as 0x0661
// without typing them.
QString u(std::initializer_list<ushort> codes)
{
    QString s;
    for (ushort c : codes)
        s += QChar(c);
    return s;
}
}

class TestTextFormat : public QObject
{
    Q_OBJECT
private slots:
    // Inside <arabicnum>, ASCII digits become Arabic-Indic and are wrapped in ta, so 12 becomes
    // U+0661 U+0662. Outside, digits convert without any font tag. Each ornate parenthesis gets
    // its own ta wrapper, and the r between them still becomes U+FDFA. An r inside a tag's
    // attribute stays, while one in the text is converted.
    void arabicSpan_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addRow("empty") << QString() << QString();
        QTest::addRow("digits in arabicnum")
            << QStringLiteral("<arabicnum>12</arabicnum>") << ta + u({ 0x0661, 0x0662 }) + QStringLiteral("</font>");
        QTest::addRow("digits outside arabicnum converted, no font")
            << QStringLiteral("a 907") << QStringLiteral("a ") + u({ 0x0669, 0x0660, 0x0667 });
        QTest::addRow("Arabic-Indic digits kept") << u({ 0x0663, 0x0664 }) << u({ 0x0663, 0x0664 });
        QTest::addRow("r outside tags is the blessing") << QStringLiteral("r") << u({ 0xFDFA });
        QTest::addRow("ornate parenthesis keeps the letters of its font tag")
            << u({ 0xFD3E }) + QStringLiteral("r") + u({ 0xFD3F })
            << ta + u({ 0xFD3E }) + QStringLiteral("</font>") + u({ 0xFDFA }) + ta + u({ 0xFD3F })
                + QStringLiteral("</font>");
        QTest::addRow("ornament") << QStringLiteral("<aga>t</aga>")
                                  << QStringLiteral("<font face=\"AGA Arabesque\">") + u({ 0x06DE })
                + QStringLiteral("</font>");
        QTest::addRow("r inside a stored tag stays")
            << QStringLiteral("<span class=\"rr\">r</span>")
            << QStringLiteral("<span class=\"rr\">") + u({ 0xFDFA }) + QStringLiteral("</span>");
        // From an unclosed '<' onward nothing is converted, so only the leading r changes and "<br
        // r" is left as it is.
        QTest::addRow("unclosed tag protects the rest")
            << QStringLiteral("r<br r") << u({ 0xFDFA }) + QStringLiteral("<br r");
    }

    void arabicSpan()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(formatArabicSpan(input), expected);
    }

    // Each <p> gets the justified Montserrat opening, and the <br> between paragraphs is dropped.
    // Digits convert both inside and outside an <rtl> passage, but only the passage gets rtlOpen.
    // After an empty passage, later passages are still wrapped but their text is no longer
    // converted: "r1" stays as it is.
    void richContent_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addRow("two paragraphs lose the break between them") << QStringLiteral(
            "<p>a</p><br><p>b</p>") << para + QStringLiteral("a</font></p>") + para + QStringLiteral("b</font></p>");
        QTest::addRow("passage digits and the same digits elsewhere") << QStringLiteral(
            "<rtl>12</rtl> 12") << rtlOpen + u({ 0x0661, 0x0662 }) + QStringLiteral("</font> ") + u({ 0x0661, 0x0662 });
        QTest::addRow("empty passage stops the scan") << QStringLiteral(
            "<rtl></rtl><rtl>r1</rtl>") << rtlOpen + QStringLiteral("</font>") + rtlOpen + QStringLiteral("r1</font>");
        // Conversion continues past a line break inside a passage, so the r after \n still becomes
        // U+FDFA.
        QTest::addRow("passage across a line break") << QStringLiteral(
            "<rtl>a\nr</rtl>") << rtlOpen + QStringLiteral("a\n") + u({ 0xFDFA }) + QStringLiteral("</font>");
        QTest::addRow("two passages") << QStringLiteral("<rtl>1</rtl>x<rtl>2</rtl>")
                                      << rtlOpen + u({ 0x0661 }) + QStringLiteral("</font>x") + rtlOpen + u({ 0x0662 })
                + QStringLiteral("</font>");
    }

    void richContent()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(formatRichContent(input), expected);
    }

    void tagsRemoved_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addRow("none") << QStringLiteral("матн") << QStringLiteral("матн");
        QTest::addRow("tags") << QStringLiteral("<p>a <b>b</b></p>") << QStringLiteral("a b");
        QTest::addRow("unclosed tag stays") << QStringLiteral("a <b c") << QStringLiteral("a <b c");
        QTest::addRow("lone closing bracket stays") << QStringLiteral("a > b<i>") << QStringLiteral("a > b");
        QTest::addRow("nested opening") << QStringLiteral("<<b>x") << QStringLiteral("x");
    }

    void tagsRemoved()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(removeTags(input), expected);
        // The second check pins removeTags to deleting every "<...>" that has no '>' inside. That
        // is why "<<b>x" gives "x": the match starts at the first '<'.
        QCOMPARE(removeTags(input), QString(input).remove(QRegExp(QStringLiteral("<[^>]*>"))));
    }

    void titles()
    {
        // Line breaks written as \r\n start a new paragraph. The text is upper-cased, and the last
        // paragraph is left unclosed, so an empty title still yields "<p>".
        QCOMPARE(titleToHtml(QStringLiteral("биринчи\r\nиккинчи")), QStringLiteral("<p>БИРИНЧИ</p><p>ИККИНЧИ"));
        // Upper-casing first: a "<br>" becomes "<BR>" and is not a break any more.
        QCOMPARE(titleToHtml(QStringLiteral("a<br>b")), QStringLiteral("<p>A<BR>B"));
        QCOMPARE(titleToHtml(QString()), QStringLiteral("<p>"));
    }

    void paragraphsAndTitledText()
    {
        // justifyParagraphs adds the indent and justify to every <p>. formatBaabContent splits on
        // <br> into indented paragraphs and leaves the last one unclosed.
        QCOMPARE(justifyParagraphs(QStringLiteral("<p>a</p><p>b</p>")),
            QStringLiteral("<p style='text-indent: 30px' align='justify'>a</p><p style='text-indent: 30px' "
                           "align='justify'>b</p>"));
        QCOMPARE(formatBaabContent(QStringLiteral("a<br>b")),
            QStringLiteral("<p style='text-indent: 30px'>a</p><p style='text-indent: 30px'>b"));
        QCOMPARE(formatTitledText(QStringLiteral("Сарлавҳа"), QString()),
            QStringLiteral("<p><center><b>Сарлавҳа</b></center></p><p style='text-indent: 30px'>"));
        // A blank line between a and b gives one paragraph break, not two, and <br> also starts a
        // paragraph, so three paragraphs result. The title is centred and bold in its own
        // paragraph.
        QCOMPARE(formatTitledText(QStringLiteral("T"), QStringLiteral("a\r\n\r\nb<br>c")),
            QStringLiteral("<p><center><b>T</b></center></p><p style='text-indent: 30px'>a</p><p "
                           "style='text-indent: 30px'>b</p><p style='text-indent: 30px'>c"));
        // A title that happens to hold "%2" is taken as it stands.
        QCOMPARE(formatTitledText(QStringLiteral("50%2"), QStringLiteral("x")),
            QStringLiteral("<p><center><b>50%2</b></center></p><p style='text-indent: 30px'>x"));
        // ltrParagraphs gives each <p> the indent, a left-to-right direction and justify.
        QCOMPARE(ltrParagraphs(QStringLiteral("<p>n</p>")),
            QStringLiteral("<p style='text-indent: 30px' dir=' ltr' align='justify'>n</p>"));
    }
};

QTEST_GUILESS_MAIN(TestTextFormat)
#include "tst_textformat.moc"
