// Reading a book database and searching it: the test class and its fixture; the tests are in
// tst_dbbookmanager.cpp (reading), tst_dbbookmanager_search.cpp and tst_dbbookmanager_index.cpp.
#pragma once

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
inline QByteArray fileHash(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

inline QList<quint32> hitIds(const QList<SearchedHadith*>& hits)
{
    QList<quint32> ids;
    for (const SearchedHadith* hit : hits)
        ids << hit->hadithId();
    return ids;
}

// Runs statements on a book file straight through SQL, as an older reader or a
// damaged file would have left it.
inline bool runOnFile(const QString& path, const QStringList& statements)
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
inline BookSource vowelledBook()
{
    BookSource source = BookFixture::book();
    auto& hadiths = source.kitaabs[0].baabs[0].hadiths;
    hadiths[0].arContent = QStringLiteral("<arabicnum>1</arabicnum> قَالَ رَسُولُ ٱللَّهِ r: ٱلصَّلَاةُ نُورٌ");
    hadiths[1].arContent = QStringLiteral("إِنَّمَا ٱلْأَعْمَالُ بِٱلنِّيَّاتِ");
    hadiths[2].arContent = QStringLiteral("وَأَقِيمُوا۟ ٱلصَّلَوٰةَ عَلَىٰ وَقْتِهَا");
    return source;
}

// The index as readers before the folded Arabic index wrote it: fts_hadith alone, no version.
inline QStringList oldIndexStatements()
{
    return { QStringLiteral("CREATE VIRTUAL TABLE fts_hadith USING fts5(uz_content, ar_content)"),
        QStringLiteral("INSERT INTO fts_hadith(rowid, uz_content, ar_content) SELECT id, "
                       "replace(replace(uz_content, '<p>', ''), '</p>', ''), ar_content FROM ravsal_hadith") };
}

inline QList<quint32> allHitIds(DbBookManager& db, const QString& word)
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
    void init();
    void cleanup() { m_db.reset(); }
    void kitaabList();
    void kitaabHeader_data();
    void kitaabHeader();
    void baabsAndHadiths();
    // A hit's preview starts a few words before the word found, so that two
    // lines of it show that word.
    void previewStartsNearTheFirstHit_data();
    void previewStartsNearTheFirstHit();
    void searchPagesNeverOverlap();
    void searchPrefixesAndWords();

    // The search core works on any connection to a book, not only the reader's own.
    void searchRunsOnAnyConnectionOfTheBook();
    void arabicSpellingsFindTheSameHadiths_data();
    void arabicSpellingsFindTheSameHadiths();

    // Hits found by Arabic words alone are named by the start of their Uzbek
    // text, as before; with a Cyrillic word the snippet marks that word.
    void arabicHitsAreNamedByTheirUzbekText();

    // A book indexed before the folded Arabic index existed is brought up to
    // date on its next open; the Uzbek results stay as they were.
    void olderIndexIsRebuiltOnceOnOpen_data();

    // The window and the search across books may open a book without an index at
    // the same moment: the build that got the write lock second finds the index
    // the first one built and leaves it as it is.
    void indexBuiltMeanwhileByAnotherConnectionIsKept();
    void olderIndexIsRebuiltOnceOnOpen();

    // A book a newer reader indexed is read as it is: an older reader never
    // replaces a newer index with its own.
    void newerIndexIsKept();

    // An upgrade that fails leaves the old index searchable and is tried again.
    void failedUpgradeKeepsTheOldIndexAndIsRetried();
    void oddSearchWordsFailNothing_data();
    void oddSearchWordsFailNothing();
    void searchQueryForm_data();
    void searchQueryForm();

    // Words with Arabic letters are folded and searched in the Arabic index; the
    // bounds of one search hold over both kinds of words together.
    void searchSplitsArabicFromOtherWords_data();
    void searchSplitsArabicFromOtherWords();
    void existingIndexIsNotRebuilt();
    void failedIndexBuildIsRolledBackAndRetried();
    void insertFailingHalfWayLeavesNoIndex();
    void singleHadithKeepsItsParagraphStyleReadable();
    void missingBookKeepsTheOpenOne();

    // A book with damaged pages fails the quick check before its index would
    // be written: it is not opened, not written to, and the open book stays.
    void damagedBookIsNotWrittenToAndKeepsTheOpenOne();

    // A damaged page met while reading an opened book (its index current, so
    // no quick check ran): the read returns nothing, the book is marked
    // damaged, and the window is told once.
    void damagedPageFoundWhileReadingIsReportedOnce();

    // Noise over the search index: the book opens and reads, and its search,
    // whichever index it asks, says the book is damaged (once, as a read
    // does) instead of passing for a search that found nothing; the file stays as it was.
    void searchMeetingADamagedIndexSaysTheBookIsDamaged_data();
    void searchMeetingADamagedIndexSaysTheBookIsDamaged();

    // A book's first index build goes into the file itself; then the book keeps
    // a write-ahead log. Nothing of the index waits in a log, and the checkpoint
    // an install makes before renaming the file succeeds at once.
    void theFirstIndexBuildLeavesTheBookKeepingALog();
    void wrongKeyReadsNothingAndChangesNothing_data();
    void wrongKeyReadsNothingAndChangesNothing();
    void bookmarkDetails();
    void appendicesAndIntroductions();
    void bookWithoutIntroductions();
    void closedBookAnswersEmpty();
};
