// The network manager against canned answers: error classes, stored lists kept, time-outs, sign-in and account answers,
// news and the social sign-in (the class and its fixture: tst_networklocal.h).
#include "tst_networklocal.h"

// Runs once before every test. It gives the application data a fresh location and creates the main
// database there; every DbManager in the tests then shares that database, so tests remove what
// they store.
void TestNetworkLocal::initTestCase()
{
    TestSupport::freshAppDataLocation();
    DbManager db;
    db.initDb();
}

// Each test gets its own canned server. useServer makes it the current server and builds a new
// NetworkManager with a 5000 ms request time-out.
void TestNetworkLocal::init()
{
    m_server = std::make_unique<CannedServer>();
    useServer(m_server->url());
}

// The manager is destroyed before the server it talks to.
void TestNetworkLocal::cleanup()
{
    m_manager.reset();
    m_server.reset();
}

// Both 400 and 404 map to clientError, and 512 falls outside the server range.
void TestNetworkLocal::errorStatusRaisesItsClass_data()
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

// The body holds a status list with errcode 0, but the HTTP status decides. The request must end
// once as failed and raise exactly one class signal. No error text is expected, because the class
// signal replaces it.
void TestNetworkLocal::errorStatusRaisesItsClass()
{
    QFETCH(int, status);
    QFETCH(QString, raised);
    m_server->set(QStringLiteral("/newapi/site/confirm"), status, statusList(0));
    ErrorClassSpies classes(m_manager.get());
    AnswerRecorder confirmed;
    m_manager->requestConfirmCode(QStringLiteral("+998901112233"), QStringLiteral("12345"), confirmed);
    QVERIFY(confirmed.wait(5000));
    QCOMPARE(confirmed.ends(), QList<bool> { false });
    QCOMPARE(classes.raised(), QStringList { raised });
    QCOMPARE(confirmed.errors(), QStringList());
}

// Book 3 is saved first. A 503 for the book list still ends the request with ok set, raises
// serverError and leaves the stored row untouched. deleteBooks clears the shared database for
// later tests.
void TestNetworkLocal::bookListAfterTransportErrorKeepsStoredList()
{
    DbManager db;
    Book stored;
    stored.setId(3);
    stored.setName(QStringLiteral("Сақланган"));
    QVERIFY(db.saveBook(stored));
    m_server->set(QStringLiteral("/newapi/ravsal"), 503, "{}");
    ErrorClassSpies classes(m_manager.get());
    AnswerRecorder listed;
    m_manager->requestBookList(false, listed);
    QVERIFY(listed.wait(5000));
    QCOMPARE(listed.takeFirst().ok, true);
    QCOMPARE(classes.raised(), QStringList { QStringLiteral("serverError") });
    QCOMPARE(db.getBook(3).name(), QStringLiteral("Сақланган"));
    QVERIFY(db.deleteBooks());
}

// The stored name keeps only its text ("Kitob!"). The description and contents lose every <img>
// and url(), while harmless markup such as <p> stays. The file-scheme cover is never fetched.
void TestNetworkLocal::hostileBookListIsStoredHarmless()
{
    m_server->set(QStringLiteral("/newapi/ravsal"), 200,
        // A plain literal: the tool that reads this file for Qt takes "//" in a raw one for a comment.
        "{\"data\":[{\"ID\":21,\"title\":\"<img src=http:\\/\\/e/t.png>Kitob<b>!</b>\",\"price\":100,"
        "\"purchased\":0,\"isready\":1,\"db_version\":1,"
        "\"description\":\"<p>Yaxshi<img src=http:\\/\\/e/x.png></p>\","
        "\"contents\":\"<style>p{background:url(http:\\/\\/e/y)}</style>1-kitob\","
        "\"image\":\"file:\\/\\/\\/etc/passwd\"}]}");
    AnswerRecorder listed;
    m_manager->requestBookList(false, listed);
    QVERIFY(listed.wait(5000));
    QCOMPARE(listed.takeFirst().ok, true);
    DbManager db;
    const Book book = db.getBook(21);
    QCOMPARE(book.name(), QStringLiteral("Kitob!"));
    // The shown description carries the contents too.
    for (const QString& shown : { book.description(), book.content() }) {
        QVERIFY2(!shown.contains(QLatin1String("<img")) && !shown.contains(QLatin1String("url(")), qPrintable(shown));
    }
    QVERIFY(book.description().contains(QLatin1String("<p>Yaxshi</p>")));
    QVERIFY(book.content().contains(QLatin1String("1-kitob")));
    // The wait gives any cover fetch that was started time to write its file before the check.
    QTest::qWait(200);
    QVERIFY(!QFile::exists(bookCoverPath(21)));
    QVERIFY(db.deleteBooks());
}

// In Never mode the server never answers the recovery request.
void TestNetworkLocal::unansweredRequestTimesOut()
{
    CannedServer::Answer never;
    never.mode = CannedServer::Mode::Never;
    m_server->set(QStringLiteral("/newapi/site/forgotpassphone"), never);
    // Cut from the 5000 ms set by useServer to 300 ms, so the manager's own time-out ends the
    // request well inside the recorder's 5000 ms wait. The request then ends once as failed, with
    // timeoutError and no text.
    m_manager->setRequestTimeout(300);
    ErrorClassSpies classes(m_manager.get());
    AnswerRecorder recovery;
    m_manager->requestRecoverMPass(QStringLiteral("+998901112233"), recovery);
    QVERIFY(recovery.wait(5000));
    QCOMPARE(recovery.ends(), QList<bool> { false });
    QCOMPARE(classes.raised(), QStringList { QStringLiteral("timeoutError") });
    QCOMPARE(recovery.errors(), QStringList());
}

void TestNetworkLocal::unreachableServerIsSaidAsSuch()
{
    // A port that was free a moment ago: the connection is refused.
    QUrl closed = m_server->url();
    // Destroying the server closes its port. A new manager is then built for the old address, so
    // the connection is refused.
    m_server.reset();
    useServer(closed);
    ErrorClassSpies classes(m_manager.get());
    AnswerRecorder login;
    m_manager->requestUserLogin(QStringLiteral("a@b.uz"), QStringLiteral("x"), login);
    QVERIFY(login.wait(5000));
    QCOMPARE(login.takeFirst().ok, false);
    QCOMPARE(classes.raised(), QStringList { QStringLiteral("serverUnreachable") });
}

// Each row is an answer that must not replace the stored profile. An empty failedText means no
// words are said. Only the body that is not JSON and the oversized body are told with the
// client-error text.
void TestNetworkLocal::badLoginAnswerKeepsProfile_data()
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
    // A login answer with an empty session id counts as a failure.
    QTest::addRow("empty session") << 200 << QByteArray(R"({"data":{"sessionID":"","userID":9}})") << answer
                                   << QString();
    // Read whole and refused, or aborted as it grows past the bound: the same words either way.
    QTest::addRow("huge") << 200 << QByteArray(9 * 1024 * 1024, ' ') << answer << clientText;
    // The server sends a valid body but closes the connection partway through, so the truncated
    // answer must fail.
    QTest::addRow("closed mid-body") << 200 << QByteArray(R"({"data":{"sessionID":"new","userID":9}})")
                                     << int(CannedServer::Mode::CloseMidBody) << QString();
}

// signIn stores the session "kept-session", the login "+998901112233" and the password "old". Each
// of these must survive the failed login. The wait is 10000 ms because the 9 MiB body takes
// longer.
void TestNetworkLocal::badLoginAnswerKeepsProfile()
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
    AnswerRecorder login;
    m_manager->requestUserLogin(QStringLiteral("other@b.uz"), QStringLiteral("typo"), login);
    QVERIFY(login.wait(10000));
    QCOMPARE(login.ends(), QList<bool> { false });
    QCOMPARE(login.errors(), failedText.isEmpty() ? QStringList() : QStringList { failedText });
    DbManager db;
    bool ok = false;
    const Profile profile = db.getProfile(ok);
    QVERIFY(ok);
    QCOMPARE(profile.sessionId(), QStringLiteral("kept-session"));
    QCOMPARE(profile.login(), QStringLiteral("+998901112233"));
    QCOMPARE(profile.password(), QStringLiteral("old"));
}

// The login form escapes "+" as %2B in both the username and the password. The form also carries
// os, ver=1.0.1 and type=ravsal, and the returned session "abc" is stored.
void TestNetworkLocal::loginSendsPlusEscapedFields()
{
    m_server->set(QStringLiteral("/newapi/site/login"), 200, R"({"data":{"sessionID":"abc","userID":12}})");
    AnswerRecorder login;
    m_manager->requestUserLogin(QStringLiteral("+998901112233"), QStringLiteral("p+w"), login);
    QVERIFY(login.wait(5000));
    QCOMPARE(login.takeFirst().ok, true);
    const QByteArray request = m_server->requests().last();
    QVERIFY2(request.contains("username=%2B998901112233&password=p%2Bw&os="), request.constData());
    QVERIFY(request.contains("&ver=1.0.1&type=ravsal"));
    DbManager db;
    bool ok = false;
    QCOMPARE(db.getProfile(ok).sessionId(), QStringLiteral("abc"));
}

// The same errcode means different things on each page. Exists is 2 for e-mail but 3 for phone,
// and the e-mail page says serverError for 6, 7 and a missing code, where the phone page stays
// silent. statusList carries no retry_after, so errcode 8 is expected as smsTooSoon(60).
void TestNetworkLocal::accountErrcodes_data()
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

void TestNetworkLocal::accountErrcodes()
{
    QFETCH(QString, request);
    QFETCH(int, errcode);
    QFETCH(bool, outcome);
    QFETCH(QString, told);
    // The server's own words ("m") would read "м" in the reader's alphabet.
    m_server->set(QStringLiteral("/newapi/") + request, 200,
        errcode < 0 ? QByteArray(R"({"data":{"status":[{"msg":"m"}]}})") : statusList(errcode));
    ErrorClassSpies classes(m_manager.get());
    AnswerRecorder answered;
    // The password holds a "+", and city is empty so the test can check that an empty field is
    // left out of the request.
    const QVariantMap form { { QStringLiteral("username"), QStringLiteral("+998901112233") },
        { QStringLiteral("password"), QStringLiteral("a+b") }, { QStringLiteral("first_name"), QStringLiteral("Ali") },
        { QStringLiteral("last_name"), QStringLiteral("Vali") }, { QStringLiteral("city"), QString() } };
    // "site/registerphone" does not end with "register", so the first branch catches only the
    // e-mail page.
    if (request.endsWith(QLatin1String("register")))
        m_manager->requestUserRegistrationByEmail(form, answered);
    else if (request.endsWith(QLatin1String("registerphone")))
        m_manager->requestUserRegistrationByPhone(form, answered);
    else
        m_manager->requestConfirmCode(QStringLiteral("+998901112233"), QStringLiteral("12345"), answered);
    QVERIFY(answered.wait(5000));
    QCOMPARE(answered.ends(), QList<bool> { outcome });
    // A refusal is told once, in the one answer the page hears.
    QCOMPARE(answered.errors(), told.isEmpty() ? QStringList() : QStringList { told });
    // Only a taken number is the registration page's refusal; the rest are the code page's.
    QCOMPARE(answered.last().data.value(QStringLiteral("registrationRefused")).toBool(),
        request.endsWith(QLatin1String("registerphone")) && errcode == 3);
    // These answers are all HTTP 200, so no error class is raised whatever the errcode.
    QCOMPARE(classes.raised(), QStringList());
    // Registration and code confirmation send a "+" as it is (encoded by the form, not escaped again).
    QVERIFY(m_server->requests().last().contains("username=+998901112233"));
    QVERIFY(!m_server->requests().last().contains("city="));
}

// added_on is accepted both as a number and as a string, so both items are stored. A false status,
// a news field that is not a list, and a body that is not JSON all fail and store nothing.
void TestNetworkLocal::newsAnswers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("outcome");
    QTest::addColumn<int>("stored");
    QTest::addRow("two items") << QByteArray(
        R"({"status":true,"msg":"","data":{"news":[{"id":1,"title":"A","content":"<b>a</b>",)"
        R"("added_on":1700000000,"expire_on":0},{"id":2,"title":"B","content":"b","added_on":"1700000001","expire_on":0}]}})")
                               << true << 2;
    QTest::addRow("no news") << QByteArray(R"({"status":true,"msg":"","data":{"news":[]}})") << true << 0;
    QTest::addRow("status false") << QByteArray(R"({"status":false,"msg":"Avval tizimga kiring","data":{}})") << false
                                  << 0;
    QTest::addRow("wrong shape") << QByteArray(R"({"status":true,"data":{"news":"x"}})") << false << 0;
    QTest::addRow("not JSON") << QByteArray("]") << false << 0;
}

// The news table persists across rows, so the test compares counts before and after. getNewsList
// hands over its items, and qDeleteAll frees them.
void TestNetworkLocal::newsAnswers()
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
    AnswerRecorder answered;
    m_manager->requestNews(answered);
    QVERIFY(answered.wait(5000));
    QCOMPARE(answered.takeFirst().ok, outcome);
    const QList<NewsItem*> news = db.getNewsList();
    const int now = news.size();
    qDeleteAll(news);
    QCOMPARE(now - before, stored);
    // The request is a GET carrying the session "s-1" stored by signIn and app=4.
    QVERIFY(m_server->requests().last().contains("GET /newapi/news/latest?sessionID=s-1&app=4 "));
}

// The check-state answers come in order. The first is still waiting, the second has userid "0",
// which is not taken as signed in, and the third completes. That makes three checks before
// success.
void TestNetworkLocal::socialSignInPollsUntilComplete()
{
    BrowserCatcher browser;
    const QByteArray waiting(R"({"status":false,"msg":"kutilmoqda","data":{}})");
    CannedServer::Answer pending { 200, waiting, {}, CannedServer::Mode::Answer, true };
    CannedServer::Answer zero { 200, R"({"status":true,"data":{"userid":"0","username":"x","sessid":"y"}})", {},
        CannedServer::Mode::Answer, true };
    CannedServer::Answer done { 200, R"({"status":true,"data":{"userid":42.9,"username":"Ali","sessid":"soc-1"}})", {},
        CannedServer::Mode::Answer, true };
    m_server->setSequence(QStringLiteral("/tarmix/newapi/checkstate"), { pending, zero, done });
    // Here the limit is 60, but polling stops as soon as the third check succeeds.
    m_manager->setSocialLoginPolling(10, 10, 60);
    AnswerRecorder signedIn;
    m_manager->requestSocialLogin(UrlConstants::LOGIN_YANDEX, signedIn);
    QVERIFY(signedIn.wait(5000));
    QCOMPARE(signedIn.takeFirst().ok, true);
    QCOMPARE(m_server->count(QStringLiteral("/tarmix/newapi/checkstate")), 3);
    QCOMPARE(browser.opened.size(), 1);
    QCOMPARE(QUrlQuery(browser.opened.first()).queryItemValue(QStringLiteral("state")), m_manager->socialLoginState());
    QCOMPARE(m_manager->socialLoginState().size(), 16);
    DbManager db;
    bool ok = false;
    const Profile profile = db.getProfile(ok);
    // The userid 42.9 is stored as 42, dropping the fraction.
    QCOMPARE(profile.id(), quint64(42));
    QCOMPARE(profile.sessionId(), QStringLiteral("soc-1"));
    QCOMPARE(profile.login(), QStringLiteral("Ali"));
}

// With type 4 the recorder at once holds a single interim answer with the client-error text, and
// no page is opened. Polling still runs until the limit of 4 checks, then ends once as failed.
void TestNetworkLocal::socialSignInGivesUpAfterItsChecks()
{
    BrowserCatcher browser;
    m_server->set(QStringLiteral("/tarmix/newapi/checkstate"), 200, R"({"status":false,"msg":"kutilmoqda"})");
    m_manager->setSocialLoginPolling(10, 10, 4);
    AnswerRecorder signedIn;
    m_manager->requestSocialLogin(4, signedIn); // no such provider: told at once, the poll still runs
    QCOMPARE(signedIn.count(), 1);
    QVERIFY(signedIn.last().interim);
    QCOMPARE(signedIn.errors(), QStringList { UserMessage().clientError() });
    QCOMPARE(browser.opened.size(), 0);
    QVERIFY(signedIn.wait(5000));
    QCOMPARE(signedIn.ends(), QList<bool> { false });
    QCOMPARE(m_server->count(QStringLiteral("/tarmix/newapi/checkstate")), 4);
}

// QTest runs every private slot in declaration order, with init and cleanup around each one and
// initTestCase once before all of them.
QTEST_MAIN(TestNetworkLocal)
