// The remembered search scope and the list of books a search across all books opens.
#include "bookfixture.h"
#include "dbmanager.h"
#include "searchscope.h"
#include "testsupport.h"

#include <QFile>

namespace {
void saveBook(DbManager& db, quint32 id, const QString& name, const QByteArray& token)
{
    Book book;
    book.setId(id);
    book.setName(name);
    book.setDownloaded(true);
    book.setToken(token);
    QVERIFY(db.saveBook(book));
}
}

class TestSearchScope : public QObject
{
    Q_OBJECT

private slots:
    // Every test function starts with an emptied app data folder and a newly initialised database,
    // so a scope or book saved by one test is never seen by the next.
    void init()
    {
        TestSupport::freshAppDataLocation();
        DbManager db;
        db.initDb();
    }

    // The inner block ends the first DbManager before a second one is made, so reading AllBooks
    // through the new object shows the scope was stored, not kept in memory. The first read shows
    // that a freshly initialised database answers OpenBook.
    void scopeIsRemembered()
    {
        {
            DbManager db;
            QCOMPARE(SearchScope::read(db), SearchScope::OpenBook);
            QVERIFY(SearchScope::write(db, SearchScope::AllBooks));
        }
        DbManager again;
        QCOMPARE(SearchScope::read(again), SearchScope::AllBooks);
        QVERIFY(SearchScope::write(again, SearchScope::OpenBook));
        QCOMPARE(SearchScope::read(again), SearchScope::OpenBook);
    }

    void unknownScopeIsRefused()
    {
        DbManager db;
        QVERIFY(SearchScope::write(db, SearchScope::AllBooks));
        // Neither 3 nor -1 is accepted by write. The read that follows shows that a refused write
        // leaves the stored AllBooks as it was.
        QVERIFY(!SearchScope::write(db, 3));
        QVERIFY(!SearchScope::write(db, -1));
        QCOMPARE(SearchScope::read(db), SearchScope::AllBooks);
    }

    // Only books whose file is there and whose key is stored, in shelf order.
    void downloadedBooksInShelfOrder()
    {
        DbManager db;
        // The four books cover each case. Books 7 and 3 have both an installed file and a key.
        // Book 5 has a key but no file, and book 9 has a file but an empty key. Only 7 and 3 come
        // back, and 7 comes first although its id is larger, so the order is not by ascending id.
        saveBook(db, 7, QStringLiteral("Еттинчи"), BookFixture::key);
        saveBook(db, 3, QStringLiteral("Учинчи"), BookFixture::key);
        saveBook(db, 5, QStringLiteral("Файли йўқ"), BookFixture::key);
        saveBook(db, 9, QStringLiteral("Калити йўқ"), QByteArray());
        BookFixture::install(7);
        BookFixture::install(3);
        BookFixture::install(9);
        const QList<SearchableBook> books = SearchScope::downloadedBooks(db);
        QCOMPARE(books.size(), 2);
        QCOMPARE(books.at(0).id, 7u);
        QCOMPARE(books.at(0).name, QStringLiteral("Еттинчи"));
        QCOMPARE(books.at(0).key, BookFixture::key);
        QVERIFY(QFile::exists(books.at(0).path));
        QCOMPARE(books.at(1).id, 3u);
    }
};

QTEST_GUILESS_MAIN(TestSearchScope)
#include "tst_searchscope.moc"
