// Reads one downloaded book database at a time: kitaabs, baabs, hadiths,
// commentary, appendices, introductions and bookmark details, and builds and
// queries the book's full-text index. Every query holds bookDbMutex.
#pragma once

#include "bookitems.h"
#include "hadith.h"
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
    static constexpr int pageSize = 10;
    // Bounds of one search: the words after repeated ones are dropped, and the
    // characters of the typed text.
    static constexpr int maxSearchWords = 10;
    static constexpr int maxSearchCharacters = 200;
    // Of the words shorter than this only the first is a prefix; the others match whole words.
    static constexpr int minPrefixLength = 3;

    explicit DbBookManager(QObject* parent = nullptr);
    ~DbBookManager() override;

    // How the last open ended.
    enum class OpenState { Closed, Opened, Missing, Unreadable, Damaged };

    // Opens "<books>/<bookId>.db" with its key. A book that is missing, cannot
    // be read (wrong key, not a database) or fails the quick check before its
    // index is written is not opened, and the open book stays open.
    bool setDbName(quint32 bookId, const QByteArray& key);
    // The same for a book file at any path (a download before it is installed).
    bool openFile(const QString& path, const QByteArray& key);
    bool openDb(QSqlDatabase& connection, const QString& path, const QByteArray& key);
    bool isOpen() const;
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

    int getSearchedHadithRows(const QString& word);
    QList<SearchedHadith*> getSearchedHadithList(const QString& word, int page);
    // The FTS5 expression for what the reader typed: every word a quoted prefix
    // term (short words after the first one whole words, see minPrefixLength), joined by AND, each word once, at most
    // maxSearchWords of them from the first maxSearchCharacters characters; empty when there is no word.
    static QString ftsQuery(const QString& word);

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

    bool createFtsTable();
    bool insertFtsTable(int rowid, const QString& uzContent, const QString& arContent);

    bool execQuerySync(QSqlRecord& record, const QString& sql);
    bool execQuerySync(QList<QSqlRecord>& records, const QString& sql);
    std::pair<bool, bool> tableExists(const QString& name);

private:
    using Binder = std::function<void(QSqlQuery&)>;
    using Reader = std::function<void(QSqlQuery&)>;
    bool run(const char* document, const char* id, const char* signature, const Binder& bind, const Reader& read,
        const QString& idList = {});
    void checkError(bool ok, const QString& functionSignature, const QSqlQuery& query) const;
    Baab readHeader(QSqlQuery& query, const QString& numberColumn) const;
    uint readFirstId(const char* document, const char* id, const char* signature, const Binder& bind = {});
    QList<Hadith*> readHadiths(QSqlQuery& query, bool justifyArabic) const;
    bool passesQuickCheck(const QSqlDatabase& connection);
    static void closeConnection(QSqlDatabase& connection);

    QSqlDatabase m_db;
    OpenState m_openState = OpenState::Closed;
    UzCyr2Lat m_cyr2lat;
};
