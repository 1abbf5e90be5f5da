// Reading a book database and searching it.
#include "bookfixture.h"
#include "dbbookmanager.h"
#include "hadithsearch.h"
#include "searchindex.h"
#include "sqlcipher/sqlcipherdriver.h"
#include "testsupport.h"
#include "uilanguage.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <memory>

using TestSupport::LogCapture;

namespace {
QByteArray fileHash(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QList<quint32> hitIds(const QList<SearchedHadith*>& hits)
{
    QList<quint32> ids;
    for (const SearchedHadith* hit : hits)
        ids << hit->hadithId();
    return ids;
}

// Runs statements on a book file straight through SQL, as an older reader or a
// damaged file would have left it.
bool runOnFile(const QString& path, const QStringList& statements)
{
    registerSqlCipherDriver();
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITECIPHER"), QStringLiteral("direct"));
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery q(db);
        ok = ok && q.exec(QStringLiteral("PRAGMA key=\"x'%1'\"").arg(QLatin1String(BookFixture::key)));
        for (const QString& sql : statements) {
            if (ok && !q.exec(sql)) {
                qWarning() << sql << q.lastError().text();
                ok = false;
            }
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("direct"));
    return ok;
}

// The fixture with vowelled Arabic as hadith collections print it.
BookSource vowelledBook()
{
    BookSource source = BookFixture::book();
    auto& hadiths = source.kitaabs[0].baabs[0].hadiths;
    hadiths[0].arContent = QStringLiteral("<arabicnum>1</arabicnum> قَالَ رَسُولُ ٱللَّهِ r: ٱلصَّلَاةُ نُورٌ");
    hadiths[1].arContent = QStringLiteral("إِنَّمَا ٱلْأَعْمَالُ بِٱلنِّيَّاتِ");
    hadiths[2].arContent = QStringLiteral("وَأَقِيمُوا۟ ٱلصَّلَوٰةَ عَلَىٰ وَقْتِهَا");
    return source;
}

// The index as readers before the folded Arabic index wrote it: fts_hadith alone, no version.
QStringList oldIndexStatements()
{
    return { QStringLiteral("CREATE VIRTUAL TABLE fts_hadith USING fts5(uz_content, ar_content)"),
        QStringLiteral("INSERT INTO fts_hadith(rowid, uz_content, ar_content) SELECT id, "
                       "replace(replace(uz_content, '<p>', ''), '</p>', ''), ar_content FROM ravsal_hadith") };
}

QList<quint32> allHitIds(DbBookManager& db, const QString& word)
{
    QList<quint32> ids;
    for (int page = 1;; ++page) {
        const QList<SearchedHadith*> hits = db.getSearchedHadithList(word, page);
        if (hits.isEmpty())
            return ids;
        ids << hitIds(hits);
        qDeleteAll(hits);
    }
}
}

class TestDbBookManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbBookManager> m_db;

private slots:
    void init()
    {
        TestSupport::freshAppDataLocation();
        UiLanguage::setCurrent(UiLanguage::Kiril);
        BookFixture::install(1);
        m_db = std::make_unique<DbBookManager>();
        QVERIFY(m_db->setDbName(1, BookFixture::key));
    }
    void cleanup() { m_db.reset(); }

    void kitaabList()
    {
        const QList<Kitaab*> list = m_db->getKitaabList();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0)->uzTitlePlain(), QStringLiteral("Иймон китоби"));
        QCOMPARE(list.at(0)->baabCount(), 2u);
        QCOMPARE(list.at(1)->baabCount(), 1u); // no baabs: the outer join's own row
        QVERIFY(list.at(0)->arTitle().endsWith(QChar(0xFDFA)));
        QVERIFY(list.at(0)->content().contains(QString(QChar(0x0661)) + QChar(0x0662)));
        QVERIFY(list.at(0)->uzTitle().isEmpty());
        qDeleteAll(list);
    }

    void kitaabHeader_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::addRow("Cyrillic") << int(UiLanguage::Kiril) << QStringLiteral("<p>ИЙМОНКИТОБИ</p><p>БИРИНЧИ ҚИСМ");
        QTest::addRow("Latin") << int(UiLanguage::Latin) << QStringLiteral("<p>IYMONKITOBI</p><p>BIRINCHI QISM");
    }

    void kitaabHeader()
    {
        QFETCH(int, language);
        QFETCH(QString, title);
        UiLanguage::setCurrent(language);
        const Baab header = m_db->getKitaab(1);
        QCOMPARE(header.id(), 1u);
        QCOMPARE(header.uzTitle(), title);
        QCOMPARE(header.orderNumber(), 1u);
        QVERIFY(header.arTitle().startsWith(QLatin1String("<p>")));
        QCOMPARE(m_db->getKitaab(99).id(), 0u);
        QCOMPARE(m_db->getKitaab(99).uzTitle(), QString());
    }

    void baabsAndHadiths()
    {
        const QList<Baab*> baabs = m_db->getBaabList(1);
        QCOMPARE(baabs.size(), 2);
        QCOMPARE(baabs.at(1)->uzTitlePlain(), QStringLiteral("Намоз"));
        QCOMPARE(baabs.at(1)->hadithCount(), 0u);
        qDeleteAll(baabs);
        QVERIFY(m_db->getBaabList(2).isEmpty());
        QCOMPARE(m_db->getFirstBaabId(1), 10u);
        QCOMPARE(m_db->getFirstBaabId(2), 0u);
        QCOMPARE(m_db->getContent(10),
            QStringLiteral("<p style='text-indent: 30px'>Биринчи</p><p style='text-indent: 30px'>иккинчи"));
        QCOMPARE(m_db->getBaab(11).orderNumber(), 2u);

        const QList<Hadith*> hadiths = m_db->getHadithListByBaab(10);
        QCOMPARE(hadiths.size(), 25);
        QCOMPARE(hadiths.first()->orderNumber(), 1u);
        QVERIFY(
            hadiths.first()->uzContent().startsWith(QLatin1String("<p style='text-indent: 30px' align='justify'>")));
        QVERIFY(hadiths.first()->arContent().contains(QChar(0xFDFA)));
        QVERIFY(!hadiths.first()->isBookmarked());
        qDeleteAll(hadiths);

        const QList<Hadith*> one = m_db->getHadithListByHadith(200);
        QCOMPARE(one.size(), 1);
        QCOMPARE(one.first()->orderNumber(), 26u);
        qDeleteAll(one);
        QVERIFY(m_db->getHadithListByHadith(9999).isEmpty());
    }

    void searchPagesNeverOverlap()
    {
        QCOMPARE(m_db->getSearchedHadithRows(QStringLiteral("  садақа  ")), 25);
        QSet<quint32> seen;
        const QList<int> sizes { 10, 10, 5, 0 };
        for (int page = 1; page <= 4; ++page) {
            const QList<SearchedHadith*> hits = m_db->getSearchedHadithList(QStringLiteral("садақа"), page);
            QCOMPARE(hits.size(), sizes.at(page - 1));
            for (const SearchedHadith* hit : hits) {
                QVERIFY(!seen.contains(hit->hadithId()));
                seen.insert(hit->hadithId());
                QVERIFY2(hit->hadithName().contains(QStringLiteral("<b>садақа</b>")), qPrintable(hit->hadithName()));
                QCOMPARE(hit->baabName(), QStringLiteral("Садақа ҳақида"));
                QCOMPARE(hit->kitaabOrder(), 1u);
            }
            qDeleteAll(hits);
        }
        QCOMPARE(seen.size(), 25);
    }

    void searchPrefixesAndWords()
    {
        QCOMPARE(m_db->getSearchedHadithRows(QStringLiteral("сад")), 25);
        QCOMPARE(m_db->getSearchedHadithRows(QStringLiteral("садақа 7")), 1);
        QCOMPARE(m_db->getSearchedHadithRows(QStringLiteral("садақа бомдод")), 0);
        // Only the Arabic column matches, the snippet still comes from the Uzbek one.
        const QList<SearchedHadith*> hits = m_db->getSearchedHadithList(QStringLiteral("الصلاة"), 1);
        QCOMPARE(hitIds(hits), QList<quint32> { 200 });
        QVERIFY(hits.first()->hadithName().contains(QStringLiteral("Бомдод")));
        qDeleteAll(hits);
        // Markup is not searchable.
        QCOMPARE(m_db->getSearchedHadithRows(QStringLiteral("span")), 0);
        QCOMPARE(m_db->getSearchedHadithRows(QStringLiteral("class")), 0);
    }

    // The search core works on any connection to a book, not only the reader's own.
    void searchRunsOnAnyConnectionOfTheBook()
    {
        registerSqlCipherDriver();
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITECIPHER"), QStringLiteral("other"));
            other.setDatabaseName(booksPath() + QStringLiteral("1.db"));
            QVERIFY(other.open());
            QSqlQuery key(other);
            QVERIFY(key.exec(QStringLiteral("PRAGMA key=\"x'%1'\"").arg(QLatin1String(BookFixture::key))));
            key.finish();
            QCOMPARE(HadithSearch::count(other, QStringLiteral("садақа")), 25);
            const QList<SearchedHadith> third = HadithSearch::page(other, QStringLiteral("садақа"), 3);
            QCOMPARE(third.size(), 5);
            const QList<SearchedHadith*> mine = m_db->getSearchedHadithList(QStringLiteral("садақа"), 3);
            QCOMPARE(hitIds(mine).size(), 5);
            for (int i = 0; i < 5; ++i)
                QCOMPARE(third.at(i).hadithId(), mine.at(i)->hadithId());
            qDeleteAll(mine);
            QVERIFY(HadithSearch::page(other, QStringLiteral("садақа"), 0).isEmpty());
            other.close();
            QSqlDatabase closed;
            QCOMPARE(HadithSearch::count(closed, QStringLiteral("садақа")), 0);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }

    void arabicSpellingsFindTheSameHadiths_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QList<quint32>>("ids");
        const QList<quint32> prayer { 101, 200 };
        QTest::addRow("plain") << QStringLiteral("الصلاة") << prayer;
        QTest::addRow("vowelled, with wasla") << QStringLiteral("ٱلصَّلَاةُ") << prayer;
        QTest::addRow("ta marbuta typed as ha") << QStringLiteral("الصلاه") << prayer;
        QTest::addRow("with tatweel") << QStringLiteral("الصـــلاة") << prayer;
        QTest::addRow("prefix") << QStringLiteral("الصلا") << prayer;
        QTest::addRow("hamza on alef typed bare") << QStringLiteral("الاعمال") << QList<quint32> { 102 };
        QTest::addRow("hamza on alef typed") << QStringLiteral("الأَعمال") << QList<quint32> { 102 };
        QTest::addRow("alef maqsura with superscript alef") << QStringLiteral("على") << QList<quint32> { 103 };
        QTest::addRow("two Arabic words") << QStringLiteral("قال الصلاة") << QList<quint32> { 101 };
        QTest::addRow("Arabic word and a Cyrillic one") << QStringLiteral("ٱلصَّلَاةُ садақа") << QList<quint32> { 101 };
        QTest::addRow("Cyrillic word and an Arabic one") << QStringLiteral("бомдод الصلاة") << QList<quint32> { 200 };
        QTest::addRow("Arabic word and a Cyrillic one found apart only")
            << QStringLiteral("الاعمال бомдод") << QList<quint32> {};
        // Pasted Arabic brings its punctuation as words of their own.
        QTest::addRow("Arabic comma after the word") << QStringLiteral("الصلاة ،") << prayer;
        QTest::addRow("colon between Arabic words") << QStringLiteral("قال : الصلاة") << QList<quint32> { 101 };
        QTest::addRow("dash before a Cyrillic word") << QStringLiteral("الصلاة - садақа") << QList<quint32> { 101 };
    }

    void arabicSpellingsFindTheSameHadiths()
    {
        QFETCH(QString, word);
        QFETCH(QList<quint32>, ids);
        BookFixture::install(7, vowelledBook());
        QVERIFY(m_db->setDbName(7, BookFixture::key));
        LogCapture log;
        QCOMPARE(m_db->getSearchedHadithRows(word), ids.size());
        QList<quint32> found = allHitIds(*m_db, word);
        std::sort(found.begin(), found.end());
        QCOMPARE(found, ids);
        QVERIFY2(log.criticalTexts().isEmpty(), qPrintable(log.criticalTexts().join(QLatin1Char('\n'))));
    }

    // Hits found by Arabic words alone are named by the start of their Uzbek
    // text, as before; with a Cyrillic word the snippet marks that word.
    void arabicHitsAreNamedByTheirUzbekText()
    {
        BookFixture::install(7, vowelledBook());
        QVERIFY(m_db->setDbName(7, BookFixture::key));
        QList<SearchedHadith*> hits = m_db->getSearchedHadithList(QStringLiteral("بالنيات"), 1);
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits.first()->hadithName(), QStringLiteral("Расулуллоҳ садақа ҳақида 2-марта айтдилар.Иккинчи сатр"));
        QCOMPARE(hits.first()->baabName(), QStringLiteral("Садақа ҳақида"));
        qDeleteAll(hits);
        hits = m_db->getSearchedHadithList(QStringLiteral("الصلاة садақа"), 1);
        QCOMPARE(hits.size(), 1);
        QVERIFY2(hits.first()->hadithName().contains(QStringLiteral("<b>садақа</b>")),
            qPrintable(hits.first()->hadithName()));
        qDeleteAll(hits);
    }

    // A book indexed before the folded Arabic index existed is brought up to
    // date on its next open; the Uzbek results stay as they were.
    void olderIndexIsRebuiltOnceOnOpen_data()
    {
        QTest::addColumn<QStringList>("older");
        QTest::addRow("fts_hadith alone, no version recorded") << oldIndexStatements();
        QTest::addRow("both tables without prefix indexes, version 1") << (oldIndexStatements()
            << QStringLiteral("CREATE VIRTUAL TABLE fts_hadith_ar USING fts5(ar_content)")
            << QStringLiteral("CREATE TABLE ravsal_search_index (id INTEGER PRIMARY KEY CHECK (id = 1), "
                              "version INTEGER NOT NULL)")
            << QStringLiteral("INSERT INTO ravsal_search_index VALUES (1, 1)"));
    }

    // The window and the search across books may open a book without an index at
    // the same moment: the build that got the write lock second finds the index
    // the first one built and leaves it as it is.
    void indexBuiltMeanwhileByAnotherConnectionIsKept()
    {
        m_db.reset();
        const QString path = BookFixture::install(9, vowelledBook());
        {
            QSqlDatabase late = QSqlDatabase::addDatabase(QStringLiteral("QSQLITECIPHER"), QStringLiteral("late"));
            late.setDatabaseName(path);
            QVERIFY(late.open());
            QSqlQuery query(late);
            QVERIFY(query.exec(QStringLiteral("PRAGMA key=\"x'%1'\"").arg(QLatin1String(BookFixture::key))));
            QCOMPARE(SearchIndex::recordedVersion(late), 0);

            DbBookManager first;
            QVERIFY(first.setDbName(9, BookFixture::key));
            QVERIFY(SearchIndex::build(late));
            QVERIFY(query.exec(QStringLiteral("SELECT total_changes()")) && query.next());
            QCOMPARE(query.value(0).toInt(), 0);
            QCOMPARE(SearchIndex::recordedVersion(late), SearchIndex::currentVersion);
            QCOMPARE(first.getSearchedHadithRows(QStringLiteral("ٱلصَّلَاةُ")), 2);
            query.finish();
            late.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("late"));
    }

    void olderIndexIsRebuiltOnceOnOpen()
    {
        QFETCH(QStringList, older);
        m_db.reset();
        const QString path = BookFixture::install(8, vowelledBook());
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
            for (int page = 1; page <= 3; ++page) {
                for (const SearchedHadith& hit : HadithSearch::page(direct, QStringLiteral("садақа ҳақида"), page))
                    before << hit.hadithId();
            }
            direct.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("old"));
        QCOMPARE(before.size(), 25);

        DbBookManager db;
        QVERIFY(db.setDbName(8, BookFixture::key));
        QCOMPARE(allHitIds(db, QStringLiteral("садақа ҳақида")), before);
        QCOMPARE(db.getSearchedHadithRows(QStringLiteral("ٱلصَّلَاةُ")), 2);
        QSqlRecord version;
        QVERIFY(db.execQuerySync(version, QStringLiteral("SELECT version FROM ravsal_search_index")));
        QCOMPARE(version.value(QStringLiteral("version")).toInt(), SearchIndex::currentVersion);
        QList<QSqlRecord> definitions;
        QVERIFY(db.execQuerySync(definitions,
            QStringLiteral("SELECT sql FROM sqlite_master WHERE name IN ('fts_hadith', 'fts_hadith_ar')")));
        QCOMPARE(definitions.size(), 3); // the rowid record and both tables
        for (int i = 1; i < definitions.size(); ++i)
            QVERIFY(definitions.at(i).value(0).toString().contains(QLatin1String("prefix='1 2'")));
        // The larger build memory is not left in the file's index settings.
        QSqlRecord settings;
        QVERIFY(db.execQuerySync(settings,
            QStringLiteral("SELECT (SELECT count(*) FROM fts_hadith_config WHERE k = 'hashsize') + (SELECT count(*) "
                           "FROM fts_hadith_ar_config WHERE k = 'hashsize') AS left_over")));
        QCOMPARE(settings.value(QStringLiteral("left_over")).toInt(), 0);

        // A second open keeps the index it finds.
        QList<QSqlRecord> rows;
        QVERIFY(db.execQuerySync(
            rows, QStringLiteral("INSERT INTO fts_hadith_ar(rowid, ar_content) VALUES (999, 'علامه')")));
        QVERIFY(db.setDbName(8, BookFixture::key));
        QCOMPARE(db.getSearchedHadithRows(QStringLiteral("علامة")), 1);
    }

    // A book a newer reader indexed is read as it is: an older reader never
    // replaces a newer index with its own.
    void newerIndexIsKept()
    {
        QList<QSqlRecord> rows;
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

    // An upgrade that fails leaves the old index searchable and is tried again.
    void failedUpgradeKeepsTheOldIndexAndIsRetried()
    {
        m_db.reset();
        const QString path = BookFixture::install(9, vowelledBook());
        QVERIFY(runOnFile(path, oldIndexStatements() << QStringLiteral("ALTER TABLE ravsal_hadith RENAME TO hidden")));
        {
            DbBookManager db;
            LogCapture log;
            QVERIFY(db.setDbName(9, BookFixture::key));
            QVERIFY(log.texts(QStringLiteral("dbBookManagerLogCat"))
                        .contains(QStringLiteral("Could not create fts table of hadith")));
            QCOMPARE(db.getSearchedHadithRows(QStringLiteral("садақа")), 25);
            QCOMPARE(db.tableExists(QStringLiteral("ravsal_search_index")), std::make_pair(true, false));
            QCOMPARE(db.tableExists(QStringLiteral("fts_hadith_ar")), std::make_pair(true, false));
        }
        QVERIFY(runOnFile(path, { QStringLiteral("ALTER TABLE hidden RENAME TO ravsal_hadith") }));
        DbBookManager db;
        QVERIFY(db.setDbName(9, BookFixture::key));
        QCOMPARE(db.getSearchedHadithRows(QStringLiteral("الصلاة")), 2);
        QCOMPARE(db.getSearchedHadithRows(QStringLiteral("садақа")), 25);
    }

    void oddSearchWordsFailNothing_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("expected");
        QTest::addRow("empty") << QString() << 0;
        QTest::addRow("blanks only") << QStringLiteral("   ") << 0;
        QTest::addRow("two blanks between words") << QStringLiteral("садақа  айтдилар") << 25;
        QTest::addRow("quote") << QStringLiteral("\"") << 0;
        QTest::addRow("word with quote") << QStringLiteral("садақа\"") << 25;
        QTest::addRow("parenthesis") << QStringLiteral("(") << 0;
        QTest::addRow("minus") << QStringLiteral("-садақа") << 25;
        QTest::addRow("colon") << QStringLiteral("uz_content:садақа") << 0;
        QTest::addRow("operators") << QStringLiteral("садақа OR NOT AND NEAR") << 0;
        QTest::addRow("star") << QStringLiteral("*") << 0;
        QTest::addRow("caret") << QStringLiteral("^садақа") << 25;
        QTest::addRow("tab and newline") << QStringLiteral("садақа\t\nрасулуллоҳ") << 25;
        QTest::addRow("only harakat") << QStringLiteral("ًٌٍَُِّْ") << 0;
        QTest::addRow("only tatweel") << QStringLiteral("ــــ") << 0;
        QTest::addRow("harakat and tatweel around a word") << QStringLiteral("ـَ садақа ّ") << 25;
        QTest::addRow("Arabic word with quote") << QStringLiteral("الصلاة\"") << 1;
        QTest::addRow("Arabic word in quotes") << QStringLiteral("\"الصلاة\"") << 1;
        QTest::addRow("Arabic word with star") << QStringLiteral("الصلاة*") << 1;
        QTest::addRow("Arabic word with column name") << QStringLiteral("ar_content:الصلاة") << 0;
        QTest::addRow("Arabic words with operators") << QStringLiteral("الصلاة OR NOT") << 0;
        QTest::addRow("Arabic word in parentheses") << QStringLiteral("(الصلاة)") << 1;
        QTest::addRow("Arabic punctuation") << QStringLiteral("؟ ، ؛") << 0;
    }

    void oddSearchWordsFailNothing()
    {
        QFETCH(QString, word);
        QFETCH(int, expected);
        LogCapture log;
        QCOMPARE(m_db->getSearchedHadithRows(word), expected);
        const QList<SearchedHadith*> hits = m_db->getSearchedHadithList(word, 1);
        QCOMPARE(hits.size(), qMin(expected, 10));
        qDeleteAll(hits);
        QVERIFY2(log.criticalTexts().isEmpty(), qPrintable(log.criticalTexts().join(QLatin1Char('\n'))));
    }

    void searchQueryForm_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("query");
        QTest::addRow("one word") << QStringLiteral(" ота ") << QStringLiteral("\"ота\"*");
        QTest::addRow("two words") << QStringLiteral("ота она") << QStringLiteral("\"ота\"* \"она\"*");
        QTest::addRow("embedded quote") << QStringLiteral("a\"b") << QStringLiteral("\"a\"\"b\"*");
        QTest::addRow("nothing") << QStringLiteral(" \t ") << QString();
        // Bounds that keep a search quick whatever is typed.
        QTest::addRow("a repeated word counts once")
            << QStringLiteral("ота она ОТА ота") << QStringLiteral("\"ота\"* \"она\"*");
        QTest::addRow("200 repeated one-letter words")
            << QStringLiteral("а ").repeated(200) << QStringLiteral("\"а\"*");
        QTest::addRow("a short word is a prefix") << QStringLiteral("ма") << QStringLiteral("\"ма\"*");
        QTest::addRow("only the first short word is a prefix")
            << QStringLiteral("ов китоб а") << QStringLiteral("\"ов\"* \"китоб\"* \"а\"");
        QStringList twelve;
        for (int i = 0; i < 12; ++i)
            twelve << QStringLiteral("сўз%1").arg(QChar(0x0430 + i));
        QTest::addRow("at most ten words")
            << twelve.join(QLatin1Char(' '))
            << QStringLiteral("\"") + twelve.mid(0, 10).join(QStringLiteral("\"* \"")) + QStringLiteral("\"*");
        QTest::addRow("at most 200 characters") << QStringLiteral("ж").repeated(
            300) << QStringLiteral("\"") + QStringLiteral("ж").repeated(200) + QStringLiteral("\"*");
    }

    void searchQueryForm()
    {
        QFETCH(QString, word);
        QFETCH(QString, query);
        QCOMPARE(DbBookManager::ftsQuery(word), query);
    }

    // Words with Arabic letters are folded and searched in the Arabic index; the
    // bounds of one search hold over both kinds of words together.
    void searchSplitsArabicFromOtherWords_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("arabic");
        QTest::addRow("vowelled Arabic folded")
            << QStringLiteral("ٱلصَّلَاةُ") << QString() << QStringLiteral("\"الصلاه\"*");
        QTest::addRow("Arabic and Cyrillic")
            << QStringLiteral("садақа إِنَّمَا") << QStringLiteral("\"садақа\"*") << QStringLiteral("\"انما\"*");
        QTest::addRow("spellings of one word count once")
            << QStringLiteral("الصلاة ٱلصَّلَاةُ الصلاه") << QString() << QStringLiteral("\"الصلاه\"*");
        QTest::addRow("marks and tatweel alone are dropped") << QStringLiteral("َ ـــ ّ") << QString() << QString();
        QTest::addRow("punctuation alone is dropped") << QStringLiteral("، : - ؟ «»") << QString() << QString();
        QTest::addRow("punctuation beside words is dropped")
            << QStringLiteral("قال ، садақа -") << QStringLiteral("\"садақа\"*") << QStringLiteral("\"قال\"*");
        QTest::addRow("one short prefix over both kinds")
            << QStringLiteral("ал في") << QStringLiteral("\"ал\"*") << QStringLiteral("\"في\"");
        QTest::addRow("quote inside an Arabic word")
            << QStringLiteral("ال\"صلاة") << QString() << QStringLiteral("\"ال\"\"صلاه\"*");
        QStringList twelve;
        for (int i = 0; i < 6; ++i)
            twelve << QStringLiteral("сўз%1").arg(QChar(0x0430 + i)) << QStringLiteral("كلمة%1").arg(QChar(0x0628 + i));
        QTest::addRow("at most ten words of both kinds")
            << twelve.join(QLatin1Char(' ')) << QStringLiteral("\"сўза\"* \"сўзб\"* \"сўзв\"* \"сўзг\"* \"сўзд\"*")
            << QStringLiteral("\"كلمهب\"* \"كلمهه\"* \"كلمهت\"* \"كلمهث\"* \"كلمهج\"*");
    }

    void searchSplitsArabicFromOtherWords()
    {
        QFETCH(QString, typed);
        QFETCH(QString, words);
        QFETCH(QString, arabic);
        const HadithSearch::Match match = HadithSearch::match(typed);
        QCOMPARE(match.words, words);
        QCOMPARE(match.arabic, arabic);
    }

    void existingIndexIsNotRebuilt()
    {
        QList<QSqlRecord> rows;
        QVERIFY(m_db->execQuerySync(
            rows, QStringLiteral("INSERT INTO fts_hadith(rowid, uz_content) VALUES (999, 'белги')")));
        QVERIFY(m_db->setDbName(1, BookFixture::key));
        QCOMPARE(m_db->getSearchedHadithRows(QStringLiteral("белги")), 1);
    }

    void failedIndexBuildIsRolledBackAndRetried()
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
        QVERIFY(db.setDbName(2, BookFixture::key));
        QVERIFY(log.texts(QStringLiteral("dbBookManagerLogCat"))
                    .contains(QStringLiteral("Could not create fts table of hadith")));
        QCOMPARE(db.tableExists(QStringLiteral("fts_hadith")), std::make_pair(true, false));
        const QList<Kitaab*> kitaabs = db.getKitaabList();
        QCOMPARE(kitaabs.size(), 2); // still readable
        qDeleteAll(kitaabs);

        QList<QSqlRecord> rows;
        QVERIFY(db.execQuerySync(rows, QStringLiteral("ALTER TABLE hidden RENAME TO ravsal_hadith")));
        QVERIFY(db.setDbName(2, BookFixture::key));
        QCOMPARE(db.getSearchedHadithRows(QStringLiteral("садақа")), 25);
    }

    void insertFailingHalfWayLeavesNoIndex()
    {
        m_db.reset();
        const QString path = BookFixture::install(5);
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
        registerSqlCipherDriver();
        // The hadith rows come through a view that repeats one id: the second insert of it fails.
        direct({ QStringLiteral("ALTER TABLE ravsal_hadith RENAME TO stored"),
            QStringLiteral(
                "CREATE VIEW ravsal_hadith AS SELECT * FROM stored UNION ALL SELECT * FROM stored WHERE id = 110") });
        {
            DbBookManager db;
            LogCapture log;
            QVERIFY(db.setDbName(5, BookFixture::key));
            QVERIFY(log.texts(QStringLiteral("dbBookManagerLogCat"))
                        .contains(QStringLiteral("Could not create fts table of hadith")));
            QCOMPARE(db.tableExists(QStringLiteral("fts_hadith")), std::make_pair(true, false));
        }
        direct({ QStringLiteral("DROP VIEW ravsal_hadith"),
            QStringLiteral("ALTER TABLE stored RENAME TO ravsal_hadith") });
        DbBookManager db;
        QVERIFY(db.setDbName(5, BookFixture::key));
        QCOMPARE(db.getSearchedHadithRows(QStringLiteral("садақа")), 25);
    }

    void singleHadithKeepsItsParagraphStyleReadable()
    {
        BookSource source = BookFixture::book();
        source.kitaabs[0].baabs[1].hadiths[0].arContent = QStringLiteral("<p>قال 12</p>");
        BookFixture::install(6, source);
        QVERIFY(m_db->setDbName(6, BookFixture::key));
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

    void missingBookKeepsTheOpenOne()
    {
        LogCapture log;
        QVERIFY(!m_db->setDbName(42, BookFixture::key));
        QVERIFY(log.texts().first().startsWith(QLatin1String("db not exsit:")));
        QVERIFY(m_db->isOpen());
        QCOMPARE(m_db->getFirstBaabId(1), 10u);
    }

    // A book with damaged pages fails the quick check before its index would
    // be written: it is not opened, not written to, and the open book stays.
    void damagedBookIsNotWrittenToAndKeepsTheOpenOne()
    {
        const QString path = BookFixture::install(4);
        {
            QFile file(path);
            QVERIFY(file.size() > 3 * 4096);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(4096 + 1000)); // inside the second page
            file.write(QByteArray(64, '\x33'));
        }
        const QByteArray before = fileHash(path);
        LogCapture log;
        QVERIFY(!m_db->setDbName(4, BookFixture::key));
        QCOMPARE(m_db->openState(), DbBookManager::OpenState::Damaged);
        QVERIFY(log.criticalTexts().join(QLatin1Char('\n')).contains(QLatin1String("Book is damaged")));
        QCOMPARE(fileHash(path), before);
        QVERIFY(m_db->isOpen());
        QCOMPARE(m_db->getFirstBaabId(1), 10u);
    }

    // A damaged page met while reading an opened book (its index current, so
    // no quick check ran): the read returns nothing, the book is marked
    // damaged, and the window is told once.
    void damagedPageFoundWhileReadingIsReportedOnce()
    {
        const QString path = BookFixture::install(5);
        int hadithRoot = 0;
        {
            DbBookManager reader;
            QVERIFY(reader.setDbName(5, BookFixture::key)); // builds the index
            // The first record names the columns; the rows follow.
            QList<QSqlRecord> rows;
            QVERIFY(reader.execQuerySync(
                rows, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'ravsal_hadith'")));
            QCOMPARE(rows.size(), 2);
            hadithRoot = rows.at(1).value(0).toInt();
        }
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
        QVERIFY(book.setDbName(5, BookFixture::key));
        QCOMPARE(book.openState(), DbBookManager::OpenState::Opened);
        const QList<Hadith*> hadiths = book.getHadithListByBaab(10);
        QVERIFY(hadiths.isEmpty());
        QCOMPARE(damaged.count(), 1);
        QCOMPARE(book.openState(), DbBookManager::OpenState::Damaged);
        QVERIFY(book.getHadithListByBaab(11).isEmpty());
        QCOMPARE(damaged.count(), 1);
        // A wrong statement is no damage.
        QSqlRecord none;
        QVERIFY(!book.execQuerySync(none, QStringLiteral("SELECT nothing FROM nowhere")));
        QCOMPARE(damaged.count(), 1);
    }

    // Noise over the search index: the book opens and reads, and its search,
    // whichever index it asks, says the book is damaged (once, as a read
    // does) instead of passing for a search that found nothing; the file stays as it was.
    void searchMeetingADamagedIndexSaysTheBookIsDamaged_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addRow("Uzbek words") << QStringLiteral("садақа");
        QTest::addRow("Arabic words") << QStringLiteral("الصلاة");
        QTest::addRow("both") << QStringLiteral("садақа الصلاة");
    }
    void searchMeetingADamagedIndexSaysTheBookIsDamaged()
    {
        QFETCH(QString, typed);
        bool damaged = true;
        m_db->getSearchedHadithRows(typed, &damaged);
        QVERIFY(!damaged); // a sound book
        const QString path = BookFixture::install(6);
        QVERIFY(BookFixture::damageSearchIndex(path));
        const QByteArray before = fileHash(path);
        DbBookManager book;
        QSignalSpy reported(&book, &DbBookManager::damaged);
        LogCapture log;
        QVERIFY(book.setDbName(6, BookFixture::key));
        QCOMPARE(book.getFirstBaabId(1), 10u);
        QCOMPARE(reported.count(), 0);

        const QList<SearchedHadith*> hits = book.getSearchedHadithList(typed, 1, &damaged);
        QVERIFY(hits.isEmpty());
        QVERIFY(damaged);
        QCOMPARE(reported.count(), 1);
        QCOMPARE(book.openState(), DbBookManager::OpenState::Damaged);
        damaged = false;
        QCOMPARE(book.getSearchedHadithRows(typed, &damaged), 0);
        QVERIFY(damaged);
        QCOMPARE(reported.count(), 1);
        QVERIFY(log.criticalTexts().join(QLatin1Char('\n')).contains(QLatin1String("Book is damaged")));
        QCOMPARE(fileHash(path), before); // nothing written to it
    }

    // A book's first index build goes into the file itself; then the book keeps
    // a write-ahead log. Nothing of the index waits in a log, and the checkpoint
    // an install makes before renaming the file succeeds at once.
    void theFirstIndexBuildLeavesTheBookKeepingALog()
    {
        m_db.reset();
        const QString path = BookFixture::install(8);
        DbBookManager book;
        QVERIFY(book.openFile(path, BookFixture::key));
        QVERIFY(!book.searchIndexPending());
        QCOMPARE(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
        QVERIFY(book.checkpoint());
        QList<QSqlRecord> rows;
        QVERIFY(book.execQuerySync(rows, QStringLiteral("PRAGMA journal_mode")));
        QCOMPARE(rows.value(1).value(0).toString(), QStringLiteral("wal"));
    }

    void wrongKeyReadsNothingAndChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addRow("other key") << QByteArray("CD").repeated(32);
        QTest::addRow("not hexadecimal") << QByteArray("x'; DROP TABLE ravsal_hadith; --");
        QTest::addRow("empty") << QByteArray();
    }

    void wrongKeyReadsNothingAndChangesNothing()
    {
        QFETCH(QByteArray, key);
        m_db.reset();
        const QString path = BookFixture::install(3);
        const QByteArray before = fileHash(path);
        {
            LogCapture log;
            DbBookManager db;
            QVERIFY(!db.setDbName(3, key));
            QCOMPARE(db.openState(), DbBookManager::OpenState::Unreadable);
            QVERIFY(!db.isOpen());
            QVERIFY(db.getKitaabList().isEmpty());
            QCOMPARE(db.getSearchedHadithRows(QStringLiteral("садақа")), 0);
            QVERIFY(!log.criticalTexts().isEmpty());
        }
        QCOMPARE(fileHash(path), before);
    }

    void bookmarkDetails()
    {
        const QList<Bookmark*> list = m_db->getBookmarkList(QStringLiteral("200,103,101"));
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(0)->baabId(), 10u);
        QCOMPARE(list.at(2)->hadithId(), 200u);
        QCOMPARE(list.at(2)->baabOrderNumber(), 2u);
        QCOMPARE(list.at(2)->kitaabName(), QStringLiteral("Иймон<br>китоби\nбиринчи қисм"));
        QVERIFY(list.at(2)->hadith().startsWith(QStringLiteral("<p>Бомдод")));
        qDeleteAll(list);
        QVERIFY(m_db->getBookmarkList(QString()).isEmpty());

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

    void appendicesAndIntroductions()
    {
        const QList<Appendix*> appendices = m_db->getAppendixList();
        QCOMPARE(appendices.size(), 2);
        QCOMPARE(appendices.at(0)->id(), 3u); // the newer of the two "Изоҳ"
        QCOMPARE(appendices.at(1)->title(), QStringLiteral("Луғат"));
        qDeleteAll(appendices);
        QCOMPARE(m_db->getFirstAppendix(), 3u);
        QCOMPARE(m_db->getAppendix(2),
            QStringLiteral("<p><center><b>Луғат</b></center></p><p style='text-indent: 30px'>сўзлар</p><p "
                           "style='text-indent: 30px'>рўйхати"));
        QCOMPARE(m_db->getAppendix(77), QString());

        QVERIFY(m_db->existBookMuqaddima());
        const QList<BookMuqaddima*> intro = m_db->getBookMuqaddimaList();
        QCOMPARE(intro.size(), 2);
        QCOMPARE(intro.first()->title(), QStringLiteral("Кириш"));
        qDeleteAll(intro);
        QCOMPARE(m_db->getFirstBookMuqaddima(), 5u);
        QVERIFY(m_db->getBookMuqaddima(6).contains(QStringLiteral("Биринчи сўз")));
    }

    void bookWithoutIntroductions()
    {
        BookSource plain = BookFixture::book();
        plain.hasIntroductions = false;
        plain.introductions.clear();
        BookFixture::install(4, plain);
        QVERIFY(m_db->setDbName(4, BookFixture::key));
        QVERIFY(!m_db->existBookMuqaddima());
        LogCapture log;
        QVERIFY(m_db->getBookMuqaddimaList().isEmpty());
        QCOMPARE(log.criticalTexts().size(), 1);
    }

    void closedBookAnswersEmpty()
    {
        DbBookManager closed;
        LogCapture log;
        QVERIFY(!closed.existBookMuqaddima());
        QCOMPARE(log.texts(), QStringList { QStringLiteral("db is not open") });
        QVERIFY(closed.getKitaabList().isEmpty());
        QCOMPARE(closed.getSearchedHadithRows(QStringLiteral("a")), 0);
    }
};

QTEST_GUILESS_MAIN(TestDbBookManager)
#include "tst_dbbookmanager.moc"
