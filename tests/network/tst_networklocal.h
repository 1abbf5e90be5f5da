// The request framework against a canned local HTTP server: error classes,
// time-out, abort, bad answers, the book download's install and its failures,
// the social sign-in poll, the image queue and Downloader.
// The class and its fixture; the tests are in tst_networklocal.cpp and tst_networklocal_downloads.cpp.
#pragma once

#include "answerrecorder.h"
#include "cannedserver.h"
#include "coverfixtures.h"
#include "dbbookmanager.h"
#include "downloader.h"
#include "encryptedconnection.h"
#include "imagedownloader.h"
#include "networktesthelpers.h"
#include "paths.h"
#include "serverconfig.h"
#include "sqlcipher/sqlcipherdriver.h"
#include "testsupport.h"
#include "urlconstants.h"
#include "usermessage.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSqlQuery>
#include <QTemporaryDir>

using TestSupport::LogCapture;

namespace {
const QByteArray oldKey = QByteArray("1A").repeated(32);
const QByteArray newKey = QByteArray("2B").repeated(32);
const quint32 bookId = 7;

inline QByteArray statusList(int errcode)
{
    return QStringLiteral(R"({"data":{"status":[{"errcode":%1,"msg":"m"}]}})").arg(errcode).toUtf8();
}

inline QString bookFile()
{
    return booksPath() + QStringLiteral("%1.db").arg(bookId);
}

inline QString downloadFile()
{
    return booksPath() + QStringLiteral("%1.dbtmp").arg(bookId);
}

// A connection to a book file of its own, closed with the object.
class BookConnection
{
public:
    BookConnection(const QString& path, const QByteArray& key)
        : m_db(addEncryptedConnection(path))
    {
        m_ok = openEncrypted(m_db, key).ok();
    }
    ~BookConnection()
    {
        const QString name = m_db.connectionName();
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    bool exec(const QString& sql) { return m_ok && QSqlQuery(m_db).exec(sql); }
    QSqlDatabase& db() { return m_db; }

private:
    QSqlDatabase m_db;
    bool m_ok = false;
};

// A book that opens with its key but whose search index cannot be built: its hadith table is gone.
inline QByteArray bookWithoutHadiths(const QString& folder)
{
    const QString path = folder + QStringLiteral("/no-hadiths.db");
    QString error;
    if (!writeBookDatabase(path, newKey, TestBooks::source(QStringLiteral("янги")), error))
        return QByteArray();
    if (!BookConnection(path, newKey).exec(QStringLiteral("DROP TABLE ravsal_hadith")))
        return QByteArray();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// A write-ahead log with pages of another file under the same key, as a
// download that broke off during its index build leaves one behind.
inline QByteArray strayLog(const QString& folder)
{
    const QString path = folder + QStringLiteral("/stray.db");
    QString error;
    if (!writeBookDatabase(path, newKey, TestBooks::source(QStringLiteral("бегона")), error))
        return QByteArray();
    {
        BookConnection stray(path, newKey);
        stray.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        stray.exec(QStringLiteral("UPDATE ravsal_hadith SET uz_content = uz_content || uz_content"));
        qobject_cast<SqlCipherDriver*>(stray.db().driver())->leaveLogOnClose();
    }
    QFile log(path + QStringLiteral("-wal"));
    log.open(QIODevice::ReadOnly);
    return log.readAll();
}
}

class TestNetworkLocal : public QObject
{
    Q_OBJECT

    std::unique_ptr<CannedServer> m_server;
    std::unique_ptr<NetworkManager> m_manager;
    QTemporaryDir m_work;

    void useServer(const QUrl& url)
    {
        ServerConfig::setCurrent(ServerConfig(url, QString()));
        m_manager = std::make_unique<NetworkManager>();
        m_manager->setRequestTimeout(5000);
    }

    void signIn(const QString& session = QStringLiteral("s-1"))
    {
        DbManager db;
        Profile profile;
        profile.setId(5);
        profile.setLogin(QStringLiteral("+998901112233"));
        profile.setPassword(QStringLiteral("old"));
        profile.setSessionId(session);
        QVERIFY(db.saveProfile(profile));
    }

    // The server's answer to a download: book 7's new version (the word "янги"), with its key.
    CannedServer::Answer newBookAnswer()
    {
        CannedServer::Answer answer;
        answer.body = TestBooks::bytes(m_work.path(), newKey, QStringLiteral("янги"));
        answer.headers << qMakePair(QByteArray("DBToken"), newKey);
        return answer;
    }

    // Book 7 installed with the old key, listed with version 2 on the server.
    void installOldBook()
    {
        QFile::remove(bookFile());
        QVERIFY(QFile(bookFile()).open(QIODevice::WriteOnly)); // make sure the folder exists
        QFile::remove(bookFile());
        const QByteArray old = TestBooks::bytes(m_work.path(), oldKey, QStringLiteral("қадимги"));
        QVERIFY(!old.isEmpty());
        QFile file(bookFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
        file.close();
        DbManager db;
        Book book;
        book.setId(bookId);
        book.setName(QStringLiteral("Китоб"));
        book.setToken(oldKey);
        book.setCurrentDbVersion(1);
        book.setLastDbVersion(2);
        book.setDownloaded(true);
        QVERIFY(db.saveBook(book));
    }

    // The stored key opens the installed book and finds word in its index.
    static bool bookFinds(const QString& word)
    {
        DbManager db;
        DbBookManager book;
        return book.setDbName(bookId, db.getBook(bookId).token()) && book.getSearchedHadithRows(word) > 0;
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void errorStatusRaisesItsClass_data();
    void errorStatusRaisesItsClass();
    void bookListAfterTransportErrorKeepsStoredList();

    // A hostile book list: names stored as text, descriptions without anything
    // that loads, the cover of another scheme not fetched.
    void hostileBookListIsStoredHarmless();
    void unansweredRequestTimesOut();

    // The network works (the address is known) but the server refuses: said as such, not as no network.
    void unreachableServerIsSaidAsSuch();
    void badLoginAnswerKeepsProfile_data();
    void badLoginAnswerKeepsProfile();
    void loginSendsPlusEscapedFields();

    // Registration and code confirmation tell what the account pages have always
    // told, and say nothing where they always said nothing; the codes newer
    // servers added (4, 8) keep their own words. Never the server's own message.
    void accountErrcodes_data();
    void accountErrcodes();
    void newsAnswers_data();
    void newsAnswers();
    void abortOneKindAndAll();
    void refusedOrBrokenDownloadKeepsOldBook_data();
    void refusedOrBrokenDownloadKeepsOldBook();
    void downloadInstallsAndIndexes();

    // The download's finished signals come when the install has ended, after
    // bookPreparing: the new file is in place with its key stored by then.
    void downloadFinishesWhenTheInstallHasEnded();

    // While the index is built the network thread is free: a request sent then
    // is answered before the install ends. The same book asked for meanwhile is
    // downloaded once the install has ended, not into the file being built.
    // (The build is held at its write lock by a connection of the test's, taken
    // as the build starts.)
    void aRequestIsAnsweredWhileTheIndexIsBuilt();

    // A download that opens with its key but whose index cannot be built is not
    // installed: the old book, its key and version stay, and no partial file.
    void aFailedIndexBuildKeepsTheOldBook();

    // A log left beside "<id>.dbtmp" by a download that broke off is not applied
    // to the next download of the book (it would ruin it): the new book installs.
    void aStrayLogBesideTheDownloadIsNotApplied();
    void socialSignInPollsUntilComplete();
    void socialSignInGivesUpAfterItsChecks();
    void coverQueueStoresOnlyImages();

    // What a hostile server answers for covers: nothing outside the server is
    // fetched, nothing beyond the limits is stored, a large cover is stored scaled.
    void hostileCoversAreNotStored();
    void downloaderReportsEachReplyOnce();
};
