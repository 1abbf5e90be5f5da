// The reader against the publisher's own server over HTTPS on 127.0.0.1:
// accounts, SMS codes, recovery, the shelf with covers, downloads, news,
// social sign-in through the demo provider, certificates, and Manager relaying
// all of it from the network thread.
#include "answerrecorder.h"
#include "booklistmodel.h"
#include "dbbookmanager.h"
#include "manager.h"
#include "networktaskworker.h"
#include "networktesthelpers.h"
#include "newslistmodel.h"
#include "paths.h"
#include "publisherfixture.h"
#include "qmltypes.h"
#include "serverconfig.h"
#include "testsupport.h"
#include "uilanguage.h"
#include "urlconstants.h"
#include "usermessage.h"

#include <QAbstractItemModelTester>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

using TestSupport::LogCapture;

namespace {
const QString phone = QLatin1String(PublisherServer::phoneUser);
const QString email = QLatin1String(PublisherServer::emailUser);
const QString password = QLatin1String(PublisherServer::password);
}

// One fixture server serves the whole run, while init() and cleanup() give each test function a
// new NetworkManager. The app data directory and database are prepared only once, and the server
// keeps its accounts and purchases. State therefore carries from one test function to the next,
// which QtTest runs in declaration order. For example, book 2 is still unbought when the refusal
// test runs and is bought later in the purchase test.
class TestPublisher : public QObject
{
    Q_OBJECT

    PublisherServer m_server;
    // Created by init() and destroyed by cleanup(). Tests that drive a full Manager reset it
    // early, so from then on that test's requests go only through the Manager.
    std::unique_ptr<NetworkManager> m_manager;

    // Waits only if nothing has been recorded yet, and returns false when the wait times out.
    // takeFirst consumes the oldest emission, so repeated calls on one spy read the emissions in
    // order. For example, a bookDownloadFinished carrying (1u, true) passes when true is expected.
    bool finishes(QSignalSpy& spy, bool expected, int timeout = 15000)
    {
        if (spy.isEmpty() && !spy.wait(timeout))
            return false;
        // The outcome is the last argument (a download's end names its book first).
        return spy.takeFirst().last().toBool() == expected;
    }

    // The same for a request's answers: its next end is expected.
    static bool finishes(AnswerRecorder& answers, bool expected, int timeout = 15000)
    {
        // nextEnd gives an empty optional on timeout, which counts as a failure whatever outcome
        // was expected.
        const std::optional<ApiOutcome> end = answers.nextEnd(timeout);
        return end && end->ok == expected;
    }

    // A QVERIFY failure inside this helper returns only from the helper. The calling test keeps
    // running, and its own later checks are what stop it.
    void signIn(const QString& login = phone)
    {
        AnswerRecorder finished;
        m_manager->requestUserLogin(login, password, finished);
        QVERIFY(finishes(finished, true));
    }

    // Collects the last argument of every recorded emission as text, such as each message carried
    // by bookDownloadFailed.
    static QStringList texts(const QSignalSpy& spy)
    {
        QStringList list;
        for (const QList<QVariant>& arguments : spy)
            list << arguments.last().toString();
        return list;
    }

private slots:
    // Order matters here. The fresh app data location must exist before the database is
    // initialised in it. The server must also be started before its URL and CA file can be made
    // the current configuration.
    void initTestCase()
    {
        registerQmlTypes();
        TestSupport::freshAppDataLocation();
        DbManager().initDb();
        QString error;
        QVERIFY2(m_server.start(error), qPrintable(error));
        ServerConfig::setCurrent(ServerConfig(m_server.url(), m_server.caFile()));
    }

    // Some tests point the configuration at a dead port or drop the CA file. Restoring it before
    // every test keeps those settings out of the tests that follow.
    void init()
    {
        ServerConfig::setCurrent(ServerConfig(m_server.url(), m_server.caFile()));
        m_manager = std::make_unique<NetworkManager>();
    }

    void cleanup() { m_manager.reset(); }

    // Both failing rows expect the same outcome: no sign-in and one authenticationRequired error
    // class.
    void login_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<bool>("success");
        QTest::addRow("phone") << phone << password << true;
        QTest::addRow("e-mail") << email << password << true;
        QTest::addRow("wrong password") << phone << "typo" << false;
        QTest::addRow("unknown user") << "nobody@example.uz" << password << false;
    }

    void login()
    {
        QFETCH(QString, login);
        QFETCH(QString, secret);
        QFETCH(bool, success);
        DbManager db;
        bool ok = false;
        // The profile is read before the attempt so the failing rows can show that nothing stored
        // was touched.
        const Profile before = db.getProfile(ok);
        // Records which error classes the manager raises during this test; raised() lists them in
        // order.
        ErrorClassSpies classes(m_manager.get());
        AnswerRecorder finished;
        m_manager->requestUserLogin(login, secret, finished);
        QVERIFY(finishes(finished, success));
        const Profile after = db.getProfile(ok);
        QVERIFY(ok);
        if (success) {
            QCOMPARE(after.login(), login);
            // A successful sign-in stores a session identifier exactly 64 characters long.
            QCOMPARE(after.sessionId().size(), 64);
            QVERIFY(after.id() > 0);
            QCOMPARE(classes.raised(), QStringList());
        } else {
            // A typo never signs the signed-in reader out.
            QCOMPARE(after.sessionId(), before.sessionId());
            QCOMPARE(after.login(), before.login());
            QCOMPARE(after.password(), before.password());
            QCOMPARE(classes.raised(), QStringList { QStringLiteral("authenticationRequired") });
        }
    }

    void phoneAccountFromRegistrationToNewPassword()
    {
        // This number is not one of the fixture's accounts. The test creates it on the shared
        // server, so it exists for every later test.
        const QString newPhone = QStringLiteral("+998907776655");
        UserMessage messages;
        AnswerRecorder smsSent;
        const QVariantMap form { { QStringLiteral("username"), newPhone }, { QStringLiteral("password"), password },
            { QStringLiteral("first_name"), QStringLiteral("Али") },
            { QStringLiteral("last_name"), QStringLiteral("Валиев") },
            { QStringLiteral("city"), QStringLiteral("Тошкент") }, { QStringLiteral("is_email"), false } };
        m_manager->requestUserRegistrationByPhone(form, smsSent);
        QVERIFY(finishes(smsSent, true));
        // lastCode returns the code the server generated most recently for this number.
        const QString code = m_server.lastCode(newPhone);
        QCOMPARE(code.size(), 5);

        AnswerRecorder confirmed;
        // The wrong code is always different from the real one. If the real code is "00000",
        // "11111" is sent; otherwise "00000" is sent.
        m_manager->requestConfirmCode(
            newPhone, code == QLatin1String("00000") ? QStringLiteral("11111") : QStringLiteral("00000"), confirmed);
        QVERIFY(finishes(confirmed, false));
        QCOMPARE(confirmed.errors(), QStringList { messages.smsCodeError() });
        // The same recorder is reused; finishes reads its next end, not the failure already
        // consumed.
        m_manager->requestConfirmCode(newPhone, code, confirmed);
        QVERIFY(finishes(confirmed, true));

        // The same form is refused now, because the number was confirmed and is a registered
        // account.
        m_manager->requestUserRegistrationByPhone(form, smsSent);
        QVERIFY(finishes(smsSent, false));
        // Told by the registration page, not the code page.
        QCOMPARE(smsSent.errors(), QStringList { messages.userExistsError() });
        // The flag in the last answer's data marks the refusal as a registration refusal.
        QVERIFY(smsSent.last().data.value(QStringLiteral("registrationRefused")).toBool());

        // Recovery by phone: a code, its confirmation, the new password.
        AnswerRecorder recover;
        // Recovery has to go in this order: request a code, confirm it, then set the new password.
        m_manager->requestRecoverMPass(newPhone, recover);
        QVERIFY(finishes(recover, true));
        // The recovery code replaces the registration code as the latest one for this number.
        const QString recoveryCode = m_server.lastCode(newPhone);
        QVERIFY(!recoveryCode.isEmpty());
        AnswerRecorder confirmRecovery;
        m_manager->requestConfirmRecoverMPass(newPhone, recoveryCode, confirmRecovery);
        QVERIFY(finishes(confirmRecovery, true));
        AnswerRecorder reset;
        const QString newPassword = QStringLiteral("Yangi+parol-2027");
        m_manager->requestResetMPass(newPhone, newPassword, reset);
        QVERIFY(finishes(reset, true));

        AnswerRecorder login;
        // Signing in with the new password proves the reset reached the server.
        m_manager->requestUserLogin(newPhone, newPassword, login);
        QVERIFY(finishes(login, true));
    }

    // A new user's way through the account path, told at every step: a taken
    // login is said on the first page, "+" survives in every field, a resent
    // code says when it may be asked again, a wrong code says so without
    // spending the next one, and the password is never stored.
    void newUserJourneyTellsEveryStep()
    {
        UserMessage messages;
        const QString newPhone = QStringLiteral("+998905554433");
        const QString plusPassword = QStringLiteral("abc+def12+Kitob");

        // A taken login fails with userExistsError; a free one passes. The same recorder is used
        // for both checks.
        AnswerRecorder checked;
        m_manager->requestCheckLogin(phone, checked);
        QVERIFY(finishes(checked, false));
        QCOMPARE(checked.errors(), QStringList { messages.userExistsError() });
        m_manager->requestCheckLogin(newPhone, checked);
        QVERIFY(finishes(checked, true));

        AnswerRecorder smsSent;
        const QVariantMap form { { QStringLiteral("username"), newPhone }, { QStringLiteral("password"), plusPassword },
            { QStringLiteral("first_name"), QStringLiteral("Али") },
            { QStringLiteral("last_name"), QStringLiteral("Валиев") }, { QStringLiteral("is_email"), false } };
        // The generic registration call is used this time. Its is_email false is what routes the
        // form through SMS confirmation.
        m_manager->requestUserRegistration(form, smsSent);
        QVERIFY(finishes(smsSent, true));
        const QString code = m_server.lastCode(newPhone);
        QCOMPARE(code.size(), 5);

        // Asked again at once: nothing is sent, and the user reads how long to wait.
        AnswerRecorder resent;
        // A resend asked for right after registration must fail and give exactly one message.
        m_manager->requestResendCode(newPhone, resent);
        QVERIFY(finishes(resent, false));
        QCOMPARE(resent.errors().size(), 1);
        const QString wait = resent.errors().first();
        // Only the first three space-separated words of the expected text are compared, so the
        // rest of the message may differ.
        QVERIFY2(wait.startsWith(messages.smsTooSoon(60).section(QLatin1Char(' '), 0, 2)), qPrintable(wait));
        // The server's latest code is unchanged, which shows no new code was issued.
        QCOMPARE(m_server.lastCode(newPhone), code);

        AnswerRecorder confirmed;
        m_manager->requestConfirmCode(
            newPhone, code == QLatin1String("00000") ? QStringLiteral("11111") : QStringLiteral("00000"), confirmed);
        QVERIFY(finishes(confirmed, false));
        QCOMPARE(confirmed.errors(), QStringList { messages.smsCodeError() });
        m_manager->requestConfirmCode(newPhone, code, confirmed);
        QVERIFY(finishes(confirmed, true));
        // A confirmed number has nothing left to resend.
        m_manager->requestResendCode(newPhone, resent);
        QVERIFY(finishes(resent, false));
        QCOMPARE(resent.errors().last(), messages.noPendingRegistration());

        AnswerRecorder login;
        m_manager->requestUserLogin(newPhone, plusPassword, login);
        QVERIFY(finishes(login, true));
        DbManager db;
        bool ok = false;
        const Profile profile = db.getProfile(ok);
        QVERIFY(ok);
        QCOMPARE(profile.login(), newPhone);
        // The stored profile keeps the login but never the password.
        QVERIFY(profile.password().isEmpty());

        // An e-mail with "+" in it, and a password with "+", as typed.
        const QString tagged = QStringLiteral("user+tag@example.com");
        AnswerRecorder registered;
        // The "+" in the address and in the password must reach the server intact, or the later
        // sign-in with the same strings would fail.
        m_manager->requestUserRegistration(
            { { QStringLiteral("username"), tagged }, { QStringLiteral("password"), plusPassword },
                { QStringLiteral("first_name"), QStringLiteral("Ali") },
                { QStringLiteral("last_name"), QStringLiteral("Vali") }, { QStringLiteral("is_email"), true } },
            registered);
        QVERIFY(finishes(registered, true));
        QCOMPARE(registered.errors(), QStringList());
        m_manager->requestUserLogin(tagged, plusPassword, login);
        QVERIFY(finishes(login, true));
    }

    // A registration that never reached the server is no account.
    void registrationWithoutTheServerIsNoSuccess()
    {
        ServerConfig::setCurrent(ServerConfig(QUrl(QStringLiteral("https://127.0.0.1:1")), m_server.caFile()));
        ErrorClassSpies classes(m_manager.get());
        AnswerRecorder registered;
        m_manager->requestUserRegistration(
            { { QStringLiteral("username"), QStringLiteral("offline@example.uz") },
                { QStringLiteral("password"), password }, { QStringLiteral("first_name"), QStringLiteral("Ali") },
                { QStringLiteral("last_name"), QStringLiteral("Vali") }, { QStringLiteral("is_email"), true } },
            registered);
        QVERIFY(finishes(registered, false));
        // Exactly one error class is raised, and it is serverUnreachable, not an authentication
        // class.
        QCOMPARE(classes.raised(), QStringList { QStringLiteral("serverUnreachable") });
    }

    void emailRegistration()
    {
        AnswerRecorder finished;
        const QVariantMap form { { QStringLiteral("username"), QStringLiteral("new@example.uz") },
            { QStringLiteral("password"), password }, { QStringLiteral("first_name"), QStringLiteral("Ali") },
            { QStringLiteral("last_name"), QStringLiteral("Vali") }, { QStringLiteral("is_email"), true } };
        // The first e-mail registration succeeds without messages. Repeating the same form is
        // refused as an existing user.
        m_manager->requestUserRegistrationByEmail(form, finished);
        QVERIFY(finishes(finished, true));
        QCOMPARE(finished.errors(), QStringList());
        m_manager->requestUserRegistrationByEmail(form, finished);
        QVERIFY(finishes(finished, false));
        QCOMPARE(finished.errors(), QStringList { UserMessage().userExistsError() });
    }

    void emailRecovery_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("success");
        // Only the fixture's e-mail account can recover; an unknown address must fail with
        // userNotFound.
        QTest::addRow("known") << email << true;
        QTest::addRow("unknown") << "nobody@example.uz" << false;
    }

    void emailRecovery()
    {
        QFETCH(QString, login);
        QFETCH(bool, success);
        AnswerRecorder finished;
        m_manager->requestRecoverEPass(login, finished);
        QVERIFY(finishes(finished, success));
        QCOMPARE(finished.errors(), success ? QStringList() : QStringList { UserMessage().userNotFound() });
    }

    void shelfWithCovers()
    {
        // Signs in first, so the book list is requested as a signed-in reader.
        signIn();
        AnswerRecorder finished;
        // The spy is made before the request so that no cover emission is missed.
        QSignalSpy covers(m_manager.get(), &NetworkManager::downloadImageFinished);
        m_manager->requestBookList(false, finished);
        QVERIFY(finishes(finished, true));
        // One cover per book, four in all. QTRY keeps the event loop running until they arrive or
        // 15 seconds pass.
        QTRY_COMPARE_WITH_TIMEOUT(covers.count(), 4, 15000);

        DbManager db;
        BookListModel model;
        // The tester checks the model's consistency on every change and reports breaches as test
        // failures.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // The model is filled from the database rows that requestBookList stored.
        model.setItems(db.getBookList());
        QCOMPARE(model.rowCount(), 4);
        for (int row = 0; row < 4; ++row) {
            const QModelIndex index = model.index(row);
            const uint id = model.data(index, BookListModel::BookIdRole).toUInt();
            QVERIFY(model.data(index, BookListModel::ImagePathRole).toUrl().isLocalFile());
            // Book 1 is the only bought book, and the next check shows it is also the only one
            // with price 0.
            QCOMPARE(model.data(index, BookListModel::IsBoughtRole).toBool(), id == 1); // only the free one
            QCOMPARE(model.data(index, BookListModel::PriceRole).toUInt() == 0, id == 1);
            QVERIFY(!model.data(index, BookListModel::NameRole).toString().isEmpty());
        }
        // Clears earlier change signals so the count below covers only refreshImage.
        changed.clear();
        // The first argument of a downloadImageFinished emission is a book id. Refreshing that
        // book's image must succeed and emit dataChanged exactly once.
        QVERIFY(model.refreshImage(covers.first().at(0).toUInt()));
        QCOMPARE(changed.count(), 1);
    }

    void freeBookDownloadsOpensAndIsIndexed()
    {
        signIn();
        AnswerRecorder list;
        // The list is fetched first, so book 1 and its token are in the database before the
        // download.
        m_manager->requestBookList(false, list);
        QVERIFY(finishes(list, true));
        QSignalSpy finished(m_manager.get(), &NetworkManager::bookDownloadFinished);
        QSignalSpy progress(m_manager.get(), &NetworkManager::bookDownloadProgress);
        QSignalSpy failed(m_manager.get(), &NetworkManager::bookDownloadFailed);
        m_manager->requestMediaDownload(1);
        // A book download gets 60 seconds instead of the usual 15.
        QVERIFY(finishes(finished, true, 60000));
        QCOMPARE(failed.count(), 0);
        QVERIFY(!progress.isEmpty());
        // The second argument of the last progress emission reaches 100.
        QCOMPARE(progress.last().at(1).toInt(), 100);
        QVERIFY(QFile::exists(booksPath() + QStringLiteral("1.db")));
        DbManager db;
        DbBookManager book;
        // The book file opens with its id and the token stored for it in the main database.
        QVERIFY(book.setDbName(1, db.getBook(1).token()));
        // Only the second member of the returned pair is checked.
        QVERIFY(book.tableExists(QStringLiteral("fts_hadith")).second);
        const QList<Kitaab*> kitaabs = book.getKitaabList();
        QVERIFY(!kitaabs.isEmpty());
        // The returned Kitaab objects belong to the caller and are deleted here.
        qDeleteAll(kitaabs);
    }

    void unboughtBookIsRefusedWithTheServersMessage()
    {
        signIn();
        QSignalSpy finished(m_manager.get(), &NetworkManager::bookDownloadFinished);
        QSignalSpy failed(m_manager.get(), &NetworkManager::bookDownloadFailed);
        // Book 2 is not bought by the phone account at this point in the run.
        m_manager->requestMediaDownload(2);
        QVERIFY(finishes(finished, false));
        // The server's words, in the reader's alphabet.
        QCOMPARE(texts(failed), QStringList { QStringLiteral("Китоб сотиб олинмаган") });
        // Switching to Latin must change the alphabet of the server's refusal message for the next
        // attempt.
        UiLanguage::setCurrent(UiLanguage::Latin);
        m_manager->requestMediaDownload(2);
        QVERIFY(finishes(finished, false));
        // Kiril is restored before the comparison, so a failing QCOMPARE cannot leave Latin set
        // for later tests.
        UiLanguage::setCurrent(UiLanguage::Kiril);
        QCOMPARE(texts(failed).last(), QStringLiteral("Kitob sotib olinmagan"));
        // A refused download leaves no book file behind.
        QVERIFY(!QFile::exists(booksPath() + QStringLiteral("2.db")));
    }

    void newsAreStored()
    {
        signIn();
        AnswerRecorder finished;
        m_manager->requestNews(finished);
        QVERIFY(finishes(finished, true));
        DbManager db;
        const QList<NewsItem*> news = db.getNewsList();
        // The fixture publishes three news items. Each one needs a title and stored content under
        // its id.
        QCOMPARE(news.size(), 3);
        for (const NewsItem* item : news)
            QVERIFY(!item->title().isEmpty() && !db.getNewsContent(item->id()).isEmpty());
        // getNewsList hands ownership of its items to the caller.
        qDeleteAll(news);
    }

    void untrustedCertificateIsAnInternetError()
    {
        // Only the system store: the demo authority is unknown.
        ServerConfig::setCurrent(ServerConfig(m_server.url(), QString()));
        // Captures log output during this test so the SSL error report can be found.
        LogCapture log;
        ErrorClassSpies classes(m_manager.get());
        AnswerRecorder finished;
        m_manager->requestUserLogin(phone, password, finished);
        QVERIFY(finishes(finished, false));
        // An unknown authority is reported as internetError, not as an authentication failure.
        QCOMPARE(classes.raised(), QStringList { QStringLiteral("internetError") });
        bool logged = false;
        // Passes if any critical message starts with "SSL errors:".
        for (const QString& text : log.criticalTexts())
            logged = logged || text.startsWith(QLatin1String("SSL errors:"));
        QVERIFY(logged);
    }

    void socialSignInThroughTheDemoProvider()
    {
        // Collects the URLs the manager asks to open, so no real browser starts.
        BrowserCatcher browser;
        // The polling settings are changed before the request so they apply to this sign-in.
        m_manager->setSocialLoginPolling(50, 100, 100);
        AnswerRecorder finished;
        m_manager->requestSocialLogin(UrlConstants::LOGIN_GOOGLE, finished);
        // The request opens exactly one page, synchronously, before any answer arrives.
        QCOMPARE(browser.opened.size(), 1);
        const QUrl page = browser.opened.first();
        // The provider page is served by the fixture host. The state and callback path are taken
        // from its query so the browser step can return them.
        QCOMPARE(page.host(), m_server.url().host());
        QCOMPARE(page.path(), QStringLiteral("/o/oauth2/auth"));
        const QUrlQuery query(page);
        const QString state = query.queryItemValue(QStringLiteral("state"));
        const QUrl callback(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        QCOMPARE(callback.path(), QStringLiteral("/tarmix/newapi/google"));
        QTest::qWait(400); // a few checks find nothing yet

        // What the reader does in the browser: sign in on the provider's page.
        QNetworkAccessManager browserAccess;
        // A separate access manager plays the browser and shares nothing with the reader's network
        // code.
        QNetworkRequest request(m_server.url().resolved(QUrl(QStringLiteral("/tarmix/newapi/demo/authorize"))));
        // Trusts the fixture's CA file, as the reader does, and follows redirects unless they lead
        // from HTTPS to HTTP.
        request.setSslConfiguration(ServerConfig(m_server.url(), m_server.caFile()).sslConfiguration());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("state"), state);
        form.addQueryItem(QStringLiteral("name"), QStringLiteral("Demo"));
        // Only the callback's path is posted as redirect_uri.
        form.addQueryItem(QStringLiteral("redirect_uri"), callback.path());
        QNetworkReply* reply = browserAccess.post(request, form.query(QUrl::FullyEncoded).toUtf8());
        QSignalSpy signedIn(reply, &QNetworkReply::finished);
        QVERIFY(signedIn.wait(10000));
        // The final status after redirects must be 200.
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();

        // The pending social sign-in then ends successfully on its own, and a profile with an id,
        // session and login is stored.
        QVERIFY(finishes(finished, true));
        DbManager db;
        bool ok = false;
        const Profile profile = db.getProfile(ok);
        QVERIFY(profile.id() > 0);
        QVERIFY(!profile.sessionId().isEmpty());
        QVERIFY(!profile.login().isEmpty());
    }

    void managerRelaysFromTheNetworkThread()
    {
        // From here on, only the Manager's network side serves this test.
        m_manager.reset();
        Manager manager;
        QSignalSpy login(&manager.account(), &Account::userLoginRequestFinished);
        manager.account().requestUserLogin(phone, password);
        // Account relays the result as a signal; the spy overload of finishes reads its last
        // argument.
        QVERIFY(finishes(login, true));
        QVERIFY(manager.account().isUserRegistered());
        QCOMPARE(manager.account().getUserName(), phone);

        QSignalSpy list(&manager.library(), &Library::bookListRequestFinished);
        manager.library().requestBookList();
        QVERIFY(finishes(list, true));
        // The book model is filled only on this explicit update, after the list request has stored
        // the rows.
        manager.library().updateBookListModel();
        QCOMPARE(manager.bookModel().rowCount(), 4);

        QSignalSpy download(&manager.library(), &Library::bookDownloadFinished);
        manager.library().requestMediaDownload(1);
        QVERIFY(finishes(download, true, 60000));
        // Marking book 1 as downloaded lets updateBookModel open it and fill the kitaab model.
        QVERIFY(manager.library().setBookDownloaded(1));
        QVERIFY(manager.updateBookModel(1));
        QVERIFY(manager.kitaabModel().rowCount() > 0);

        QSignalSpy newsWindow(&manager.news(), &News::newsWindowRequested);
        QSignalSpy news(&manager.news(), &News::newsRequestFinished);
        manager.news().requestNews();
        // The news window request is emitted synchronously, once, before the news answer arrives.
        QCOMPARE(newsWindow.count(), 1);
        QVERIFY(finishes(news, true));
        QCOMPARE(manager.newsModel().rowCount(), 3);

        LogCapture log;
        // The stop is logged asynchronously, so QTRY_VERIFY polls the captured log until the text
        // appears.
        manager.stopRequest(0);
        QTRY_VERIFY(log.texts().contains(QStringLiteral("All network requests have already stopped")));
        QVERIFY(log.texts(QStringLiteral("Manager")).contains(QStringLiteral("== 1 ==")));
    }

    // News come in the reader's alphabet like every other stored text, and news
    // published after the list was first filled appear on the next request.
    void newsFollowTheAlphabetAndLaterNewsAppear()
    {
        m_manager.reset();
        Manager manager;
        QSignalSpy login(&manager.account(), &Account::userLoginRequestFinished);
        manager.account().requestUserLogin(phone, password);
        QVERIFY(finishes(login, true));
        QSignalSpy news(&manager.news(), &News::newsRequestFinished);
        manager.news().requestNews();
        QVERIFY(finishes(news, true));
        // The row count after the first fill is the baseline for the news added next.
        const int before = manager.newsModel().rowCount();
        QVERIFY(before > 0);

        QString error;
        // Adds a news item on the server, with a link whose URL itself contains Cyrillic letters.
        QVERIFY2(m_server.addNews(QStringLiteral("Китоб ҳақида"),
                     QStringLiteral("<p>Янги <a href=\"https://kitob.example/ўқиш\">китоб</a> чиқди</p>"), error),
            qPrintable(error));
        manager.news().requestNews();
        QVERIFY(finishes(news, true));
        QCOMPARE(manager.newsModel().rowCount(), before + 1);

        int row = -1;
        // Reads the title role of a row in the current alphabet.
        const auto title = [&](int r) {
            return manager.newsModel().data(manager.newsModel().index(r), NewsListModel::TitleRole).toString();
        };
        // Finds the added item by its title; if several rows match, the last one wins.
        for (int r = 0; r < manager.newsModel().rowCount(); ++r) {
            if (title(r) == QStringLiteral("Китоб ҳақида"))
                row = r;
        }
        QVERIFY(row >= 0);
        const uint id = manager.newsModel().data(manager.newsModel().index(row), NewsListModel::NewsIdRole).toUInt();
        // requestNewsContent returns the stored content directly, with no network round trip.
        QVERIFY(manager.news().requestNewsContent(id).contains(QStringLiteral("китоб</a> чиқди")));

        QSignalSpy changed(&manager.newsModel(), &QAbstractItemModel::dataChanged);
        // Switching to Latin must signal a model change and transliterate titles and content. The
        // link's href keeps its Cyrillic URL while the link text changes.
        manager.preferences().changeLanguage(UiLanguage::Latin);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(title(row), QStringLiteral("Kitob haqida"));
        const QString content = manager.news().requestNewsContent(id);
        QVERIFY2(content.contains(QStringLiteral("<a href=\"https://kitob.example/ўқиш\">kitob</a> chiqdi")),
            qPrintable(content));
        // Kiril is restored so later tests see the default alphabet.
        manager.preferences().changeLanguage(UiLanguage::Kiril);
        QCOMPARE(title(row), QStringLiteral("Китоб ҳақида"));
    }

    // Buying goes through a one-time code, never the session; a session the
    // server has forgotten signs the reader out without losing its books, and
    // the next sign-in finds them.
    void purchaseByCodeThenAnExpiredSessionKeepsTheBooks()
    {
        signIn();
        AnswerRecorder purchase;
        // The answer's data carries the address of the purchase page for book 2.
        m_manager->requestPurchasePage(2, true, purchase);
        const std::optional<ApiOutcome> ready = purchase.nextEnd(15000);
        QVERIFY(ready && ready->ok);
        QCOMPARE(purchase.errors(), QStringList());
        const QUrl page(ready->data.value(QStringLiteral("address")).toString());
        const QUrlQuery query(page);
        QCOMPARE(page.path(), QStringLiteral("/newapi/site/payment"));
        QCOMPARE(query.queryItemValue(QStringLiteral("id")), QStringLiteral("2"));
        QCOMPARE(query.queryItemValue(QStringLiteral("lang")), QStringLiteral("lat"));
        const QString code = query.queryItemValue(QStringLiteral("code"));
        // The one-time code in the address is at least 16 characters long, and the session
        // identifier must not appear anywhere in the address.
        QVERIFY(code.size() >= 16);
        DbManager db;
        bool ok = false;
        const QString session = db.getProfile(ok).sessionId();
        QVERIFY(!page.toString().contains(session));

        // The purchase page's form, posted as the browser does, with the code.
        QNetworkAccessManager browser;
        // Posts the same form the page would, carrying only the book id and the one-time code.
        QNetworkRequest request(QUrl(ServerConfig::current().apiBase() + QStringLiteral("site/payment")));
        request.setSslConfiguration(ServerConfig::current().sslConfiguration());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("id"), QStringLiteral("2"));
        form.addQueryItem(QStringLiteral("code"), code);
        QNetworkReply* paid = browser.post(request, form.query(QUrl::FullyEncoded).toUtf8());
        // Polls while the event loop runs, so the reply can finish within 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(paid->isFinished(), 20000);
        QCOMPARE(paid->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        paid->deleteLater();

        QSignalSpy download(m_manager.get(), &NetworkManager::bookDownloadFinished);
        m_manager->requestMediaDownload(2);
        QVERIFY(finishes(download, true, 60000));
        // Once bought and downloaded, book 2 has a non-empty key stored with it.
        const QByteArray key = db.getBook(2).token();
        QVERIFY(!key.isEmpty());

        // The server forgets the session (expired, or ended elsewhere).
        Profile forgotten = db.getProfile(ok);
        // Replaces the session with a made-up 64-character value and saves it, so the next request
        // carries it.
        forgotten.setSessionId(QString(64, QLatin1Char('f')));
        QVERIFY(db.saveProfile(forgotten));
        ErrorClassSpies classes(m_manager.get());
        QSignalSpy expired(m_manager.get(), &NetworkManager::sessionExpired);
        AnswerRecorder list;
        m_manager->requestBookList(false, list);
        // The list request itself still succeeds. The lost session is reported once through
        // sessionExpired and raises no error class.
        QVERIFY(finishes(list, true));
        QCOMPARE(expired.count(), 1);
        QCOMPARE(classes.raised(), QStringList());
        // Only the session ended: the book stays on the shelf with its key and
        // reads offline until someone signs in.
        QVERIFY(!db.isUserRegistered());
        QCOMPARE(db.getBook(2).token(), key);
        QVERIFY(QFile::exists(bookFilePath(2)));
        {
            DbBookManager offline;
            QVERIFY(offline.setDbName(2, key));
        }

        // Another account signs in: it does not see the book; the key waits with
        // the account it belongs to.
        signIn(email);
        // Signing in as the e-mail account hides book 2's key.
        QVERIFY(db.getBook(2).token().isEmpty());
        Profile other = db.getProfile(ok);
        // This account's session is also replaced by a made-up one before the list request.
        other.setSessionId(QString(64, QLatin1Char('e')));
        QVERIFY(db.saveProfile(other));
        m_manager->requestBookList(false, list);
        QVERIFY(finishes(list, true));

        // The same account again: its book opens at once, without a download.
        signIn();
        const Book kept = db.getBook(2);
        QCOMPARE(kept.token(), key);
        QVERIFY(kept.downloaded());
        DbBookManager book;
        QVERIFY(book.setDbName(2, kept.token()));
    }

    // Signing out ends the session on the server too: a copy of it left behind
    // (another computer's, a stolen one) is worth nothing afterwards.
    void signingOutEndsTheSessionOnTheServer()
    {
        // A Manager runs alongside m_manager here; m_manager is used below to test the old
        // session.
        Manager manager;
        QSignalSpy login(&manager.account(), &Account::userLoginRequestFinished);
        manager.account().requestUserLogin(email, password);
        QVERIFY(finishes(login, true));
        const QString session = manager.account().getSessionId();
        QVERIFY(!session.isEmpty());
        manager.requestUserLogout();
        // The local sign-out takes effect at once, before anything is heard from the server.
        QVERIFY(!manager.account().isUserRegistered());

        // The old session, kept as a copy would be, now reads as an ended one.
        DbManager db;
        // A hand-made profile carrying the copied session stands in for the one left behind.
        Profile stale;
        stale.setId(1);
        stale.setLogin(email);
        stale.setSessionId(session);
        QSignalSpy expired(m_manager.get(), &NetworkManager::sessionExpired);
        AnswerRecorder list;
        // Up to 20 attempts, because the server may end the session only after some delay. The
        // stale profile is saved again on every attempt so each request carries the old session,
        // whatever else wrote the profile meanwhile.
        for (int attempt = 0; attempt < 20 && expired.isEmpty(); ++attempt) {
            QVERIFY(db.saveProfile(stale));
            m_manager->requestBookList(false, list);
            QVERIFY(list.nextEnd(10000));
            if (expired.isEmpty())
                QTest::qWait(200);
        }
        QCOMPARE(expired.count(), 1);
    }

    // Signing out with the server gone still signs out at once, and says nothing of the server.
    void signingOutOfflineIsQuiet()
    {
        signIn();
        DbManager db;
        bool ok = false;
        const QString session = db.getProfile(ok).sessionId();
        // Only after signing in is the configuration pointed at the dead port.
        ServerConfig::setCurrent(ServerConfig(QUrl(QStringLiteral("https://127.0.0.1:1")), m_server.caFile()));
        ErrorClassSpies classes(m_manager.get());
        m_manager->requestServerSignOut(session);
        // One second gives the sign-out request time to fail before the checks run.
        QTest::qWait(1000);
        QCOMPARE(classes.raised(), QStringList());
        // No request may still be active, and no error class may be raised.
        QCOMPARE(m_manager->activeRequestCount(), 0);
    }

    // Downloading one book leaves another open book as it is; downloading the
    // open book closes it for the install and opens it again afterwards. The
    // result names its book, which is stored as downloaded whatever page is shown.
    void aDownloadTouchesOnlyItsOwnBook()
    {
        m_manager.reset();
        Manager manager;
        QSignalSpy login(&manager.account(), &Account::userLoginRequestFinished);
        manager.account().requestUserLogin(phone, password);
        QVERIFY(finishes(login, true));
        QSignalSpy list(&manager.library(), &Library::bookListRequestFinished);
        manager.library().requestBookList();
        QVERIFY(finishes(list, true));

        QSignalSpy downloaded(&manager.library(), &Library::bookDownloadFinished);
        manager.library().requestMediaDownload(1);
        QVERIFY(downloaded.wait(60000));
        // A download result carries the book id first and the outcome last.
        QCOMPARE(downloaded.takeFirst(), (QList<QVariant> { 1u, true }));
        QVERIFY(manager.updateBookModel(1));
        const int kitaabs = manager.kitaabModel().rowCount();
        QVERIFY(kitaabs > 0);

        QSignalSpy opened(&manager, &Manager::bookOpened);
        // Downloading book 2 while book 1 is open leaves book 1 loaded. Its kitaab rows stay the
        // same and it is not opened again.
        manager.library().requestMediaDownload(2);
        QVERIFY(manager.isAnyBookLoaded());
        QVERIFY(downloaded.wait(60000));
        QCOMPARE(downloaded.takeFirst(), (QList<QVariant> { 2u, true }));
        QVERIFY(manager.isAnyBookLoaded());
        QCOMPARE(manager.kitaabModel().rowCount(), kitaabs);
        QCOMPARE(opened.count(), 0);
        DbManager db;
        QVERIFY(db.getBook(2).downloaded());

        // Downloading the open book closes it synchronously. It is reopened once when the install
        // finishes, with the same number of rows.
        manager.library().requestMediaDownload(1);
        QVERIFY(!manager.isAnyBookLoaded());
        QVERIFY(downloaded.wait(60000));
        QCOMPARE(downloaded.takeFirst(), (QList<QVariant> { 1u, true }));
        QCOMPARE(opened.count(), 1);
        QVERIFY(manager.isAnyBookLoaded());
        QCOMPARE(manager.kitaabModel().rowCount(), kitaabs);
    }

    // A throttled sign-in tells the user to wait and for how long; it is no blocked account.
    void throttledSignInSaysHowLongToWait()
    {
        // Each wrong attempt fails. Only a throttled attempt carries a message, which ends the
        // loop after at most eight tries.
        const QString login = QStringLiteral("+998909990011");
        ErrorClassSpies classes(m_manager.get());
        AnswerRecorder finished;
        for (int attempt = 0; attempt < 8 && finished.errors().isEmpty(); ++attempt) {
            m_manager->requestUserLogin(login, QStringLiteral("wrong-password"), finished);
            QVERIFY(finishes(finished, false));
        }
        QCOMPARE(finished.errors().size(), 1);
        const QString told = finished.errors().first();
        // Compares the first three words of the throttling message, and the attempt must not be
        // classed as a blocked account.
        QVERIFY2(told.startsWith(UserMessage().tooManySignIns(60).section(QLatin1Char(' '), 0, 2)), qPrintable(told));
        QVERIFY(!classes.raised().contains(QStringLiteral("userBlocked")));
    }
};

// Creates the application object and runs the test functions in declaration order.
QTEST_MAIN(TestPublisher)
#include "tst_publisher.moc"
