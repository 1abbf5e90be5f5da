// The request framework against a canned local HTTP server: error classes,
// time-out, abort, bad answers, the book download's install and its failures,
// the social sign-in poll, the image queue and Downloader.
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

QByteArray statusList(int errcode)
{
    return QStringLiteral(R"({"data":{"status":[{"errcode":%1,"msg":"m"}]}})").arg(errcode).toUtf8();
}

QString bookFile()
{
    return booksPath() + QStringLiteral("%1.db").arg(bookId);
}

QString downloadFile()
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
QByteArray bookWithoutHadiths(const QString& folder)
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
QByteArray strayLog(const QString& folder)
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
    void initTestCase()
    {
        TestSupport::freshAppDataLocation();
        DbManager db;
        db.initDb();
    }

    void init()
    {
        m_server = std::make_unique<CannedServer>();
        useServer(m_server->url());
    }

    void cleanup()
    {
        m_manager.reset();
        m_server.reset();
    }

    void errorStatusRaisesItsClass_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("raised");
        QTest::addRow("401") << 401 << "authenticationRequired";
        QTest::addRow("403") << 403 << "userBlocked";
        QTest::addRow("404") << 404 << "clientError";
        QTest::addRow("400") << 400 << "clientError";
        QTest::addRow("500") << 500 << "serverError";
        QTest::addRow("503") << 503 << "serverError";
        QTest::addRow("512") << 512 << "unknownError";
    }

    void errorStatusRaisesItsClass()
    {
        QFETCH(int, status);
        QFETCH(QString, raised);
        m_server->set(QStringLiteral("/newapi/site/confirm"), status, statusList(0));
        ErrorClassSpies classes(m_manager.get());
        QSignalSpy finished(m_manager.get(), &NetworkManager::confirmCodeRequestFinished);
        QSignalSpy failed(m_manager.get(), &NetworkManager::confirmCodeRequestFailed);
        m_manager->requestConfirmCode(QStringLiteral("+998901112233"), QStringLiteral("12345"));
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.takeFirst().at(0).toBool(), false);
        QCOMPARE(classes.raised(), QStringList { raised });
        QCOMPARE(failed.count(), 0);
    }

    void bookListAfterTransportErrorKeepsStoredList()
    {
        DbManager db;
        Book stored;
        stored.setId(3);
        stored.setName(QStringLiteral("Сақланган"));
        QVERIFY(db.saveBook(stored));
        m_server->set(QStringLiteral("/newapi/ravsal"), 503, "{}");
        ErrorClassSpies classes(m_manager.get());
        QSignalSpy finished(m_manager.get(), &NetworkManager::bookListFinished);
        m_manager->requestBookList();
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.takeFirst().at(0).toBool(), true);
        QCOMPARE(classes.raised(), QStringList { QStringLiteral("serverError") });
        QCOMPARE(db.getBook(3).name(), QStringLiteral("Сақланган"));
        QVERIFY(db.deleteBooks());
    }

    // A hostile book list: names stored as text, descriptions without anything
    // that loads, the cover of another scheme not fetched.
    void hostileBookListIsStoredHarmless()
    {
        m_server->set(QStringLiteral("/newapi/ravsal"), 200,
            // A plain literal: the tool that reads this file for Qt takes "//" in a raw one for a comment.
            "{\"data\":[{\"ID\":21,\"title\":\"<img src=http:\\/\\/e/t.png>Kitob<b>!</b>\",\"price\":100,"
            "\"purchased\":0,\"isready\":1,\"db_version\":1,"
            "\"description\":\"<p>Yaxshi<img src=http:\\/\\/e/x.png></p>\","
            "\"contents\":\"<style>p{background:url(http:\\/\\/e/y)}</style>1-kitob\","
            "\"image\":\"file:\\/\\/\\/etc/passwd\"}]}");
        QSignalSpy finished(m_manager.get(), &NetworkManager::bookListFinished);
        m_manager->requestBookList();
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.takeFirst().at(0).toBool(), true);
        DbManager db;
        const Book book = db.getBook(21);
        QCOMPARE(book.name(), QStringLiteral("Kitob!"));
        // The shown description carries the contents too.
        for (const QString& shown : { book.description(), book.content() }) {
            QVERIFY2(
                !shown.contains(QLatin1String("<img")) && !shown.contains(QLatin1String("url(")), qPrintable(shown));
        }
        QVERIFY(book.description().contains(QLatin1String("<p>Yaxshi</p>")));
        QVERIFY(book.content().contains(QLatin1String("1-kitob")));
        QTest::qWait(200);
        QVERIFY(!QFile::exists(bookCoverPath(21)));
        QVERIFY(db.deleteBooks());
    }

    void unansweredRequestTimesOut()
    {
        CannedServer::Answer never;
        never.mode = CannedServer::Mode::Never;
        m_server->set(QStringLiteral("/newapi/site/forgotpassphone"), never);
        m_manager->setRequestTimeout(300);
        ErrorClassSpies classes(m_manager.get());
        QSignalSpy finished(m_manager.get(), &NetworkManager::recoverMPassRequestFinished);
        QSignalSpy failed(m_manager.get(), &NetworkManager::recoverMPassRequestFailed);
        m_manager->requestRecoverMPass(QStringLiteral("+998901112233"));
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.takeFirst().at(0).toBool(), false);
        QCOMPARE(classes.raised(), QStringList { QStringLiteral("timeoutError") });
        QCOMPARE(failed.count(), 0);
    }

    // The network works (the address is known) but the server refuses: said as such, not as no network.
    void unreachableServerIsSaidAsSuch()
    {
        // A port that was free a moment ago: the connection is refused.
        QUrl closed = m_server->url();
        m_server.reset();
        useServer(closed);
        ErrorClassSpies classes(m_manager.get());
        QSignalSpy finished(m_manager.get(), &NetworkManager::userLoginFinished);
        m_manager->requestUserLogin(QStringLiteral("a@b.uz"), QStringLiteral("x"));
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.takeFirst().at(0).toBool(), false);
        QCOMPARE(classes.raised(), QStringList { QStringLiteral("serverUnreachable") });
    }

    void badLoginAnswerKeepsProfile_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("failedText");
        const QString clientText = UserMessage().clientError();
        const int answer = int(CannedServer::Mode::Answer);
        QTest::addRow("refused") << 200 << QByteArray(R"({"error":"Login yoki parol xato"})") << answer << QString();
        QTest::addRow("401") << 401 << QByteArray(R"({"error":"x"})") << answer << QString();
        QTest::addRow("not JSON") << 200 << QByteArray("<html>oops</html>") << answer << clientText;
        QTest::addRow("wrong shape") << 200 << QByteArray(R"({"data":[1,2]})") << answer << QString();
        QTest::addRow("empty session") << 200 << QByteArray(R"({"data":{"sessionID":"","userID":9}})") << answer
                                       << QString();
        QTest::addRow("huge") << 200 << QByteArray(9 * 1024 * 1024, ' ') << answer << clientText;
        QTest::addRow("closed mid-body") << 200 << QByteArray(R"({"data":{"sessionID":"new","userID":9}})")
                                         << int(CannedServer::Mode::CloseMidBody) << QString();
    }

    void badLoginAnswerKeepsProfile()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, mode);
        QFETCH(QString, failedText);
        signIn(QStringLiteral("kept-session"));
        CannedServer::Answer answer;
        answer.status = status;
        answer.body = body;
        answer.mode = CannedServer::Mode(mode);
        m_server->set(QStringLiteral("/newapi/site/login"), answer);
        QSignalSpy finished(m_manager.get(), &NetworkManager::userLoginFinished);
        QSignalSpy failed(m_manager.get(), &NetworkManager::userLoginFailed);
        m_manager->requestUserLogin(QStringLiteral("other@b.uz"), QStringLiteral("typo"));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.takeFirst().at(0).toBool(), false);
        QCOMPARE(failed.count(), failedText.isEmpty() ? 0 : 1);
        if (!failedText.isEmpty())
            QCOMPARE(failed.takeFirst().at(0).toString(), failedText);
        DbManager db;
        bool ok = false;
        const Profile profile = db.getProfile(ok);
        QVERIFY(ok);
        QCOMPARE(profile.sessionId(), QStringLiteral("kept-session"));
        QCOMPARE(profile.login(), QStringLiteral("+998901112233"));
        QCOMPARE(profile.password(), QStringLiteral("old"));
    }

    void loginSendsPlusEscapedFields()
    {
        m_server->set(QStringLiteral("/newapi/site/login"), 200, R"({"data":{"sessionID":"abc","userID":12}})");
        QSignalSpy finished(m_manager.get(), &NetworkManager::userLoginFinished);
        m_manager->requestUserLogin(QStringLiteral("+998901112233"), QStringLiteral("p+w"));
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.takeFirst().at(0).toBool(), true);
        const QByteArray request = m_server->requests().last();
        QVERIFY2(request.contains("username=%2B998901112233&password=p%2Bw&os="), request.constData());
        QVERIFY(request.contains("&ver=1.0.1&type=ravsal"));
        DbManager db;
        bool ok = false;
        QCOMPARE(db.getProfile(ok).sessionId(), QStringLiteral("abc"));
    }

    // Registration and code confirmation tell what the account pages have always
    // told, and say nothing where they always said nothing; the codes newer
    // servers added (4, 8) keep their own words. Never the server's own message.
    void accountErrcodes_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("errcode");
        QTest::addColumn<bool>("outcome");
        QTest::addColumn<QString>("told"); // empty: nothing is said
        UserMessage m;
        const QString email = QStringLiteral("site/register");
        const QString phone = QStringLiteral("site/registerphone");
        const QString confirm = QStringLiteral("site/confirm");
        QTest::addRow("e-mail ok") << email << 0 << true << QString();
        QTest::addRow("e-mail missing fields") << email << 1 << false << m.notfilledError();
        QTest::addRow("e-mail exists") << email << 2 << false << m.userExistsError();
        QTest::addRow("e-mail passwords differ") << email << 3 << false << m.notEqualPasswordError();
        QTest::addRow("e-mail bad login") << email << 4 << false << m.invalidLogin();
        QTest::addRow("e-mail weak password") << email << 6 << false << m.serverError();
        QTest::addRow("e-mail errcode 7") << email << 7 << false << m.serverError();
        QTest::addRow("e-mail sent too often") << email << 8 << false << m.smsTooSoon(60);
        QTest::addRow("e-mail without errcode") << email << -1 << false << m.serverError();
        QTest::addRow("phone ok") << phone << 0 << true << QString();
        QTest::addRow("phone missing fields") << phone << 1 << false << QString();
        QTest::addRow("phone passwords differ") << phone << 2 << false << QString();
        QTest::addRow("phone exists") << phone << 3 << false << m.userExistsError();
        QTest::addRow("phone bad number") << phone << 4 << false << m.invalidLogin();
        QTest::addRow("phone weak password") << phone << 6 << false << QString();
        QTest::addRow("phone errcode 7") << phone << 7 << false << QString();
        QTest::addRow("phone sent too often") << phone << 8 << false << m.smsTooSoon(60);
        QTest::addRow("phone without errcode") << phone << -1 << false << QString();
        QTest::addRow("code ok") << confirm << 0 << true << QString();
        QTest::addRow("code missing fields") << confirm << 1 << false << QString();
        QTest::addRow("code number taken meanwhile") << confirm << 3 << false << QString();
        QTest::addRow("code with nothing to confirm") << confirm << 4 << false << m.noPendingRegistration();
        QTest::addRow("code wrong") << confirm << 5 << false << m.smsCodeError();
        QTest::addRow("code errcode 7") << confirm << 7 << false << QString();
        QTest::addRow("code without errcode") << confirm << -1 << false << QString();
    }

    void accountErrcodes()
    {
        QFETCH(QString, request);
        QFETCH(int, errcode);
        QFETCH(bool, outcome);
        QFETCH(QString, told);
        // The server's own words ("m") would read "м" in the reader's alphabet.
        m_server->set(QStringLiteral("/newapi/") + request, 200,
            errcode < 0 ? QByteArray(R"({"data":{"status":[{"msg":"m"}]}})") : statusList(errcode));
        ErrorClassSpies classes(m_manager.get());
        QSignalSpy emailFinished(m_manager.get(), &NetworkManager::userRegistrationFinished);
        QSignalSpy phoneFinished(m_manager.get(), &NetworkManager::confirmSmsSentFinished);
        QSignalSpy codeFinished(m_manager.get(), &NetworkManager::confirmCodeRequestFinished);
        // Every signal a page shows a refusal from.
        QSignalSpy registrationFailed(m_manager.get(), &NetworkManager::userRegistrationFailed);
        QSignalSpy smsFailed(m_manager.get(), &NetworkManager::confirmSmsSentFailed);
        QSignalSpy codeFailed(m_manager.get(), &NetworkManager::confirmCodeRequestFailed);
        const QVariantMap form { { QStringLiteral("username"), QStringLiteral("+998901112233") },
            { QStringLiteral("password"), QStringLiteral("a+b") },
            { QStringLiteral("first_name"), QStringLiteral("Ali") },
            { QStringLiteral("last_name"), QStringLiteral("Vali") }, { QStringLiteral("city"), QString() } };
        QSignalSpy* finished = &codeFinished;
        if (request.endsWith(QLatin1String("register"))) {
            m_manager->requestUserRegistrationByEmail(form);
            finished = &emailFinished;
        } else if (request.endsWith(QLatin1String("registerphone"))) {
            m_manager->requestUserRegistrationByPhone(form);
            finished = &phoneFinished;
        } else {
            m_manager->requestConfirmCode(QStringLiteral("+998901112233"), QStringLiteral("12345"));
        }
        QVERIFY(finished->wait(5000));
        QCOMPARE(finished->takeFirst().at(0).toBool(), outcome);
        // A refusal is told once, on one of the signals the pages show.
        QStringList texts;
        for (const QSignalSpy* spy : { &registrationFailed, &smsFailed, &codeFailed }) {
            for (const QList<QVariant>& arguments : *spy)
                texts << arguments.at(0).toString();
        }
        QCOMPARE(texts, told.isEmpty() ? QStringList() : QStringList { told });
        QCOMPARE(classes.raised(), QStringList());
        // Registration and code confirmation send a "+" as it is (encoded by the form, not escaped again).
        QVERIFY(m_server->requests().last().contains("username=+998901112233"));
        QVERIFY(!m_server->requests().last().contains("city="));
    }

    void newsAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("outcome");
        QTest::addColumn<int>("stored");
        QTest::addRow("two items") << QByteArray(
            R"({"status":true,"msg":"","data":{"news":[{"id":1,"title":"A","content":"<b>a</b>",)"
            R"("added_on":1700000000,"expire_on":0},{"id":2,"title":"B","content":"b","added_on":"1700000001","expire_on":0}]}})")
                                   << true << 2;
        QTest::addRow("no news") << QByteArray(R"({"status":true,"msg":"","data":{"news":[]}})") << true << 0;
        QTest::addRow("status false") << QByteArray(R"({"status":false,"msg":"Avval tizimga kiring","data":{}})")
                                      << false << 0;
        QTest::addRow("wrong shape") << QByteArray(R"({"status":true,"data":{"news":"x"}})") << false << 0;
        QTest::addRow("not JSON") << QByteArray("]") << false << 0;
    }

    void newsAnswers()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, outcome);
        QFETCH(int, stored);
        signIn();
        DbManager db;
        const QList<NewsItem*> earlier = db.getNewsList();
        const int before = earlier.size();
        qDeleteAll(earlier);
        m_server->set(QStringLiteral("/newapi/news/latest"), 200, body);
        QSignalSpy finished(m_manager.get(), &NetworkManager::newsRequestFinished);
        m_manager->requestNews();
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.takeFirst().at(0).toBool(), outcome);
        const QList<NewsItem*> news = db.getNewsList();
        const int now = news.size();
        qDeleteAll(news);
        QCOMPARE(now - before, stored);
        QVERIFY(m_server->requests().last().contains("GET /newapi/news/latest?sessionID=s-1&app=4 "));
    }

    void abortOneKindAndAll()
    {
        signIn();
        installOldBook();
        CannedServer::Answer never;
        never.mode = CannedServer::Mode::Never;
        m_server->set(QStringLiteral("/newapi/news/latest"), never);
        CannedServer::Answer half;
        half.mode = CannedServer::Mode::HalfThenHang;
        half.body = TestBooks::bytes(m_work.path(), newKey, QStringLiteral("янги"));
        half.headers << qMakePair(QByteArray("DBToken"), newKey);
        QVERIFY(half.body.size() > 4096);
        m_server->set(QStringLiteral("/newapi/site/downloadmedia"), half);

        LogCapture log;
        ErrorClassSpies classes(m_manager.get());
        QSignalSpy news(m_manager.get(), &NetworkManager::newsRequestFinished);
        QSignalSpy media(m_manager.get(), &NetworkManager::mediaDownloadRequestFinished);

        m_manager->networkAbort(0);
        QVERIFY(log.texts().contains(QStringLiteral("All network requests have already stopped")));
        m_manager->networkAbort(UrlConstants::URL_NEWS); // nothing runs: nothing happens
        QCOMPARE(news.count(), 0);

        m_manager->requestNews();
        m_manager->requestNews(); // the second aborts the first
        QTRY_COMPARE(news.count(), 1);
        QCOMPARE(news.takeFirst().at(0).toBool(), false);
        m_manager->networkAbort(UrlConstants::URL_NEWS);
        QTRY_COMPARE(news.count(), 1);
        QCOMPARE(news.takeFirst().at(0).toBool(), false);

        m_manager->requestMediaDownload(bookId);
        // Half of the book has arrived (progress lines are throttled by the transport).
        QTRY_VERIFY(QFileInfo(booksPath() + QStringLiteral("7.dbtmp")).size() > 0);
        m_manager->requestNews();
        QTRY_COMPARE(m_manager->activeRequestCount(), 2);
        m_manager->networkAbort(0);
        QTRY_COMPARE(media.count(), 1);
        QCOMPARE(media.takeFirst().at(0).toBool(), false);
        QTRY_COMPARE(news.count(), 1);
        QCOMPARE(news.takeFirst().at(0).toBool(), false);
        QCOMPARE(classes.raised(), QStringList()); // an abort by the user is no error
        // The download was aborted half way: the old book still opens, and the half is gone.
        QVERIFY(bookFinds(QStringLiteral("қадимги")));
        QVERIFY(!QFile::exists(booksPath() + QStringLiteral("7.dbtmp")));
    }

    void refusedOrBrokenDownloadKeepsOldBook_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("token"); // empty: no DBToken header
        QTest::addColumn<QStringList>("failedTexts");
        const QString clientText = UserMessage().clientError();
        const QByteArray book = TestBooks::bytes(m_work.path(), newKey, QStringLiteral("янги"));
        QTest::addRow("status fail") << QByteArray(
            R"({"data":{"status":[{"errcode":402,"msg":"Kitob sotib olinmagan","status":"fail"}]}})")
                                     << QByteArray() << QStringList { QStringLiteral("Китоб сотиб олинмаган") };
        QTest::addRow("no DBToken") << book << QByteArray() << QStringList();
        QTest::addRow("DBToken with SQL")
            << book << QByteArray("x'; DROP TABLE books; --") << QStringList { clientText };
        QTest::addRow("DBToken of 63 digits") << book << newKey.left(63) << QStringList { clientText };
        QTest::addRow("wrong key") << book << oldKey << QStringList { clientText };
        QByteArray damaged = book;
        for (int i = 4096; i < damaged.size(); i += 7)
            damaged[i] = char(damaged.at(i) ^ 0x5A);
        QTest::addRow("damaged file") << damaged << newKey << QStringList { clientText };
        QTest::addRow("not a book") << QByteArray(5000, 'x') << newKey << QStringList { clientText };
    }

    void refusedOrBrokenDownloadKeepsOldBook()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, token);
        QFETCH(QStringList, failedTexts);
        signIn();
        installOldBook();
        CannedServer::Answer answer;
        answer.body = body;
        if (!token.isEmpty())
            answer.headers << qMakePair(QByteArray("DBToken"), token);
        m_server->set(QStringLiteral("/newapi/site/downloadmedia"), answer);
        QSignalSpy finished(m_manager.get(), &NetworkManager::mediaDownloadRequestFinished);
        QSignalSpy failed(m_manager.get(), &NetworkManager::mediaDownloadRequestFailed);
        m_manager->requestMediaDownload(bookId);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.takeFirst().at(0).toBool(), false);
        QStringList texts;
        for (const QList<QVariant>& arguments : failed)
            texts << arguments.at(0).toString();
        QCOMPARE(texts, failedTexts);
        DbManager db;
        QCOMPARE(db.getBook(bookId).token(), oldKey);
        QCOMPARE(db.getBook(bookId).currentDbVersion(), 1u);
        QVERIFY(bookFinds(QStringLiteral("қадимги")));
        // No partial book is left behind.
        QVERIFY(!QFile::exists(booksPath() + QStringLiteral("7.dbtmp")));
    }

    void downloadInstallsAndIndexes()
    {
        signIn();
        installOldBook();
        CannedServer::Answer answer;
        answer.body = TestBooks::bytes(m_work.path(), newKey, QStringLiteral("янги"));
        answer.headers << qMakePair(QByteArray("DBToken"), newKey);
        answer.announceLength = false; // the size is not known until the end
        m_server->set(QStringLiteral("/newapi/site/downloadmedia"), answer);
        QSignalSpy finished(m_manager.get(), &NetworkManager::mediaDownloadRequestFinished);
        QSignalSpy progress(m_manager.get(), &NetworkManager::mediaDownloadProgress);
        m_manager->requestMediaDownload(bookId);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.takeFirst().at(0).toBool(), true);
        QVERIFY(!progress.isEmpty());
        for (const QList<QVariant>& arguments : progress)
            QVERIFY2(arguments.at(0).toInt() == -1 || arguments.at(0).toInt() == 100, "indeterminate until the end");
        const QByteArray request = m_server->requests().last();
        QVERIFY(request.startsWith("POST /newapi/site/downloadmedia?sessionID=s-1&id=7&dbVersion=2 "));
        QVERIFY(request.endsWith("\r\n\r\nsessionID=s-1&id=7&dbVersion=2"));
        DbManager db;
        QCOMPARE(db.getBook(bookId).token(), newKey);
        QCOMPARE(db.getBook(bookId).currentDbVersion(), 2u);
        QVERIFY(bookFinds(QStringLiteral("янги")));
        QVERIFY(!QFile::exists(booksPath() + QStringLiteral("7.dbtmp")));
    }

    // The download's finished signals come when the install has ended, after
    // bookPreparing: the new file is in place with its key stored by then.
    void downloadFinishesWhenTheInstallHasEnded()
    {
        signIn();
        installOldBook();
        CannedServer::Answer answer;
        answer.body = TestBooks::bytes(m_work.path(), newKey, QStringLiteral("янги"));
        answer.headers << qMakePair(QByteArray("DBToken"), newKey);
        m_server->set(QStringLiteral("/newapi/site/downloadmedia"), answer);
        QStringList order;
        bool installedWhenFinished = false;
        connect(m_manager.get(), &NetworkManager::bookPreparing, this, [&](uint id) {
            order << QStringLiteral("preparing %1").arg(id);
            // Nothing of the install is visible yet.
            if (QFile::exists(downloadFile()) && DbManager().getBook(bookId).token() == oldKey)
                order << QStringLiteral("old book in place");
        });
        connect(m_manager.get(), &NetworkManager::mediaDownloadRequestFinished, this,
            [&](bool ok) { order << QStringLiteral("finished %1").arg(ok); });
        connect(m_manager.get(), &NetworkManager::bookDownloadFinished, this, [&](uint id, bool ok) {
            order << QStringLiteral("book %1 finished %2").arg(id).arg(ok);
            installedWhenFinished = !QFile::exists(downloadFile()) && bookFinds(QStringLiteral("янги"));
        });
        QSignalSpy finished(m_manager.get(), &NetworkManager::bookDownloadFinished);
        m_manager->requestMediaDownload(bookId);
        QVERIFY(finished.wait(10000));
        QCOMPARE(order,
            QStringList({ QStringLiteral("preparing 7"), QStringLiteral("old book in place"),
                QStringLiteral("finished 1"), QStringLiteral("book 7 finished 1") }));
        QVERIFY(installedWhenFinished);
        QCOMPARE(DbManager().getBook(bookId).currentDbVersion(), 2u);
        disconnect(m_manager.get(), nullptr, this, nullptr);
    }

    // While the index is built the network thread is free: a request sent then
    // is answered before the install ends. The same book asked for meanwhile is
    // downloaded once the install has ended, not into the file being built.
    // (The build is held at its write lock by a connection of the test's, taken
    // as the build starts.)
    void aRequestIsAnsweredWhileTheIndexIsBuilt()
    {
        signIn();
        installOldBook();
        CannedServer::Answer answer;
        answer.body = TestBooks::bytes(m_work.path(), newKey, QStringLiteral("янги"));
        answer.headers << qMakePair(QByteArray("DBToken"), newKey);
        m_server->set(QStringLiteral("/newapi/site/downloadmedia"), answer);
        m_server->set(QStringLiteral("/newapi/news/latest"), 200, QByteArray(R"({"data":[]})"));
        std::unique_ptr<BookConnection> holder;
        bool held = false;
        connect(m_manager.get(), &NetworkManager::bookPreparing, this, [&] {
            if (std::exchange(held, true))
                return;
            holder = std::make_unique<BookConnection>(downloadFile(), newKey);
            QVERIFY(holder->exec(QStringLiteral("BEGIN IMMEDIATE")));
        });
        QSignalSpy preparing(m_manager.get(), &NetworkManager::bookPreparing);
        QSignalSpy finished(m_manager.get(), &NetworkManager::mediaDownloadRequestFinished);
        QSignalSpy news(m_manager.get(), &NetworkManager::newsRequestFinished);
        m_manager->requestMediaDownload(bookId);
        QVERIFY(preparing.wait(10000));
        QVERIFY(holder);
        m_manager->requestNews();
        QVERIFY(news.wait(10000));
        QCOMPARE(finished.count(), 0);
        QVERIFY(bookFinds(QStringLiteral("қадимги")));
        const auto downloads = [this] {
            int count = 0;
            for (const QByteArray& request : m_server->requests())
                count += request.startsWith("POST /newapi/site/downloadmedia") ? 1 : 0;
            return count;
        };
        const int before = downloads();
        const qint64 size = QFileInfo(downloadFile()).size();
        m_manager->requestMediaDownload(bookId);
        QTest::qWait(200);
        QCOMPARE(downloads(), before);
        QCOMPARE(QFileInfo(downloadFile()).size(), size);
        QVERIFY(holder->exec(QStringLiteral("ROLLBACK")));
        holder.reset();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 20000);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(finished.at(1).at(0).toBool(), true);
        QCOMPARE(preparing.count(), 2);
        QCOMPARE(downloads(), before + 1);
        QVERIFY(bookFinds(QStringLiteral("янги")));
        disconnect(m_manager.get(), nullptr, this, nullptr);
    }

    // A download that opens with its key but whose index cannot be built is not
    // installed: the old book, its key and version stay, and no partial file.
    void aFailedIndexBuildKeepsTheOldBook()
    {
        signIn();
        installOldBook();
        CannedServer::Answer answer;
        answer.body = bookWithoutHadiths(m_work.path());
        QVERIFY(!answer.body.isEmpty());
        answer.headers << qMakePair(QByteArray("DBToken"), newKey);
        m_server->set(QStringLiteral("/newapi/site/downloadmedia"), answer);
        LogCapture log;
        QSignalSpy preparing(m_manager.get(), &NetworkManager::bookPreparing);
        QSignalSpy finished(m_manager.get(), &NetworkManager::bookDownloadFinished);
        QSignalSpy failed(m_manager.get(), &NetworkManager::mediaDownloadRequestFailed);
        m_manager->requestMediaDownload(bookId);
        QVERIFY(finished.wait(10000));
        QCOMPARE(preparing.count(), 1);
        QCOMPARE(finished.takeFirst(), QList<QVariant>({ bookId, false }));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(0).toString(), UserMessage().clientError());
        QVERIFY(log.criticalTexts()
                    .join(QLatin1Char('\n'))
                    .contains(QLatin1String("The search index of the downloaded book could not be built")));
        DbManager db;
        QCOMPARE(db.getBook(bookId).token(), oldKey);
        QCOMPARE(db.getBook(bookId).currentDbVersion(), 1u);
        QVERIFY(bookFinds(QStringLiteral("қадимги")));
        QVERIFY(!QFile::exists(downloadFile()));
        QVERIFY(!QFile::exists(downloadFile() + QStringLiteral("-wal")));
    }

    // A log left beside "<id>.dbtmp" by a download that broke off is not applied
    // to the next download of the book (it would ruin it): the new book installs.
    void aStrayLogBesideTheDownloadIsNotApplied()
    {
        signIn();
        installOldBook();
        const QByteArray stray = strayLog(m_work.path());
        QVERIFY(!stray.isEmpty());
        QFile log(downloadFile() + QStringLiteral("-wal"));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write(stray);
        log.close();
        CannedServer::Answer answer;
        answer.body = TestBooks::bytes(m_work.path(), newKey, QStringLiteral("янги"));
        answer.headers << qMakePair(QByteArray("DBToken"), newKey);
        m_server->set(QStringLiteral("/newapi/site/downloadmedia"), answer);
        QSignalSpy finished(m_manager.get(), &NetworkManager::mediaDownloadRequestFinished);
        m_manager->requestMediaDownload(bookId);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.takeFirst().at(0).toBool(), true);
        QVERIFY(bookFinds(QStringLiteral("янги")));
        QVERIFY(!bookFinds(QStringLiteral("бегона")));
        for (const char* suffix : { "", "-wal", "-shm" })
            QVERIFY2(!QFile::exists(downloadFile() + QLatin1String(suffix)), suffix);
    }

    void socialSignInPollsUntilComplete()
    {
        BrowserCatcher browser;
        const QByteArray waiting(R"({"status":false,"msg":"kutilmoqda","data":{}})");
        CannedServer::Answer pending { 200, waiting, {}, CannedServer::Mode::Answer, true };
        CannedServer::Answer zero { 200, R"({"status":true,"data":{"userid":"0","username":"x","sessid":"y"}})", {},
            CannedServer::Mode::Answer, true };
        CannedServer::Answer done { 200, R"({"status":true,"data":{"userid":42.9,"username":"Ali","sessid":"soc-1"}})",
            {}, CannedServer::Mode::Answer, true };
        m_server->setSequence(QStringLiteral("/tarmix/newapi/checkstate"), { pending, zero, done });
        m_manager->setSocialLoginPolling(10, 10, 60);
        QSignalSpy finished(m_manager.get(), &NetworkManager::socialLoginStateRequestFinished);
        m_manager->requestSocialLogin(UrlConstants::LOGIN_YANDEX);
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.takeFirst().at(0).toBool(), true);
        QCOMPARE(m_server->count(QStringLiteral("/tarmix/newapi/checkstate")), 3);
        QCOMPARE(browser.opened.size(), 1);
        QCOMPARE(
            QUrlQuery(browser.opened.first()).queryItemValue(QStringLiteral("state")), m_manager->socialLoginState());
        QCOMPARE(m_manager->socialLoginState().size(), 16);
        DbManager db;
        bool ok = false;
        const Profile profile = db.getProfile(ok);
        QCOMPARE(profile.id(), quint64(42));
        QCOMPARE(profile.sessionId(), QStringLiteral("soc-1"));
        QCOMPARE(profile.login(), QStringLiteral("Ali"));
    }

    void socialSignInGivesUpAfterItsChecks()
    {
        BrowserCatcher browser;
        m_server->set(QStringLiteral("/tarmix/newapi/checkstate"), 200, R"({"status":false,"msg":"kutilmoqda"})");
        m_manager->setSocialLoginPolling(10, 10, 4);
        QSignalSpy finished(m_manager.get(), &NetworkManager::socialLoginStateRequestFinished);
        QSignalSpy failed(m_manager.get(), &NetworkManager::socialLoginStateRequestFailed);
        m_manager->requestSocialLogin(4); // no such provider: told at once, the poll still runs
        QCOMPARE(failed.count(), 1);
        QCOMPARE(browser.opened.size(), 0);
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.takeFirst().at(0).toBool(), false);
        QCOMPARE(m_server->count(QStringLiteral("/tarmix/newapi/checkstate")), 4);
    }

    void coverQueueStoresOnlyImages()
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "PNG"));
        m_server->set(QStringLiteral("/cover/1"), 200, png);
        m_server->set(QStringLiteral("/cover/2"), 200, "<html>not an image</html>");
        ImageDownloader images;
        QSignalSpy finished(&images, &ImageDownloader::downloadImageFinished);
        images.requestFileDownload(m_server->url().resolved(QUrl(QStringLiteral("/cover/2"))), 2);
        images.requestFileDownload(m_server->url().resolved(QUrl(QStringLiteral("/cover/1"))), 1);
        images.requestFileDownload(m_server->url().resolved(QUrl(QStringLiteral("/cover/1"))), 1); // queued once
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.takeFirst().at(0).toUInt(), 1u);
        QTRY_COMPARE(images.queuedCount(), 0);
        QCOMPARE(m_server->count(QStringLiteral("/cover/1")), 1);
        QVERIFY(QFile::exists(bookImagePath() + QStringLiteral("1")));
        QVERIFY(!QFile::exists(bookImagePath() + QStringLiteral("2")));
        // A cover already there is announced at once, without traffic.
        images.requestFileDownload(m_server->url().resolved(QUrl(QStringLiteral("/cover/1"))), 1);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(m_server->count(QStringLiteral("/cover/1")), 1);
    }

    // What a hostile server answers for covers: nothing outside the server is
    // fetched, nothing beyond the limits is stored, a large cover is stored scaled.
    void hostileCoversAreNotStored()
    {
        CannedServer::Answer bomb;
        bomb.body = CoverFixtures::pngDeclaring(40000, 40000);
        m_server->set(QStringLiteral("/cover/6"), bomb);
        m_server->set(QStringLiteral("/cover/7"), 200, QByteArray(5 * 1024 * 1024, 'x'));
        m_server->set(QStringLiteral("/cover/8"), 200, CoverFixtures::png(2400, 3200));
        CannedServer::Answer redirect;
        redirect.status = 301;
        redirect.headers << qMakePair(QByteArray("Location"), QByteArray("http://evil.example/c.png"));
        m_server->set(QStringLiteral("/cover/9"), redirect);
        ImageDownloader images;
        QSignalSpy finished(&images, &ImageDownloader::downloadImageFinished);
        const auto on = [&](const char* path) { return m_server->url().resolved(QUrl(QLatin1String(path))); };
        QUrl otherHost = on("/cover/1");
        otherHost.setHost(QStringLiteral("localhost"));
        images.requestFileDownload(QUrl(QStringLiteral("file:///etc/passwd")), 4);
        images.requestFileDownload(otherHost, 5);
        QCOMPARE(images.queuedCount(), 0);
        for (const char* path : { "/cover/6", "/cover/7", "/cover/9", "/cover/8" })
            images.requestFileDownload(on(path), QString::fromLatin1(path).section(QLatin1Char('/'), -1).toUInt());
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toUInt(), 8u);
        QTRY_COMPARE(images.queuedCount(), 0);
        for (uint id : { 4u, 5u, 6u, 7u, 9u })
            QVERIFY2(!QFile::exists(bookCoverPath(id)), qPrintable(QString::number(id)));
        QImageReader stored(bookCoverPath(8));
        QCOMPARE(stored.size(), QSize(600, 800));
        QCOMPARE(m_server->count(QStringLiteral("/cover/1")), 0);
    }

    void downloaderReportsEachReplyOnce()
    {
        m_server->set(QStringLiteral("/files/missing"), 404, "no");
        m_server->set(QStringLiteral("/files/package"), 200, QByteArray(20000, 'p'));
        Downloader downloader(m_server->url().toString());
        QSignalSpy failed(&downloader, &Downloader::failed);
        QSignalSpy finished(&downloader, &Downloader::finished);
        QSignalSpy processed(&downloader, &Downloader::processed);
        for (int i = 1; i <= 3; ++i) {
            QBuffer sink;
            downloader.start(QStringLiteral("files/missing"), &sink);
            QTRY_COMPARE(failed.count(), i);
        }
        QByteArray bytes;
        QBuffer sink(&bytes);
        downloader.start(QStringLiteral("files/package"), &sink);
        QVERIFY(finished.wait(5000));
        QTest::qWait(100);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(failed.count(), 3);
        QCOMPARE(bytes, QByteArray(20000, 'p'));
        QCOMPARE(processed.last().at(0).toLongLong(), 20000);
        QCOMPARE(processed.last().at(1).toLongLong(), 20000);
    }
};

QTEST_MAIN(TestNetworkLocal)
#include "tst_networklocal.moc"
