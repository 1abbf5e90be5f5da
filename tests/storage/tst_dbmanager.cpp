// The typed operations of the application database.
#include "dbmanager.h"
#include "paths.h"
#include "testsupport.h"

#include <QFile>
#include <QSqlRecord>
#include <QTest>
#include <QThread>

using TestSupport::LogCapture;

class TestDbManager : public QObject
{
    Q_OBJECT

    static QString settingsRows(DbManager& db)
    {
        QList<QSqlRecord> rows;
        db.execQuerySync(rows, QStringLiteral("SELECT key, value FROM settings ORDER BY key"));
        QStringList out;
        for (int i = 1; i < rows.size(); ++i)
            out << rows.at(i).value(0).toString() + QLatin1Char('=') + rows.at(i).value(1).toString();
        return out.join(QLatin1Char(';'));
    }

    // Hadiths are created with only their ids set. The caller owns them and must delete them.
    static QList<Hadith*> hadiths(std::initializer_list<quint32> ids)
    {
        QList<Hadith*> list;
        for (quint32 id : ids) {
            auto* hadith = new Hadith;
            hadith->setId(id);
            list << hadith;
        }
        return list;
    }

private slots:
    // initDb creates the application database before each test. Every test then opens its own
    // DbManager on it.
    void init()
    {
        TestSupport::freshAppDataLocation();
        DbManager db;
        db.initDb();
    }

    // Before anything is stored, every setting reads as zero.
    void freshSettingsAreZero()
    {
        DbManager db;
        QCOMPARE(db.getDefaultTextSize(), 0);
        QCOMPARE(db.getLastHadith(), 0u);
        QCOMPARE(db.getLastBaab(), 0u);
        QCOMPARE(db.getLastBookDb(), 0u);
        QCOMPARE(db.getDefaultLang(), 0u);
    }

    void settingsRoundTrip_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<uint>("value");
        QTest::addRow("text size") << "text_size" << 18u;
        // The largest quint32 must survive the round trip without being cut or turning negative.
        QTest::addRow("last hadith") << "last_hadith" << 4294967295u;
        QTest::addRow("last baab") << "last_baab" << 3901u;
        QTest::addRow("last book") << "last_book_db" << 7u;
        QTest::addRow("language") << "default_lang" << 2u;
    }

    void settingsRoundTrip()
    {
        QFETCH(QString, key);
        QFETCH(uint, value);
        DbManager db;
        const QHash<QString, std::function<bool(uint)>> setters {
            { QStringLiteral("text_size"), [&](uint v) { return db.updateDefaultTextSize(int(v)); } },
            { QStringLiteral("last_hadith"), [&](uint v) { return db.updateLastHadith(v); } },
            { QStringLiteral("last_baab"), [&](uint v) { return db.updateLastBaab(v); } },
            { QStringLiteral("last_book_db"), [&](uint v) { return db.updateLastBookDb(v); } },
            { QStringLiteral("default_lang"), [&](uint v) { return db.updateDefaultLang(v); } },
        };
        const QHash<QString, std::function<uint()>> getters {
            { QStringLiteral("text_size"), [&] { return uint(db.getDefaultTextSize()); } },
            { QStringLiteral("last_hadith"), [&] { return db.getLastHadith(); } },
            { QStringLiteral("last_baab"), [&] { return db.getLastBaab(); } },
            { QStringLiteral("last_book_db"), [&] { return db.getLastBookDb(); } },
            { QStringLiteral("default_lang"), [&] { return db.getDefaultLang(); } },
        };
        // Writing 1 first makes the second write replace an existing row, which the single-row
        // check below proves.
        QVERIFY(setters[key](1));
        QVERIFY(setters[key](value));
        QCOMPARE(getters[key](), value);
        // Replacing keeps a single row per key.
        QCOMPARE(settingsRows(db), QStringLiteral("%1=%2;version=14").arg(key).arg(value));
        // Another connection sees the stored value.
        DbManager other;
        QCOMPARE(settingsRows(other), settingsRows(db));
    }

    // Signing out forgets the reading place and the last book; the look of the
    // window (alphabet, text size, palette, search scope) belongs to the computer.
    void clearSettingsKeepsTheVersionAndTheLook()
    {
        // Both kinds of setting are set, so the test can see which kind clearSettings keeps.
        DbManager db;
        db.updateDefaultTextSize(20);
        db.updateLastHadith(5);
        db.updateLastBaab(4);
        db.updateLastBookDb(2);
        db.updateDefaultLang(2);
        db.updateColourTheme(QStringLiteral("night"));
        db.updateSearchScope(2);
        QVERIFY(db.clearSettings());
        QCOMPARE(db.getDefaultTextSize(), 20);
        QCOMPARE(db.getDefaultLang(), 2u);
        QCOMPARE(db.getColourTheme(), QStringLiteral("night"));
        QCOMPARE(db.getSearchScope(), 2);
        QCOMPARE(db.getLastHadith(), 0u);
        QCOMPARE(db.getLastBaab(), 0u);
        QCOMPARE(db.getLastBookDb(), 0u);
    }

    // Signing out empties the shelf; each account's downloaded books come back
    // with their keys when that account signs in again, and only then.
    void keptBooksReturnToTheirOwnAccountOnly()
    {
        // The shelf is emptied first. Book 4 is downloaded with a token. Book 5 is only listed and
        // is expected not to be kept.
        DbManager db;
        QVERIFY(db.deleteBooks());
        Book book;
        book.setId(4);
        book.setName(QStringLiteral("Китоб"));
        book.setToken(QByteArray(64, 'a'));
        book.setDownloaded(true);
        book.setCurrentDbVersion(3);
        QVERIFY(db.saveBook(book));
        Book listed;
        listed.setId(5);
        listed.setName(QStringLiteral("Бошқа"));
        QVERIFY(db.saveBook(listed)); // on the shelf, never downloaded
        // Account 7's downloaded books are kept, then the shelf is emptied as on signing out.
        QVERIFY(db.keepAccountBooks(7));
        QVERIFY(db.deleteBooks());

        // Another account gets nothing back.
        QVERIFY(db.restoreAccountBooks(8));
        QVERIFY(db.getBookList().isEmpty());

        // The shelf of the signed-out reader may already list the book.
        Book shelfRow;
        shelfRow.setId(4);
        shelfRow.setName(QStringLiteral("Китоб"));
        shelfRow.setPrice(25000);
        QVERIFY(db.saveBook(shelfRow));
        // Restoring merges the kept token and version into the shelf row for book 4. The price
        // comes from that row. The book comes back purchased, although neither saved row set that
        // flag.
        QVERIFY(db.restoreAccountBooks(7));
        const Book restored = db.getBook(4);
        QCOMPARE(restored.token(), QByteArray(64, 'a'));
        QCOMPARE(restored.currentDbVersion(), 3u);
        QCOMPARE(restored.price(), 25000u);
        QVERIFY(restored.purchased());
        QVERIFY(db.getBook(5).token().isEmpty());
        const QList<Book*> shelf = db.getBookList();
        // One row remains, so book 5 was not kept.
        QCOMPARE(shelf.size(), 1);
        qDeleteAll(shelf);
        QVERIFY(db.deleteBooks());
    }

    // Bookmarks come back as a comma-joined id list for one book, and an empty string when there
    // are none.
    void bookmarkIdLists()
    {
        DbManager db;
        QCOMPARE(db.getBookmarkList(1), QString());
        db.insertHadith_Bookmark(3, 1);
        db.insertHadith_Bookmark(7, 1);
        db.insertHadith_Bookmark(12, 1);
        db.insertHadith_Bookmark(99, 2);
        QCOMPARE(db.getBookmarkList(1), QStringLiteral("3,7,12"));
        QCOMPARE(db.getBookmarkList(2), QStringLiteral("99"));
        db.deleteHadith_Bookmark(7, 1);
        // Deleting needs both the hadith and the book to match.
        db.deleteHadith_Bookmark(99, 1); // belongs to another book: nothing happens
        QCOMPARE(db.getBookmarkList(1), QStringLiteral("3,12"));
        QCOMPARE(db.getBookmarkList(2), QStringLiteral("99"));
    }

    // setBookmark flags only the hadiths bookmarked in the given book. It returns a list of the
    // same length, duplicates included.
    void setBookmarkFlagsOnlyBookmarkedHadithsOfThatBook()
    {
        DbManager db;
        db.insertHadith_Bookmark(2, 1);
        db.insertHadith_Bookmark(4, 1);
        db.insertHadith_Bookmark(3, 9);
        QList<Hadith*> list = hadiths({ 1, 2, 3, 4, 4 });
        list = db.setBookmark(list, 1);
        QCOMPARE(list.size(), 5);
        QList<bool> flags;
        for (const Hadith* h : qAsConst(list))
            flags << h->isBookmarked();
        // Id 3 is bookmarked only in book 9, so it stays false. Both copies of id 4 are flagged.
        QCOMPARE(flags, (QList<bool> { false, true, false, true, true }));
        qDeleteAll(list);

        LogCapture log;
        // An empty list comes back empty without any failed query being logged.
        QVERIFY(db.setBookmark({}, 1).isEmpty());
        QVERIFY(log.criticalTexts().isEmpty());
    }

    void profileRoundTripAndRegistration()
    {
        DbManager db;
        QVERIFY(!db.isUserRegistered());
        bool ok = false;
        // With no profile stored, getProfile still reports ok and returns id 0.
        Profile empty = db.getProfile(ok);
        QVERIFY(ok);
        QCOMPARE(empty.id(), 0ull);

        Profile profile;
        profile.setId(Q_UINT64_C(12345678901));
        profile.setName(QStringLiteral("Азиз"));
        profile.setSurname(QStringLiteral("Каримов"));
        profile.setPhone(QStringLiteral("+998901234567"));
        profile.setLogin(QStringLiteral("aziz@example.uz"));
        profile.setRegionId(3);
        profile.setCityId(41);
        profile.setPassword(QStringLiteral("secret"));
        QVERIFY(db.saveProfile(profile));
        QVERIFY2(!db.isUserRegistered(), "a profile without a session is not signed in");

        // Registration depends on a session id being stored.
        profile.setSessionId(QStringLiteral("sess-1"));
        QVERIFY(db.saveProfile(profile));
        QVERIFY(db.isUserRegistered());
        const Profile back = db.getProfile(ok);
        QVERIFY(ok);
        QCOMPARE(back.id(), profile.id());
        QCOMPARE(back.name(), profile.name());
        QCOMPARE(back.surname(), profile.surname());
        QCOMPARE(back.phone(), profile.phone());
        QCOMPARE(back.login(), profile.login());
        QCOMPARE(back.regionId(), 3);
        QCOMPARE(back.cityId(), 41);
        QCOMPARE(back.sessionId(), QStringLiteral("sess-1"));

        QVERIFY(db.deleteProfile());
        QVERIFY(!db.isUserRegistered());
    }

    // A book is saved with every field set and read back. Two derived fields are then checked.
    void bookRoundTrip()
    {
        DbManager db;
        Book book;
        book.setId(42);
        book.setName(QStringLiteral("Саҳиҳи Бухорий"));
        book.setPrice(120000);
        book.setDescription(QStringLiteral("Тавсиф"));
        book.setPurchased(true);
        book.setDownloaded(true);
        book.setToken(QByteArray("0123456789ABCDEF").repeated(4));
        book.setIsReady(true);
        book.setContent(QStringLiteral("<ul><li>1</li></ul>"));
        book.setLastDbVersion(5);
        book.setCurrentDbVersion(4);
        QVERIFY(db.saveBook(book));

        Book back = db.getBook(42);
        QCOMPARE(back.id(), 42u);
        QCOMPARE(back.name(), book.name());
        QCOMPARE(back.price(), 120000u);
        QVERIFY(back.purchased());
        QVERIFY(back.isReady());
        QCOMPARE(back.token(), book.token());
        QCOMPARE(back.lastDbVersion(), 5u);
        QCOMPARE(back.currentDbVersion(), 4u);
        QCOMPARE(back.content(), book.content());
        // getBook builds the description from the stored text and a bold "Мундарижа" heading,
        // followed by the contents list.
        QCOMPARE(back.description(),
            QStringLiteral("<p style='text-indent: 30px'>Тавсиф</p><p style='text-indent: "
                           "30px'><b>Мундарижа</b></p><ul><li>1</li></ul>"));
        // "Downloaded" is true only when the stored flag is set and a file booksPath()/42.db
        // exists.
        QVERIFY2(!back.downloaded(), "the row says downloaded but the file is missing");
        // Until a cover file exists, the image falls back to the empty-image resource.
        QCOMPARE(back.imagePath(), QUrl(QStringLiteral("qrc:/images/resources/images/EmptyImage.png")));

        // Empty files are enough to make the book count as downloaded and give it a cover.
        QFile bookFile(booksPath() + QStringLiteral("42.db"));
        QVERIFY(bookFile.open(QIODevice::WriteOnly));
        bookFile.close();
        QFile cover(bookImagePath() + QStringLiteral("42"));
        QVERIFY(cover.open(QIODevice::WriteOnly));
        cover.close();
        back = db.getBook(42);
        QVERIFY(back.downloaded());
        QCOMPARE(back.imagePath(), QUrl::fromLocalFile(bookImagePath() + QStringLiteral("42")));

        QVERIFY(db.setBookDownloadStatus(42, false));
        QVERIFY(!db.getBook(42).downloaded());
        QVERIFY(db.saveBookToken(42, QByteArray("F").repeated(64)));
        QCOMPARE(db.getBook(42).token(), QByteArray("F").repeated(64));
        QVERIFY(db.saveBookCurrentVersion(42, 5));
        QCOMPARE(db.getBook(42).currentDbVersion(), 5u);

        // An unknown id gives a default Book with id 0.
        QCOMPARE(db.getBook(7).id(), 0u); // unknown book: an empty value
    }

    void bookListKeepsStoredTexts()
    {
        DbManager db;
        // Books are saved in the order 3 then 1.
        for (quint32 id : { 3u, 1u }) {
            Book book;
            book.setId(id);
            book.setName(QStringLiteral("Китоб %1").arg(id));
            book.setDescription(QStringLiteral("тавсиф"));
            book.setPurchased(id == 1);
            QVERIFY(db.saveBook(book));
        }
        const QList<Book*> books = db.getBookList();
        QCOMPARE(books.size(), 2);
        // The list returns book 3 first, matching the saving order rather than id order.
        QCOMPARE(books.at(0)->id(), 3u);
        // Unlike getBook, the list returns the description exactly as stored.
        QCOMPARE(books.at(0)->description(), QStringLiteral("тавсиф"));
        QVERIFY(books.at(1)->purchased());
        // Unlike getBook, the list gives no fallback image.
        QVERIFY(books.at(0)->imagePath().isEmpty());
        qDeleteAll(books);
        QVERIFY(db.deleteBooks());
        QVERIFY(db.getBookList().isEmpty());
    }

    void newsListAndContent()
    {
        DbManager db;
        NewsItem item;
        item.setId(9);
        item.setTitle(QStringLiteral("Янгилик"));
        item.setContent(QStringLiteral("<p>матн</p>"));
        // Both time values exceed 32 bits, so the round trip checks they keep their full width.
        item.setAddOn(Q_UINT64_C(1700000000000));
        item.setExpireOn(Q_UINT64_C(1800000000000));
        QVERIFY(db.saveNews(item));
        QVERIFY(db.saveNews(item)); // replaced, not duplicated
        const QList<NewsItem*> list = db.getNewsList();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first()->title(), item.title());
        QCOMPARE(list.first()->addOn(), item.addOn());
        QCOMPARE(list.first()->expireOn(), item.expireOn());
        // The list leaves content empty. It is read on demand through getNewsContent, which gives
        // an empty string for an unknown id.
        QVERIFY(list.first()->content().isEmpty());
        qDeleteAll(list);
        QCOMPARE(db.getNewsContent(9), item.content());
        QCOMPARE(db.getNewsContent(10), QString());
    }

    void failuresAreLoggedWithSignatureAndStatement()
    {
        DbManager db;
        QList<QSqlRecord> rows;
        // Dropping the table forces the next query to fail.
        QVERIFY(db.execQuerySync(rows, QStringLiteral("DROP TABLE news")));
        LogCapture log;
        QCOMPARE(db.getNewsContent(1), QString());
        const QList<TestSupport::LoggedMessage> messages = log.messages();
        // Exactly one critical message must be logged in the "dbManager" category. It holds the
        // quoted method signature, the driver's error and the quoted statement, separated by
        // semicolons.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().type, QtCriticalMsg);
        QCOMPARE(messages.first().category, QStringLiteral("dbManager"));
        const QString text = messages.first().text;
        QVERIFY2(text.startsWith(QLatin1String("\"QString DbManager::getNewsContent(quint32)\" ;")), qPrintable(text));
        QVERIFY(text.contains(QLatin1String("no such table: news")));
        QVERIFY(text.endsWith(QLatin1String("; \"SELECT content FROM news WHERE id=:id\"")));
    }

    // Two objects on two threads write the same file at once; the busy time-out
    // makes each writer wait for the other inside SQLite, and every write lands.
    void twoThreadsWriteWithoutLoss()
    {
        const int perThread = 150;
        // Each thread builds its own DbManager, so each thread uses its own connection.
        auto writer = [perThread](uint bookId) {
            DbManager db;
            for (int i = 1; i <= perThread; ++i) {
                // Each thread writes bookmarks to its own book but updates the same last_hadith
                // row. Both threads finish at 150, so the final value is 150 whichever ends last.
                db.insertHadith_Bookmark(uint(i), bookId);
                db.updateLastHadith(uint(i));
            }
        };
        QThread* first = QThread::create(writer, 1u);
        QThread* second = QThread::create(writer, 2u);
        first->start();
        second->start();
        // Each thread gets up to a minute to finish.
        QVERIFY(first->wait(60000));
        QVERIFY(second->wait(60000));
        delete first;
        delete second;

        DbManager db;
        // 150 ids per book show that no insert was lost.
        QCOMPARE(db.getBookmarkList(1).split(QLatin1Char(',')).size(), perThread);
        QCOMPARE(db.getBookmarkList(2).split(QLatin1Char(',')).size(), perThread);
        QCOMPARE(db.getLastHadith(), uint(perThread));
    }
};

QTEST_GUILESS_MAIN(TestDbManager)
#include "tst_dbmanager.moc"
