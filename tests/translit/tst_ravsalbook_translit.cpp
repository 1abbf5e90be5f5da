// "ravsal-book translit" as publishers use it: a filter from standard input to standard output.
#include <QProcess>
#include <QtTest>

class TestRavsalBookTranslit : public QObject
{
    Q_OBJECT

private slots:
    void converts_data();
    void converts();
    void rejectsBadArguments_data();
    void rejectsBadArguments();
    void rejectsInvalidUtf8();

private:
    // The default exitCode of -1 marks a run that never produced a real exit code, because run
    // returns an empty Result in that case.
    struct Result
    {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    Result run(const QStringList& arguments, const QByteArray& input);
};

// Returns an empty Result if the program cannot start, takes longer than 30 seconds, or does not
// exit normally (for example, it crashes). Otherwise it returns the exit code and both output
// streams.
TestRavsalBookTranslit::Result TestRavsalBookTranslit::run(const QStringList& arguments, const QByteArray& input)
{
    QProcess p;
    p.start(QStringLiteral(RAVSAL_BOOK), arguments);
    if (!p.waitForStarted())
        return {};
    p.write(input);
    // Closing standard input signals the end of the text. Without it the filter would keep waiting
    // for more input until the 30-second limit ran out.
    p.closeWriteChannel();
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return { p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError() };
}

void TestRavsalBookTranslit::converts_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");

    // The expected output holds the UTF-8 bytes of the curly opening and closing quotes.
    QTest::addRow("to Latin") << QStringLiteral("--to-latin") << QByteArray("Ўзбек «китоб»\n")
                              << QByteArray("O'zbek \xE2\x80\x9Ckitob\xE2\x80\x9D\n");
    // The hyphenated particle is joined to its word in Cyrillic.
    QTest::addRow("to Cyrillic") << QStringLiteral("--to-cyrillic") << QByteArray("O'zbek keldi-yu\n")
                                 << QByteArray("Ўзбек келдию\n");
    // One text, not line by line: the quote pair spans the line break.
    QTest::addRow("quotes across lines") << QStringLiteral("--to-latin") << QByteArray("\"бир\nикки\"")
                                         << QByteArray("\xE2\x80\x9C"
                                                       "bir\nikki\xE2\x80\x9D");
    // Empty input must still exit with 0 and write nothing.
    QTest::addRow("empty input") << QStringLiteral("--to-latin") << QByteArray() << QByteArray();
    // Neither the link attribute nor the link text is converted, because it is inside the anchor
    // tag's attribute or is already Latin.
    QTest::addRow("tags are left alone") << QStringLiteral(
        "--to-latin") << QByteArray("\xD1\x81\xD0\xB0\xD0\xB9\xD1\x82: <a href=\"https://vadrix.uz\">vadrix.uz</a>\n")
                                         << QByteArray("sayt: <a href=\"https://vadrix.uz\">vadrix.uz</a>\n");
    // A leading byte-order mark is written back unchanged, ahead of the converted text.
    QTest::addRow("byte-order mark kept") << QStringLiteral("--to-cyrillic") << QByteArray("\xEF\xBB\xBFkitob")
                                          << QByteArray("\xEF\xBB\xBF") + QByteArray("китоб");
}

void TestRavsalBookTranslit::converts()
{
    QFETCH(QString, direction);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    // The command comes first, then the direction option.
    const Result r = run({ QStringLiteral("translit"), direction }, input);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, output);
    QVERIFY(r.err.isEmpty());
}

// Each row is a malformed command line. All of them must exit with 2, write nothing to standard
// output, and print the usage text on standard error.
void TestRavsalBookTranslit::rejectsBadArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addRow("no command") << QStringList();
    QTest::addRow("unknown command") << QStringList { QStringLiteral("bind") };
    QTest::addRow("no direction") << QStringList { QStringLiteral("translit") };
    QTest::addRow("both directions") << QStringList { QStringLiteral("translit"), QStringLiteral("--to-latin"),
        QStringLiteral("--to-cyrillic") };
    QTest::addRow("unknown option") << QStringList { QStringLiteral("translit"), QStringLiteral("--to-arabic") };
}

void TestRavsalBookTranslit::rejectsBadArguments()
{
    QFETCH(QStringList, arguments);
    const Result r = run(arguments, "китоб");
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains("Usage: ravsal-book"), r.err.constData());
}

void TestRavsalBookTranslit::rejectsInvalidUtf8()
{
    // The three inputs hold a 0xFF byte, which is never valid in UTF-8, an overlong two-byte
    // sequence, and a lead byte cut off at the end of the input.
    for (const QByteArray& bad : { QByteArray("kitob \xFF"), QByteArray("\xC0\xAF"), QByteArray("kitob \xD0") }) {
        const Result r = run({ QStringLiteral("translit"), QStringLiteral("--to-cyrillic") }, bad);
        QCOMPARE(r.exitCode, 1);
        // Standard output must stay empty, so no partial conversion is written before the error is
        // found.
        QVERIFY2(r.out.isEmpty(), r.out.constData());
        QVERIFY2(r.err.contains("not valid UTF-8"), r.err.constData());
    }
}

QTEST_GUILESS_MAIN(TestRavsalBookTranslit)
#include "tst_ravsalbook_translit.moc"
