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

    explicit DbBookManager(QObject* parent = nullptr);
    ~DbBookManager() override;

    // Opens "<books>/<bookId>.db" with its key; a missing file keeps the open book.
    bool setDbName(quint32 bookId, const QByteArray& key);
    bool openDb(QSqlDatabase& connection, const QString& path, const QByteArray& key);
    bool isOpen() const;
    void close();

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
    // term, joined by AND; empty when there is no word.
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

    QSqlDatabase m_db;
    UzCyr2Lat m_cyr2lat;
};
