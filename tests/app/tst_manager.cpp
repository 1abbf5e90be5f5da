// Manager's reading, settings and language calls, as QML makes them.
#include "../storage/bookfixture.h"
#include "accountsyncstore.h"
#include "baabqml.h"
#include "bookinstall.h"
#include "bookmarkqml.h"
#include "bookqml.h"
#include "bookwriter.h"
#include "dbbookmanager.h"
#include "manager.h"
#include "paths.h"
#include "qmltypes.h"
#include "syncfailure.h"
#include "testsupport.h"
#include "uilanguage.h"
#include "usermessage.h"

#include <QDesktopServices>
#include <QFile>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <future>
#include <memory>

using TestSupport::LogCapture;

namespace {
// The key that every fixture book is written and registered with unless a test passes another.
// Tests pass different bytes to make the stored token disagree with the file.
const QByteArray key = QByteArray("5A").repeated(32);

// Builds one kitaab with id 1 and two baabs with ids 11 and 12. The first baab has
// hadithsInFirstBaab hadiths and the second always two. A hadith's id is its baab number times 100
// plus its own number: the fifth hadith of baab 1 is 105 and the first of baab 2 is 201. Every
// hadith text contains "Намоз", so a search for it finds all of them: 12 + 2 = 14 by default, and
// 3 + 2 = 5 for fixture(3). One appendix, with id 4, is added.
BookSource fixture(int hadithsInFirstBaab = 12)
{
    BookSource book;
    BookSource::Kitaab kitaab;
    kitaab.id = 1;
    kitaab.number = 1;
    kitaab.uzTitle = QStringLiteral("Иймон китоби");
    kitaab.uzTitlePlain = kitaab.uzTitle;
    kitaab.arTitle = QStringLiteral("كتاب");
    for (quint32 b = 1; b <= 2; ++b) {
        BookSource::Baab baab;
        baab.id = 10 + b;
        baab.number = b;
        baab.uzTitle = QStringLiteral("Боб %1").arg(b);
        baab.uzTitlePlain = baab.uzTitle;
        // The <br> is what getContent later splits into two indented paragraphs.
        baab.content = QStringLiteral("Изоҳ<br>давоми");
        const int count = b == 1 ? hadithsInFirstBaab : 2;
        for (int h = 1; h <= count; ++h) {
            BookSource::Hadith hadith;
            hadith.id = b * 100 + quint32(h);
            hadith.number = quint32(h);
            hadith.uzContent = QStringLiteral("<p>Намоз ҳақида ҳадис %1</p>").arg(h);
            hadith.arContent = QStringLiteral("قال r");
            baab.hadiths << hadith;
        }
        kitaab.baabs << baab;
    }
    book.kitaabs << kitaab;
    book.appendices << BookSource::Titled { 4, QStringLiteral("Луғат"), QStringLiteral("сўзлар") };
    return book;
}

// Writes the encrypted book file under booksPath() as <id>.db. It then stores a book row whose
// token is the same key, marked as purchased and downloaded.
void install(quint32 id, const BookSource& source = fixture(), const QByteArray& bookKey = key)
{
    QString error;
    QVERIFY2(
        writeBookDatabase(booksPath() + QStringLiteral("%1.db").arg(id), bookKey, source, error), qPrintable(error));
    DbManager db;
    Book book;
    book.setId(id);
    book.setName(QStringLiteral("Саҳиҳ"));
    book.setToken(bookKey);
    book.setPurchased(true);
    book.setDownloaded(true);
    QVERIFY(db.saveBook(book));
}
}

// Stands in for the system's opener: keeps what it was handed.
class OpenerStandIn : public QObject
{
    Q_OBJECT
public:
    // Every URL passed to open, in the order it arrived.
    QList<QUrl> opened;
public slots:
    // Named "open" and taking a QUrl, so that QDesktopServices::setUrlHandler can call it as the
    // handler's method.
    void open(const QUrl& url) { opened << url; }
};

// Each test gets a new application data location and a new Manager, so databases, books and
// settings never carry over from one test to the next.
class TestManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<Manager> m_manager;

private slots:
    // Registers the QML types once for the whole run, before any Manager exists.
    void initTestCase() { registerQmlTypes(); }

    // The language is reset to none before the Manager is built, so initLanguage in the language
    // tests starts with no choice made. The Manager is built last, on the fresh location; the
    // damaged-database test rebuilds it to make it look at the database again.
    void init()
    {
        TestSupport::freshAppDataLocation();
        UiLanguage::setCurrent(UiLanguage::None);
        m_manager = std::make_unique<Manager>();
    }
    // Destroys the Manager before the next init moves the data location.
    void cleanup() { m_manager.reset(); }

    void openingABookFillsTheReadingModels()
    {
        install(7);
        // Opening emits bookOpened, kitaabLoaded and baabClicked once each. baabClicked carries
        // 11, the first baab, whose 12 hadiths fill the hadith model.
        QSignalSpy opened(m_manager.get(), &Manager::bookOpened);
        QSignalSpy loaded(m_manager.get(), &Manager::kitaabLoaded);
        QSignalSpy clicked(m_manager.get(), &Manager::baabClicked);
        QVERIFY(m_manager->isBookOpenable(7));
        QVERIFY(m_manager->updateBookModel(7));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().at(0).toUInt(), 11u);
        QVERIFY(m_manager->isBookLoaded());
        QVERIFY(m_manager->isAnyBookLoaded());
        QCOMPARE(m_manager->kitaabModel().rowCount(), 1);
        QCOMPARE(m_manager->hadithModel().rowCount(), 12);
        QCOMPARE(m_manager->bookModel().rowCount(), 1);

        // The baab list of kitaab 1 holds both of its baabs.
        m_manager->updateBaabList(1);
        QCOMPARE(m_manager->baabModel().rowCount(), 2);
        // The stored "Изоҳ<br>давоми" comes back split at the <br>, each part in a paragraph
        // indented by 30 pixels.
        QCOMPARE(m_manager->getContent(11),
            QStringLiteral("<p style='text-indent: 30px'>Изоҳ</p><p "
                           "style='text-indent: 30px'>давоми"));
        // getBaabItem and getKitaabItem return objects that the test takes over and deletes
        // through the unique_ptrs.
        std::unique_ptr<BaabQML> baab(m_manager->getBaabItem(12));
        QCOMPARE(baab->orderNumber(), 2u);
        std::unique_ptr<BaabQML> kitaab(m_manager->getKitaabItem(1));
        // The kitaab title comes back upper-cased, behind an opening paragraph tag.
        QCOMPARE(kitaab->uzTitle(), QStringLiteral("<p>ИЙМОН КИТОБИ"));
    }

    // A book that is missing, cannot be decrypted or has damaged pages is not
    // opened: updateBookModel says so, and the book that was open stays.
    void aBookThatCannotBeOpenedIsReportedAndChangesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addRow("missing") << "missing";
        QTest::addRow("wrong key") << "wrong key";
        QTest::addRow("damaged pages") << "damaged";
    }

    void aBookThatCannotBeOpenedIsReportedAndChangesNothing()
    {
        QFETCH(QString, kind);
        // Book 7 is opened first so the test can check afterwards that it is still the open book.
        // For the "missing" row, book 3 is never installed.
        install(7);
        QVERIFY(m_manager->updateBookModel(7));
        if (kind == QLatin1String("wrong key")) {
            // Book 3 is written with other key bytes, and then its stored token is set to the
            // shared key. The key the Manager uses therefore does not decrypt the file.
            install(3, fixture(), QByteArray("C1").repeated(32));
            DbManager db;
            Book book = db.getBook(3);
            book.setToken(key);
            QVERIFY(db.saveBook(book));
        } else if (kind == QLatin1String("damaged")) {
            // Ninety hadiths in the first baab make the file long enough that the 100 bytes
            // written at offset 4596 fall inside its second 4096-byte page.
            install(3, fixture(90));
            QFile file(booksPath() + QStringLiteral("3.db"));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(4096 + 500));
            file.write(QByteArray(100, '\x11'));
        }
        QSignalSpy opened(m_manager.get(), &Manager::bookOpened);
        // The failed open emits no bookOpened, and the models still show book 7: one kitaab and 12
        // hadiths.
        QVERIFY(!m_manager->updateBookModel(3));
        QCOMPARE(opened.count(), 0);
        QVERIFY(m_manager->isAnyBookLoaded());
        QCOMPARE(m_manager->kitaabModel().rowCount(), 1);
        QCOMPARE(m_manager->hadithModel().rowCount(), 12);
    }

    // The intro text is stored in Cyrillic: a Latin keyword finds and marks it.
    void introSearchConvertsALatinKeyword_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addRow("Latin") << QStringLiteral("hadis");
        QTest::addRow("Cyrillic") << QStringLiteral("ҳадис");
    }

    void introSearchConvertsALatinKeyword()
    {
        QFETCH(QString, keyword);
        QString error;
        // Writes two intro items. Only the first contains the word, inside "ҳадисларни", so
        // exactly one row matches.
        QVERIFY2(writeIntroDatabase(booksPath() + QStringLiteral("muqaddima.db"), QByteArray(appDbKey),
                     { { 1, QStringLiteral("Кириш"), QStringLiteral("Бу ерда ҳадисларни ўқийсиз.") },
                         { 2, QStringLiteral("Бошқа"), QStringLiteral("Бошқа мавзу.") } },
                     error),
            qPrintable(error));
        // The Latin "hadis" is converted to Cyrillic before matching, so both data rows find the
        // same item.
        m_manager->introductions().introItemListModelUpdate(keyword);
        QCOMPARE(m_manager->introItemModel().rowCount(), 1);
        QSignalSpy content(&m_manager->introductions(), &Introductions::introItemContentUpdated);
        // The content of item 1 comes back once with the Cyrillic word in bold, for the Latin
        // keyword as well.
        m_manager->introductions().updateContentList(1, keyword);
        QCOMPARE(content.count(), 1);
        QVERIFY2(content.first().first().toString().contains(QStringLiteral("<b>ҳадис</b>")),
            qPrintable(content.first().first().toString()));
    }

    // An application database replaced by noise or with damaged pages is kept
    // aside, byte for byte, and a fresh one made: the reader is signed out,
    // told where the old file is, and can sign in and store again.
    void damagedAppDatabaseIsKeptAsideAndReplaced_data()
    {
        QTest::addColumn<bool>("noise");
        QTest::newRow("noise") << true;
        QTest::newRow("damaged page") << false;
    }
    void damagedAppDatabaseIsKeptAsideAndReplaced()
    {
        QFETCH(bool, noise);
        // A sound start sets nothing aside, so the returned path is empty.
        QVERIFY(m_manager->isAppDatabaseReadable());
        QVERIFY(m_manager->setAsideAppDatabase().isEmpty());
        // Destroys the Manager so the file is closed before it is changed.
        m_manager.reset();
        const QString path = dataPath() + QStringLiteral("db/ravsal.db");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // For noise, the whole file becomes 8192 bytes of one repeated byte. Otherwise, after
            // checking that the file spans more than two 4096-byte pages, 64 bytes are overwritten
            // inside the second page.
            if (noise) {
                file.resize(0);
                file.write(QByteArray(8192, '\x5a'));
            } else {
                QVERIFY(file.size() > 2 * 4096);
                QVERIFY(file.seek(4096 + 300));
                file.write(QByteArray(64, '\x33'));
            }
        }
        // The damaged bytes are read before the new Manager touches the file, so the kept copy can
        // be compared byte for byte.
        const QByteArray damaged = [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        m_manager = std::make_unique<Manager>();
        QVERIFY(m_manager->isAppDatabaseReadable());
        // The returned path is the copy: the original path with ".damaged-" and a suffix appended.
        // The fresh database then reads, is signed out and accepts a new text size.
        const QString kept = m_manager->setAsideAppDatabase();
        QVERIFY(kept.startsWith(path + QStringLiteral(".damaged-")));
        QFile keptFile(kept);
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        QCOMPARE(keptFile.readAll(), damaged);
        QVERIFY(!m_manager->account().isUserRegistered());
        QVERIFY(m_manager->preferences().updateDefaultTextSize(7));
        QCOMPARE(m_manager->preferences().getDefaultTextSize(), 7);
        QFile::remove(kept);
        // The next start finds a sound file and sets nothing aside.
        m_manager.reset();
        m_manager = std::make_unique<Manager>();
        QVERIFY(m_manager->setAsideAppDatabase().isEmpty());
    }

    void bookWithoutKitaabsShowsEmptyLists()
    {
        // An empty BookSource has no kitaabs. kitaabLoaded is still sent once, but since no baab
        // exists, baabClicked is not.
        install(8, BookSource());
        QSignalSpy clicked(m_manager.get(), &Manager::baabClicked);
        QSignalSpy loaded(m_manager.get(), &Manager::kitaabLoaded);
        QVERIFY(m_manager->updateBookModel(8));
        QCOMPARE(m_manager->kitaabModel().rowCount(), 0);
        QCOMPARE(m_manager->hadithModel().rowCount(), 0);
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(loaded.count(), 1);
    }

    void openability_data()
    {
        QTest::addColumn<QByteArray>("storedKey");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<bool>("openable");
        QTest::addRow("file and key") << key << true << true;
        QTest::addRow("no file") << key << false << false;
        QTest::addRow("malformed key") << QByteArray("nonsense") << true << false;
    }

    void openability()
    {
        QFETCH(QByteArray, storedKey);
        QFETCH(bool, withFile);
        QFETCH(bool, openable);
        // The book is installed with the shared key, and then its stored token is overwritten with
        // the row's value. "nonsense" is not a usable key, so having the file alone is not enough.
        install(5, fixture(), key);
        DbManager db;
        QVERIFY(db.saveBookToken(5, storedKey));
        if (!withFile)
            QVERIFY(QFile::remove(booksPath() + QStringLiteral("5.db")));
        QCOMPARE(m_manager->isBookOpenable(5), openable);
        // Id 0 is never openable.
        QVERIFY(!m_manager->isBookOpenable(0));
    }

    void emptyBaabStillAnnouncesTheClick()
    {
        LogCapture log;
        QSignalSpy clicked(m_manager.get(), &Manager::baabClicked);
        // With no book open, baab 0 has no hadiths, so the model stays empty. baabClicked still
        // arrives with 0 and 0, and a line is logged in the dbManager category.
        m_manager->updateHadithList(0);
        QCOMPARE(m_manager->hadithModel().rowCount(), 0);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first(), (QList<QVariant> { 0u, 0u }));
        QVERIFY(log.texts(QStringLiteral("dbManager")).contains(QStringLiteral("Bu bobda hadis yo'q: ")));
    }

    void bookmarksNeedAnOpenBook()
    {
        LogCapture log;
        // Both calls, made without an open book, log the same critical text, so it is counted
        // twice; nothing is stored under book 0.
        m_manager->updateBookmark(101, true);
        m_manager->updateBookMarkList();
        QCOMPARE(log.criticalTexts().count(QStringLiteral("Error in getting boookmarks. Book is not loaded yet")), 2);
        DbManager db;
        QCOMPARE(db.getBookmarkList(0), QString());
    }

    void bookmarksRoundTrip()
    {
        install(7);
        m_manager->updateBookModel(7);
        // 102 is the second hadith of baab 1 and 201 is the first of baab 2; each becomes a row of
        // the bookmark list.
        m_manager->updateBookmark(102, true);
        m_manager->updateBookmark(201, true);
        QCOMPARE(m_manager->bookmarkModel().rowCount(), 2);
        // Row 1 of baab 11 is hadith 102, so its bookmark role reads true.
        m_manager->updateHadithList(11);
        QVERIFY(m_manager->hadithModel()
                    .data(m_manager->hadithModel().index(1), HadithListModel::IsBookmarkedRole)
                    .toBool());
        m_manager->updateBookmark(102, false);
        m_manager->updateBookmark(201, false);
        QCOMPARE(m_manager->bookmarkModel().rowCount(), 0);
        // Asks for a place in baab 12 with hadith 0. The object reports the baab's order number,
        // 2, and keeps hadith 0; the test deletes it.
        std::unique_ptr<BookmarkQML> place(m_manager->getBookmark(12, 0));
        QCOMPARE(place->baabOrderNumber(), 2u);
        QCOMPARE(place->hadithId(), 0u);
    }

    // A book without an index reads at once; its search waits for the index,
    // built off the window's thread, and then pages through the hits.
    void searchPagesAndTheEnd()
    {
        // A freshly installed book has no search index yet. Opening it still returns at once, with
        // preparing reported as true.
        install(7);
        QSignalSpy preparing(m_manager.get(), &Manager::bookPreparingChanged);
        QVERIFY(m_manager->updateBookModel(7));
        QVERIFY(m_manager->hadithModel().rowCount() > 0);
        QCOMPARE(preparing.count(), 1);
        QCOMPARE(preparing.first().first().toBool(), true);
        QSignalSpy rows(m_manager.get(), &Manager::updateSearchedRows);
        // The index may already be finished by now, so the early search is only tried while
        // preparing is still true; it answers with zero rows at once.
        if (m_manager->isBookPreparing()) {
            m_manager->searchedHadithModelUpdate(QStringLiteral("намоз"));
            QCOMPARE(rows.takeFirst().first().toInt(), 0);
        }
        // Waits for the second preparing signal, which reports false once the index is built.
        QTRY_COMPARE(preparing.count(), 2);
        QCOMPARE(preparing.last().first().toBool(), false);
        QVERIFY(!m_manager->isBookPreparing());

        // Lower-case "намоз" matches the "Намоз" of all 14 hadiths. The first page holds 10 of
        // them, page 2 adds the other 4, and page 3 adds nothing.
        m_manager->searchedHadithModelUpdate(QStringLiteral("намоз"));
        QCOMPARE(rows.count(), 1);
        QCOMPARE(rows.first().first().toInt(), 14);
        QCOMPARE(m_manager->searchedHadithModel().rowCount(), 10);
        m_manager->searchedHadithModelUpdateAppend(QStringLiteral("намоз"), 2);
        QCOMPARE(m_manager->searchedHadithModel().rowCount(), 14);
        m_manager->searchedHadithModelUpdateAppend(QStringLiteral("намоз"), 3);
        QCOMPARE(m_manager->searchedHadithModel().rowCount(), 14);
        // A word with no hits reports 0 and empties the model.
        m_manager->searchedHadithModelUpdate(QStringLiteral("йўқсўз"));
        QCOMPARE(rows.last().first().toInt(), 0);
        QCOMPARE(m_manager->searchedHadithModel().rowCount(), 0);
    }

    // A search that meets noise in the open book's index pages: the window is
    // told the book is damaged (once, as a read tells it) and gets no count of
    // zero hits, at this search or the next.
    void searchOfABookWithADamagedIndexSaysItIsDamaged()
    {
        install(7);
        // Damages only the index pages. The book opens with its index present, so it is not
        // preparing, reads normally and raises no damage signal.
        QVERIFY(BookFixture::damageSearchIndex(booksPath() + QStringLiteral("7.db"), key));
        QSignalSpy damaged(m_manager.get(), &Manager::bookDamaged);
        QSignalSpy rows(m_manager.get(), &Manager::updateSearchedRows);
        QVERIFY(m_manager->updateBookModel(7));
        QVERIFY(!m_manager->isBookPreparing());
        QVERIFY(m_manager->hadithModel().rowCount() > 0);
        QCOMPARE(damaged.count(), 0);

        // The first search emits bookDamaged with the book id and reports Manager::searchDamaged
        // instead of a count. The second search reports searchDamaged again, with no second
        // bookDamaged.
        m_manager->searchedHadithModelUpdate(QStringLiteral("намоз"));
        QCOMPARE(damaged.count(), 1);
        QCOMPARE(damaged.first().first().toUInt(), 7u);
        QCOMPARE(rows.count(), 1);
        QCOMPARE(rows.first().first().toInt(), Manager::searchDamaged);
        QCOMPARE(m_manager->searchedHadithModel().rowCount(), 0);
        m_manager->searchedHadithModelUpdate(QStringLiteral("ҳадис"));
        QCOMPARE(damaged.count(), 1);
        QCOMPARE(rows.last().first().toInt(), Manager::searchDamaged);
    }

    // Every downloaded book is searched; choosing a hit of another book opens that book there.
    void searchAcrossBooksOpensTheHitsBook()
    {
        install(7);
        // Book 9 is built with three hadiths in its first baab, so it has 3 + 2 = 5 hits beside
        // book 7's 14, which makes 19 in all.
        install(9, fixture(3));
        QVERIFY(m_manager->updateBookModel(7));
        AllBooksSearchModel& hits = m_manager->allBooksSearchModel();
        QSignalSpy pages(&hits, &AllBooksSearchModel::pageArrived);
        m_manager->allBooksSearch(QStringLiteral("намоз"));
        // Hits arrive in pages, announced by signal, and the loop asks for more until hasMore is
        // false. The last hit belongs to book 9.
        QVERIFY(pages.wait());
        QTRY_COMPARE(hits.total(), 14 + 5);
        while (hits.hasMore()) {
            hits.loadMore();
            QVERIFY(pages.wait());
        }
        QCOMPARE(hits.rowCount(), 19);
        const int last = hits.rowCount() - 1;
        QCOMPARE(hits.get(last, AllBooksSearchModel::BookIdRole).toUInt(), 9u);

        QSignalSpy opened(m_manager.get(), &Manager::bookOpened);
        const uint hadithId = hits.get(last, AllBooksSearchModel::HadithIdRole).toUInt();
        // Opening a hit from another book opens that book, so bookOpened arrives once and the
        // hadith model holds just that one hadith.
        QVERIFY(m_manager->openHadith(9, hadithId));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(m_manager->hadithModel().rowCount(), 1);
        QCOMPARE(m_manager->hadithModel().getIdByIindex(0), hadithId);
        // The open book: no second open.
        QVERIFY(m_manager->openHadith(9, 101));
        QCOMPARE(opened.count(), 1);
        // Book 5 was never installed, so the call fails and the hadith model keeps hadith 101.
        QVERIFY(!m_manager->openHadith(5, 101)); // not downloaded
        QCOMPARE(m_manager->hadithModel().getIdByIindex(0), 101u);

        // Clearing empties the model. The search scope is a stored preference and reads back as it
        // was set.
        m_manager->allBooksSearchClear();
        QCOMPARE(hits.rowCount(), 0);
        QVERIFY(m_manager->preferences().updateSearchScope(2));
        QCOMPARE(m_manager->preferences().getSearchScope(), 2);
    }

    void goToHadith_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<uint>("hadithId");
        // The open book is the default fixture. A bare 5 exists only as a hadith number in baab 1,
        // so it gives 105. "1:2:1" names the kitaab, baab and hadith, which gives 201. 13 is
        // beyond the 12 hadiths of baab 1 and the 2 of baab 2.
        QTest::addRow("number") << "5" << QString() << 105u;
        QTest::addRow("place") << "1:2:1" << QString() << 201u;
        QTest::addRow("unknown number") << "13"
                                        << "unknown" << 0u;
        QTest::addRow("letters") << "beshta"
                                 << "invalid" << 0u;
        QTest::addRow("nothing") << " "
                                 << "empty" << 0u;
    }
    void goToHadith()
    {
        QFETCH(QString, typed);
        QFETCH(QString, problem);
        QFETCH(uint, hadithId);
        install(7);
        QVERIFY(m_manager->updateBookModel(7));
        const QVariantMap found = m_manager->findHadith(typed);
        // found is true exactly when no problem is named, and hadithId is 0 whenever a problem is
        // named.
        QCOMPARE(found.value(QStringLiteral("found")).toBool(), problem.isEmpty());
        QCOMPARE(found.value(QStringLiteral("problem")).toString(), problem);
        QCOMPARE(found.value(QStringLiteral("hadithId")).toUInt(), hadithId);
    }

    void languageSwitching()
    {
        install(7);
        m_manager->updateBookModel(7);
        QSignalSpy rowsChanged(&m_manager->hadithModel(), &QAbstractItemModel::dataChanged);
        QSignalSpy changed(&m_manager->preferences(), &Preferences::languageChanged);
        // Starting from no choice, initLanguage picks Cyrillic, stored as 1, and announces it
        // once.
        m_manager->preferences().initLanguage();
        QCOMPARE(UiLanguage::current(), int(UiLanguage::Kiril));
        QCOMPARE(m_manager->preferences().getDefaultLang(), 1);
        QCOMPARE(changed.count(), 1);

        rowsChanged.clear();
        // Choosing the current language a second time changes nothing and is not announced.
        m_manager->preferences().changeLanguage(2);
        m_manager->preferences().changeLanguage(2);
        QCOMPARE(changed.count(), 2);
        // Every shown row is announced once, so bound views read the Latin texts.
        QCOMPARE(rowsChanged.count(), 1);
        // Row 11 is the last of the 12 hadith rows, so a single dataChanged covers them all.
        QCOMPARE(rowsChanged.first().at(1).toModelIndex().row(), 11);
        QCOMPARE(m_manager->preferences().getDefaultLang(), 2);

        LogCapture log;
        // 3 is not a language. The Latin choice stays, nothing is announced, and the error is
        // logged in the Manager category.
        m_manager->preferences().changeLanguage(3);
        QCOMPARE(UiLanguage::current(), int(UiLanguage::Latin));
        QCOMPARE(changed.count(), 2);
        QVERIFY(log.texts(QStringLiteral("Manager")).contains(QStringLiteral("Til tanlashda xatolik:  3")));

        // The installed catalogue speaks Latin now, and Cyrillic after switching back.
        UserMessage messages;
        QCOMPARE(messages.internetError(), QStringLiteral("Internetga ulanganmisiz? Tekshirib ko'ring."));
        // A sync that failed while the window was Latin is told in the alphabet of the moment it is shown.
        QVERIFY(QMetaObject::invokeMethod(&m_manager->sync(), "onSyncFailed", Q_ARG(QString, SyncFailure::internet())));
        QCOMPARE(m_manager->sync().syncStatus().value(QStringLiteral("reason")).toString(), messages.internetError());
        m_manager->preferences().changeLanguage(1);
        QCOMPARE(messages.internetError(), QStringLiteral("Интернетга уланганмисиз? Текшириб кўринг."));
        QCOMPARE(m_manager->sync().syncStatus().value(QStringLiteral("reason")).toString(),
            QStringLiteral("Интернетга уланганмисиз? Текшириб кўринг."));
        QCOMPARE(messages.smsCodeError(), QStringLiteral("Тасдиқлаш коди хато"));
    }

    // The alphabet chosen through preferences reaches Manager's models before
    // the window hears of the change, so its handlers read the new texts.
    void theShownNamesFollowTheLanguageChosenInPreferences()
    {
        install(7);
        QVERIFY(m_manager->updateBookModel(7));
        Preferences& preferences = m_manager->preferences();
        preferences.initLanguage();
        // Both lambdas read row 0 of their model through its roles, as a bound view would.
        const auto bookName = [&] {
            BookListModel& books = m_manager->bookModel();
            return books.data(books.index(0), BookListModel::NameRole).toString();
        };
        const auto kitaabName = [&] {
            KitaabListModel& kitaabs = m_manager->kitaabModel();
            return kitaabs.data(kitaabs.index(0), KitaabListModel::UzTitlePlainRole).toString();
        };
        QCOMPARE(bookName(), QStringLiteral("Саҳиҳ"));
        QCOMPARE(kitaabName(), QStringLiteral("Иймон китоби"));

        // Bound views read a row again only when its model announces it.
        QSignalSpy booksChanged(&m_manager->bookModel(), &QAbstractItemModel::dataChanged);
        QSignalSpy kitaabsChanged(&m_manager->kitaabModel(), &QAbstractItemModel::dataChanged);
        QStringList namesWhenAnnounced;
        QList<int> changesWhenAnnounced;
        // This handler runs inside changeLanguage and records the names and the dataChanged counts
        // exactly as a window's handler would see them at that moment.
        connect(&preferences, &Preferences::languageChanged, this, [&] {
            namesWhenAnnounced << bookName() << kitaabName();
            changesWhenAnnounced << booksChanged.count() << kitaabsChanged.count();
        });
        preferences.changeLanguage(UiLanguage::Latin);
        QCOMPARE(namesWhenAnnounced, QStringList({ QStringLiteral("Sahih"), QStringLiteral("Iymon kitobi") }));
        QCOMPARE(changesWhenAnnounced, QList<int>({ 1, 1 }));
        preferences.changeLanguage(UiLanguage::Kiril);
        QCOMPARE(bookName(), QStringLiteral("Саҳиҳ"));
        QCOMPARE(kitaabName(), QStringLiteral("Иймон китоби"));
    }

    void translitRemovesMarkup_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // translit drops tags and writes in the current alphabet: under Latin it turns Cyrillic
        // into Latin, and under Cyrillic it turns Latin into Cyrillic. lat2Cyr converts regardless
        // of the current language.
        QTest::addRow("Latin") << 2 << QStringLiteral("<b>Китоб</b>") << QStringLiteral("Kitob");
        QTest::addRow("Cyrillic keeps Cyrillic") << 1 << QStringLiteral("<b>Китоб</b>") << QStringLiteral("Китоб");
        QTest::addRow("Cyrillic turns Latin back") << 1 << QStringLiteral("<i>kitob</i>") << QStringLiteral("китоб");
    }

    void translitRemovesMarkup()
    {
        QFETCH(int, language);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        UiLanguage::setCurrent(language);
        QCOMPARE(m_manager->preferences().translit(input), expected);
        QCOMPARE(m_manager->lat2Cyr(QStringLiteral("kitob")), QStringLiteral("китоб"));
    }

    void appendicesLoadOnce()
    {
        install(7);
        m_manager->updateBookModel(7);
        QSignalSpy content(&m_manager->introductions(), &Introductions::appendixContentUpdated);
        // initAppendixModel returns the first appendix id, 4, and sends that appendix's content
        // once, including its title.
        QCOMPARE(m_manager->introductions().initAppendixModel(), 4u);
        QCOMPARE(m_manager->appendixModel().rowCount(), 1);
        QCOMPARE(content.count(), 1);
        QVERIFY(content.first().first().toString().contains(QStringLiteral("Луғат")));
        // The fixture book sets no introduction of its own.
        QVERIFY(!m_manager->introductions().existBookMuqaddima());
        // With Latin current, the same appendix comes back transliterated.
        UiLanguage::setCurrent(UiLanguage::Latin);
        QVERIFY(m_manager->introductions().getAppendixContent(4).contains(QStringLiteral("Lug'at")));
    }

    // A book row stored by an older version, before texts were cleaned on the
    // way in, reaches the shelf without anything that loads.
    void olderStoredBookTextsAreCleanedWhenTheShelfLoads()
    {
        Book book;
        book.setId(31);
        book.setName(QStringLiteral("Эски"));
        book.setDescription(QStringLiteral("<p>Тавсиф</p><img src=\"https://tracker.example/x.png\">"));
        book.setContent(QStringLiteral("<script>x()</script><b>Мундарижа</b>"));
        // Saved straight through DbManager, so the stored row keeps its markup.
        QVERIFY(DbManager().saveBook(book));
        m_manager->library().updateBookListModel();
        BookListModel& shelf = m_manager->bookModel();
        const QHash<int, QByteArray> roles = shelf.roleNames();
        int row = -1;
        // The shelf's order is not assumed; the row is found by its bookId role.
        for (int i = 0; i < shelf.rowCount(); ++i) {
            if (shelf.data(shelf.index(i, 0), roles.key("bookId")).toUInt() == 31)
                row = i;
        }
        QVERIFY(row >= 0);
        const QString description = shelf.data(shelf.index(row, 0), roles.key("description")).toString();
        const QString content = shelf.data(shelf.index(row, 0), roles.key("content")).toString();
        // The visible words stay, while the image and script elements are gone.
        QVERIFY2(description.contains(QStringLiteral("Тавсиф")) && !description.contains(QStringLiteral("img")),
            qPrintable(description));
        QVERIFY2(content.contains(QStringLiteral("Мундарижа")) && !content.contains(QStringLiteral("script")),
            qPrintable(content));
    }

    // A note is kept, shown on its hadith and listed; the book's bookmarks and
    // notes go to a Markdown file, and a file that cannot be written says so.
    void notesAreListedAndExported()
    {
        install(7);
        QVERIFY(m_manager->updateBookModel(7));
        m_manager->updateBookmark(101, true);
        // The note is trimmed at both ends; its inner markup and line break are stored as typed.
        QVERIFY(m_manager->updateNote(102, QStringLiteral("  Менинг <b>изоҳим</b>\nикки қатор  ")));
        QCOMPARE(m_manager->getNote(102), QStringLiteral("Менинг <b>изоҳим</b>\nикки қатор"));
        BookmarkListModel& list = m_manager->bookmarkModel();
        // Two rows: the bookmark on 101, then the note on 102. A note alone is enough to make a
        // row.
        QCOMPARE(list.rowCount(), 2);
        const QHash<int, QByteArray> roles = list.roleNames();
        QCOMPARE(list.data(list.index(0, 0), roles.key("isBookmarked")).toBool(), true);
        QCOMPARE(list.data(list.index(1, 0), roles.key("note")).toString(),
            QStringLiteral("Менинг <b>изоҳим</b>\nикки қатор"));

        QTemporaryDir dir;
        QSignalSpy exported(&m_manager->notesExport(), &NotesExporter::notesExported);
        const QString path = dir.filePath(QStringLiteral("notes.md"));
        // Each export announces its result through notesExported. In the file, the note's markup
        // is escaped with backslashes and each of its lines is quoted with "> ".
        QVERIFY(m_manager->notesExport().exportNotes(QUrl::fromLocalFile(path)));
        QCOMPARE(exported.count(), 1);
        QCOMPARE(exported.first().at(0).toBool(), true);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.contains(QStringLiteral("> Менинг \\<b\\>изоҳим\\</b\\>\n> икки қатор")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Хатчўп қўйилган")));
        // Each hadith's Arabic text comes with it, as plain text.
        QVERIFY2(text.contains(QStringLiteral("قال ") + QChar(0xFDFA)), qPrintable(text));
        // A path into a folder that does not exist fails, with a false notesExported. A non-local
        // address is refused as well.
        QVERIFY(!m_manager->notesExport().exportNotes(
            QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing/notes.md")))));
        QCOMPARE(exported.last().at(0).toBool(), false);
        QVERIFY(!m_manager->notesExport().exportNotes(QUrl(QStringLiteral("https://example.uz/notes.md"))));
        // Removing the note takes the row away when nothing else keeps it.
        QVERIFY(m_manager->updateNote(102, QString()));
        QCOMPARE(list.rowCount(), 1);
    }

    // Signing out ends the account's session and empties the shelf; bookmarks,
    // notes and places stay on the computer, shown and usable, and what the
    // server has not heard of yet stays queued for the account's next sign-in.
    void logoutKeepsTheBookmarksNotesAndPlaces()
    {
        install(7);
        m_manager->updateBookModel(7);
        m_manager->updateBookmark(101, true);
        QVERIFY(m_manager->updateNote(101, QStringLiteral("сабр ҳақида")));
        m_manager->preferences().updateDefaultTextSize(16);
        Profile profile;
        // The profile is written straight to the database, which is enough for the account to
        // report the login.
        profile.setId(1);
        profile.setSessionId(QStringLiteral("s"));
        profile.setLogin(QStringLiteral("user@example.uz"));
        DbManager db;
        db.saveProfile(profile);
        QCOMPARE(m_manager->account().getUserName(), QStringLiteral("user@example.uz"));

        QSignalSpy loggedOut(m_manager.get(), &Manager::userLogoutRequested);
        // Signing out emits userLogoutRequested once and closes the open book.
        m_manager->requestUserLogout();
        QCOMPARE(loggedOut.count(), 1);
        QVERIFY(!m_manager->isBookLoaded());
        QVERIFY(!m_manager->isAnyBookLoaded());
        QVERIFY(!m_manager->account().isUserRegistered());
        QCOMPARE(m_manager->account().getUserName(), QString());
        // The look of the window stays with the computer; the place goes.
        QCOMPARE(m_manager->preferences().getDefaultTextSize(), 16);
        // The last open book is forgotten and the book list is empty, while the bookmark and the
        // note remain and two changes stay pending.
        QCOMPARE(m_manager->sync().getLastBookDb(), 0u);
        QVERIFY(db.getBookList().isEmpty());
        QCOMPARE(db.getBookmarkList(7), QStringLiteral("101"));
        AccountSyncStore store(db.connection());
        QCOMPARE(store.note(7, 101), QStringLiteral("сабр ҳақида"));
        QCOMPARE(store.pendingCount(0), 2);
        // Reopened signed out, the book shows them.
        install(7);
        m_manager->updateBookModel(7);
        QCOMPARE(m_manager->bookmarkModel().rowCount(), 1);
        QCOMPARE(m_manager->getNote(101), QStringLiteral("сабр ҳақида"));
        bool ok = false;
        QCOMPARE(db.getDbVersion(ok), 14);
    }

    // A downloaded book's index is built before the book is put in place, on a
    // connection of its own. The window is in the middle of a read of the book
    // being replaced, and pages of that file are still in its write-ahead log:
    // the install does not wait for the read, the read goes on in the old file,
    // and the book then reads as the new file, untouched by the old log.
    void anInstallDoesNotWaitForTheWindowsRead()
    {
        install(9, fixture(3));
        DbBookManager window;
        // Opening builds the old file's index; the insert below then leaves pages in its
        // write-ahead log.
        QVERIFY(window.setDbName(9, key)); // builds the old file's index; from then on it keeps a log
        QVERIFY(window.insertFtsTable(999, QStringLiteral("қўшимча"), QString()));
        QVERIFY(QFile(bookFilePath(9) + QStringLiteral("-wal")).size() > 0);
        // Begins a read on the old file and holds it open, as the window's read would be.
        BookFixture::OpenRead windowRead(bookFilePath(9), key, QStringLiteral("SELECT id FROM ravsal_hadith"));
        QVERIFY(windowRead.started());
        QString error;
        // Writes the new book, the default fixture, to the download path that the install puts in
        // place.
        QVERIFY2(writeBookDatabase(bookDownloadPath(9), key, fixture(), error), qPrintable(error));
        // The install runs on another thread with its own DbManager, so the test can bound how
        // long it waits for it.
        auto installed = std::async(std::launch::async, [] {
            DbManager db;
            QString failure;
            return BookInstall::install(db, 9, key, 2, failure);
        });
        const bool done = installed.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        QVERIFY2(done, "the install waited for the window's read of the book");
        QVERIFY(installed.get());
        QVERIFY(!QFile::exists(bookDownloadPath(9)));
        // The read ends in the file it began in: the old book's 3 + 2 hadiths.
        QCOMPARE(windowRead.rowsLeft(), 4);

        DbBookManager book;
        // The new file opens with its index already built during the install.
        QVERIFY(book.setDbName(9, key));
        QVERIFY(!book.searchIndexPending());
        // The old file's connections end while the new one is read.
        windowRead.close();
        window.close();
        // Baab 11 now has 12 hadiths, the count in the new file, and the integrity check then
        // reports ok.
        const QList<Hadith*> hadiths = book.getHadithListByBaab(11);
        QCOMPARE(hadiths.size(), 12);
        qDeleteAll(hadiths);
        QList<QSqlRecord> check;
        QVERIFY(book.execQuerySync(check, QStringLiteral("PRAGMA quick_check")));
        QCOMPARE(check.value(1).value(0).toString(), QStringLiteral("ok"));
    }

    void bookDetailForAnUnknownBook()
    {
        QSignalSpy finished(&m_manager->library(), &Library::bookRequestFinished);
        // Book 99 is unknown. The request finishes at once with an empty BookQml that has id 0 and
        // the placeholder image; the test takes it over and deletes it.
        m_manager->library().requestBookInfo(99);
        QCOMPARE(finished.count(), 1);
        std::unique_ptr<BookQml> book(finished.first().first().value<BookQml*>());
        // It travels in a signal, so QML has to be told that it owns it.
        QCOMPARE(QQmlEngine::objectOwnership(book.get()), QQmlEngine::JavaScriptOwnership);
        QCOMPARE(book->id(), 0u);
        QCOMPARE(book->imagePath(), QUrl(QStringLiteral("qrc:/images/resources/images/EmptyImage.png")));
    }

    // A news article's links: web and mail go to the opener, anything else is
    // refused and its address shown as text.
    void onlyWebAndMailLinksReachTheOpener()
    {
        OpenerStandIn opener;
        for (const char* scheme : { "https", "http", "mailto", "file", "smb", "javascript" })
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &opener, "open");
        QSignalSpy refused(m_manager.get(), &Manager::linkRefused);
        QVERIFY(m_manager->openExternalLink(QStringLiteral("https://ravsal.uz/yangilik")));
        QVERIFY(m_manager->openExternalLink(QStringLiteral("mailto:info@ravsal.uz")));
        for (const QString& link : { QStringLiteral("file:///etc/passwd"), QStringLiteral("smb://host/x.exe"),
                 QStringLiteral("javascript:alert('<b>')") })
            QVERIFY(!m_manager->openExternalLink(link));
        QCOMPARE(opener.opened.size(), 2);
        QCOMPARE(refused.size(), 3);
        QCOMPARE(refused.at(2).first().toString(), QStringLiteral("javascript:alert('&lt;b&gt;')"));
        for (const char* scheme : { "https", "http", "mailto", "file", "smb", "javascript" })
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
};

QTEST_MAIN(TestManager)
#include "tst_manager.moc"
