// The general introduction: lazy opening, filtering and highlighting.
#include "bookwriter.h"
#include "dbintromanager.h"
#include "dbmanager.h"
#include "paths.h"
#include "testsupport.h"

#include <QTest>

using TestSupport::LogCapture;

namespace {
// The titles are copied out and the items deleted here, so the passed list must not be used
// afterwards.
QStringList titles(const QList<IntroItem*>& items)
{
    QStringList out;
    for (const IntroItem* item : items)
        out << item->title();
    qDeleteAll(items);
    return out;
}

// Three articles are written to muqaddima.db with the application key. The third mixes in markup
// and the words "font" and "p", which the highlighting rows use.
void installIntro()
{
    const QList<BookSource::Titled> articles {
        { 1, QStringLiteral("Кириш"), QStringLiteral("Ҳадис илми ҳақида.\nИккинчи сатр") },
        { 2, QStringLiteral("Муаллиф"), QStringLiteral("Имом Бухорий ҳадис тўплади.") },
        { 3, QStringLiteral("Latin"), QStringLiteral("Hadis ilmi: <b>font</b> and p") },
    };
    QString error;
    // A failing QVERIFY2 in this helper returns only from the helper but still marks the test
    // failed.
    QVERIFY2(writeIntroDatabase(booksPath() + QStringLiteral("muqaddima.db"), QByteArray(appDbKey), articles, error),
        qPrintable(error));
}
}

class TestDbIntroManager : public QObject
{
    Q_OBJECT
private slots:
    // Each test starts from a fresh data location, so files written by earlier tests do not leak
    // in.
    void init() { TestSupport::freshAppDataLocation(); }

    void listsAndFilters()
    {
        installIntro();
        DbIntroManager intro;
        // An empty filter lists every article in id order.
        QCOMPARE(titles(intro.getIntroItemList(QString())),
            (QStringList { QStringLiteral("Кириш"), QStringLiteral("Муаллиф"), QStringLiteral("Latin") }));
        // LIKE folds case for Latin letters only: "Ҳадис" in the first article is not found.
        QCOMPARE(titles(intro.getIntroItemList(QStringLiteral("ҳадис"))), QStringList { QStringLiteral("Муаллиф") });
        // Latin letters match in either case.
        QCOMPARE(titles(intro.getIntroItemList(QStringLiteral("hadis"))), QStringList { QStringLiteral("Latin") });
        QCOMPARE(titles(intro.getIntroItemList(QStringLiteral("HADIS"))), QStringList { QStringLiteral("Latin") });
        QVERIFY(intro.getIntroItemList(QStringLiteral("йўқ сўз")).isEmpty());
        // The quote and "OR 1=1" are matched as literal text and change nothing about the query,
        // so nothing is found.
        QVERIFY(intro.getIntroItemList(QStringLiteral("%' OR 1=1 --")).isEmpty());
    }

    // "%" and "_" are the reader's characters, not LIKE's wildcards.
    void wildcardCharactersMatchLiterally_data()
    {
        // Each row gives a keyword and the titles expected from the two articles written in the
        // test below.
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("expected");
        // Only "Улуш" contains a literal "%".
        QTest::addRow("percent alone") << QStringLiteral("%") << QStringList { QStringLiteral("Улуш") };
        QTest::addRow("underscore alone") << QStringLiteral("_") << QStringList { QStringLiteral("Белги") };
        QTest::addRow("percent in a word") << QStringLiteral("50%") << QStringList { QStringLiteral("Улуш") };
        // With "%" taken literally, "у%ш" and "т_ла" match nothing, although "тола" would fit the
        // wildcard reading.
        QTest::addRow("percent between letters") << QStringLiteral("у%ш") << QStringList();
        QTest::addRow("underscore for one letter") << QStringLiteral("т_ла") << QStringList();
        // A backslash matches nothing, since neither article contains one.
        QTest::addRow("backslash") << QStringLiteral("\\") << QStringList();
    }

    void wildcardCharactersMatchLiterally()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, expected);
        const QList<BookSource::Titled> articles {
            { 1, QStringLiteral("Улуш"), QStringLiteral("Закот 2,5% эмас, 50% улуш") },
            { 2, QStringLiteral("Белги"), QStringLiteral("белги а_б, тола") },
        };
        QString error;
        QVERIFY2(
            writeIntroDatabase(booksPath() + QStringLiteral("muqaddima.db"), QByteArray(appDbKey), articles, error),
            qPrintable(error));
        DbIntroManager intro;
        QCOMPARE(titles(intro.getIntroItemList(keyword)), expected);
    }

    // getIntroItem puts the title in a centred bold paragraph and each text line in an indented
    // paragraph. It wraps each keyword hit in <font color='red'><b>…</b></font>.
    void articleOpensOnTheSpotAndHighlights_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("expected");
        QTest::addRow("no keyword") << 1 << QString()
                                    << QStringLiteral(
                                           "<p><center><b>Кириш</b></center></p><p style='text-indent: "
                                           "30px'>Ҳадис илми ҳақида.</p><p style='text-indent: 30px'>Иккинчи "
                                           "сатр");
        QTest::addRow("keyword marked") << 2 << QStringLiteral("ҳадис")
                                        << QStringLiteral(
                                               "<p><center><b>Муаллиф</b></center></p><p style='text-indent: "
                                               "30px'>Имом Бухорий <font color='red'><b>ҳадис</b></font> "
                                               "тўплади.");
        // Marking is case-sensitive, so "ҲАДИС" leaves "ҳадис" unmarked.
        QTest::addRow("other case not marked")
            << 2 << QStringLiteral("ҲАДИС")
            << QStringLiteral("<p><center><b>Муаллиф</b></center></p><p "
                              "style='text-indent: 30px'>Имом Бухорий ҳадис тўплади.");
        // Only the text "font" is wrapped. The tags named font, and the <font> tag the marking
        // itself inserts, are left alone.
        QTest::addRow("tag names stay intact")
            << 3 << QStringLiteral("font")
            << QStringLiteral("<p><center><b>Latin</b></center></p><p style='text-indent: 30px'>Hadis ilmi: <b><font "
                              "color='red'><b>font</b></font></b> and p");
        // Only the text "p" is marked, not the letter in the <p> tags.
        QTest::addRow("one-letter keyword") << 3 << QStringLiteral("p")
                                            << QStringLiteral("<p><center><b>Latin</b></center></p><p "
                                                              "style='text-indent: 30px'>Hadis ilmi: <b>font</b> and "
                                                              "<font color='red'><b>p</b></font>");
        // An unknown id gives an empty string.
        QTest::addRow("unknown article") << 9 << QString() << QString();
    }

    void articleOpensOnTheSpotAndHighlights()
    {
        QFETCH(int, id);
        QFETCH(QString, keyword);
        QFETCH(QString, expected);
        installIntro();
        DbIntroManager intro;
        QCOMPARE(intro.getIntroItem(quint32(id), keyword), expected);
    }

    // The manager is created before the file exists. The first call must log "db not exsit:",
    // spelt as the code logs it, and return nothing.
    void missingFileIsRetriedOnEveryCall()
    {
        DbIntroManager intro;
        {
            LogCapture log;
            QVERIFY(intro.getIntroItemList(QString()).isEmpty());
            QVERIFY(
                !log.texts(QStringLiteral("dbIntroManagerLogCat")).filter(QStringLiteral("db not exsit:")).isEmpty());
        }
        // After the file is installed, the same object returns all three articles. A failed open
        // is therefore not remembered.
        installIntro();
        const QList<IntroItem*> items = intro.getIntroItemList(QString());
        QCOMPARE(items.size(), 3);
        qDeleteAll(items);
    }

    // Each row checks highlightOutsideTags directly on HTML and a keyword.
    void highlightingLeavesMarkupAlone_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("expected");
        const QString m = QStringLiteral("<font color='red'><b>%1</b></font>");
        // Text inside <…>, attribute values included, is skipped. The same word in the element's
        // text is marked.
        QTest::addRow("inside attribute")
            << QStringLiteral("<p style='x'>style</p>") << QStringLiteral("style")
            << QStringLiteral("<p style='x'>") + m.arg(QStringLiteral("style")) + QStringLiteral("</p>");
        // After an unclosed "<" the rest counts as tag, so "b" stays unmarked.
        QTest::addRow("unclosed tag") << QStringLiteral("a <b") << QStringLiteral("b") << QStringLiteral("a <b");
        // A ">" outside any tag is ordinary text, and the hits on both sides of it are marked.
        QTest::addRow("stray closing bracket")
            << QStringLiteral("a > a") << QStringLiteral("a")
            << m.arg(QStringLiteral("a")) + QStringLiteral(" > ") + m.arg(QStringLiteral("a"));
        // The name inside "&nbsp;" is not marked. Only the standalone "nbsp" is.
        QTest::addRow("entity stays an entity") << QStringLiteral("a&nbsp;b nbsp") << QStringLiteral("nbsp")
                                                << QStringLiteral("a&nbsp;b ") + m.arg(QStringLiteral("nbsp"));
        // A keyword containing "<" leaves the text unchanged.
        QTest::addRow("keyword with bracket")
            << QStringLiteral("x<y") << QStringLiteral("x<y") << QStringLiteral("x<y");
    }

    void highlightingLeavesMarkupAlone()
    {
        QFETCH(QString, html);
        QFETCH(QString, keyword);
        QFETCH(QString, expected);
        QCOMPARE(DbIntroManager::highlightOutsideTags(html, keyword), expected);
    }
};

QTEST_GUILESS_MAIN(TestDbIntroManager)
#include "tst_dbintromanager.moc"
