// The application database "ravsal.db": settings, bookmarks, profile, the
// shelf of books and news. Each object opens its own connection on the thread
// that creates it and must be used only there. The file keeps a write-ahead
// log: readers never wait, and a writer waits for another connection's writer
// inside SQLite (the busy time-out), not on a lock of the program's.
#pragma once

#include "book.h"
#include "hadith.h"
#include "newsitem.h"
#include "profile.h"
#include "schemahistory.h"

#include <QJsonDocument>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <functional>
#include <optional>
#include <utility>

class QJsonObject;
class QSqlQuery;

// The application database's raw 32-byte key as 64 hexadecimal digits.
extern const char appDbKey[];

class DbManager : public QObject
{
    Q_OBJECT
public:
    explicit DbManager(QObject* parent = nullptr);
    ~DbManager() override;

    // Schema: logs and runs the migration. Only the object owned by Manager calls it.
    // A file that is no database of ours, or has damaged pages, is first set
    // aside (renamed, never deleted) and a fresh one made: see setAsidePath.
    void initDb();
    // Where initDb kept a damaged application database; empty when it found none.
    QString setAsidePath() const { return m_setAsidePath; }
    void migrate();
    QJsonDocument loadMigrations() const;
    // Whether the file opened and its settings table can be read.
    bool isReadable();
    int getDbVersion(bool& ok);
    // (query succeeded, table exists)
    std::pair<bool, bool> tableExists(const QString& name);
    // The connection, for the sync store that works beside this object on its thread.
    QSqlDatabase connection() const { return m_db; }
    // Raw statements without parameters. The list starts with a "rowid" record.
    bool execQuerySync(QList<QSqlRecord>& records, const QString& sql);
    bool execQuerySync(QSqlRecord& record, const QString& sql);

    // Settings
    int getDefaultTextSize();
    bool updateDefaultTextSize(int textSize);
    uint getLastHadith();
    bool updateLastHadith(uint hadithId);
    uint getLastBaab();
    bool updateLastBaab(uint baabId);
    uint getLastBookDb();
    bool updateLastBookDb(uint bookId);
    uint getDefaultLang();
    bool updateDefaultLang(uint language);
    // "day" or "night" as the reader chose; empty until a choice is stored.
    QString getColourTheme();
    bool updateColourTheme(const QString& theme);
    // 1 the open book, 2 every downloaded book; 0 until a choice is stored.
    int getSearchScope();
    bool updateSearchScope(int scope);
    bool clearSettings();
    // The city the profile of login last gave; empty for another login or none stored.
    // Cleared with the settings at sign-out.
    QString getProfileCity(const QString& login);
    bool updateProfileCity(const QString& login, const QString& city);

    // Bookmarks
    void insertHadith_Bookmark(uint hadithId, uint bookId);
    void deleteHadith_Bookmark(uint hadithId, uint bookId);
    QString getBookmarkList(uint bookId);
    QList<Hadith*> setBookmark(QList<Hadith*> hadiths, uint bookId);

    // Profile
    bool isUserRegistered();
    Profile getProfile(bool& ok);
    bool saveProfile(const Profile& profile);
    bool deleteProfile();

    // Books
    bool saveBook(const Book& book);
    bool deleteBooks();
    QList<Book*> getBookList();
    Book getBook(quint32 id);
    bool saveBookToken(quint32 id, const QByteArray& token);
    bool saveBookCurrentVersion(quint32 id, quint32 version);
    bool setBookDownloadStatus(quint32 id, bool downloaded);
    // Keeps the key, version and name of every downloaded book for the account
    // userId, apart from the shelf, which signing out empties.
    bool keepAccountBooks(quint64 userId);
    // Puts the kept books of userId back on the shelf as bought and downloaded
    // with their keys; another account's kept books stay where they are.
    bool restoreAccountBooks(quint64 userId);
    // keepAccountBooks for the signed-in account, if any.
    bool keepSignedInAccountBooks();
    // Signing out by the user: the account's downloaded books are kept, then the
    // profile goes and the shelf is emptied. Bookmarks, notes and places stay.
    void signOutAccount();
    // A session the server no longer knows (or that expired): the account is
    // signed out, and nothing else changes. Its shelf, books and marks stay
    // readable here until another account signs in (putAsideShelf).
    bool endSession();
    // Another account signs in: the shelf of the one before (userId) is put
    // apart with its downloaded books' keys, for its next sign-in.
    bool putAsideShelf(quint64 userId);

    // News
    bool saveNews(const NewsItem& news);
    QList<NewsItem*> getNewsList();
    QString getNewsContent(quint32 id);

    // Logs a failed query at critical level: signature; error; statement.
    void checkError(bool ok, const QString& functionSignature, const QSqlQuery& query) const;

private:
    bool openDb(QSqlDatabase& connection, const QString& fileName);
    // The write-ahead log for a new file (existing false) or one that has it
    // already; an existing file in another mode keeps a truncated journal.
    void chooseJournal(QSqlDatabase& connection, bool existing);

    // Migration steps: each version runs in one transaction and records its
    // number only when all its statements succeeded.
    SchemaHistory::Schema readSchema();
    std::optional<int> storedVersion();
    // False when the settings table cannot be read; value is empty without a version row.
    bool readVersionRow(std::optional<QVariant>& value);
    int firstVersionToApply(const QJsonArray& versions);
    bool applyVersion(const QJsonObject& version);
    bool writeVersionRow(int number);
    QString migrationCopyPath() const;

    struct Statement
    {
        const char* document;
        const char* id;
        bool transaction;
        const char* signature;
    };
    using Binder = std::function<void(QSqlQuery&)>;
    using Reader = std::function<void(QSqlQuery&)>;
    // Runs one stored statement; the reader runs only after a successful execution.
    bool run(const Statement& statement, const Binder& bind, const Reader& read = {}, const QString& idList = {});
    QVariant readSetting(const Statement& statement);

    // Whether the file holds something that is not a readable database of ours.
    bool isDamagedFile();
    // Renames the file (with its log and journal, as they were) aside and opens a fresh one.
    QString setAsideDamagedFile();

    QSqlDatabase m_db;
    QString m_setAsidePath;
};
