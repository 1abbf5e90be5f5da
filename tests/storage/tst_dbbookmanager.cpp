// Reading a book database: kitaabs, baabs, hadiths, bookmarks, appendices and introductions, and damaged or missing
// books (the class and its fixture: tst_dbbookmanager.h).
#include "tst_dbbookmanager.h"

// Runs before every test slot, so each test starts from a fresh app data location with the
// Cyrillic UI and book 1 installed and open in m_db. cleanup releases m_db after each slot.
void TestDbBookManager::init()
{
    TestSupport::freshAppDataLocation();
    UiLanguage::setCurrent(UiLanguage::Kiril);
    BookFixture::install(1);
    m_db = std::make_unique<DbBookManager>();
    // The open must succeed here, so a broken fixture stops the test at its first step rather than
    // surfacing as odd failures later.
    QVERIFY(m_db->setDbName(1, BookFixture::key));
}

void TestDbBookManager::kitaabList()
{
    // getKitaabList hands back heap objects that the caller owns, hence the qDeleteAll at the end.
    const QList<Kitaab*> list = m_db->getKitaabList();
    QCOMPARE(list.size(), 2);
    // uzTitlePlain gives the title without markup, while uzTitle of a list entry stays empty.
    // Compare kitaabHeader, where the header's uzTitle carries the <p> paragraphs.
    QCOMPARE(list.at(0)->uzTitlePlain(), QStringLiteral("Иймон китоби"));
    QCOMPARE(list.at(0)->baabCount(), 2u);
    QCOMPARE(list.at(1)->baabCount(), 1u); // no baabs: the outer join's own row
    QVERIFY(list.at(0)->arTitle().endsWith(QChar(0xFDFA)));
    // The content is expected to hold QChar 0x0661 followed by 0x0662, the same form
    // singleHadithKeepsItsParagraphStyleReadable expects when the stored text reads "12".
    QVERIFY(list.at(0)->content().contains(QString(QChar(0x0661)) + QChar(0x0662)));
    QVERIFY(list.at(0)->uzTitle().isEmpty());
    qDeleteAll(list);
}

void TestDbBookManager::kitaabHeader_data()
{
    // The language goes in as an int, cast from the UiLanguage value. The expected titles are
    // upper case, split into two paragraphs, and the last one has no closing tag.
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("title");
    QTest::addRow("Cyrillic") << int(UiLanguage::Kiril) << QStringLiteral("<p>ИЙМОНКИТОБИ</p><p>БИРИНЧИ ҚИСМ");
    QTest::addRow("Latin") << int(UiLanguage::Latin) << QStringLiteral("<p>IYMONKITOBI</p><p>BIRINCHI QISM");
}

void TestDbBookManager::kitaabHeader()
{
    QFETCH(int, language);
    QFETCH(QString, title);
    // init already chose Kiril; switching here, before the read, shows that the header is rendered
    // in whatever language is current when getKitaab runs.
    UiLanguage::setCurrent(language);
    const Baab header = m_db->getKitaab(1);
    QCOMPARE(header.id(), 1u);
    QCOMPARE(header.uzTitle(), title);
    QCOMPARE(header.orderNumber(), 1u);
    QVERIFY(header.arTitle().startsWith(QLatin1String("<p>")));
    // An unknown kitaab id is not an error: it yields a default Baab with id 0 and a null title.
    QCOMPARE(m_db->getKitaab(99).id(), 0u);
    QCOMPARE(m_db->getKitaab(99).uzTitle(), QString());
}

void TestDbBookManager::baabsAndHadiths()
{
    // Kitaab 1 has two baabs. Kitaab 2 has none, so its list is empty (see below) even though
    // getKitaabList reports a baabCount of 1 for it.
    const QList<Baab*> baabs = m_db->getBaabList(1);
    QCOMPARE(baabs.size(), 2);
    QCOMPARE(baabs.at(1)->uzTitlePlain(), QStringLiteral("Намоз"));
    QCOMPARE(baabs.at(1)->hadithCount(), 0u);
    qDeleteAll(baabs);
    QVERIFY(m_db->getBaabList(2).isEmpty());
    // getFirstBaabId answers 0 for a kitaab with no baab rather than failing.
    QCOMPARE(m_db->getFirstBaabId(1), 10u);
    QCOMPARE(m_db->getFirstBaabId(2), 0u);
    // Each paragraph of the baab text gets the text-indent style, and the last one is left without
    // a closing </p>.
    QCOMPARE(m_db->getContent(10),
        QStringLiteral("<p style='text-indent: 30px'>Биринчи</p><p style='text-indent: 30px'>иккинчи"));
    QCOMPARE(m_db->getBaab(11).orderNumber(), 2u);

    // Baab 10 holds 25 hadiths, numbered from 1. Their Uzbek paragraphs carry both indent and
    // justify.
    const QList<Hadith*> hadiths = m_db->getHadithListByBaab(10);
    QCOMPARE(hadiths.size(), 25);
    QCOMPARE(hadiths.first()->orderNumber(), 1u);
    QVERIFY(hadiths.first()->uzContent().startsWith(QLatin1String("<p style='text-indent: 30px' align='justify'>")));
    QVERIFY(hadiths.first()->arContent().contains(QChar(0xFDFA)));
    QVERIFY(!hadiths.first()->isBookmarked());
    qDeleteAll(hadiths);

    // A known hadith id gives a one-element list (hadith 200 is number 26); an unknown id gives an
    // empty list.
    const QList<Hadith*> one = m_db->getHadithListByHadith(200);
    QCOMPARE(one.size(), 1);
    QCOMPARE(one.first()->orderNumber(), 26u);
    qDeleteAll(one);
    QVERIFY(m_db->getHadithListByHadith(9999).isEmpty());
}

void TestDbBookManager::singleHadithKeepsItsParagraphStyleReadable()
{
    // This edits a copy of the fixture, installs it as book 6, and switches m_db over to it.
    // setDbName replaces book 1, which init opened.
    BookSource source = BookFixture::book();
    source.kitaabs[0].baabs[1].hadiths[0].arContent = QStringLiteral("<p>قال 12</p>");
    BookFixture::install(6, source);
    QVERIFY(m_db->setDbName(6, BookFixture::key));
    // The plain <p> comes back as the indented, justified paragraph, and the digits "12" come back
    // as QChar 0x0661 and 0x0662.
    const QList<Hadith*> one = m_db->getHadithListByHadith(200);
    QCOMPARE(one.size(), 1);
    // Appended piece by piece, not a QStringBuilder: GCC 12 reports a false
    // -Wstringop-overflow inside qstringbuilder.h for that.
    QString expected = QStringLiteral("<p style='text-indent: 30px' align='justify'>قال ");
    expected.append(QChar(0x0661));
    expected.append(QChar(0x0662));
    expected.append(QStringLiteral("</p>"));
    QCOMPARE(one.first()->arContent(), expected);
    qDeleteAll(one);
}

void TestDbBookManager::missingBookKeepsTheOpenOne()
{
    // LogCapture collects log messages for as long as it lives; the first one is expected to be
    // the missing-file message.
    LogCapture log;
    // Book 42 was never installed. The call fails, yet m_db keeps book 1 open, as the read of baab
    // 10 below shows.
    QVERIFY(!m_db->setDbName(42, BookFixture::key));
    QVERIFY(log.texts().first().startsWith(QLatin1String("db not exsit:")));
    QVERIFY(m_db->isOpen());
    QCOMPARE(m_db->getFirstBaabId(1), 10u);
}

void TestDbBookManager::damagedBookIsNotWrittenToAndKeepsTheOpenOne()
{
    const QString path = BookFixture::install(4);
    {
        QFile file(path);
        // The file must span more than three 4096-byte pages, so the write at 4096 + 1000 lands
        // inside page two rather than past the end.
        QVERIFY(file.size() > 3 * 4096);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(4096 + 1000)); // inside the second page
        // The QFile closes at the end of the block, so the noise is on disk before the hash and
        // the open.
        file.write(QByteArray(64, '\x33'));
    }
    // The hash is taken after the damage and before the open, so an equal hash afterwards shows
    // that the failed open wrote nothing.
    const QByteArray before = fileHash(path);
    LogCapture log;
    QVERIFY(!m_db->setDbName(4, BookFixture::key));
    // The state reads Damaged even though setDbName returned false and book 1 is still the open
    // book.
    QCOMPARE(m_db->openState(), DbBookManager::OpenState::Damaged);
    QVERIFY(log.criticalTexts().join(QLatin1Char('\n')).contains(QLatin1String("Book is damaged")));
    QCOMPARE(fileHash(path), before);
    QVERIFY(m_db->isOpen());
    QCOMPARE(m_db->getFirstBaabId(1), 10u);
}

void TestDbBookManager::damagedPageFoundWhileReadingIsReportedOnce()
{
    const QString path = BookFixture::install(5);
    int hadithRoot = 0;
    {
        // The reader lives in its own scope: its open builds the index and it is gone before the
        // file is changed. The later open then finds a current index and runs no quick check.
        DbBookManager reader;
        QVERIFY(reader.setDbName(5, BookFixture::key)); // builds the index
        // The first record names the columns; the rows follow.
        QList<QSqlRecord> rows;
        QVERIFY(reader.execQuerySync(
            rows, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'ravsal_hadith'")));
        // Two records: the column-name record, then the single row.
        QCOMPARE(rows.size(), 2);
        hadithRoot = rows.at(1).value(0).toInt();
    }
    // rootpage counts from 1 and page n starts at (n - 1) * 4096. For example, root 7 puts the
    // noise at 24576 + 200.
    QVERIFY(hadithRoot > 1);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(qint64(hadithRoot - 1) * 4096 + 200));
        file.write(QByteArray(64, '\x33'));
    }
    DbBookManager book;
    QSignalSpy damaged(&book, &DbBookManager::damaged);
    LogCapture log;
    // The open still succeeds, because nothing at open time reads the damaged table page.
    QVERIFY(book.setDbName(5, BookFixture::key));
    QCOMPARE(book.openState(), DbBookManager::OpenState::Opened);
    // The first read that meets the page returns nothing, emits damaged, and moves the state to
    // Damaged.
    const QList<Hadith*> hadiths = book.getHadithListByBaab(10);
    QVERIFY(hadiths.isEmpty());
    QCOMPARE(damaged.count(), 1);
    QCOMPARE(book.openState(), DbBookManager::OpenState::Damaged);
    // A later read is also empty but does not emit the signal a second time.
    QVERIFY(book.getHadithListByBaab(11).isEmpty());
    QCOMPARE(damaged.count(), 1);
    // A wrong statement is no damage.
    QSqlRecord none;
    QVERIFY(!book.execQuerySync(none, QStringLiteral("SELECT nothing FROM nowhere")));
    QCOMPARE(damaged.count(), 1);
}

void TestDbBookManager::searchMeetingADamagedIndexSaysTheBookIsDamaged_data()
{
    // One row per index path: Cyrillic words only, Arabic words only, and both together.
    QTest::addColumn<QString>("typed");
    QTest::addRow("Uzbek words") << QStringLiteral("садақа");
    QTest::addRow("Arabic words") << QStringLiteral("الصلاة");
    QTest::addRow("both") << QStringLiteral("садақа الصلاة");
}

void TestDbBookManager::searchMeetingADamagedIndexSaysTheBookIsDamaged()
{
    QFETCH(QString, typed);
    // It starts at true so the call on sound book 1 has to clear it.
    bool damaged = true;
    m_db->getSearchedHadithRows(typed, &damaged);
    QVERIFY(!damaged); // a sound book
    // Book 6 is installed and its search index damaged; the hash is taken after that damage.
    const QString path = BookFixture::install(6);
    QVERIFY(BookFixture::damageSearchIndex(path));
    const QByteArray before = fileHash(path);
    DbBookManager book;
    QSignalSpy reported(&book, &DbBookManager::damaged);
    LogCapture log;
    QVERIFY(book.setDbName(6, BookFixture::key));
    QCOMPARE(book.getFirstBaabId(1), 10u);
    // Opening and ordinary reads work and nothing has been reported yet; only the search meets the
    // damage.
    QCOMPARE(reported.count(), 0);

    // Page 1 of the search returns no hits, sets damaged, signals once, and marks the book
    // Damaged.
    const QList<SearchedHadith*> hits = book.getSearchedHadithList(typed, 1, &damaged);
    QVERIFY(hits.isEmpty());
    QVERIFY(damaged);
    QCOMPARE(reported.count(), 1);
    QCOMPARE(book.openState(), DbBookManager::OpenState::Damaged);
    // Reset to false, so the row count call has to set it again on its own. The count is 0, and
    // the signal is not repeated.
    damaged = false;
    QCOMPARE(book.getSearchedHadithRows(typed, &damaged), 0);
    QVERIFY(damaged);
    QCOMPARE(reported.count(), 1);
    QVERIFY(log.criticalTexts().join(QLatin1Char('\n')).contains(QLatin1String("Book is damaged")));
    QCOMPARE(fileHash(path), before); // nothing written to it
}

void TestDbBookManager::wrongKeyReadsNothingAndChangesNothing_data()
{
    QTest::addColumn<QByteArray>("key");
    // Three keys: another 64-character hexadecimal key, text with quotes and SQL that is not
    // hexadecimal, and an empty key.
    QTest::addRow("other key") << QByteArray("CD").repeated(32);
    QTest::addRow("not hexadecimal") << QByteArray("x'; DROP TABLE ravsal_hadith; --");
    QTest::addRow("empty") << QByteArray();
}

void TestDbBookManager::wrongKeyReadsNothingAndChangesNothing()
{
    QFETCH(QByteArray, key);
    // Releasing m_db leaves the DbBookManager below as the only one in play.
    m_db.reset();
    const QString path = BookFixture::install(3);
    const QByteArray before = fileHash(path);
    {
        LogCapture log;
        DbBookManager db;
        // For every key the state is Unreadable and the book is not open. Reads answer empty or 0,
        // and a critical message is logged.
        QVERIFY(!db.setDbName(3, key));
        QCOMPARE(db.openState(), DbBookManager::OpenState::Unreadable);
        QVERIFY(!db.isOpen());
        QVERIFY(db.getKitaabList().isEmpty());
        QCOMPARE(db.getSearchedHadithRows(QStringLiteral("садақа")), 0);
        QVERIFY(!log.criticalTexts().isEmpty());
    }
    // The hash is compared only after db's scope has ended, once its connection is gone.
    QCOMPARE(fileHash(path), before);
}

void TestDbBookManager::bookmarkDetails()
{
    // The ids come as one comma-separated string, and the result does not follow its order: 200,
    // named first, comes back last.
    const QList<Bookmark*> list = m_db->getBookmarkList(QStringLiteral("200,103,101"));
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0)->baabId(), 10u);
    QCOMPARE(list.at(2)->hadithId(), 200u);
    QCOMPARE(list.at(2)->baabOrderNumber(), 2u);
    // The kitaab name keeps its <br> and its newline.
    QCOMPARE(list.at(2)->kitaabName(), QStringLiteral("Иймон<br>китоби\nбиринчи қисм"));
    QVERIFY(list.at(2)->hadith().startsWith(QStringLiteral("<p>Бомдод")));
    qDeleteAll(list);
    // An empty id string gives an empty list.
    QVERIFY(m_db->getBookmarkList(QString()).isEmpty());

    // Lookup by hadith fills in its order numbers (hadith 105 is number 5 in kitaab 1). Lookup by
    // baab leaves hadithId at 0. An unknown baab gives a default Bookmark with kitaabId 0 and a
    // null name.
    const Bookmark byHadith = m_db->getBookmarkInfoByHadith(105);
    QCOMPARE(byHadith.hadithOrderNumber(), 5u);
    QCOMPARE(byHadith.kitaabOrderNumber(), 1u);
    const Bookmark byBaab = m_db->getBookmarkInfoByBaab(11);
    QCOMPARE(byBaab.baabId(), 11u);
    QCOMPARE(byBaab.hadithId(), 0u);
    const Bookmark unknown = m_db->getBookmarkInfoByBaab(77);
    QCOMPARE(unknown.kitaabId(), 0u);
    QCOMPARE(unknown.kitaabName(), QString());
}

void TestDbBookManager::appendicesAndIntroductions()
{
    const QList<Appendix*> appendices = m_db->getAppendixList();
    QCOMPARE(appendices.size(), 2);
    QCOMPARE(appendices.at(0)->id(), 3u); // the newer of the two "Изоҳ"
    QCOMPARE(appendices.at(1)->title(), QStringLiteral("Луғат"));
    qDeleteAll(appendices);
    // getFirstAppendix gives 3, the id at the head of the list above.
    QCOMPARE(m_db->getFirstAppendix(), 3u);
    // The title becomes a centred bold paragraph and each text paragraph is indented. An unknown
    // id gives a null QString.
    QCOMPARE(m_db->getAppendix(2),
        QStringLiteral("<p><center><b>Луғат</b></center></p><p style='text-indent: 30px'>сўзлар</p><p "
                       "style='text-indent: 30px'>рўйхати"));
    QCOMPARE(m_db->getAppendix(77), QString());

    QVERIFY(m_db->existBookMuqaddima());
    const QList<BookMuqaddima*> intro = m_db->getBookMuqaddimaList();
    QCOMPARE(intro.size(), 2);
    QCOMPARE(intro.first()->title(), QStringLiteral("Кириш"));
    qDeleteAll(intro);
    // The first introduction has id 5, and id 6 holds the text checked next.
    QCOMPARE(m_db->getFirstBookMuqaddima(), 5u);
    QVERIFY(m_db->getBookMuqaddima(6).contains(QStringLiteral("Биринчи сўз")));
}

void TestDbBookManager::bookWithoutIntroductions()
{
    BookSource plain = BookFixture::book();
    // Both the flag and the list are cleared, so the installed book has no introductions at all.
    plain.hasIntroductions = false;
    plain.introductions.clear();
    BookFixture::install(4, plain);
    QVERIFY(m_db->setDbName(4, BookFixture::key));
    QVERIFY(!m_db->existBookMuqaddima());
    LogCapture log;
    // Asking for the list anyway gives an empty list and exactly one critical message.
    QVERIFY(m_db->getBookMuqaddimaList().isEmpty());
    QCOMPARE(log.criticalTexts().size(), 1);
}

void TestDbBookManager::closedBookAnswersEmpty()
{
    // Never opened: existBookMuqaddima logs exactly "db is not open" and nothing else, and the
    // other reads answer empty or 0.
    DbBookManager closed;
    LogCapture log;
    QVERIFY(!closed.existBookMuqaddima());
    QCOMPARE(log.texts(), QStringList { QStringLiteral("db is not open") });
    QVERIFY(closed.getKitaabList().isEmpty());
    QCOMPARE(closed.getSearchedHadithRows(QStringLiteral("a")), 0);
}

// Creates a QCoreApplication without a GUI and runs every private slot in order.
QTEST_GUILESS_MAIN(TestDbBookManager)
