// "ravsal-book inspect --search WORDS --all-books FOLDER" over a reader's data
// folder: hits grouped by book with the reader's stored keys, a book that cannot
// be opened named and skipped, and the folder left exactly as it was.
#include "../storage/bookfixture.h"
#include "dbmanager.h"
#include "paths.h"
#include "testsupport.h"
#include "toolrunner.h"

namespace {

// Builds a book of one kitaab (number 1) with one baab (number 2) holding `hadiths` hadiths, with
// ids counting up from firstId and numbers from 1; every Uzbek text holds `word` and the hadith's
// index, so a search for `word` is expected to find each of them. For example, 12 from 400 gives
// ids 400 to 411.
BookSource bookAbout(const QString& word, int hadiths, quint32 firstId)
{
    BookSource book;
    BookSource::Kitaab kitaab;
    kitaab.id = 1;
    kitaab.number = 1;
    kitaab.uzTitle = kitaab.uzTitlePlain = QStringLiteral("Китоб");
    BookSource::Baab baab;
    baab.id = 1;
    baab.number = 2;
    baab.uzTitle = baab.uzTitlePlain = QStringLiteral("Боб");
    for (int i = 0; i < hadiths; ++i) {
        BookSource::Hadith h;
        h.id = firstId + quint32(i);
        h.number = quint32(i + 1);
        h.uzContent = QStringLiteral("%1 ҳақида %2").arg(word).arg(i);
        h.arContent = QStringLiteral("قال");
        baab.hadiths << h;
    }
    kitaab.baabs << baab;
    book.kitaabs << kitaab;
    return book;
}

// Shelves a downloaded book whose token is `key`; a failing QVERIFY here only returns from this
// helper, so initTestCase goes on after the failure is recorded.
void shelve(DbManager& db, quint32 id, const QString& name, const QByteArray& key)
{
    Book book;
    book.setId(id);
    book.setName(name);
    book.setDownloaded(true);
    book.setToken(key);
    QVERIFY(db.saveBook(book));
}

// fingerprints does not go into subfolders, so the db folder is read on its own and its names are
// prefixed with "db/" to keep them apart from the book files.
QMap<QString, QByteArray> folderPrints()
{
    QMap<QString, QByteArray> prints = ToolRunner::fingerprints(booksPath());
    const QMap<QString, QByteArray> db = ToolRunner::fingerprints(dataPath() + QStringLiteral("db"));
    for (auto it = db.cbegin(); it != db.cend(); ++it)
        prints.insert(QStringLiteral("db/") + it.key(), it.value());
    return prints;
}

} // namespace

class TestAllBooksInspect : public QObject
{
    Q_OBJECT

private slots:
    // Books 4 and 9 are shelved with BookFixture::key and book 2 with another key, so the tool is
    // expected to name book 2 as unopenable; book 6 is shelved but no file is installed for it.
    void initTestCase()
    {
        TestSupport::freshAppDataLocation();
        DbManager db;
        db.initDb();
        shelve(db, 4, QStringLiteral("Тўртинчи"), BookFixture::key);
        BookFixture::install(4, bookAbout(QStringLiteral("садақа"), 12, 400));
        shelve(db, 2, QStringLiteral("Калити бошқа"), QByteArray("CD").repeated(32));
        BookFixture::install(2, bookAbout(QStringLiteral("садақа"), 3, 200));
        shelve(db, 9, QStringLiteral("Тўққизинчи"), BookFixture::key);
        BookFixture::install(9, bookAbout(QStringLiteral("садақа"), 2, 900));
        shelve(db, 6, QStringLiteral("Юкланмаган"), BookFixture::key); // no file: not downloaded
    }

    void hitsGroupedByBookWithTheReadersKeys()
    {
        const auto before = folderPrints();
        const ToolRunner::Result result = ToolRunner::run({ QStringLiteral("inspect"), QStringLiteral("--search"),
            QStringLiteral("садақа"), QStringLiteral("--all-books"), dataPath() });
        QCOMPARE(result.exitCode, 0);
        const QString out = QString::fromUtf8(result.out);
        const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Header, the heading of book 4, ten lines for its twelve hits, the heading of book 9, its
        // two hits and the total make 16 lines, which puts book 9's heading at index 12.
        QVERIFY2(lines.size() == 1 + 1 + 10 + 1 + 2 + 1, qPrintable(out));
        // Three, since books 4, 2 and 9 have files and book 6 has none; book 2 is counted even
        // though it cannot be opened.
        QVERIFY2(lines.at(0).startsWith(QStringLiteral("search \"садақа\" in 3 downloaded books")), qPrintable(out));
        QCOMPARE(lines.at(1), QStringLiteral("book 4 \"Тўртинчи\": 12 hits"));
        QVERIFY2(lines.at(2).startsWith(QStringLiteral("  hadith 4"))
                && lines.at(2).contains(QStringLiteral("kitaab 1, baab 2: "))
                && lines.at(2).contains(QStringLiteral("<b>садақа</b>")),
            qPrintable(lines.at(2)));
        QCOMPARE(lines.at(12), QStringLiteral("book 9 \"Тўққизинчи\": 2 hits"));
        // 14 = 12 + 2: book 2's three hadiths add nothing.
        QCOMPARE(lines.last(), QStringLiteral("all books: 14 hits"));
        QVERIFY2(result.err.contains("book 2 \"Калити бошқа\" cannot be opened"), result.err.constData());
        // Searching must not write to the books folder or the db folder.
        QCOMPARE(folderPrints(), before);
    }

    // Exit code 1 marks a folder that is not a reader's, and 2 marks a wrong use of the options;
    // each message is looked for on stderr.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::addRow("no reader folder") << QStringList { QStringLiteral("--search"), QStringLiteral("садақа"),
            QStringLiteral("--all-books"), QStringLiteral("/nonexistent") }
                                          << 1 << "not a reader's data folder";
        QTest::addRow("no words") << QStringList { QStringLiteral("--all-books"), QStringLiteral("/tmp") } << 2
                                  << "needs --search";
        QTest::addRow("blank words") << QStringList { QStringLiteral("--search"), QStringLiteral("  "),
            QStringLiteral("--all-books"), QStringLiteral("/tmp") }
                                     << 2 << "needs --search";
        // A BOOK.db argument beside --all-books is a usage error.
        QTest::addRow("a book as well") << QStringList { QStringLiteral("book.db"), QStringLiteral("--search"),
            QStringLiteral("x"), QStringLiteral("--all-books"), QStringLiteral("/tmp") }
                                        << 2 << "no BOOK.db";
    }
    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const ToolRunner::Result result = ToolRunner::run(QStringList { QStringLiteral("inspect") } + arguments);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(QString::fromUtf8(result.err).contains(message), result.err.constData());
    }

    // --help wins over the other arguments, exits 0 and must mention books.token, where the keys
    // come from.
    void helpNamesWhereTheKeysComeFrom()
    {
        const ToolRunner::Result result = ToolRunner::run({ QStringLiteral("inspect"), QStringLiteral("--all-books"),
            QStringLiteral("x"), QStringLiteral("--help") });
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.out.contains("books.token"), result.out.constData());
    }
};

QTEST_GUILESS_MAIN(TestAllBooksInspect)
#include "tst_ravsalbook_allbooks.moc"
