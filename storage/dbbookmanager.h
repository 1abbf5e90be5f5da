// Reads one downloaded book database at a time: kitaabs, baabs, hadiths,
// commentary, appendices, introductions and bookmark details, and builds and
// queries the book's full-text index (through HadithSearch). Each object has a
// connection of its own, used on the thread that opened it only.
#pragma once

#include "bookitems.h"
#include "hadith.h"
#include "hadithaddress.h"
#include "hadithsearch.h"
#include "uzcyr2lat.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <functional>
#include <utility>

class QSqlQuery;

class DbBookManager : public QObject
{
    Q_OBJECT
public:
    // Bounds of one search, see HadithSearch.
    static constexpr int pageSize = HadithSearch::pageSize;
    static constexpr int maxSearchWords = HadithSearch::maxSearchWords;
    static constexpr int maxSearchCharacters = HadithSearch::maxSearchCharacters;
    static constexpr int minPrefixLength = HadithSearch::minPrefixLength;

    explicit DbBookManager(QObject* parent = nullptr);
    ~DbBookManager() override;

    // How the last open ended.
    enum class OpenState { Closed, Opened, Missing, Unreadable, Damaged };

    // The reader's window opens a book at once and has its search index built
    // elsewhere (SearchIndexBuilder): then an open that finds no current index
    // only records it as pending instead of building it on the calling thread.
    void deferIndexBuilds(bool defer) { m_deferIndexBuilds = defer; }
    // The open book's search index is missing or older than this build's: the
    // book reads, but its search waits for SearchIndexBuilder.
    bool searchIndexPending() const { return m_indexPending; }
    void markSearchIndexReady() { m_indexPending = false; }

    // Opens "<books>/<bookId>.db" with its key. A book that is missing, cannot
    // be read (wrong key, not a database) or fails the quick check before its
    // index is written is not opened, and the open book stays open.
    bool setDbName(quint32 bookId, const QByteArray& key);
    // The same for a book file at any path (a download before it is installed).
    bool openFile(const QString& path, const QByteArray& key);
    bool openDb(QSqlDatabase& connection, const QString& path, const QByteArray& key);
    bool isOpen() const;
    // Moves the open book's write-ahead log into its file; false when a reader
    // elsewhere keeps part of it. Before the file is renamed or copied.
    bool checkpoint();
    void close();
    OpenState openState() const { return m_openState; }

    QList<Kitaab*> getKitaabList();
    Baab getKitaab(uint kitaabId);
    QList<Baab*> getBaabList(uint kitaabId);
    Baab getBaab(uint baabId);
    uint getFirstBaabId(uint kitaabId);
    QString getContent(uint baabId);
    QList<Hadith*> getHadithListByBaab(uint baabId);
    QList<Hadith*> getHadithListByHadith(uint hadithId);

    // The search of the open book, through HadithSearch. A search that meets a
    // damaged page reports it as a read does (damaged(), once per opened book),
    // and `damaged`, when given, says so for this search: its count or page
    // (what was read before the damage) is then not the whole answer.
    int getSearchedHadithRows(const QString& word, bool* damaged = nullptr);
    QList<SearchedHadith*> getSearchedHadithList(const QString& word, int page, bool* damaged = nullptr);
    static QString ftsQuery(const QString& word);

    // The first hadith (in stored order) at a valid address, by the numbers the
    // hadith list shows; not found for an invalid address or without an open book.
    HadithPlace findHadith(const HadithAddress& address);

    QList<Bookmark*> getBookmarkList(const QString& ids);
    Bookmark getBookmarkInfoByHadith(uint hadithId);
    Bookmark getBookmarkInfoByBaab(uint baabId);

    QList<Appendix*> getAppendixList();
    uint getFirstAppendix();
    QString getAppendix(uint id);
    QList<BookMuqaddima*> getBookMuqaddimaList();
    uint getFirstBookMuqaddima();
    QString getBookMuqaddima(uint id);
    bool existBookMuqaddima();

    // Builds the book's search index (both tables, see SearchIndex); openDb calls it
    // when the book has none or one an older definition built.
    bool createFtsTable();
    // One row into fts_hadith alone (not the folded Arabic table).
    bool insertFtsTable(int rowid, const QString& uzContent, const QString& arContent);

    // Whether an error says the file itself is damaged (a page that fails its
    // check, or no database at all), rather than a statement being wrong.
    static bool isDamage(const QSqlError& error);

    bool execQuerySync(QSqlRecord& record, const QString& sql);
    bool execQuerySync(QList<QSqlRecord>& records, const QString& sql);
    std::pair<bool, bool> tableExists(const QString& name);

signals:
    // A read of the open book met a damaged page: once per opened book. The
    // book stays open (what can be read still shows); openState() says Damaged.
    void damaged();

private:
    using Binder = std::function<void(QSqlQuery&)>;
    using Reader = std::function<void(QSqlQuery&)>;
    bool run(const char* document, const char* id, const char* signature, const Binder& bind, const Reader& read,
        const QString& idList = {});
    void checkError(bool ok, const QString& functionSignature, const QSqlQuery& query);
    // Whether the error is damage; the first one of an opened book marks it and emits damaged().
    bool reportIfDamage(const QSqlError& error);
    Baab readHeader(QSqlQuery& query, const QString& numberColumn) const;
    uint readFirstId(const char* document, const char* id, const char* signature, const Binder& bind = {});
    QList<Hadith*> readHadiths(QSqlQuery& query, bool justifyArabic) const;
    bool passesQuickCheck(const QSqlDatabase& connection);
    static void closeConnection(QSqlDatabase& connection);

    QSqlDatabase m_db;
    OpenState m_openState = OpenState::Closed;
    bool m_deferIndexBuilds = false;
    bool m_indexPending = false;
    bool m_damageReported = false;
    UzCyr2Lat m_cyr2lat;
};
