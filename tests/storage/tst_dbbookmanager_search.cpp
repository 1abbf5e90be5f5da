// Searching a book: pages, prefixes, Arabic spellings, odd words and the query's form.
#include "tst_dbbookmanager.h"

// Each row gives a search snippet and the preview HadithSearch::fromFirstHit should make of it. At
// most three words stay before the first <b> hit. Anything earlier is replaced by "..." with no
// space after it. For example, "бир икки уч тўрт беш <b>олти</b>" has five words before the hit,
// so "бир икки" drops and "...уч тўрт беш <b>олти</b>" remains. Punctuation stays attached to the
// kept words.
void TestDbBookManager::previewStartsNearTheFirstHit_data()
{
    QTest::addColumn<QString>("snippet");
    QTest::addColumn<QString>("preview");
    QTest::addRow("many words before") << QStringLiteral("бир икки уч тўрт беш <b>олти</b> етти")
                                       << QStringLiteral("...уч тўрт беш <b>олти</b> етти");
    // The index's leading "...бир," counts as one of four words before the hit, so it drops. The
    // trailing ellipsis after the hit is kept as it is.
    QTest::addRow("the index's own ellipsis")
        << QStringLiteral("...бир, икки; уч тўрт <b>беш</b>...") << QStringLiteral("...икки; уч тўрт <b>беш</b>...");
    QTest::addRow("three words before") << QStringLiteral("бир икки уч <b>тўрт</b> беш")
                                        << QStringLiteral("бир икки уч <b>тўрт</b> беш");
    // Only three words precede the hit, so nothing drops, but the space after the leading ellipsis
    // is still removed.
    QTest::addRow("ellipsis and three words")
        << QStringLiteral("... бир икки уч <b>тўрт</b>") << QStringLiteral("...бир икки уч <b>тўрт</b>");
    QTest::addRow("the hit first") << QStringLiteral("<b>бир</b> икки уч тўрт беш")
                                   << QStringLiteral("<b>бир</b> икки уч тўрт беш");
    // Only the first <b> decides where the cut falls. Everything after it, including a second hit,
    // is kept.
    QTest::addRow("two hits: the first counts") << QStringLiteral("бир икки уч тўрт <b>беш</b> олти <b>етти</b>")
                                                << QStringLiteral("...икки уч тўрт <b>беш</b> олти <b>етти</b>");
    // A snippet with no hit and an empty one both come back unchanged.
    QTest::addRow("no hit") << QStringLiteral("бир икки уч тўрт беш олти")
                            << QStringLiteral("бир икки уч тўрт беш олти");
    QTest::addRow("empty") << QString() << QString();
}

void TestDbBookManager::previewStartsNearTheFirstHit()
{
    QFETCH(QString, snippet);
    QFETCH(QString, preview);
    QCOMPARE(HadithSearch::fromFirstHit(snippet), preview);
}

// The fixture book holds 25 hadiths matching "садақа". The count ignores the blanks around the
// word.
void TestDbBookManager::searchPagesNeverOverlap()
{
    QCOMPARE(m_db->getSearchedHadithRows(QStringLiteral("  садақа  ")), 25);
    QSet<quint32> seen;
    // Pages hold ten hits each: 25 = 10 + 10 + 5, and page 4 lies past the end, so it is empty.
    const QList<int> sizes { 10, 10, 5, 0 };
    for (int page = 1; page <= 4; ++page) {
        const QList<SearchedHadith*> hits = m_db->getSearchedHadithList(QStringLiteral("садақа"), page);
        QCOMPARE(hits.size(), sizes.at(page - 1));
        for (const SearchedHadith* hit : hits) {
            // An id seen on an earlier page would mean two pages overlap.
            QVERIFY(!seen.contains(hit->hadithId()));
            seen.insert(hit->hadithId());
            // Each snippet marks the searched word in bold. The assertion message prints the
            // snippet when it fails.
            QVERIFY2(hit->hadithName().contains(QStringLiteral("<b>садақа</b>")), qPrintable(hit->hadithName()));
            QCOMPARE(hit->baabName(), QStringLiteral("Садақа ҳақида"));
            QCOMPARE(hit->kitaabOrder(), 1u);
        }
        // The caller owns the returned objects and deletes them after each page.
        qDeleteAll(hits);
    }
    // 25 distinct ids across the pages prove they cover every match exactly once.
    QCOMPARE(seen.size(), 25);
}

void TestDbBookManager::searchPrefixesAndWords()
{
    // "сад" matches all 25 because each typed word is searched as a prefix (see searchQueryForm).
    QCOMPARE(m_db->getSearchedHadithRows(QStringLiteral("сад")), 25);
    // Every word must appear in a hit. Only one of the 25 also contains "7", and none also
    // contains "бомдод".
    QCOMPARE(m_db->getSearchedHadithRows(QStringLiteral("садақа 7")), 1);
    QCOMPARE(m_db->getSearchedHadithRows(QStringLiteral("садақа бомдод")), 0);
    // Only the Arabic column matches, the snippet still comes from the Uzbek one.
    const QList<SearchedHadith*> hits = m_db->getSearchedHadithList(QStringLiteral("الصلاة"), 1);
    // The hit ids are compared with the expected list.
    QCOMPARE(hitIds(hits), QList<quint32> { 200 });
    QVERIFY(hits.first()->hadithName().contains(QStringLiteral("Бомдод")));
    qDeleteAll(hits);
    // Markup is not searchable.
    QCOMPARE(m_db->getSearchedHadithRows(QStringLiteral("span")), 0);
    QCOMPARE(m_db->getSearchedHadithRows(QStringLiteral("class")), 0);
}

// HadithSearch works on any QSqlDatabase handle, not only the manager's own. A second named
// connection to the same book file must therefore give the same count and the same page order as
// m_db.
void TestDbBookManager::searchRunsOnAnyConnectionOfTheBook()
{
    // The QSQLITECIPHER driver must be registered before addDatabase can name it.
    registerSqlCipherDriver();
    {
        // The handles live in this inner scope so they are destroyed before removeDatabase, which
        // Qt expects of a connection being removed.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITECIPHER"), QStringLiteral("other"));
        other.setDatabaseName(booksPath() + QStringLiteral("1.db"));
        QVERIFY(other.open());
        QSqlQuery key(other);
        // SQLCipher needs the key set before any other statement. The x'…' form passes the hex key
        // as raw bytes.
        QVERIFY(key.exec(QStringLiteral("PRAGMA key=\"x'%1'\"").arg(QLatin1String(BookFixture::key))));
        key.finish();
        QCOMPARE(HadithSearch::count(other, QStringLiteral("садақа")), 25);
        // Page 3 of 25 hits holds the last 5.
        const QList<SearchedHadith> third = HadithSearch::page(other, QStringLiteral("садақа"), 3);
        QCOMPARE(third.size(), 5);
        const QList<SearchedHadith*> mine = m_db->getSearchedHadithList(QStringLiteral("садақа"), 3);
        QCOMPARE(hitIds(mine).size(), 5);
        // Same ids at the same positions show the ordering does not depend on the connection.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(third.at(i).hadithId(), mine.at(i)->hadithId());
        qDeleteAll(mine);
        // Pages are numbered from 1, so page 0 gives nothing.
        QVERIFY(HadithSearch::page(other, QStringLiteral("садақа"), 0).isEmpty());
        other.close();
        // A default-constructed QSqlDatabase is invalid. Counting on it returns 0 rather than
        // failing.
        QSqlDatabase closed;
        QCOMPARE(HadithSearch::count(closed, QStringLiteral("садақа")), 0);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
}

// The vowelled book stores Arabic text whose spellings must fold together. These are harakat,
// wasla alef, ta marbuta against ha, tatweel, hamza on alef and alef maqsura. Typed variants must
// then find the same ids.
void TestDbBookManager::arabicSpellingsFindTheSameHadiths_data()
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
    // Both Arabic words must occur in one hadith. Only 101 has قال as well as الصلاة.
    QTest::addRow("two Arabic words") << QStringLiteral("قال الصلاة") << QList<quint32> { 101 };
    // A mixed query requires the Arabic word and the Cyrillic word in the same hadith.
    QTest::addRow("Arabic word and a Cyrillic one") << QStringLiteral("ٱلصَّلَاةُ садақа") << QList<quint32> { 101 };
    QTest::addRow("Cyrillic word and an Arabic one") << QStringLiteral("бомдод الصلاة") << QList<quint32> { 200 };
    // Each word is found on its own, but no hadith holds both, so the result is empty.
    QTest::addRow("Arabic word and a Cyrillic one found apart only")
        << QStringLiteral("الاعمال бомдод") << QList<quint32> {};
    // Pasted Arabic brings its punctuation as words of their own.
    QTest::addRow("Arabic comma after the word") << QStringLiteral("الصلاة ،") << prayer;
    QTest::addRow("colon between Arabic words") << QStringLiteral("قال : الصلاة") << QList<quint32> { 101 };
    QTest::addRow("dash before a Cyrillic word") << QStringLiteral("الصلاة - садақа") << QList<quint32> { 101 };
}

// Each row installs book 7 and switches m_db to it before searching.
void TestDbBookManager::arabicSpellingsFindTheSameHadiths()
{
    QFETCH(QString, word);
    QFETCH(QList<quint32>, ids);
    BookFixture::install(7, vowelledBook());
    QVERIFY(m_db->setDbName(7, BookFixture::key));
    LogCapture log;
    // The count must equal the number of expected ids. The ids collected from all pages must equal
    // the list itself.
    QCOMPARE(m_db->getSearchedHadithRows(word), ids.size());
    QList<quint32> found = allHitIds(*m_db, word);
    // Sorting makes the check independent of result order, since the expected lists are written in
    // ascending order.
    std::sort(found.begin(), found.end());
    QCOMPARE(found, ids);
    // No critical log line means the built query never failed in SQLite.
    QVERIFY2(log.criticalTexts().isEmpty(), qPrintable(log.criticalTexts().join(QLatin1Char('\n'))));
}

// A hit found only through the Arabic column is named by its Uzbek text without bold. The expected
// name shows the line break joined with no space ("айтдилар.Иккинчи сатр").
void TestDbBookManager::arabicHitsAreNamedByTheirUzbekText()
{
    BookFixture::install(7, vowelledBook());
    QVERIFY(m_db->setDbName(7, BookFixture::key));
    QList<SearchedHadith*> hits = m_db->getSearchedHadithList(QStringLiteral("بالنيات"), 1);
    QCOMPARE(hits.size(), 1);
    QCOMPARE(hits.first()->hadithName(), QStringLiteral("Расулуллоҳ садақа ҳақида 2-марта айтдилар.Иккинчи сатр"));
    QCOMPARE(hits.first()->baabName(), QStringLiteral("Садақа ҳақида"));
    qDeleteAll(hits);
    // When the query also has a Cyrillic word, that word is bolded in the Uzbek snippet.
    hits = m_db->getSearchedHadithList(QStringLiteral("الصلاة садақа"), 1);
    QCOMPARE(hits.size(), 1);
    QVERIFY2(
        hits.first()->hadithName().contains(QStringLiteral("<b>садақа</b>")), qPrintable(hits.first()->hadithName()));
    qDeleteAll(hits);
}

// Each row types text that carries FTS5 syntax: quotes, parentheses, column filters, operators,
// stars and carets. It is paired with the expected count. 25 means "садақа" survived as a plain
// word. 0 means the rest was matched as plain words, or nothing searchable was left.
void TestDbBookManager::oddSearchWordsFailNothing_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("expected");
    QTest::addRow("empty") << QString() << 0;
    QTest::addRow("blanks only") << QStringLiteral("   ") << 0;
    // 25 here means every "садақа" hadith also contains "айтдилар". Double blanks split words like
    // single ones.
    QTest::addRow("two blanks between words") << QStringLiteral("садақа  айтдилар") << 25;
    QTest::addRow("quote") << QStringLiteral("\"") << 0;
    QTest::addRow("word with quote") << QStringLiteral("садақа\"") << 25;
    QTest::addRow("parenthesis") << QStringLiteral("(") << 0;
    QTest::addRow("minus") << QStringLiteral("-садақа") << 25;
    // Zero hits show "uz_content:" is not taken as a column filter.
    QTest::addRow("colon") << QStringLiteral("uz_content:садақа") << 0;
    // The operator words become required words that no hadith contains, so nothing matches.
    QTest::addRow("operators") << QStringLiteral("садақа OR NOT AND NEAR") << 0;
    QTest::addRow("star") << QStringLiteral("*") << 0;
    QTest::addRow("caret") << QStringLiteral("^садақа") << 25;
    // Tabs and newlines separate words like spaces.
    QTest::addRow("tab and newline") << QStringLiteral("садақа\t\nрасулуллоҳ") << 25;
    // Marks or tatweel alone leave nothing to search. Beside a word they are dropped.
    QTest::addRow("only harakat") << QStringLiteral("ًٌٍَُِّْ") << 0;
    QTest::addRow("only tatweel") << QStringLiteral("ــــ") << 0;
    QTest::addRow("harakat and tatweel around a word") << QStringLiteral("ـَ садақа ّ") << 25;
    // These rows run against the default book, where الصلاة matches one hadith (id 200 in
    // searchPrefixesAndWords). Quotes, a star or parentheses around the word must not change that.
    QTest::addRow("Arabic word with quote") << QStringLiteral("الصلاة\"") << 1;
    QTest::addRow("Arabic word in quotes") << QStringLiteral("\"الصلاة\"") << 1;
    QTest::addRow("Arabic word with star") << QStringLiteral("الصلاة*") << 1;
    QTest::addRow("Arabic word with column name") << QStringLiteral("ar_content:الصلاة") << 0;
    QTest::addRow("Arabic words with operators") << QStringLiteral("الصلاة OR NOT") << 0;
    QTest::addRow("Arabic word in parentheses") << QStringLiteral("(الصلاة)") << 1;
    QTest::addRow("Arabic punctuation") << QStringLiteral("؟ ، ؛") << 0;
}

// The count and the first page must agree. A page holds at most ten hits, hence qMin.
void TestDbBookManager::oddSearchWordsFailNothing()
{
    QFETCH(QString, word);
    QFETCH(int, expected);
    LogCapture log;
    QCOMPARE(m_db->getSearchedHadithRows(word), expected);
    const QList<SearchedHadith*> hits = m_db->getSearchedHadithList(word, 1);
    QCOMPARE(hits.size(), qMin(expected, 10));
    qDeleteAll(hits);
    // No critical log line means no odd input made the query fail.
    QVERIFY2(log.criticalTexts().isEmpty(), qPrintable(log.criticalTexts().join(QLatin1Char('\n'))));
}

// Each row gives typed text and the FTS5 string ftsQuery should build. Each word is wrapped in
// double quotes with inner quotes doubled, followed by * for a prefix match, and words are joined
// by spaces. For example, a"b becomes "a""b"*, and blank input gives an empty string.
void TestDbBookManager::searchQueryForm_data()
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
    // 200 copies of "а" collapse to a single term.
    QTest::addRow("200 repeated one-letter words") << QStringLiteral("а ").repeated(200) << QStringLiteral("\"а\"*");
    QTest::addRow("a short word is a prefix") << QStringLiteral("ма") << QStringLiteral("\"ма\"*");
    // "ов" and "а" are both short words. Only the first of them keeps its star, while the longer
    // "китоб" keeps its star too.
    QTest::addRow("only the first short word is a prefix")
        << QStringLiteral("ов китоб а") << QStringLiteral("\"ов\"* \"китоб\"* \"а\"");
    // Twelve distinct words are built, so that only the cap of ten can drop any.
    QStringList twelve;
    for (int i = 0; i < 12; ++i)
        twelve << QStringLiteral("сўз%1").arg(QChar(0x0430 + i));
    // The expected query is the first ten words, each quoted and starred.
    QTest::addRow("at most ten words") << twelve.join(QLatin1Char(
        ' ')) << QStringLiteral("\"") + twelve.mid(0, 10).join(QStringLiteral("\"* \"")) + QStringLiteral("\"*");
    // 300 letters are cut to 200 before quoting.
    QTest::addRow("at most 200 characters") << QStringLiteral("ж").repeated(
        300) << QStringLiteral("\"") + QStringLiteral("ж").repeated(200) + QStringLiteral("\"*");
}

void TestDbBookManager::searchQueryForm()
{
    QFETCH(QString, word);
    QFETCH(QString, query);
    QCOMPARE(DbBookManager::ftsQuery(word), query);
}

// HadithSearch::match splits the typed text into two queries. "words" holds the non-Arabic terms
// and "arabic" holds the folded Arabic terms. For example, ٱلصَّلَاةُ loses its harakat, its wasla
// alef becomes a plain alef and its ta marbuta becomes ha, giving "الصلاه"*.
void TestDbBookManager::searchSplitsArabicFromOtherWords_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("arabic");
    QTest::addRow("vowelled Arabic folded") << QStringLiteral("ٱلصَّلَاةُ") << QString() << QStringLiteral("\"الصلاه\"*");
    QTest::addRow("Arabic and Cyrillic") << QStringLiteral("садақа إِنَّمَا") << QStringLiteral("\"садақа\"*")
                                         << QStringLiteral("\"انما\"*");
    // Three spellings fold to one form, so only one term remains.
    QTest::addRow("spellings of one word count once")
        << QStringLiteral("الصلاة ٱلصَّلَاةُ الصلاه") << QString() << QStringLiteral("\"الصلاه\"*");
    QTest::addRow("marks and tatweel alone are dropped") << QStringLiteral("َ ـــ ّ") << QString() << QString();
    // Tokens made only of punctuation, including Arabic marks and guillemets, produce no term in
    // either list.
    QTest::addRow("punctuation alone is dropped") << QStringLiteral("، : - ؟ «»") << QString() << QString();
    QTest::addRow("punctuation beside words is dropped")
        << QStringLiteral("قال ، садақа -") << QStringLiteral("\"садақа\"*") << QStringLiteral("\"قال\"*");
    // The short-word prefix rule spans both lists. "ал" comes first and keeps its star, so the
    // later short Arabic word "في" gets none.
    QTest::addRow("one short prefix over both kinds")
        << QStringLiteral("ал في") << QStringLiteral("\"ал\"*") << QStringLiteral("\"في\"");
    // The embedded quote is doubled, and the ta marbuta after it still folds.
    QTest::addRow("quote inside an Arabic word")
        << QStringLiteral("ال\"صلاة") << QString() << QStringLiteral("\"ال\"\"صلاه\"*");
    QStringList twelve;
    // Cyrillic and Arabic words alternate, so the ten-word cap over both kinds keeps five of each.
    for (int i = 0; i < 6; ++i)
        twelve << QStringLiteral("сўз%1").arg(QChar(0x0430 + i)) << QStringLiteral("كلمة%1").arg(QChar(0x0628 + i));
    // The expected Arabic strings show the ta marbuta of كلمة folded to ha in every word.
    QTest::addRow("at most ten words of both kinds")
        << twelve.join(QLatin1Char(' ')) << QStringLiteral("\"сўза\"* \"сўзб\"* \"сўзв\"* \"сўзг\"* \"сўзд\"*")
        << QStringLiteral("\"كلمهب\"* \"كلمهه\"* \"كلمهت\"* \"كلمهث\"* \"كلمهج\"*");
}

void TestDbBookManager::searchSplitsArabicFromOtherWords()
{
    QFETCH(QString, typed);
    QFETCH(QString, words);
    QFETCH(QString, arabic);
    const HadithSearch::Match match = HadithSearch::match(typed);
    QCOMPARE(match.words, words);
    QCOMPARE(match.arabic, arabic);
}
