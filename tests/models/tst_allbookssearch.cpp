// Search across all downloaded books: grouping and ranking per book, pages cut
// across book boundaries, books that cannot be opened, and searches that are
// replaced or cleared before they finish.
#include "../storage/bookfixture.h"
#include "allbookssearch.h"
#include "allbookssearchmodel.h"
#include "databasefiles.h"
#include "encryptedconnection.h"
#include "hadithsearch.h"
#include "sqlcipher/sqlcipherdriver.h"
#include "storedstatement.h"
#include "testsupport.h"
#include "uilanguage.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

using TestSupport::LogCapture;

namespace {

// A book of `hits` hadiths about "садақа" and `others` about something else;
// hadith ids start at `firstId`, so ids of different books differ.
BookSource bookWith(int hits, int others, quint32 firstId)
{
    BookSource book;
    BookSource::Kitaab kitaab;
    kitaab.id = 1;
    kitaab.number = 1;
    kitaab.uzTitle = kitaab.uzTitlePlain = QStringLiteral("Закот китоби");
    BookSource::Baab baab;
    baab.id = 1;
    baab.number = 1;
    baab.uzTitle = baab.uzTitlePlain = QStringLiteral("Садақа");
    for (int i = 0; i < hits + others; ++i) {
        BookSource::Hadith h;
        h.id = firstId + quint32(i);
        h.number = quint32(i + 1);
        // Ranking differs between the hadiths: more mentions rank higher.
        h.uzContent = i < hits ? QStringLiteral("садақа ").repeated(1 + i % 4) + QStringLiteral("ҳақида %1").arg(i)
                               : QStringLiteral("намоз ҳақида %1").arg(i);
        h.arContent = QStringLiteral("قال");
        baab.hadiths << h;
    }
    kitaab.baabs << baab;
    book.kitaabs << kitaab;
    return book;
}

SearchableBook installed(quint32 id, const BookSource& source, const QString& name)
{
    return { id, name, BookFixture::install(id, source), BookFixture::key };
}

// Every hit of one book as the one-book search returns it, page by page.
QList<quint32> oneBookHits(const QString& path, const QString& typed)
{
    registerSqlCipherDriver();
    QList<quint32> ids;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITECIPHER"), name);
        db.setDatabaseName(path);
        db.open();
        QSqlQuery(db).exec(StoredStatement::keyStatement(BookFixture::key));
        for (int page = 1;; ++page) {
            const QList<SearchedHadith> hits = HadithSearch::page(db, typed, page);
            for (const SearchedHadith& hit : hits)
                ids << hit.hadithId();
            if (hits.size() < HadithSearch::pageSize)
                break;
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ids;
}

QList<int> pageSizes(AllBooksSearch& search)
{
    QList<int> sizes;
    while (!search.atEnd())
        sizes << search.nextPage().size();
    return sizes;
}

} // namespace

class TestAllBooksSearch : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TestSupport::freshAppDataLocation();
        UiLanguage::setCurrent(UiLanguage::Kiril);
    }

    void pagesRunAcrossBookBoundaries_data()
    {
        QTest::addColumn<QList<int>>("hitsPerBook");
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<int>("total");
        QTest::addRow("one book, 25 hits") << QList<int> { 25 } << QList<int> { 10, 10, 5 } << 25;
        QTest::addRow("7 then 5: the first page takes from both") << QList<int> { 7, 5 } << QList<int> { 10, 2 } << 12;
        QTest::addRow("exactly ten, then ten") << QList<int> { 10, 10 } << QList<int> { 10, 10 } << 20;
        QTest::addRow("a book without hits between") << QList<int> { 3, 0, 9 } << QList<int> { 10, 2 } << 12;
        QTest::addRow("no hits anywhere") << QList<int> { 0, 0 } << QList<int> {} << 0;
    }
    void pagesRunAcrossBookBoundaries()
    {
        QFETCH(QList<int>, hitsPerBook);
        QFETCH(QList<int>, pages);
        QFETCH(int, total);
        QList<SearchableBook> books;
        for (int i = 0; i < hitsPerBook.size(); ++i)
            books << installed(quint32(i + 1), bookWith(hitsPerBook.at(i), 2, 1000 * quint32(i + 1)),
                QStringLiteral("Китоб %1").arg(i + 1));
        AllBooksSearch search;
        search.setBooks(books);
        search.start(QStringLiteral("садақа"));
        // Counted books tell where the last page ends (the worker counts after the first page).
        QCOMPARE(search.total(), total);
        QCOMPARE(pageSizes(search), pages);
    }

    // Grouped by book in shelf order, each book's hits in the one-book order,
    // every hit once; a book that cannot be opened is skipped and logged.
    void modelGroupsHitsByBookInOneBookOrder()
    {
        LogCapture log;
        const SearchableBook first = installed(3, bookWith(13, 1, 3000), QStringLiteral("Биринчи"));
        SearchableBook wrongKey = installed(4, bookWith(4, 0, 4000), QStringLiteral("Калити бошқа"));
        wrongKey.key = QByteArray("CD").repeated(32);
        const SearchableBook missing { 5, QStringLiteral("Йўқ"), booksPath() + QStringLiteral("5.db"),
            BookFixture::key };
        const SearchableBook second = installed(6, bookWith(9, 3, 6000), QStringLiteral("Иккинчи"));

        AllBooksSearchModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy pages(&model, &AllBooksSearchModel::pageArrived);
        QSignalSpy totals(&model, &AllBooksSearchModel::totalChanged);
        model.search(QStringLiteral("садақа"), { first, wrongKey, missing, second });
        QVERIFY(model.busy());
        QCOMPARE(model.total(), -1);
        QVERIFY(pages.wait());
        QCOMPARE(model.rowCount(), 10);
        QTRY_COMPARE(model.total(), 22);
        while (model.hasMore()) {
            const int before = pages.count();
            model.loadMore();
            QTRY_COMPARE(pages.count(), before + 1);
        }
        QCOMPARE(model.rowCount(), 22);
        QVERIFY(!model.busy());

        QList<quint32> firstIds, secondIds;
        for (int row = 0; row < model.rowCount(); ++row) {
            const quint32 book = model.get(row, AllBooksSearchModel::BookIdRole).toUInt();
            const quint32 hadith = model.get(row, AllBooksSearchModel::HadithIdRole).toUInt();
            QVERIFY2(book == 3 || book == 6, qPrintable(QString::number(book)));
            (book == 3 ? firstIds : secondIds) << hadith;
            if (row > 0 && book == 3)
                QCOMPARE(model.get(row - 1, AllBooksSearchModel::BookIdRole).toUInt(), 3u); // groups never mix
        }
        QCOMPARE(model.get(0, AllBooksSearchModel::BookNameRole).toString(), QStringLiteral("Биринчи"));
        QCOMPARE(firstIds, oneBookHits(first.path, QStringLiteral("садақа")));
        QCOMPARE(secondIds, oneBookHits(second.path, QStringLiteral("садақа")));
        QVERIFY(model.get(0).toString().contains(QStringLiteral("<b>")));

        const QString skipped = log.texts().filter(QStringLiteral("skips a book")).join(QLatin1Char('\n'));
        QVERIFY2(
            skipped.contains(QStringLiteral(" 4 ")) && skipped.contains(QStringLiteral(" 5 ")), qPrintable(skipped));
        QVERIFY(QFile::exists(wrongKey.path)); // left alone
    }

    // A book whose index pages are damaged is skipped and named, as one that
    // cannot be opened is, whether it is counted or paged first; it is not
    // taken for a book without hits.
    void aBookWithADamagedIndexIsSkippedAndNamed_data()
    {
        QTest::addColumn<bool>("countedFirst");
        QTest::addRow("counted first") << true;
        QTest::addRow("paged first") << false;
    }
    void aBookWithADamagedIndexIsSkippedAndNamed()
    {
        QFETCH(bool, countedFirst);
        LogCapture log;
        const SearchableBook first = installed(1, bookWith(7, 1, 1000), QStringLiteral("Биринчи"));
        const SearchableBook damaged = installed(2, bookWith(5, 1, 2000), QStringLiteral("Бузуқ"));
        QVERIFY(BookFixture::damageSearchIndex(damaged.path));
        const SearchableBook third = installed(3, bookWith(4, 1, 3000), QStringLiteral("Учинчи"));
        AllBooksSearch search;
        search.setBooks({ first, damaged, third });
        search.start(QStringLiteral("садақа"));
        if (countedFirst)
            QCOMPARE(search.total(), 11);
        QCOMPARE(pageSizes(search), (QList<int> { 10, 1 }));
        QCOMPARE(search.total(), 11);
        QCOMPARE(search.skippedBooks(), QList<quint32> { 2 });
        const QString skipped = log.texts().filter(QStringLiteral("skips a damaged book")).join(QLatin1Char('\n'));
        QVERIFY2(skipped.contains(QStringLiteral(" 2 ")), qPrintable(skipped));
    }

    // A search replaced by the next one, or cleared, delivers nothing of its own:
    // neither pages queued behind the new search nor the total it was counting.
    void replacedSearchDeliversNothingStale()
    {
        QList<SearchableBook> books;
        for (quint32 id = 1; id <= 4; ++id)
            books << installed(id, bookWith(30, 20, 1000 * id), QStringLiteral("Китоб %1").arg(id));
        AllBooksSearchModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy pages(&model, &AllBooksSearchModel::pageArrived);
        QList<int> totals;
        connect(&model, &AllBooksSearchModel::totalChanged, this, [&] { totals << model.total(); });

        // Replaced before it ran.
        model.search(QStringLiteral("садақа"), books);
        model.search(QStringLiteral("намоз"), books);
        QVERIFY(pages.wait());
        QTRY_COMPARE(model.total(), 80);
        QTest::qWait(200);
        QCOMPARE(pages.count(), 1);

        // Replaced while counting its books after its first page.
        totals.clear();
        model.search(QStringLiteral("садақа"), books);
        QVERIFY(pages.wait());
        model.search(QStringLiteral("намоз"), books);
        const int rowsAfterReplacing = model.rowCount();
        QCOMPARE(rowsAfterReplacing, 0);
        totals.clear();
        QVERIFY(pages.wait());
        QTRY_COMPARE(model.total(), 80);
        QTest::qWait(200);
        QVERIFY2(!totals.contains(120), qPrintable(QString::number(totals.size())));
        QCOMPARE(model.rowCount(), 10);
        for (int row = 0; row < model.rowCount(); ++row)
            QVERIFY(model.get(row).toString().contains(QStringLiteral("намоз")));

        // Cleared before anything arrived.
        const int pagesBefore = pages.count();
        model.search(QStringLiteral("садақа"), books);
        model.cancel();
        QTest::qWait(300);
        QCOMPARE(pages.count(), pagesBefore);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.total(), 0);
        QVERIFY(!model.hasMore());
        QVERIFY(!model.busy());
    }

    // Ten hits in all: the first page cannot know it was the last, the total can.
    void exactlyOnePageOffersNoMore()
    {
        AllBooksSearchModel model;
        QSignalSpy pages(&model, &AllBooksSearchModel::pageArrived);
        model.search(QStringLiteral("садақа"), { installed(1, bookWith(10, 0, 10), QStringLiteral("Закот")) });
        QVERIFY(pages.wait());
        QTRY_COMPARE(model.total(), 10);
        QVERIFY(!model.hasMore());
        model.loadMore();
        QVERIFY(!model.busy());
    }

    // A download replaces a book file while the search thread may still hold it
    // open. Once the books are released, the next search reads the new file, not
    // the old content its connection kept (and Windows can replace the file).
    void releasedBooksAreReadAfresh()
    {
        AllBooksSearchModel model;
        QSignalSpy pages(&model, &AllBooksSearchModel::pageArrived);
        const SearchableBook book = installed(1, bookWith(3, 0, 10), QStringLiteral("Закот"));
        model.search(QStringLiteral("садақа"), { book });
        QVERIFY(pages.wait());
        QTRY_COMPARE(model.total(), 3);

        model.releaseBooks();
        const SearchableBook edition = installed(2, bookWith(5, 0, 10), QStringLiteral("Закот"));
        QString error;
        QVERIFY2(DatabaseFiles::replace(edition.path, book.path, error), qPrintable(error));
        pages.clear();
        model.search(QStringLiteral("садақа"), { book });
        QVERIFY(pages.wait());
        QTRY_COMPARE(model.total(), 5);
    }

    // A download during a search: the install replaces the file after the books
    // were released, and the search thread has opened it again meanwhile. The
    // next search sees the new file all the same.
    void aBookReplacedWhileOpenIsReadAfresh()
    {
        AllBooksSearchModel model;
        QSignalSpy pages(&model, &AllBooksSearchModel::pageArrived);
        const SearchableBook book = installed(1, bookWith(3, 0, 10), QStringLiteral("Закот"));
        model.search(QStringLiteral("садақа"), { book });
        QVERIFY(pages.wait());
        QTRY_COMPARE(model.total(), 3);

        const SearchableBook edition = installed(2, bookWith(5, 0, 10), QStringLiteral("Закот"));
        QString error;
        QVERIFY2(DatabaseFiles::replace(edition.path, book.path, error), qPrintable(error));
        pages.clear();
        model.search(QStringLiteral("садақа"), { book });
        QVERIFY(pages.wait());
        QTRY_COMPARE(model.total(), 5);
    }

    // A book's index build on the search thread takes seconds for a full-size
    // book; the window reads the same book meanwhile. The book keeps a
    // write-ahead log (as an install leaves it), so the build and its commit go
    // on beside a read that stays open, and the read goes on too.
    void indexBuildOnTheSearchThreadDoesNotWaitForTheWindowsRead()
    {
        const SearchableBook book = installed(1, bookWith(3, 0, 10), QStringLiteral("Закот"));
        {
            QSqlDatabase window = addEncryptedConnection(book.path);
            QVERIFY(openEncrypted(window, book.key).ok());
            QSqlQuery journal(window);
            QVERIFY(journal.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && journal.next());
            QCOMPARE(journal.value(0).toString(), QStringLiteral("wal"));
            journal.finish();
            QSqlQuery reading(window);
            QVERIFY(reading.exec(QStringLiteral("SELECT id FROM ravsal_hadith ORDER BY id")));
            QVERIFY(reading.next());

            AllBooksSearchModel model;
            QSignalSpy pages(&model, &AllBooksSearchModel::pageArrived);
            model.search(QStringLiteral("садақа"), { book });
            // Well inside the 20 s the build's commit would wait for the read without the log.
            QVERIFY(pages.wait(10000));
            QCOMPARE(model.rowCount(), 3);
            int rows = 1;
            while (reading.next())
                ++rows;
            QCOMPARE(rows, 3);
            reading.finish();
            const QString connection = window.connectionName();
            window.close();
            window = QSqlDatabase();
            QSqlDatabase::removeDatabase(connection);
        }
    }

    void latinReaderSeesLatinNames()
    {
        AllBooksSearchModel model;
        QSignalSpy pages(&model, &AllBooksSearchModel::pageArrived);
        model.search(QStringLiteral("садақа"), { installed(1, bookWith(1, 0, 10), QStringLiteral("Закот")) });
        QVERIFY(pages.wait());
        UiLanguage::setCurrent(UiLanguage::Latin);
        QCOMPARE(model.get(0, AllBooksSearchModel::BookNameRole).toString(), QStringLiteral("Zakot"));
        QVERIFY(model.get(0).toString().contains(QStringLiteral("<b>sadaqa</b>")));
    }
};

QTEST_GUILESS_MAIN(TestAllBooksSearch)
#include "tst_allbookssearch.moc"
