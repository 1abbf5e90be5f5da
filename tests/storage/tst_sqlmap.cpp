// Statement lookup in the SQL-map documents.
#include "sqlmap.h"

#include <QTest>

class TestSqlMap : public QObject
{
    Q_OBJECT
private slots:
    // Each row names a document, a statement id and the expected text. An empty expected text
    // stands for an unknown id, a missing document and an unparsable document alike, so the return
    // value alone cannot tell these apart. With duplicate ids the last one wins. Inner line breaks
    // and indentation are kept while the ends are trimmed, and XML entities come back decoded.
    void lookup_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        QTest::addRow("program statement") << "settings"
                                           << "selectDefaultSize"
                                           << "SELECT value FROM settings WHERE key='text_size'";
        QTest::addRow("last of two with the same id wins") << "test_dupes"
                                                           << "twice"
                                                           << "SELECT 2";
        QTest::addRow("inner line breaks kept, ends trimmed") << "test_dupes"
                                                              << "multiLine"
                                                              << "SELECT a,\n               b\n        FROM t";
        QTest::addRow("XML escapes resolved") << "test_dupes"
                                              << "escaped"
                                              << "SELECT '<b>' || x || '</b>'";
        // The document holds the statement under an id that differs only in letter case, so asking
        // for "case" finds nothing.
        QTest::addRow("ids are case-sensitive") << "test_dupes"
                                                << "case"
                                                << "";
        QTest::addRow("unknown id") << "settings"
                                    << "noSuchStatement"
                                    << "";
        QTest::addRow("missing document") << "no_such_document"
                                          << "x"
                                          << "";
        QTest::addRow("unparsable document") << "test_broken"
                                             << "x"
                                             << "";
        // %1 is returned untouched, so the caller must fill it, for example with arg, before
        // preparing the statement.
        QTest::addRow("placeholder kept for the caller")
            << "bookmark"
            << "selectBookmarkIfExist"
            << "SELECT hadith_id FROM book_mark WHERE book_id=:book_id AND "
               "hadith_id in (%1)";
    }

    void lookup()
    {
        QFETCH(QString, document);
        QFETCH(QString, id);
        QFETCH(QString, expected);
        QCOMPARE(getSqlQuery(document, id), expected);
        // The second call is answered from the cached document. Both calls must give the same
        // result, including the empty result for a missing or broken document.
        QCOMPARE(getSqlQuery(document, id), expected); // cached documents answer the same
    }

    // Lists every statement id the application uses in each document. A missing or empty statement
    // is reported as document/id.
    void everyStatementOfTheApplicationDatabaseExists()
    {
        const QList<QPair<QString, QStringList>> documents {
            { QStringLiteral("settings"),
                { QStringLiteral("selectDefaultSize"), QStringLiteral("updateDefaultSize"),
                    QStringLiteral("selectLastHadith"), QStringLiteral("updateLastHadith"),
                    QStringLiteral("selectLastBaab"), QStringLiteral("updateLastBaab"),
                    QStringLiteral("selectLastBookDb"), QStringLiteral("updateLastBookDb"),
                    QStringLiteral("clearSettings"), QStringLiteral("updateDefaultLang"),
                    QStringLiteral("selectDefaultLang") } },
            { QStringLiteral("bookmark"),
                { QStringLiteral("insertBookmark"), QStringLiteral("deleteBookmark"), QStringLiteral("selectBookmark"),
                    QStringLiteral("selectBookmarkIfExist") } },
            { QStringLiteral("profile"),
                { QStringLiteral("selectRegistered"), QStringLiteral("deleteProfile"), QStringLiteral("selectProfile"),
                    QStringLiteral("replaceProfile") } },
            { QStringLiteral("books"),
                { QStringLiteral("insertBook"), QStringLiteral("deleteBook"), QStringLiteral("selectAllBook"),
                    QStringLiteral("selectBook"), QStringLiteral("updateBookToken"),
                    QStringLiteral("updateBookCurrentVersion"), QStringLiteral("updateBookDownload") } },
            { QStringLiteral("news"),
                { QStringLiteral("selectAllNews"), QStringLiteral("selectOneNews"), QStringLiteral("insertNews") } },
        };
        for (const auto& document : documents) {
            for (const QString& id : document.second)
                QVERIFY2(
                    !getSqlQuery(document.first, id).isEmpty(), qPrintable(document.first + QLatin1Char('/') + id));
        }
    }
};

QTEST_GUILESS_MAIN(TestSqlMap)
#include "tst_sqlmap.moc"
