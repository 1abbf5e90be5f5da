// The reader against a server that offers only the routes it has always used:
// what it asks of the newer routes (the login check, purchase codes, sign-out,
// a new SMS code, the profile) must not stop a registration, a purchase or a
// sign-out, nor put a false message in front of the user.
#include "account.h"
#include "answerrecorder.h"
#include "basicpublisher.h"
#include "networktesthelpers.h"
#include "serverconfig.h"
#include "testsupport.h"
#include "usermessage.h"

#include <QUrlQuery>

#include <optional>

using Answer = CannedServer::Answer;
// Registering Answer as a metatype lets it be used as a QTest data column and read back with
// QFETCH.
Q_DECLARE_METATYPE(Answer)

namespace {
// The same login is used by the stored profile, the registration form and every request.
const QString phone = QStringLiteral("+998901112233");

// Mode defaults to a normal reply. The rows below also use CloseMidBody, which cuts the body off,
// and Never, which leaves the reader to its time-out.
Answer answer(int status, const QByteArray& body, CannedServer::Mode mode = CannedServer::Mode::Answer)
{
    Answer canned;
    canned.status = status;
    canned.body = body;
    canned.mode = mode;
    return canned;
}

// The ways a server says that it has no such route.
QList<QPair<const char*, Answer>> missingRoute()
{
    // Five ways of saying that a route is missing. Each test's data function adds one row per
    // entry, so a form added here is checked by every one of those tests.
    return { { "404 page", BasicPublisher::notFound() }, { "404 JSON", answer(404, R"({"error":"Not found"})") },
        { "404 empty", answer(404, QByteArray()) }, { "405", answer(405, "Method Not Allowed") },
        { "501", answer(501, "Not Implemented") } };
}

// The tests below show what the codes mean: 0 is success, 3 means the login is taken, 4 means it
// is no login, and 8 means throttled or too soon.
QByteArray statusList(int errcode)
{
    return BasicPublisher::statusList(errcode);
}

// An empty text gives an empty list, so rows without a message expect errors() to have no entries
// rather than one empty string.
QStringList listOr(const QString& text)
{
    return text.isEmpty() ? QStringList() : QStringList { text };
}

const QVariantMap phoneForm { { QStringLiteral("username"), phone },
    { QStringLiteral("password"), QStringLiteral("Sabr-2026") },
    { QStringLiteral("first_name"), QStringLiteral("Али") }, { QStringLiteral("last_name"), QStringLiteral("Валиев") },
    { QStringLiteral("is_email"), false } };
}

// init() gives each test function a fresh BasicPublisher, a fresh NetworkManager and a profile
// signed in with BasicPublisher::session. cleanup() throws them away again.
class TestBasicPublisher : public QObject
{
    Q_OBJECT

    std::unique_ptr<BasicPublisher> m_server;
    std::unique_ptr<NetworkManager> m_manager;

    // The profile request's one answer, or nothing when none came within 5 s.
    std::optional<ApiOutcome> askProfile()
    {
        std::optional<ApiOutcome> answered;
        // The callback fills the local optional. qWaitFor keeps the event loop running for up to 5
        // s until the optional is filled. Its result is ignored, since an empty optional already
        // says that no answer came.
        m_manager->sendAsked(Account::profileRequest(), [&answered](const ApiOutcome& outcome) { answered = outcome; });
        (void)QTest::qWaitFor([&answered] { return answered.has_value(); }, 5000);
        return answered;
    }

    void useServer(const QUrl& url, const QString& caFile)
    {
        // The server address is set before the manager is created. The 1000 ms time-out makes
        // "Never" rows end well inside the tests' 5 s waits.
        ServerConfig::setCurrent(ServerConfig(url, caFile));
        m_manager = std::make_unique<NetworkManager>();
        m_manager->setRequestTimeout(1000);
    }

    static void signIn()
    {
        DbManager db;
        // Deleting first leaves exactly one stored profile, id 77, holding the publisher's
        // session. A failing QVERIFY here returns only from this helper.
        QVERIFY(db.deleteProfile());
        Profile profile;
        profile.setId(77);
        profile.setLogin(phone);
        profile.setName(QStringLiteral("Али"));
        profile.setSessionId(QLatin1String(BasicPublisher::session));
        QVERIFY(db.saveProfile(profile));
    }

private slots:
    void initTestCase()
    {
        // The test's own data folder is chosen before initDb creates the database in it.
        TestSupport::freshAppDataLocation();
        DbManager db;
        db.initDb();
    }

    void init()
    {
        // A new server for every test function, so route answers set with set() and the request
        // counts do not carry over from one test to the next.
        m_server = std::make_unique<BasicPublisher>();
        QVERIFY(!m_server->caFile().isEmpty());
        useServer(m_server->url(), m_server->caFile());
        signIn();
    }

    void cleanup()
    {
        // The manager is reset before the server it talks to.
        m_manager.reset();
        m_server.reset();
    }

    // A new reader's whole way on such a server: the login check and the new
    // code are missing, the registration and its code work, the purchase opens
    // the page that takes the session, the profile and the sign-out say nothing.
    void everyStepWorksWithTheBasicRoutes()
    {
        DbManager db;
        // The profile is removed, so the walk starts as a new reader who is not signed in.
        QVERIFY(db.deleteProfile());
        ErrorClassSpies classes(m_manager.get());
        UserMessage messages;

        AnswerRecorder checked;
        m_manager->requestCheckLogin(phone, checked);
        QVERIFY(checked.wait(5000));
        // The login check route is missing, yet the check still lets the registration go on.
        QCOMPARE(checked.at(0).ok, true);

        AnswerRecorder smsSent;
        m_manager->requestUserRegistration(phoneForm, smsSent);
        QVERIFY(smsSent.wait(5000));
        QCOMPARE(smsSent.at(0).ok, true);

        AnswerRecorder resent;
        m_manager->requestResendCode(phone, resent);
        QVERIFY(resent.wait(5000));
        // The resend route is missing, so the reader reports that the server cannot resend, never
        // that a code was sent.
        QCOMPARE(resent.at(0).ok, false);
        QCOMPARE(resent.errors(), QStringList { messages.cannotResendCode() });

        AnswerRecorder confirmed;
        m_manager->requestConfirmCode(phone, QStringLiteral("12345"), confirmed);
        QVERIFY(confirmed.wait(5000));
        QCOMPARE(confirmed.at(0).ok, true);

        AnswerRecorder login;
        m_manager->requestUserLogin(phone, QStringLiteral("Sabr-2026"), login);
        QVERIFY(login.wait(5000));
        QCOMPARE(login.at(0).ok, true);

        AnswerRecorder listed;
        m_manager->requestBookList(false, listed);
        QVERIFY(listed.wait(5000));
        QCOMPARE(listed.at(0).ok, true);
        // The book list is stored here; the priced book keeps its price of 5000.
        QCOMPARE(db.getBook(BasicPublisher::pricedBook).price(), 5000u);

        AnswerRecorder purchase;
        m_manager->requestPurchasePage(BasicPublisher::pricedBook, false, purchase);
        QVERIFY(purchase.wait(5000));
        QVERIFY(purchase.at(0).ok);
        const QUrl page(purchase.at(0).data.value(QStringLiteral("address")).toString());
        QCOMPARE(page.path(), QStringLiteral("/newapi/site/payment"));
        // There are no purchase codes, so the page address carries the session that the login just
        // stored.
        QCOMPARE(page.query(), QStringLiteral("id=2&sessionID=basic-session-1"));

        // Not ok and no text: the page stops waiting and shows no message.
        const std::optional<ApiOutcome> profile = askProfile();
        QVERIFY(profile);
        QVERIFY(!profile->ok);
        QCOMPARE(profile->error, QString());

        m_manager->requestServerSignOut(QLatin1String(BasicPublisher::session));
        QTRY_COMPARE(m_server->count(QStringLiteral("/newapi/site/logout")), 1);
        // After the logout request reaches the server, the wait gives the reader time to handle
        // the answer before the error spies are checked.
        QTest::qWait(300);

        QCOMPARE(classes.raised(), QStringList());
        // Each newer route was asked exactly once during the walk, so the reader neither skipped
        // them nor retried them.
        for (const QString& route : BasicPublisher::newerRoutes())
            QVERIFY2(m_server->count(route) == 1, qPrintable(route));
    }

    // The registration goes on to its second page unless the check says that
    // the login is taken or is no login at all.
    void registrationGoesOnWithoutTheLoginCheck_data()
    {
        QTest::addColumn<Answer>("given");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<QString>("told");
        for (const auto& row : missingRoute())
            QTest::addRow("%s", row.first) << row.second << true << QString();
        QTest::addRow("500") << answer(500, "oops") << true << QString();
        QTest::addRow("not JSON") << answer(200, "<html>ok</html>") << true << QString();
        // The body breaks off partway, and the reader still goes on.
        QTest::addRow("cut off") << answer(200, statusList(0), CannedServer::Mode::CloseMidBody) << true << QString();
        // No answer at all: the 1 s time-out set in useServer ends this row.
        QTest::addRow("no answer") << answer(200, QByteArray(), CannedServer::Mode::Never) << true << QString();
        QTest::addRow("lookups throttled") << answer(200, statusList(8)) << true << QString();
        QTest::addRow("free") << answer(200, statusList(0)) << true << QString();
        // Only "taken" and "no login" stop the registration, each with its own message.
        QTest::addRow("taken") << answer(200, statusList(3)) << false << UserMessage().userExistsError();
        QTest::addRow("no login") << answer(200, statusList(4)) << false << UserMessage().invalidLogin();
    }

    void registrationGoesOnWithoutTheLoginCheck()
    {
        QFETCH(Answer, given);
        QFETCH(bool, goesOn);
        QFETCH(QString, told);
        // This overrides the check route's answer on this test's server only.
        m_server->set(QStringLiteral("/newapi/site/checklogin"), given);
        ErrorClassSpies classes(m_manager.get());
        AnswerRecorder checked;
        m_manager->requestCheckLogin(phone, checked);
        QVERIFY(checked.wait(5000));
        QCOMPARE(checked.at(0).ok, goesOn);
        QCOMPARE(checked.errors(), listOr(told));
        QCOMPARE(classes.raised(), QStringList());
    }

    void registrationGoesOnWithTheServerGone()
    {
        const QUrl gone = m_server->url();
        const QString caFile = m_server->caFile();
        // A new manager is pointed at the address before the server is destroyed, so nothing
        // listens there when the check is sent.
        useServer(gone, caFile);
        m_server.reset();
        ErrorClassSpies classes(m_manager.get());
        AnswerRecorder checked;
        m_manager->requestCheckLogin(phone, checked);
        QVERIFY(checked.wait(5000));
        // With no server at all, the check still lets the registration go on.
        QCOMPARE(checked.at(0).ok, true);
        // The registration itself then says that there is no connection.
        QCOMPARE(classes.raised(), QStringList());
    }

    // Without one-time codes the purchase page takes the session, as it always did.
    void buyingFallsBackToThePageWithTheSession_data()
    {
        QTest::addColumn<Answer>("given");
        QTest::addColumn<QString>("query");
        const QString withSession = QStringLiteral("id=2&sessionID=basic-session-1");
        for (const auto& row : missingRoute())
            QTest::addRow("%s", row.first) << row.second << withSession;
        // When the server offers a code, the query carries the code and lang=cyr instead of the
        // session.
        QTest::addRow("codes offered") << answer(200, R"({"data":{"code":"c0de-1","expires_in":600}})")
                                       << QStringLiteral("id=2&code=c0de-1&lang=cyr");
    }

    void buyingFallsBackToThePageWithTheSession()
    {
        QFETCH(Answer, given);
        QFETCH(QString, query);
        m_server->set(QStringLiteral("/newapi/site/purchasecode"), given);
        ErrorClassSpies classes(m_manager.get());
        AnswerRecorder purchase;
        m_manager->requestPurchasePage(BasicPublisher::pricedBook, false, purchase);
        QVERIFY(purchase.wait(5000));
        QVERIFY(purchase.at(0).ok);
        const QUrl page(purchase.at(0).data.value(QStringLiteral("address")).toString());
        // The page is compared as the server's address resolved with the payment path, with the
        // query removed and checked on its own.
        QCOMPARE(
            page.adjusted(QUrl::RemoveQuery), m_server->url().resolved(QUrl(QStringLiteral("newapi/site/payment"))));
        QCOMPARE(page.query(), query);
        QCOMPARE(purchase.errors(), QStringList());
        QCOMPARE(classes.raised(), QStringList());
        // Still signed in.
        DbManager db;
        bool ok = false;
        // Falling back to the session page leaves the stored session in place.
        QCOMPARE(db.getProfile(ok).sessionId(), QLatin1String(BasicPublisher::session));
    }

    void signingOutIsQuiet_data()
    {
        QTest::addColumn<Answer>("given");
        for (const auto& row : missingRoute())
            QTest::addRow("%s", row.first) << row.second;
        QTest::addRow("500") << answer(500, "oops");
        QTest::addRow("cut off") << answer(200, statusList(0), CannedServer::Mode::CloseMidBody);
        QTest::addRow("no answer") << answer(200, QByteArray(), CannedServer::Mode::Never);
        QTest::addRow("signed out") << answer(200, statusList(0));
    }

    void signingOutIsQuiet()
    {
        QFETCH(Answer, given);
        m_server->set(QStringLiteral("/newapi/site/logout"), given);
        ErrorClassSpies classes(m_manager.get());
        m_manager->requestServerSignOut(QLatin1String(BasicPublisher::session));
        QTRY_COMPARE(m_server->count(QStringLiteral("/newapi/site/logout")), 1);
        // Past the request's time-out: whatever came has been handled.
        QTest::qWait(1300);
        QCOMPARE(classes.raised(), QStringList());
        // The logout request carries the stored session as its last query item.
        QVERIFY(m_server->requests().last().endsWith("sessionID=basic-session-1"));
    }

    // Without the route the profile page keeps what is stored here, and says nothing.
    void profileKeepsWhatIsStored_data()
    {
        QTest::addColumn<Answer>("given");
        QTest::addColumn<bool>("answered");
        for (const auto& row : missingRoute())
            QTest::addRow("%s", row.first) << row.second << false;
        // Only this row answers with a profile, so only it comes back ok with the first name.
        QTest::addRow("offered") << answer(
            200, R"({"data":{"first_name":"Али","last_name":"Валиев","city":"","login":"998901112233","phone":""}})")
                                 << true;
    }

    void profileKeepsWhatIsStored()
    {
        QFETCH(Answer, given);
        QFETCH(bool, answered);
        m_server->set(QStringLiteral("/newapi/site/profile"), given);
        ErrorClassSpies classes(m_manager.get());
        const std::optional<ApiOutcome> profile = askProfile();
        QVERIFY(profile);
        QCOMPARE(profile->ok, answered);
        // An empty text: the page stops waiting and shows no message.
        QCOMPARE(profile->error, QString());
        QCOMPARE(
            profile->data.value(QStringLiteral("first_name")).toString(), answered ? QStringLiteral("Али") : QString());
        QCOMPARE(classes.raised(), QStringList());
        DbManager db;
        bool ok = false;
        // In every row, the profile stored on this computer keeps its login, name and session.
        const Profile stored = db.getProfile(ok);
        QVERIFY(ok);
        QCOMPARE(stored.login(), phone);
        QCOMPARE(stored.name(), QStringLiteral("Али"));
        QCOMPARE(stored.sessionId(), QLatin1String(BasicPublisher::session));
    }

    // The link for a new SMS code says that the server cannot send one, never that it was sent.
    void resendSaysTheServerCannotResend_data()
    {
        QTest::addColumn<Answer>("given");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("told");
        const QString cannot = UserMessage().cannotResendCode();
        for (const auto& row : missingRoute())
            QTest::addRow("%s", row.first) << row.second << false << cannot;
        QTest::addRow("sent") << answer(200, statusList(0)) << true << QString();
        // The "too soon" code makes the reader say when a code can be asked for again; the test
        // expects 60 seconds.
        QTest::addRow("too soon") << answer(200, statusList(8)) << false << UserMessage().smsTooSoon(60);
    }

    void resendSaysTheServerCannotResend()
    {
        QFETCH(Answer, given);
        QFETCH(bool, sent);
        QFETCH(QString, told);
        m_server->set(QStringLiteral("/newapi/site/resendcode"), given);
        ErrorClassSpies classes(m_manager.get());
        AnswerRecorder finished;
        m_manager->requestResendCode(phone, finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.at(0).ok, sent);
        QCOMPARE(finished.errors(), listOr(told));
        QCOMPARE(classes.raised(), QStringList());
    }
};

QTEST_MAIN(TestBasicPublisher)
#include "tst_basicpublisher.moc"
