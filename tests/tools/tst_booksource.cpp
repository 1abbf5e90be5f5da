// Reading the JSON form of a book: content the book database cannot hold as
// written is refused with the place in the source, never dropped or changed.
#include "booksource.h"

#include <QtTest>

namespace {
// One kitaab with one baab with one hadith; `hadith` is spliced into the hadith object.
QByteArray bookWithHadith(const QByteArray& hadith)
{
    // Builds a book whose only hadith opens as {"id": 3, "number": 1 and is closed right after
    // `hadith`, so each fragment must start with a comma; a fragment that names "id" again repeats
    // that key in the same object.
    return "{\"kitaabs\": [{\"id\": 1, \"number\": 1, \"baabs\": [{\"id\": 2, \"number\": 1, \"hadiths\": "
           "[{\"id\": 3, \"number\": 1"
        + hadith + "}]}]}]}";
}
}

// Each _data slot adds one row per case, and QtTest runs the slot of the same name once per row,
// which reads the row with QFETCH by column name and type.
class TestBookSource : public QObject
{
    Q_OBJECT

private slots:
    // The message is checked by containment, so a row may pin the whole place and reason or only
    // part of it, as the id row does without its path.
    void refusedWithThePlace_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        QTest::addRow("baabs not a list") << QByteArray("{\"kitaabs\": [{\"id\": 1, \"number\": 1, \"baabs\": \"x\"}]}")
                                          << "kitaabs[0].baabs must be a list";
        QTest::addRow("hadiths not a list") << QByteArray(
            "{\"kitaabs\": [{\"id\": 1, \"number\": 1, \"baabs\": [{\"id\": 2, \"number\": 1, \"hadiths\": 5}]}]}")
                                            << "kitaabs[0].baabs[0].hadiths must be a list";
        QTest::addRow("kitaab not an object") << QByteArray("{\"kitaabs\": [7]}") << "kitaabs[0] must be an object";
        QTest::addRow("appendices not a list")
            << QByteArray("{\"kitaabs\": [], \"appendices\": {}}") << "appendices must be a list";
        QTest::addRow("text of the wrong type")
            << bookWithHadith(", \"uz\": 12") << "kitaabs[0].baabs[0].hadiths[0]: \"uz\" must be text";
        QTest::addRow("title of the wrong type") << QByteArray(
            "{\"kitaabs\": [{\"id\": 1, \"number\": 1, \"uz_title\": "
            "[\"a\"]}]}") << "kitaabs[0]: \"uz_title\" must be text";
        QTest::addRow("id above the signed range")
            << bookWithHadith(", \"id\": 2147483648") << "\"id\" must be a whole number from 0 to 2147483647";
        // 4294967295 fits an unsigned 32-bit number but is still refused: the bound is the signed
        // one, 2147483647.
        QTest::addRow("number above the signed range")
            << QByteArray("{\"kitaabs\": [{\"id\": 1, \"number\": 4294967295}]}")
            << "kitaabs[0]: \"number\" must be a whole number from 0 to 2147483647";
        // Characters are counted from 0 within the text: "a" is character 0, so U+0007 is
        // character 1.
        QTest::addRow("control character") << bookWithHadith(", \"uz\": \"a\\u0007b\"")
                                           << "kitaabs[0].baabs[0].hadiths[0]: \"uz\" holds the control character "
                                              "U+0007 at character 1";
        QTest::addRow("NUL in a title") << QByteArray("{\"kitaabs\": [{\"id\": 1, \"number\": 1, \"ar_title\": "
                                                      "\"x\\u0000\"}]}")
                                        << "kitaabs[0]: \"ar_title\" holds the control character U+0000";
        QTest::addRow("lone high surrogate before a letter") << bookWithHadith(",\n \"uz\": \"\\ud800\\u0041\"")
                                                             << "line 2, column 9: \\ud800 is half of a surrogate pair";
        QTest::addRow("lone low surrogate")
            << bookWithHadith(", \"ar\": \"\\uDC00\"") << "\\uDC00 is half of a surrogate";
        // A string whose bytes are not valid UTF-8 must be refused, not repaired with replacement
        // characters.
        QTest::addRow("broken UTF-8") << bookWithHadith(", \"uz\": \"\xc3\x28\"") << "is not valid UTF-8";
        // The second entry with an id already seen is the one reported, at index 1.
        QTest::addRow("appendix id twice")
            << QByteArray("{\"kitaabs\": [], \"appendices\": [{\"id\": 4}, {\"id\": 4}]}")
            << "appendices[1]: id 4 appears twice";
        QTest::addRow("introduction id twice")
            << QByteArray("{\"kitaabs\": [], \"introductions\": [{\"id\": 9, \"title\": \"a\"}, {\"id\": 9}]}")
            << "introductions[1]: id 9 appears twice";
    }

    // Parsing must fail and the error must contain the row's message; on a mismatch QVERIFY2
    // prints the whole error.
    void refusedWithThePlace()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        BookSource book;
        QString error;
        QVERIFY(!parseBookSource(json, book, error));
        QVERIFY2(error.contains(message), qPrintable(error));
    }

    // Rows the parser must accept unchanged: `uz` is the raw JSON value put after "uz":, and
    // `expected` is the uzContent it must yield.
    void soundTextIsKept_data()
    {
        QTest::addColumn<QByteArray>("uz");
        QTest::addColumn<QString>("expected");
        QTest::addRow("surrogate pair") << QByteArray("\"\\ud83d\\ude00\"") << QString::fromUtf8("\xf0\x9f\x98\x80");
        // In JSON this reads as an escaped backslash followed by plain "ud800", so no surrogate
        // check may fire on it.
        QTest::addRow("escaped backslash before u") << QByteArray("\"\\\\ud800\"") << QStringLiteral("\\ud800");
        QTest::addRow("tab and line breaks") << QByteArray("\"a\\tb\\r\\nc\"") << QStringLiteral("a\tb\r\nc");
        QTest::addRow("null reads as empty") << QByteArray("null") << QString();
        // The value ends the string and then sets "id" again to 2147483647, the largest accepted,
        // which must not cause a refusal.
        QTest::addRow("largest id") << QByteArray("\"x\", \"id\": 2147483647") << QStringLiteral("x");
    }

    void soundTextIsKept()
    {
        QFETCH(QByteArray, uz);
        QFETCH(QString, expected);
        BookSource book;
        QString error;
        QVERIFY2(parseBookSource(bookWithHadith(", \"uz\": " + uz), book, error), qPrintable(error));
        QCOMPARE(book.kitaabs.at(0).baabs.at(0).hadiths.at(0).uzContent, expected);
    }
};

QTEST_GUILESS_MAIN(TestBookSource)
#include "tst_booksource.moc"
