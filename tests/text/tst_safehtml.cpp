// Server markup shown without anything that loads: what a hostile description
// or news article tried, each kept as a row, with the markup that must stay.
#include "safehtml.h"

#include <QTest>

class TestSafeHtml : public QObject
{
    Q_OBJECT

private slots:
    // Anything that would fetch a resource is removed. Paired blocks such as style, script and
    // iframe go with their whole content, and img and link go as tags. A background attribute is
    // dropped, and so is a style attribute that holds url(...). A plain style attribute,
    // formatting tags and a href links all stay, and tag names match in any letter case.
    void nothingToLoadRemains_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QStringLiteral("Одоб ҳақида") << QStringLiteral("Одоб ҳақида");
        QTest::newRow("formatting stays")
            << QStringLiteral("<p>Илм <b>фазилати</b> <a href=\"https://x.uz\">бу ерда</a></p>")
            << QStringLiteral("<p>Илм <b>фазилати</b> <a href=\"https://x.uz\">бу ерда</a></p>");
        QTest::newRow("remote picture") << QStringLiteral("a<img src=\"http://evil.example/p.png\" width=1>b")
                                        << QStringLiteral("ab");
        QTest::newRow("upper case, single quotes")
            << QStringLiteral("a<IMG SRC='http://e/x'>b") << QStringLiteral("ab");
        QTest::newRow("self-closing") << QStringLiteral("a<img src=x />b") << QStringLiteral("ab");
        QTest::newRow("style sheet block")
            << QStringLiteral("a<style>body{background:url(http://e/x)}</style>b") << QStringLiteral("ab");
        QTest::newRow("script block") << QStringLiteral("a<script>alert(1)</script>b") << QStringLiteral("ab");
        QTest::newRow("link element") << QStringLiteral("<link rel=stylesheet href=http://e/s.css>a")
                                      << QStringLiteral("a");
        QTest::newRow("table background")
            << QStringLiteral("<table background=\"http://e/b.png\"><tr><td>a</td></tr></table>")
            << QStringLiteral("<table><tr><td>a</td></tr></table>");
        QTest::newRow("style with url") << QStringLiteral("<p style=\"background-image: url(http://e/b.png)\">a</p>")
                                        << QStringLiteral("<p>a</p>");
        QTest::newRow("style without url stays")
            << QStringLiteral("<p style=\"color:red\">a</p>") << QStringLiteral("<p style=\"color:red\">a</p>");
        // A tag with no closing bracket keeps its name but loses everything after it, so the src
        // value is gone.
        QTest::newRow("unclosed picture tag") << QStringLiteral("a <img src=http://e/x") << QStringLiteral("a <img");
        QTest::newRow("iframe") << QStringLiteral("a<iframe src=\"https://e/\"></iframe>b") << QStringLiteral("ab");
    }
    void nothingToLoadRemains()
    {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        // The output must match exactly, so any extra space or reordered attribute makes the row
        // fail.
        QCOMPARE(withoutExternalResources(html), expected);
    }
};

QTEST_APPLESS_MAIN(TestSafeHtml)
#include "tst_safehtml.moc"
