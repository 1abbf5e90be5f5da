// Bookmarks, notes and reading places following one account across computers,
// against the publisher's own server on 127.0.0.1. Each computer is a data
// folder of its own with its own network side, as two installations would be:
// what one adds the other sees, a removal stays removed, notes written on both
// while offline are both kept, the place follows, older bookmarks join the
// account, signing out hides and signing in brings back, and a long random run
// with cut-off exchanges and a server restart ends with every computer and the
// server holding the state of a simple model.
#include "cannedserver.h"
#include "clusterpublisher.h"
#include "publisherfixture.h"
#include "serverconfig.h"
#include "servertext.h"
#include "synccomputer.h"
#include "syncfailure.h"
#include "testsupport.h"
#include "usermessage.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QString phone = QLatin1String(PublisherServer::phoneUser);
const QString email = QLatin1String(PublisherServer::emailUser);
const QString password = QLatin1String(PublisherServer::password);

} // namespace

class TestAccountSync : public QObject
{
    Q_OBJECT

    // One server on SQLite; with RAVSAL_TEST_DATABASE (postgres.sh), two on PostgreSQL behind nginx.
    const bool m_clustered = ClusterPublisher::wanted();
    PublisherServer m_server;
    ClusterPublisher m_cluster;

    QUrl serverUrl() const { return m_clustered ? m_cluster.url() : m_server.url(); }
    QString serverCa() const { return m_clustered ? m_cluster.caFile() : m_server.caFile(); }
    void stopServer() { m_clustered ? m_cluster.stop() : m_server.stop(); }
    std::unique_ptr<Computer> m_home;
    std::unique_ptr<Computer> m_office;

    void serveAgain()
    {
        QString error;
        QVERIFY2(m_clustered ? m_cluster.restart(error) : m_server.restart(error), qPrintable(error));
        ServerConfig::setCurrent(ServerConfig(serverUrl(), serverCa()));
    }

private slots:
    void initTestCase()
    {
        QString error;
        if (m_clustered) {
            qInfo("two instances on PostgreSQL behind nginx");
            // Folders of their own: CTest may run the SQLite run of this test meanwhile.
            QCoreApplication::setApplicationName(QStringLiteral("tst_accountsync-cluster"));
        }
        QVERIFY2(m_clustered ? m_cluster.start(
                     PublisherServer::phoneUser, PublisherServer::emailUser, PublisherServer::password, error)
                             : m_server.start(error),
            qPrintable(error));
        ServerConfig::setCurrent(ServerConfig(serverUrl(), serverCa()));
        m_home = Computer::make(QStringLiteral("home"));
        m_office = Computer::make(QStringLiteral("office"));
        QVERIFY(m_home->signIn(phone, password));
        QVERIFY(m_office->signIn(phone, password));
        QVERIFY(m_home->userId() != 0);
        QCOMPARE(m_office->userId(), m_home->userId());
    }

    void cleanupTestCase()
    {
        m_home.reset();
        m_office.reset();
    }

    void addedOnOneIsSeenOnTheOther()
    {
        const quint64 user = m_home->userId();
        QVERIFY(m_home->store->setBookmark(user, 3, 101, true));
        QVERIFY(m_home->store->setNote(user, 3, 101, QStringLiteral("Уйда ёзилган изоҳ")));
        // The form's own signs inside a note travel as text.
        const QString signs = QStringLiteral("a & b = c + d %25 \"e\" #f\n<b>ж</b> \\ 😀");
        QVERIFY(m_home->store->setNote(user, 3, 102, signs));
        QVERIFY(m_home->sync());
        QVERIFY(m_office->sync());
        QCOMPARE(m_office->store->note(3, 102), signs);
        QVERIFY(m_home->store->setNote(user, 3, 102, QString()));
        QVERIFY(m_home->sync());
        QVERIFY(m_office->sync());
        QCOMPARE(m_office->state(), QStringLiteral("bookmark:3:101\nnote:3:101=Уйда ёзилган изоҳ"));
        QCOMPARE(m_office->state(), m_home->state());
        QCOMPARE(m_home->store->pendingCount(user), 0);
    }

    void removedOnOneIsGoneOnTheOther()
    {
        const quint64 user = m_office->userId();
        QVERIFY(m_office->store->setBookmark(user, 3, 101, false));
        QVERIFY(m_office->sync());
        // The home computer, not yet told, changes something else meanwhile.
        QVERIFY(m_home->store->setBookmark(user, 3, 105, true));
        QVERIFY(m_home->sync());
        QCOMPARE(m_home->state(), QStringLiteral("bookmark:3:105\nnote:3:101=Уйда ёзилган изоҳ"));
        QVERIFY(m_office->sync());
        QCOMPARE(m_office->state(), m_home->state());
    }

    // Both edit one note while offline: both texts are kept, the later first.
    void aNoteEditedOnBothWhileOfflineKeepsBoth()
    {
        const quint64 user = m_home->userId();
        QVERIFY(m_home->store->setNote(user, 3, 101, QStringLiteral("уйда қайта ёзилди")));
        QVERIFY(m_office->store->setNote(user, 3, 101, QStringLiteral("ишда қайта ёзилди")));
        QVERIFY(m_home->sync());
        QVERIFY(m_office->sync());
        QVERIFY(m_home->sync());
        const QString both = QStringLiteral("ишда қайта ёзилди\n\n— — —\n\nуйда қайта ёзилди");
        QCOMPARE(m_home->store->note(3, 101), both);
        QCOMPARE(m_office->store->note(3, 101), both);
        // Edited once more on one computer, from the merged text: no new merge.
        QVERIFY(m_office->store->setNote(user, 3, 101, QStringLiteral("бирлаштирилди")));
        QVERIFY(m_office->sync());
        QVERIFY(m_home->sync());
        QCOMPARE(m_home->store->note(3, 101), QStringLiteral("бирлаштирилди"));
    }

    void thePlaceFollows()
    {
        const quint64 user = m_home->userId();
        QVERIFY(m_home->store->setPlace(user, 3, 11, 102));
        QVERIFY(m_home->sync());
        QVERIFY(m_office->sync());
        QVERIFY(m_office->store->place(3).has_value());
        QCOMPARE(m_office->store->place(3)->baabId, 11u);
        QCOMPARE(m_office->store->place(3)->hadithId, 102u);
        QVERIFY(m_office->store->setPlace(user, 3, 12, 0));
        QVERIFY(m_office->sync());
        QVERIFY(m_home->sync());
        QCOMPARE(m_home->store->place(3)->baabId, 12u);
    }

    // A reader of an older version signs in on a third computer: its bookmarks
    // join the account, and keep working there.
    void olderBookmarksJoinTheAccountAtTheFirstSync()
    {
        auto old = Computer::make(QStringLiteral("old"));
        old->db->insertHadith_Bookmark(77, 4); // as older versions stored it
        QVERIFY(old->store->setNote(0, 4, 78, QStringLiteral("ҳисобсиз изоҳ")));
        QVERIFY(old->signIn(phone, password));
        QVERIFY(old->sync());
        QVERIFY(m_home->sync());
        QVERIFY(m_home->state().contains(QStringLiteral("bookmark:4:77")));
        QVERIFY(m_home->state().contains(QStringLiteral("note:4:78=ҳисобсиз изоҳ")));
        QCOMPARE(old->state(), m_home->state());
    }

    // Signing out, or a session the server no longer knows, changes nothing on
    // the computer: everything stays shown; what was not synced yet, and what is
    // made while signed out, reaches the account after the next sign-in.
    void signingOutOrALapsedSessionKeepsEverything_data()
    {
        QTest::addColumn<bool>("lapsed");
        QTest::newRow("signed out") << false;
        QTest::newRow("session lapsed") << true;
    }

    void signingOutOrALapsedSessionKeepsEverything()
    {
        QFETCH(bool, lapsed);
        const quint64 user = m_home->userId();
        QVERIFY(m_home->sync());
        const quint32 hadith = lapsed ? 108 : 106;
        QVERIFY(m_home->store->setBookmark(user, 3, hadith, true)); // not synced yet
        QStringList expected = m_home->state().split(QLatin1Char('\n'));
        if (lapsed) {
            // The server no longer knows the stored session: the next request hears so.
            bool ok = false;
            Profile forgotten = m_home->db->getProfile(ok);
            forgotten.setSessionId(QString(64, QLatin1Char('f')));
            QVERIFY(m_home->db->saveProfile(forgotten));
            QSignalSpy expired(m_home->network.get(), &NetworkManager::sessionExpired);
            AnswerRecorder list;
            m_home->network->requestBookList(false, list);
            QVERIFY(list.wait(20000));
            QCOMPARE(expired.count(), 1);
        } else {
            m_home->db->signOutAccount();
        }
        QCOMPARE(m_home->userId(), 0u);
        QCOMPARE(m_home->state(), expected.join(QLatin1Char('\n')));
        QVERIFY(m_home->store->setBookmark(0, 3, hadith + 1, true)); // made signed out
        QVERIFY(m_home->signIn(phone, password));
        QVERIFY(m_home->sync());
        expected << QStringLiteral("bookmark:3:%1").arg(hadith + 1);
        expected.sort();
        QCOMPARE(m_home->state(), expected.join(QLatin1Char('\n')));
        QVERIFY(m_office->sync());
        QCOMPARE(m_office->state(), m_home->state());
    }

    // The server gone and back on a new address, an exchange cut off on its
    // way: the sync says it failed, and nothing is lost or doubled afterwards.
    void failuresLoseNothingAndDoubleNothing()
    {
        const quint64 user = m_office->userId();
        QVERIFY(m_office->sync());
        stopServer();
        QVERIFY(m_office->store->setNote(user, 5, 1, QStringLiteral("сервер йўқ эди")));
        QString reason;
        QVERIFY(!m_office->sync(&reason));
        // The network works here: the server is what does not answer.
        QCOMPARE(reason, SyncFailure::unreachable());
        QCOMPARE(SyncFailure::text(reason), UserMessage().serverUnreachable());
        QCOMPARE(m_office->store->pendingCount(user), 1);
        serveAgain();
        for (int wait : { 0, 1, 3, 8 }) {
            QVERIFY(m_office->store->setBookmark(user, 5, quint32(10 + wait), true));
            m_office->cutOffSync(wait);
        }
        QVERIFY(m_office->sync());
        QCOMPARE(m_office->store->pendingCount(user), 0);
        QVERIFY(m_home->sync());
        QCOMPARE(m_home->state(), m_office->state());
        QVERIFY(m_home->state().contains(QStringLiteral("note:5:1=сервер йўқ эди")));
        for (int wait : { 0, 1, 3, 8 })
            QVERIFY(m_home->state().contains(QStringLiteral("bookmark:5:%1").arg(10 + wait)));
    }

    // The server refuses an exchange (the account keeps its most, or sends too fast): the
    // reader says why in the server's words, in its own alphabet, and keeps the change queued
    // until an exchange takes it.
    void aRefusedExchangeSaysWhyAndKeepsTheChange_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::newRow("quota") << 403 << QStringLiteral("Hisobingizda xatcho'plar va izohlar uchun joy qolmadi")
                               << QByteArray();
        QTest::newRow("pace") << 429
                              << QStringLiteral("Juda ko'p o'zgarish yuborildi, birozdan keyin yana urinib ko'riladi")
                              << QByteArray("7");
    }

    void aRefusedExchangeSaysWhyAndKeepsTheChange()
    {
        QFETCH(int, status);
        QFETCH(QString, said);
        QFETCH(QByteArray, retryAfter);
        const quint64 user = m_office->userId();
        QVERIFY(m_office->sync());
        CannedServer refusing(CannedServer::Transport::Tls);
        CannedServer::Answer answer;
        answer.status = status;
        answer.body = QJsonDocument(QJsonObject { { QStringLiteral("error"), said } }).toJson(QJsonDocument::Compact);
        if (!retryAfter.isEmpty())
            answer.headers.append({ "Retry-After", retryAfter });
        refusing.set(QStringLiteral("/newapi/sync/exchange"), answer);
        ServerConfig::setCurrent(ServerConfig(refusing.url(), refusing.caFile()));
        QVERIFY(m_office->store->setBookmark(user, 16, 1, true));
        QString reason;
        const bool synced = m_office->sync(&reason);
        ServerConfig::setCurrent(ServerConfig(serverUrl(), serverCa()));
        QVERIFY(!synced);
        QCOMPARE(refusing.count(QStringLiteral("/newapi/sync/exchange")), 1);
        QCOMPARE(SyncFailure::text(reason), shownServerText(said));
        QVERIFY(SyncFailure::text(reason) != UserMessage().serverError());
        QCOMPARE(m_office->store->pendingCount(user), 1);
        QVERIFY(m_office->sync());
        QCOMPARE(m_office->store->pendingCount(user), 0);
        QVERIFY(m_home->sync());
        QVERIFY(m_home->state().contains(QStringLiteral("bookmark:16:1")));
    }

    // Both computers send at the same moment, ten times over: the server numbers one
    // account's batches one after the other, and nothing of either is lost.
    void exchangesOfOneAccountAtOnceLoseNothing()
    {
        const quint64 user = m_home->userId();
        for (int round = 0; round < 10; ++round) {
            for (quint32 i = 0; i < 30; ++i) {
                QVERIFY(m_home->store->setBookmark(user, 6, 1000 + quint32(round) * 100 + i, true));
                QVERIFY(m_office->store->setNote(
                    user, 6, 5000 + quint32(round) * 100 + i, QStringLiteral("ишда %1").arg(i)));
            }
            QSignalSpy homeDone(m_home->network.get(), &NetworkManager::syncFinished);
            QSignalSpy officeDone(m_office->network.get(), &NetworkManager::syncFinished);
            m_home->network->requestSync();
            m_office->network->requestSync();
            QTRY_VERIFY_WITH_TIMEOUT(homeDone.count() == 1 && officeDone.count() == 1, 30000);
        }
        QVERIFY(m_home->sync());
        QVERIFY(m_office->sync());
        QCOMPARE(m_home->state(), m_office->state());
        const QString state = m_home->state();
        QCOMPARE(state.count(QStringLiteral("bookmark:6:")), 300);
        QCOMPARE(state.count(QStringLiteral("note:6:")), 300);
        QCOMPARE(m_home->store->pendingCount(user), 0);
        QCOMPARE(m_office->store->pendingCount(user), 0);
    }

    // 1,000 operations on three computers of one account, each on items of its
    // own, with syncs, exchanges cut off at random and the server restarted
    // halfway: in the end every computer, and a fourth that signs in fresh,
    // holds exactly the last state of every item.
    void randomRunEndsInTheModelsState()
    {
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u", seed);
        QRandomGenerator random(seed);
        std::vector<std::unique_ptr<Computer>> computers;
        for (const char* name : { "a", "b", "c" }) {
            computers.push_back(Computer::make(QLatin1String(name)));
            QVERIFY(computers.back()->signIn(email, password));
        }
        const quint64 user = computers.front()->userId();
        QMap<QString, QString> model; // line prefix -> full line (absent: nothing)
        for (int op = 0; op < 1000; ++op) {
            const int c = int(random.bounded(3));
            Computer& computer = *computers.at(size_t(c));
            const quint32 hadith = quint32(c * 100 + 1 + random.bounded(12));
            const quint32 roll = random.bounded(100);
            if (op == 500) {
                serveAgain();
            } else if (roll < 35) {
                const bool on = random.bounded(2) == 0;
                QVERIFY(computer.store->setBookmark(user, 9, hadith, on));
                const QString key = QStringLiteral("bookmark:9:%1").arg(hadith);
                if (on)
                    model[key] = key;
                else
                    model.remove(key);
            } else if (roll < 65) {
                const bool remove = random.bounded(4) == 0;
                const QString text = remove ? QString() : QStringLiteral("%1 ёзди, %2-амал").arg(computer.name).arg(op);
                QVERIFY(computer.store->setNote(user, 9, hadith, text));
                const QString key = QStringLiteral("note:9:%1").arg(hadith);
                if (remove)
                    model.remove(key);
                else
                    model[key] = key + QLatin1Char('=') + text;
            } else if (roll < 75) {
                const quint32 baab = 1 + random.bounded(30);
                QVERIFY(computer.store->setPlace(user, 20 + quint32(c), baab, hadith));
                const QString key = QStringLiteral("place:%1").arg(20 + c);
                model[key] = key + QStringLiteral("=%1:%2").arg(baab).arg(hadith);
            } else if (roll < 93) {
                QString reason;
                QVERIFY2(computer.sync(&reason), qPrintable(reason));
            } else {
                computer.cutOffSync(int(random.bounded(12)));
            }
        }
        // Two rounds: the first brings every change to the server, the second to every computer.
        for (int round = 0; round < 2; ++round) {
            for (auto& computer : computers)
                QVERIFY(computer->sync());
        }
        QStringList expected = model.values();
        expected.sort();
        const QString modelState = expected.join(QLatin1Char('\n'));
        for (auto& computer : computers) {
            QCOMPARE(computer->state(), modelState);
            QCOMPARE(computer->store->pendingCount(user), 0);
        }
        auto fresh = Computer::make(QStringLiteral("fresh"));
        QVERIFY(fresh->signIn(email, password));
        QVERIFY(fresh->sync());
        QCOMPARE(fresh->state(), modelState);
    }
};

QTEST_MAIN(TestAccountSync)
#include "tst_accountsync.moc"
