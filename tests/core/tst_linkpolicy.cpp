// What a news article's links may open: the addresses a hostile article tried,
// each a row, with the web and mail links that must still open.
#include "linkpolicy.h"

#include <QTest>

// Each test calls LinkPolicy's static functions directly and builds no model or window.
class TestLinkPolicy : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a link with whether isExternallyOpenable must accept it. Accepted rows cover
    // the web schemes, including an upper-case one, and a mailto with an address. Refused rows
    // cover other schemes, links with no host or no address, relative links and an empty one.
    void onlyWebAndMailOpen_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << QStringLiteral("https://ravsal.uz/yangilik") << true;
        QTest::newRow("http") << QStringLiteral("http://ravsal.uz/") << true;
        QTest::newRow("upper-case scheme") << QStringLiteral("HTTPS://ravsal.uz/") << true;
        QTest::newRow("mail") << QStringLiteral("mailto:info@ravsal.uz") << true;
        QTest::newRow("local file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("windows share") << QStringLiteral("smb://host/share/run.exe") << false;
        QTest::newRow("unc path") << QStringLiteral("\\\\host\\share\\run.exe") << false;
        QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("program scheme") << QStringLiteral("ms-settings:") << false;
        QTest::newRow("data") << QStringLiteral("data:text/html,<b>x</b>") << false;
        // The scheme is https but the host is empty, so a web scheme alone is not enough to open.
        QTest::newRow("web without host") << QStringLiteral("https:///etc/passwd") << false;
        QTest::newRow("relative") << QStringLiteral("yangilik/2") << false;
        QTest::newRow("mail without address") << QStringLiteral("mailto:") << false;
        // QString() gives an empty QUrl, which must be refused like any other unusable link.
        QTest::newRow("empty") << QString() << false;
    }
    void onlyWebAndMailOpen()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        QCOMPARE(LinkPolicy::isExternallyOpenable(QUrl(link)), opens);
    }

    void aRefusedAddressIsShownAsText()
    {
        // The refused address comes back with <, > and & escaped, so markup in it is shown as
        // text.
        QCOMPARE(LinkPolicy::shownAddress(QStringLiteral("file:///<b>x</b>&y")),
            QStringLiteral("file:///&lt;b&gt;x&lt;/b&gt;&amp;y"));
        const QString shown = LinkPolicy::shownAddress(QStringLiteral("smb://") + QString(1000, QLatin1Char('a')));
        QVERIFY(shown.size() <= 301);
        QVERIFY(shown.endsWith(QStringLiteral("…")));
    }
};

QTEST_APPLESS_MAIN(TestLinkPolicy)
#include "tst_linkpolicy.moc"
