// The network thread's objects: the worker makes the network and update managers
// on its thread and owns them, they end with it there before the thread's wait()
// returns, and the window thread reaches the update manager only through it. A
// request asked through it answers the object that asked, on that object's thread.
#include "cannedserver.h"
#include "networkmanager.h"
#include "networktaskworker.h"
#include "serverconfig.h"
#include "testsupport.h"
#include "updatemanager.h"
#include "usermessage.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <optional>

namespace {

// Where each object lived, ended and ran its steps, noted on whatever thread saw it.
class Sightings
{
public:
    void note(const QString& what, QThread* thread = QThread::currentThread())
    {
        QMutexLocker lock(&m_mutex);
        m_threads.insert(what, thread);
    }
    QThread* thread(const QString& what) const
    {
        QMutexLocker lock(&m_mutex);
        return m_threads.value(what);
    }

private:
    mutable QMutex m_mutex;
    QHash<QString, QThread*> m_threads;
};

// The update manager says nothing but its log when it starts the updater:
// notes the thread of that line while it lives.
class UpdaterStartWatch
{
public:
    explicit UpdaterStartWatch(Sightings& seen)
    {
        s_seen = &seen;
        s_previous = qInstallMessageHandler(&UpdaterStartWatch::handle);
    }
    ~UpdaterStartWatch()
    {
        qInstallMessageHandler(s_previous);
        s_seen = nullptr;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (text == QLatin1String("updating..."))
            s_seen->note(QStringLiteral("apply"));
        s_previous(type, context, text);
    }
    static inline Sightings* s_seen = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};

// The worker on a thread of its own, wired as Manager wires it.
class NetworkThread
{
public:
    NetworkThread(const QString& programFolder, Sightings& seen)
        : m_worker(new NetworkTaskWorker(programFolder))
    {
        QObject::connect(m_worker, &QObject::destroyed, [&seen] { seen.note(QStringLiteral("worker ended")); });
        m_worker->setResultRelay([this, &seen](NetworkManager* network, UpdateManager* updates) {
            seen.note(QStringLiteral("network lived"), network->thread());
            seen.note(QStringLiteral("updates lived"), updates->thread());
            if (network->parent() == m_worker && updates->parent() == m_worker)
                seen.note(QStringLiteral("owned by the worker"));
            // No context object: each runs on the thread that emits.
            QObject::connect(network, &QObject::destroyed, [&seen] { seen.note(QStringLiteral("network ended")); });
            QObject::connect(updates, &QObject::destroyed, [&seen] { seen.note(QStringLiteral("updates ended")); });
            QObject::connect(updates, &UpdateManager::downloadFailed, [&seen] { seen.note(QStringLiteral("check")); });
            QObject::connect(updates, &UpdateManager::upToDate, [&seen] { seen.note(QStringLiteral("check")); });
            m_managersMade.release();
        });
        m_worker->attachTo(&m_thread);
        m_thread.start();
    }
    ~NetworkThread() { stop(); }

    QThread* thread() { return &m_thread; }
    NetworkTaskWorker* worker() const { return m_worker; }
    bool waitForManagers() { return m_managersMade.tryAcquire(1, 30000); }
    // As Manager stops it: the worker deletes itself when the thread finishes.
    void stop()
    {
        m_thread.quit();
        m_thread.wait();
    }

private:
    QThread m_thread;
    NetworkTaskWorker* m_worker;
    QSemaphore m_managersMade;
};

// A request of the kind the table names, as a feature object asks it; who tells the askers' requests apart.
NetworkTaskWorker::AskedRequest askedFor(const QString& kind, const QString& who)
{
    using Answer = NetworkTaskWorker::Answer;
    if (kind == QLatin1String("login check"))
        return [who](NetworkManager& n, const Answer& a) { n.requestCheckLogin(who, a); };
    if (kind == QLatin1String("e-mail recovery"))
        return [who](NetworkManager& n, const Answer& a) { n.requestRecoverEPass(who, a); };
    if (kind == QLatin1String("sign-in"))
        return [who](NetworkManager& n, const Answer& a) { n.requestUserLogin(who, QStringLiteral("x"), a); };
    if (kind == QLatin1String("news"))
        return [](NetworkManager& n, const Answer& a) { n.requestNews(a); };
    return [](NetworkManager& n, const Answer& a) { n.requestPurchasePage(2, false, a); };
}

} // namespace

class TestNetworkWorker : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_programFolder;
    CannedServer m_server;
    ServerConfig m_trusted;

private slots:
    void initTestCase()
    {
        TestSupport::freshAppDataLocation();
        m_trusted = ServerConfig::current();
        // The update check asks this server alone; it knows no release (404).
        ServerConfig::setCurrent(ServerConfig(m_server.url(), QString()));
    }

    void cleanupTestCase() { ServerConfig::setCurrent(m_trusted); }

    // An empty folder: applying finds no updater there and the test goes on.
    void init() { m_programFolder = std::make_unique<QTemporaryDir>(); }

    void managersLiveOnTheNetworkThreadAndEndThereWithTheWorker()
    {
        Sightings seen;
        NetworkThread network(m_programFolder->path(), seen);
        QVERIFY(network.waitForManagers());
        QCOMPARE(seen.thread(QStringLiteral("network lived")), network.thread());
        QCOMPARE(seen.thread(QStringLiteral("updates lived")), network.thread());
        QVERIFY(seen.thread(QStringLiteral("owned by the worker")));

        network.stop();
        // Deleted on their own thread, and before wait() has returned.
        QCOMPARE(seen.thread(QStringLiteral("worker ended")), network.thread());
        QCOMPARE(seen.thread(QStringLiteral("network ended")), network.thread());
        QCOMPARE(seen.thread(QStringLiteral("updates ended")), network.thread());
    }

    void updateStepsAskedFromTheWindowRunOnTheNetworkThread_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addRow("check for updates") << QStringLiteral("check");
        QTest::addRow("apply updates") << QStringLiteral("apply");
    }

    void updateStepsAskedFromTheWindowRunOnTheNetworkThread()
    {
        QFETCH(QString, step);
        Sightings seen;
        UpdaterStartWatch watch(seen);
        NetworkThread network(m_programFolder->path(), seen);
        // Asked at once, as the window may: the step waits for the managers.
        if (step == QLatin1String("check"))
            network.worker()->checkForUpdates();
        else
            network.worker()->applyUpdates();
        QTRY_VERIFY(seen.thread(step));
        QCOMPARE(seen.thread(step), network.thread());
    }

    // One outcome per request, on the asker's thread: what the interpretation put
    // into it, the client-error text for an answer that is no JSON, and the
    // expired-session text, unsent, for a signed-in request with no session stored.
    void anAskedRequestAnswersTheAskerOnItsThread_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("withSession");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("sent");
        QTest::addRow("answered") << QByteArray(R"({"data":{"word":"салом"}})") << false << true << QString()
                                  << QStringLiteral("салом") << 1;
        QTest::addRow("no JSON") << QByteArray("<html>") << false << false << UserMessage().clientError() << QString()
                                 << 1;
        QTest::addRow("no session") << QByteArray("{}") << true << false << UserMessage().sessionExpired() << QString()
                                    << 0;
    }

    void anAskedRequestAnswersTheAskerOnItsThread()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, withSession);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QFETCH(QString, word);
        QFETCH(int, sent);
        const QString path
            = QStringLiteral("/newapi/site/asked-%1")
                  .arg(QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        m_server.set(path, 200, body);
        Sightings seen;
        NetworkThread network(m_programFolder->path(), seen);
        QObject asker;
        std::optional<ApiOutcome> answered;
        QThread* answeredOn = nullptr;
        int answers = 0;
        ApiRequest request;
        request.path = path.mid(QStringLiteral("/newapi/").size());
        request.withSession = withSession;
        request.interpret = [](const ApiAnswer& answer) -> std::optional<bool> {
            answer.outcome->data.insert(QStringLiteral("word"),
                answer.object().value(QLatin1String("data")).toObject().value(QLatin1String("word")).toString());
            return true;
        };
        network.worker()->ask(&asker, request, [&](const ApiOutcome& outcome) {
            answered = outcome;
            answeredOn = QThread::currentThread();
            ++answers;
        });
        QTRY_VERIFY(answered.has_value());
        QCOMPARE(answeredOn, QCoreApplication::instance()->thread());
        QCOMPARE(answered->ok, ok);
        QCOMPARE(answered->error, error);
        QCOMPARE(answered->data.value(QStringLiteral("word")).toString(), word);
        QCOMPARE(m_server.count(path), sent);
        QTest::qWait(100);
        QCOMPARE(answers, 1);
    }

    // An asker deleted before the answer comes hears nothing, and nothing breaks.
    void aDeletedAskerHearsNothing()
    {
        const QString path = QStringLiteral("/newapi/site/asked-late");
        m_server.set(path, 200, R"({"data":{}})");
        Sightings seen;
        NetworkThread network(m_programFolder->path(), seen);
        auto* asker = new QObject;
        bool answered = false;
        ApiRequest request;
        request.path = QStringLiteral("site/asked-late");
        network.worker()->ask(asker, request, [&answered](const ApiOutcome&) { answered = true; });
        delete asker;
        QTRY_COMPARE(m_server.count(path), 1);
        QTest::qWait(200);
        QVERIFY(!answered);
    }

    // Two features ask the same kind: each hears its own request's answer, once
    // (not every answer of the kind, as a signal would tell it), and a third
    // deleted before its answer came hears nothing while the others still do.
    void anAnswerReachesOnlyItsAsker_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("route"); // empty: answered without asking the server
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("unsent");
        UserMessage m;
        QTest::addRow("login check") << QStringLiteral("login check") << QStringLiteral("/newapi/site/checklogin")
                                     << QByteArray(R"({"data":{"status":[{"errcode":3,"msg":"m"}]}})") << false
                                     << m.userExistsError() << false;
        QTest::addRow("e-mail recovery") << QStringLiteral("e-mail recovery")
                                         << QStringLiteral("/newapi/site/forgotpassword")
                                         << QByteArray(R"({"data":{"status":[{"status":true,"msg":""}]}})") << true
                                         << QString() << false;
        QTest::addRow("sign-in refused") << QStringLiteral("sign-in") << QStringLiteral("/newapi/site/login")
                                         << QByteArray(R"({"error":"x"})") << false << QString() << false;
        QTest::addRow("purchase page signed out")
            << QStringLiteral("purchase page") << QString() << QByteArray() << false << m.sessionExpired() << false;
        QTest::addRow("news signed out") << QStringLiteral("news") << QString() << QByteArray() << false << QString()
                                         << true;
    }

    void anAnswerReachesOnlyItsAsker()
    {
        QFETCH(QString, kind);
        QFETCH(QString, route);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QFETCH(bool, unsent);
        const int before = route.isEmpty() ? 0 : m_server.count(route);
        if (!route.isEmpty())
            m_server.set(route, 200, body);
        Sightings seen;
        NetworkThread network(m_programFolder->path(), seen);
        QObject first;
        QObject second;
        auto* gone = new QObject;
        QList<ApiOutcome> toFirst;
        QList<ApiOutcome> toSecond;
        int toGone = 0;
        network.worker()->ask(
            &first, askedFor(kind, QStringLiteral("first")), [&toFirst](const ApiOutcome& o) { toFirst << o; });
        network.worker()->ask(gone, askedFor(kind, QStringLiteral("gone")), [&toGone](const ApiOutcome&) { ++toGone; });
        network.worker()->ask(
            &second, askedFor(kind, QStringLiteral("second")), [&toSecond](const ApiOutcome& o) { toSecond << o; });
        delete gone;
        QTRY_COMPARE(toFirst.size(), 1);
        QTRY_COMPARE(toSecond.size(), 1);
        // The deleted asker's request went out all the same; only its answer is dropped.
        if (!route.isEmpty())
            QTRY_COMPARE(m_server.count(route), before + 3);
        QTest::qWait(200);
        QCOMPARE(toFirst.size(), 1);
        QCOMPARE(toSecond.size(), 1);
        QCOMPARE(toGone, 0);
        for (const ApiOutcome& outcome : { toFirst.first(), toSecond.first() }) {
            QCOMPARE(outcome.ok, ok);
            QCOMPARE(outcome.error, error);
            QCOMPARE(outcome.unsent, unsent);
            QVERIFY(!outcome.interim);
        }
    }

    // An unknown provider is refused at once while the poll still runs: the
    // asker hears the interim refusal and then the poll's end, nothing more.
    void anInterimRefusalKeepsTheAnswerForTheEnd()
    {
        const QString route = QStringLiteral("/tarmix/newapi/checkstate");
        m_server.set(route, 200, R"({"status":false,"msg":"kutilmoqda"})");
        const int before = m_server.count(route);
        Sightings seen;
        NetworkThread network(m_programFolder->path(), seen);
        network.worker()->run([](NetworkManager& n) { n.setSocialLoginPolling(10, 10, 2); });
        QObject asker;
        QList<ApiOutcome> answers;
        network.worker()->ask(
            &asker, [](NetworkManager& n, const NetworkTaskWorker::Answer& a) { n.requestSocialLogin(4, a); },
            [&answers](const ApiOutcome& o) { answers << o; });
        QTRY_COMPARE(answers.size(), 2);
        QVERIFY(answers.at(0).interim);
        QCOMPARE(answers.at(0).error, UserMessage().clientError());
        QVERIFY(!answers.at(1).interim);
        QVERIFY(!answers.at(1).ok);
        QCOMPARE(m_server.count(route), before + 2);
        QTest::qWait(200);
        QCOMPARE(answers.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestNetworkWorker)
#include "tst_networkworker.moc"
