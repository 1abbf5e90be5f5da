// A book's search index: built, upgraded, kept, rolled back and retried.
#include "tst_dbbookmanager.h"

void TestDbBookManager::olderIndexIsRebuiltOnceOnOpen_data()
{
    // Two older layouts: fts_hadith with no version table, and both index tables without the
    // prefix option with version 1 recorded.
    QTest::addColumn<QStringList>("older");
    QTest::addRow("fts_hadith alone, no version recorded") << oldIndexStatements();
    QTest::addRow("both tables without prefix indexes, version 1") << (oldIndexStatements()
        << QStringLiteral("CREATE VIRTUAL TABLE fts_hadith_ar USING fts5(ar_content)")
        << QStringLiteral("CREATE TABLE ravsal_search_index (id INTEGER PRIMARY KEY CHECK (id = 1), "
                          "version INTEGER NOT NULL)")
        << QStringLiteral("INSERT INTO ravsal_search_index VALUES (1, 1)"));
}

void TestDbBookManager::indexBuiltMeanwhileByAnotherConnectionIsKept()
{
    // m_db is released, so book 9 is only opened by the connections in this test.
    m_db.reset();
    const QString path = BookFixture::install(9, vowelledBook());
    {
        // "late" is opened and keyed before any reader touches the book; recordedVersion 0 shows
        // there is no index yet.
        QSqlDatabase late = QSqlDatabase::addDatabase(QStringLiteral("QSQLITECIPHER"), QStringLiteral("late"));
        late.setDatabaseName(path);
        QVERIFY(late.open());
        QSqlQuery query(late);
        QVERIFY(query.exec(QStringLiteral("PRAGMA key=\"x'%1'\"").arg(QLatin1String(BookFixture::key))));
        QCOMPARE(SearchIndex::recordedVersion(late), 0);

        DbBookManager first;
        // first builds the index on open. The later build on "late" then finds it, and
        // total_changes() of 0 on "late" shows that connection wrote nothing.
        QVERIFY(first.setDbName(9, BookFixture::key));
        QVERIFY(SearchIndex::build(late));
        QVERIFY(query.exec(QStringLiteral("SELECT total_changes()")) && query.next());
        QCOMPARE(query.value(0).toInt(), 0);
        QCOMPARE(SearchIndex::recordedVersion(late), SearchIndex::currentVersion);
        QCOMPARE(first.getSearchedHadithRows(QStringLiteral("ٱلصَّلَاةُ")), 2);
        // The query is finished and the connection closed inside the scope, because Qt wants every
        // QSqlDatabase handle gone before removeDatabase.
        query.finish();
        late.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("late"));
}

void TestDbBookManager::olderIndexIsRebuiltOnceOnOpen()
{
    QFETCH(QStringList, older);
    m_db.reset();
    const QString path = BookFixture::install(8, vowelledBook());
    // The older layout is written onto a fresh copy of book 8 with the vowelled Arabic.
    QVERIFY(runOnFile(path, older));
    QList<quint32> before;
    {
        DbBookManager db;
        // Read the old index as it is, through a connection that does not upgrade it.
        QSqlDatabase direct = QSqlDatabase::addDatabase(QStringLiteral("QSQLITECIPHER"), QStringLiteral("old"));
        direct.setDatabaseName(path);
        QVERIFY(direct.open());
        QSqlQuery key(direct);
        QVERIFY(key.exec(QStringLiteral("PRAGMA key=\"x'%1'\"").arg(QLatin1String(BookFixture::key))));
        key.finish();
        // Three pages through HadithSearch::page on the plain connection must give all 25 ids;
        // these are the baseline for the upgraded index.
        for (int page = 1; page <= 3; ++page) {
            for (const SearchedHadith& hit : HadithSearch::page(direct, QStringLiteral("садақа ҳақида"), page))
                before << hit.hadithId();
        }
        direct.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));
    QCOMPARE(before.size(), 25);

    DbBookManager db;
    // This open upgrades the index. The Uzbek hits over every page must match the baseline in the
    // same order.
    QVERIFY(db.setDbName(8, BookFixture::key));
    QCOMPARE(allHitIds(db, QStringLiteral("садақа ҳақида")), before);
    QCOMPARE(db.getSearchedHadithRows(QStringLiteral("ٱلصَّلَاةُ")), 2);
    QSqlRecord version;
    // The version row now records the current version.
    QVERIFY(db.execQuerySync(version, QStringLiteral("SELECT version FROM ravsal_search_index")));
    QCOMPARE(version.value(QStringLiteral("version")).toInt(), SearchIndex::currentVersion);
    QList<QSqlRecord> definitions;
    QVERIFY(db.execQuerySync(
        definitions, QStringLiteral("SELECT sql FROM sqlite_master WHERE name IN ('fts_hadith', 'fts_hadith_ar')")));
    QCOMPARE(definitions.size(), 3); // the rowid record and both tables
    // Every row after the column-name record must declare prefix='1 2'.
    for (int i = 1; i < definitions.size(); ++i)
        QVERIFY(definitions.at(i).value(0).toString().contains(QLatin1String("prefix='1 2'")));
    // The larger build memory is not left in the file's index settings.
    QSqlRecord settings;
    // Counts the hashsize keys left in both config tables; the sum must be 0.
    QVERIFY(db.execQuerySync(settings,
        QStringLiteral("SELECT (SELECT count(*) FROM fts_hadith_config WHERE k = 'hashsize') + (SELECT count(*) "
                       "FROM fts_hadith_ar_config WHERE k = 'hashsize') AS left_over")));
    QCOMPARE(settings.value(QStringLiteral("left_over")).toInt(), 0);

    // A second open keeps the index it finds.
    QList<QSqlRecord> rows;
    // Marker row 999 exists only in the index. After reopening, a search spelled differently from
    // its text still finds it, which holds only if the index was kept and not rebuilt from
    // ravsal_hadith.
    QVERIFY(
        db.execQuerySync(rows, QStringLiteral("INSERT INTO fts_hadith_ar(rowid, ar_content) VALUES (999, 'علامه')")));
    QVERIFY(db.setDbName(8, BookFixture::key));
    QCOMPARE(db.getSearchedHadithRows(QStringLiteral("علامة")), 1);
}

void TestDbBookManager::newerIndexIsKept()
{
    QList<QSqlRecord> rows;
    // The version is set one above the current one and a marker is added. After the reopen, both
    // the marker and that version must still be there.
    QVERIFY(m_db->execQuerySync(
        rows, QStringLiteral("UPDATE ravsal_search_index SET version = %1").arg(SearchIndex::currentVersion + 1)));
    QVERIFY(m_db->execQuerySync(
        rows, QStringLiteral("INSERT INTO fts_hadith_ar(rowid, ar_content) VALUES (999, 'علامه')")));
    QVERIFY(m_db->setDbName(1, BookFixture::key));
    QCOMPARE(m_db->getSearchedHadithRows(QStringLiteral("علامة")), 1);
    QSqlRecord version;
    QVERIFY(m_db->execQuerySync(version, QStringLiteral("SELECT version FROM ravsal_search_index")));
    QCOMPARE(version.value(QStringLiteral("version")).toInt(), SearchIndex::currentVersion + 1);
}

void TestDbBookManager::failedUpgradeKeepsTheOldIndexAndIsRetried()
{
    m_db.reset();
    const QString path = BookFixture::install(9, vowelledBook());
    // Renaming ravsal_hadith leaves the upgrade nothing to read, while the old fts_hadith stays in
    // place.
    QVERIFY(runOnFile(path, oldIndexStatements() << QStringLiteral("ALTER TABLE ravsal_hadith RENAME TO hidden")));
    {
        DbBookManager db;
        LogCapture log;
        // The open succeeds and the failure is logged, yet the old index still answers the Uzbek
        // search with 25 hits.
        QVERIFY(db.setDbName(9, BookFixture::key));
        QVERIFY(log.texts(QStringLiteral("dbBookManagerLogCat"))
                    .contains(QStringLiteral("Could not create fts table of hadith")));
        QCOMPARE(db.getSearchedHadithRows(QStringLiteral("садақа")), 25);
        // Both new tables give the pair (true, false), the same answer fts_hadith gives after the
        // rolled-back build below.
        QCOMPARE(db.tableExists(QStringLiteral("ravsal_search_index")), std::make_pair(true, false));
        QCOMPARE(db.tableExists(QStringLiteral("fts_hadith_ar")), std::make_pair(true, false));
    }
    // With the table restored, the next open retries the upgrade: Arabic now finds 2 and Uzbek
    // still finds 25.
    QVERIFY(runOnFile(path, { QStringLiteral("ALTER TABLE hidden RENAME TO ravsal_hadith") }));
    DbBookManager db;
    QVERIFY(db.setDbName(9, BookFixture::key));
    QCOMPARE(db.getSearchedHadithRows(QStringLiteral("الصلاة")), 2);
    QCOMPARE(db.getSearchedHadithRows(QStringLiteral("садақа")), 25);
}

void TestDbBookManager::existingIndexIsNotRebuilt()
{
    QList<QSqlRecord> rows;
    // Marker row 999 sits only in fts_hadith; finding it after the reopen shows the index was not
    // rebuilt.
    QVERIFY(
        m_db->execQuerySync(rows, QStringLiteral("INSERT INTO fts_hadith(rowid, uz_content) VALUES (999, 'белги')")));
    QVERIFY(m_db->setDbName(1, BookFixture::key));
    QCOMPARE(m_db->getSearchedHadithRows(QStringLiteral("белги")), 1);
}

void TestDbBookManager::failedIndexBuildIsRolledBackAndRetried()
{
    m_db.reset();
    BookSource broken = BookFixture::book();
    const QString path = BookFixture::install(2, broken);
    {
        // Take the hadith table away so the build fails half-way.
        registerSqlCipherDriver();
        QSqlDatabase direct = QSqlDatabase::addDatabase(QStringLiteral("QSQLITECIPHER"), QStringLiteral("direct"));
        direct.setDatabaseName(path);
        QVERIFY(direct.open());
        QSqlQuery q(direct);
        QVERIFY(q.exec(QStringLiteral("PRAGMA key=\"x'%1'\"").arg(QLatin1String(BookFixture::key))));
        QVERIFY(q.exec(QStringLiteral("ALTER TABLE ravsal_hadith RENAME TO hidden")));
        q.finish();
        direct.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("direct"));

    DbBookManager db;
    LogCapture log;
    // The open still succeeds despite the failed build, and the kitaabs stay readable.
    QVERIFY(db.setDbName(2, BookFixture::key));
    QVERIFY(log.texts(QStringLiteral("dbBookManagerLogCat"))
                .contains(QStringLiteral("Could not create fts table of hadith")));
    QCOMPARE(db.tableExists(QStringLiteral("fts_hadith")), std::make_pair(true, false));
    const QList<Kitaab*> kitaabs = db.getKitaabList();
    QCOMPARE(kitaabs.size(), 2); // still readable
    qDeleteAll(kitaabs);

    QList<QSqlRecord> rows;
    // The rename is undone through the reader itself; the next setDbName builds the index in full.
    QVERIFY(db.execQuerySync(rows, QStringLiteral("ALTER TABLE hidden RENAME TO ravsal_hadith")));
    QVERIFY(db.setDbName(2, BookFixture::key));
    QCOMPARE(db.getSearchedHadithRows(QStringLiteral("садақа")), 25);
}

void TestDbBookManager::insertFailingHalfWayLeavesNoIndex()
{
    m_db.reset();
    const QString path = BookFixture::install(5);
    // A failed QVERIFY or QVERIFY2 inside the lambda returns from the lambda only, but the test is
    // still recorded as failed. QVERIFY2 names the failing statement.
    const auto direct = [&](const QStringList& statements) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITECIPHER"), QStringLiteral("direct"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("PRAGMA key=\"x'%1'\"").arg(QLatin1String(BookFixture::key))));
            for (const QString& sql : statements)
                QVERIFY2(q.exec(sql), qPrintable(sql));
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("direct"));
    };
    // The driver must be registered before the lambda asks for QSQLITECIPHER.
    registerSqlCipherDriver();
    // The hadith rows come through a view that repeats one id: the second insert of it fails.
    direct({ QStringLiteral("ALTER TABLE ravsal_hadith RENAME TO stored"),
        QStringLiteral(
            "CREATE VIEW ravsal_hadith AS SELECT * FROM stored UNION ALL SELECT * FROM stored WHERE id = 110") });
    {
        DbBookManager db;
        LogCapture log;
        // The build meets the duplicate id 110 partway through; the open still succeeds and logs
        // the failure.
        QVERIFY(db.setDbName(5, BookFixture::key));
        QVERIFY(log.texts(QStringLiteral("dbBookManagerLogCat"))
                    .contains(QStringLiteral("Could not create fts table of hadith")));
        // fts_hadith gives (true, false): the rows inserted before the duplicate are not kept as
        // an index.
        QCOMPARE(db.tableExists(QStringLiteral("fts_hadith")), std::make_pair(true, false));
    }
    // With the view dropped and the table restored, the next open builds the full index: 25 hits.
    direct({ QStringLiteral("DROP VIEW ravsal_hadith"), QStringLiteral("ALTER TABLE stored RENAME TO ravsal_hadith") });
    DbBookManager db;
    QVERIFY(db.setDbName(5, BookFixture::key));
    QCOMPARE(db.getSearchedHadithRows(QStringLiteral("садақа")), 25);
}

void TestDbBookManager::theFirstIndexBuildLeavesTheBookKeepingALog()
{
    m_db.reset();
    const QString path = BookFixture::install(8);
    DbBookManager book;
    // openFile takes the path directly. searchIndexPending being false means the build finished
    // within the open.
    QVERIFY(book.openFile(path, BookFixture::key));
    QVERIFY(!book.searchIndexPending());
    // The size reads 0 whether the -wal file is empty or absent.
    QCOMPARE(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
    QVERIFY(book.checkpoint());
    QList<QSqlRecord> rows;
    QVERIFY(book.execQuerySync(rows, QStringLiteral("PRAGMA journal_mode")));
    // Record 0 holds the column names, so the mode is read from record 1.
    QCOMPARE(rows.value(1).value(0).toString(), QStringLiteral("wal"));
}
