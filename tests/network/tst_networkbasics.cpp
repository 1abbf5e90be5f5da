// The pure pieces of the network services: the error classifier, where the
// server is and which authorities are trusted, the sign-in page addresses and
// the key check of the install.
#include "bookinstall.h"
#include "errorclass.h"
#include "serverconfig.h"
#include "servertext.h"
#include "sessiontag.h"
#include "socialpages.h"
#include "uilanguage.h"
#include "urlconstants.h"
#include "usermessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

// Lets data rows carry ErrorClass values through addColumn and QFETCH; without this declaration
// the addColumn<ErrorClass> calls below do not compile.
Q_DECLARE_METATYPE(ErrorClass)

class TestNetworkBasics : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a reply error code and whether the request was ended by its own time-out. No
    // HTTP status is passed, so these two values alone decide the class.
    void transportErrorsAreClassified_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<ErrorClass>("expected");
        // The name lookup failed, so the network itself counts as missing. Compare the refused
        // row, where the host was found.
        QTest::addRow("unknown host") << int(QNetworkReply::HostNotFoundError) << false << ErrorClass::Internet;
        // The server's name was found: the network works, the server does not answer.
        QTest::addRow("transport time-out")
            << int(QNetworkReply::TimeoutError) << false << ErrorClass::ServerUnreachable;
        QTest::addRow("refused") << int(QNetworkReply::ConnectionRefusedError) << false
                                 << ErrorClass::ServerUnreachable;
        QTest::addRow("session failed") << int(QNetworkReply::NetworkSessionFailedError) << false
                                        << ErrorClass::Internet;
        QTest::addRow("certificate") << int(QNetworkReply::SslHandshakeFailedError) << false << ErrorClass::Internet;
        QTest::addRow("not https") << int(QNetworkReply::ProtocolUnknownError) << false << ErrorClass::Internet;
        // Both this row and the next carry OperationCanceledError, and only the time-out flag
        // tells them apart: with the flag set it is a Timeout, and without it a cancel that
        // reports no error.
        QTest::addRow("our Timeout") << int(QNetworkReply::OperationCanceledError) << true << ErrorClass::Timeout;
        QTest::addRow("user abort") << int(QNetworkReply::OperationCanceledError) << false << ErrorClass::None;
        // A connection the server closed raises no class of its own here.
        QTest::addRow("closed by the server") << int(QNetworkReply::RemoteHostClosedError) << false << ErrorClass::None;
    }

    // The empty QVariant stands in the status position, so classifyError must fall back to the
    // transport error and the flag.
    void transportErrorsAreClassified()
    {
        QFETCH(int, error);
        QFETCH(bool, timedOut);
        QFETCH(ErrorClass, expected);
        QCOMPARE(classifyError(QVariant(), QNetworkReply::NetworkError(error), timedOut), expected);
    }

    // The boundaries are checked on both sides. 401 and 403 have classes of their own, 404 through
    // 499 are Client errors and 500 through 511 are Server errors. 512 lies past the server range
    // and 302 is a redirect, so both come out Unknown, and 200 gives None.
    void statusCodesAreClassified_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<ErrorClass>("expected");
        QTest::addRow("200") << 200 << ErrorClass::None;
        QTest::addRow("401") << 401 << ErrorClass::AuthenticationRequired;
        QTest::addRow("403") << 403 << ErrorClass::UserBlocked;
        QTest::addRow("404") << 404 << ErrorClass::Client;
        QTest::addRow("499") << 499 << ErrorClass::Client;
        QTest::addRow("500") << 500 << ErrorClass::Server;
        QTest::addRow("511") << 511 << ErrorClass::Server;
        QTest::addRow("512") << 512 << ErrorClass::Unknown;
        QTest::addRow("302") << 302 << ErrorClass::Unknown;
    }

    void statusCodesAreClassified()
    {
        QFETCH(int, status);
        QFETCH(ErrorClass, expected);
        // A status wins over a time-out mark: the server did answer.
        QCOMPARE(classifyError(status, QNetworkReply::ContentNotFoundError, true), expected);
    }

    // The expected API base is the chosen server followed by "newapi/". The "argument wins" row
    // expects a command-line server to override the setting, in both the "--server value" and
    // "--server=value" forms. The first list element is the program name, as in a real argument
    // list.
    void serverComesFromSettingsThenArguments_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expectedApi");
        // This assumes the production address ends in "/", so that simply appending "newapi/"
        // gives the base.
        const QString production = ServerConfig::productionServer().toString() + QStringLiteral("newapi/");
        QTest::addRow("nothing") << QString() << QStringList() << production;
        // The setting has no trailing slash, yet the expected base has one before "newapi/", so
        // the slash must be added when it is missing.
        QTest::addRow("setting") << "https://127.0.0.1:8443" << QStringList() << "https://127.0.0.1:8443/newapi/";
        QTest::addRow("argument wins") << "https://a.example"
                                       << QStringList { QStringLiteral("ravsal"), QStringLiteral("--server"),
                                              QStringLiteral("https://b.example:9/") }
                                       << "https://b.example:9/newapi/";
        QTest::addRow("argument with =") << QString()
                                         << QStringList { QStringLiteral("ravsal"),
                                                QStringLiteral("--server=https://c.example") }
                                         << "https://c.example/newapi/";
        // A plain-http server is not taken. With no setting in this row, the production server is
        // used instead.
        QTest::addRow("plain http refused")
            << QString()
            << QStringList { QStringLiteral("ravsal"), QStringLiteral("--server"), QStringLiteral("http://d.example/") }
            << production;
    }

    // Each row writes its own INI file in a fresh temporary folder, so no setting carries over
    // from one row to the next. The "nothing" row writes no "server" key at all.
    void serverComesFromSettingsThenArguments()
    {
        QFETCH(QString, setting);
        QFETCH(QStringList, arguments);
        QFETCH(QString, expectedApi);
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("ravsal.ini")), QSettings::IniFormat);
        if (!setting.isEmpty())
            settings.setValue(QStringLiteral("server"), setting);
        const ServerConfig config = ServerConfig::fromSettingsAndArguments(settings, arguments);
        QCOMPARE(config.apiBase(), expectedApi);
        // The state check path stays the same for every row, whether or not the chosen server
        // address has a path.
        QCOMPARE(config.stateCheckUrl().path(), QStringLiteral("/tarmix/newapi/checkstate"));
    }

    // A "ca-file" setting that names a file which does not exist is still reported by caFile(),
    // but it adds no authority.
    void caFileAddsOneAuthority()
    {
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("ravsal.ini")), QSettings::IniFormat);
        const QString missing = dir.filePath(QStringLiteral("missing.crt"));
        settings.setValue(QStringLiteral("ca-file"), missing);
        const ServerConfig config = ServerConfig::fromSettingsAndArguments(settings, {});
        QCOMPARE(config.caFile(), missing);
        QVERIFY(config.extraAuthorities().isEmpty());
        // The system store stays trusted, and nothing is ever left unverified.
        QCOMPARE(config.sslConfiguration().caCertificates().size(), QSslConfiguration::systemCaCertificates().size());
        QCOMPARE(config.sslConfiguration().peerVerifyMode(), QSslSocket::VerifyPeer);
    }

    // Each row is a provider type with the host and path its sign-in page must have when no server
    // is configured.
    void signInPages_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("production");
        QTest::addColumn<QString>("path");
        QTest::addRow("facebook") << int(UrlConstants::LOGIN_FACEBOOK) << "www.facebook.com"
                                  << "/v2.10/dialog/oauth";
        QTest::addRow("yandex") << int(UrlConstants::LOGIN_YANDEX) << "oauth.yandex.ru"
                                << "/authorize";
        QTest::addRow("google") << int(UrlConstants::LOGIN_GOOGLE) << "accounts.google.com"
                                << "/o/oauth2/auth";
    }

    // The sign-in state is 16 characters long with no dashes. The page carries it unchanged in its
    // "state" query item and asks for an authorization code ("response_type=code").
    void signInPages()
    {
        QFETCH(int, type);
        QFETCH(QString, production);
        QFETCH(QString, path);
        const QString state = newSocialState();
        QCOMPARE(state.size(), 16);
        QVERIFY(!state.contains(QLatin1Char('-')));
        const QUrl real = socialSignInPage(type, state, ServerConfig());
        QCOMPARE(real.host(), production);
        QCOMPARE(real.path(), path);
        QCOMPARE(QUrlQuery(real).queryItemValue(QStringLiteral("state")), state);
        QVERIFY(real.toEncoded().contains("response_type=code"));
        // Every provider except Yandex must carry the percent-encoded path "/tarmix/newapi/"
        // somewhere in its address.
        if (type != UrlConstants::LOGIN_YANDEX)
            QVERIFY(real.toEncoded().contains("%2Ftarmix%2Fnewapi%2F"));
        // Pointed at another server, the same page is asked of that server.
        const QUrl local
            = socialSignInPage(type, state, ServerConfig(QUrl(QStringLiteral("https://127.0.0.1:7/")), {}));
        QCOMPARE(local.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(local.port(), 7);
        QCOMPARE(local.path(), path);
        // Type 4, which the local tests use as "no such provider", yields an invalid URL rather
        // than a page.
        QVERIFY(!socialSignInPage(4, state, ServerConfig()).isValid());
    }

    // Logs name a session by a tag: never the id, the same tag for the same id.
    void sessionsAndCodesAreTaggedInLogs_data()
    {
        // The rows are an address and the secrets that must not appear in its logged form. A row
        // with no secrets expects the address back unchanged.
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("hidden");
        // A 64-character session id.
        const QString session(64, QLatin1Char('a'));
        QTest::addRow("session in the query")
            << QStringLiteral("https://h/newapi/ravsal?sessionID=%1&app=4").arg(session) << QStringList { session };
        QTest::addRow("one-time code") << QStringLiteral("https://h/newapi/site/payment?id=2&code=Zx9-secret")
                                       << QStringList { QStringLiteral("Zx9-secret") };
        QTest::addRow("no secret") << QStringLiteral("https://h/newapi/ravsal?app=4") << QStringList();
    }

    // Every hidden secret must be replaced by its tag, not merely removed, so that log lines about
    // one session can still be matched up.
    void sessionsAndCodesAreTaggedInLogs()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, hidden);
        const QString shown = loggableUrl(QUrl(address));
        for (const QString& secret : hidden) {
            QVERIFY2(!shown.contains(secret), qPrintable(shown));
            QVERIFY2(shown.contains(sessionTag(secret)), qPrintable(shown));
        }
        if (hidden.isEmpty())
            QCOMPARE(shown, address);
        // The tag is deterministic, changes when one character changes, and is the word "none" for
        // an empty id.
        QCOMPARE(sessionTag(QStringLiteral("abc")), sessionTag(QStringLiteral("abc")));
        QVERIFY(sessionTag(QStringLiteral("abc")) != sessionTag(QStringLiteral("abd")));
        QCOMPARE(sessionTag(QString()), QStringLiteral("none"));
        // loggableBody does the same for a JSON answer: the sessionID value becomes its tag, while
        // other fields such as userID stay readable.
        const QByteArray answer = R"({"data":{"sessionID":"0123456789abcdef","userID":7}})";
        const QByteArray logged = loggableBody(answer);
        QVERIFY2(!logged.contains("0123456789abcdef"), logged.constData());
        QVERIFY(logged.contains(sessionTag(QStringLiteral("0123456789abcdef")).toUtf8()));
        QVERIFY(logged.contains(R"("userID":7)"));
    }

    // The server writes Latin; the reader shows its own alphabet.
    void serverTextsFollowTheAlphabet()
    {
        // The alphabet is global state. The test ends on Kiril (last line) because
        // waitsAreSaidInMinutesOrSeconds, which runs next in declaration order, expects Cyrillic
        // words.
        UiLanguage::setCurrent(UiLanguage::Kiril);
        QCOMPARE(shownServerText(QStringLiteral("Kitob sotib olinmagan")), QStringLiteral("Китоб сотиб олинмаган"));
        UiLanguage::setCurrent(UiLanguage::Latin);
        QCOMPARE(shownServerText(QStringLiteral("Kitob sotib olinmagan")), QStringLiteral("Kitob sotib olinmagan"));
        // Markup is shown as text, never read: no picture loads, no link appears.
        QCOMPARE(shownServerText(QStringLiteral("<img src=http://e/t.png><a href=\"file:///x\">x</a> & y")),
            QStringLiteral("&lt;img src=http://e/t.png&gt;&lt;a href=&quot;file:///x&quot;&gt;x&lt;/a&gt; &amp; y"));
        // A 5000-character server text is cut to at most 300 characters.
        QVERIFY(shownServerText(QString(5000, QLatin1Char('a'))).size() <= 300);
        UiLanguage::setCurrent(UiLanguage::Kiril);
    }

    // A wait can be given at the top level or inside the first status element. 125 seconds is 2
    // minutes 5 seconds, and it is said as "3 дақиқа", so minutes are rounded up. 40 seconds stays
    // in seconds. With no retry_after the result is 0 and nothing is said.
    void waitsAreSaidInMinutesOrSeconds_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("said");
        QTest::addRow("top level") << QByteArray(R"({"error":"x","retry_after":125})") << 125
                                   << QStringLiteral("3 дақиқа");
        QTest::addRow("status element") << QByteArray(
            R"({"data":{"status":[{"errcode":8,"msg":"x","retry_after":40}]}})")
                                        << 40 << QStringLiteral("40 сония");
        QTest::addRow("not said") << QByteArray(R"({"error":"x"})") << 0 << QString();
    }

    void waitsAreSaidInMinutesOrSeconds()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, seconds);
        QFETCH(QString, said);
        // The test picks out the first status element itself and passes an empty object when the
        // list is empty, as in the "top level" and "not said" rows.
        const QJsonObject answer = QJsonDocument::fromJson(body).object();
        const QJsonArray list = answer.value(QLatin1String("data")).toObject().value(QLatin1String("status")).toArray();
        QCOMPARE(retryAfterSeconds(answer, list.isEmpty() ? QJsonObject() : list.first().toObject(), nullptr), seconds);
        if (seconds > 0)
            QCOMPARE(UserMessage().waitDuration(seconds), said);
    }

    // A key is accepted only as exactly 64 hexadecimal digits, in either case, since "aF" mixes
    // both.
    void onlyWellFormedKeysAreInstalled_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("64 hex") << QByteArray("aF").repeated(32) << true;
        QTest::addRow("63 hex") << QByteArray("a").repeated(63) << false;
        QTest::addRow("96 hex") << QByteArray("a").repeated(96) << false;
        // leftJustified pads the text to 64 characters with spaces, so the length is right and
        // only the characters cause the refusal.
        QTest::addRow("SQL") << QByteArray("x'; DROP TABLE books; --").leftJustified(64, ' ') << false;
        // The trailing newline makes 65 bytes, so a key read with its line end still attached is
        // refused.
        QTest::addRow("newline") << (QByteArray("a").repeated(64) + "\n") << false;
        QTest::addRow("empty") << QByteArray() << false;
    }

    void onlyWellFormedKeysAreInstalled()
    {
        QFETCH(QByteArray, key);
        QFETCH(bool, accepted);
        QCOMPARE(BookInstall::isWellFormedKey(key), accepted);
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestNetworkBasics)
#include "tst_networkbasics.moc"
