// One installation of the reader for the sync tests and benchmark: a data
// folder of its own (chosen by the application name while its connections open),
// its own network side, and the window's connection through which the reader edits.
#pragma once

#include "accountsyncstore.h"
#include "answerrecorder.h"
#include "dbmanager.h"
#include "networkmanager.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <memory>

struct Computer
{
    QString name;
    std::unique_ptr<NetworkManager> network;
    std::unique_ptr<DbManager> db;
    std::unique_ptr<AccountSyncStore> store;

    static std::unique_ptr<Computer> make(const QString& name)
    {
        const QString program = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(program + QLatin1Char('-') + name);
        TestSupport::freshAppDataLocation();
        DbManager().initDb();
        auto computer = std::make_unique<Computer>();
        computer->name = name;
        computer->network = std::make_unique<NetworkManager>();
        computer->db = std::make_unique<DbManager>();
        computer->store = std::make_unique<AccountSyncStore>(computer->db->connection());
        QCoreApplication::setApplicationName(program);
        return computer;
    }

    quint64 userId()
    {
        bool ok = false;
        const Profile profile = db->getProfile(ok);
        return ok && !profile.sessionId().isEmpty() ? profile.id() : 0;
    }

    bool signIn(const QString& login, const QString& password)
    {
        AnswerRecorder finished;
        network->requestUserLogin(login, password, finished);
        const std::optional<ApiOutcome> end = finished.nextEnd(20000);
        return end && end->ok;
    }

    // A whole sync; false with the reason when it failed.
    bool sync(QString* reason = nullptr)
    {
        QSignalSpy finished(network.get(), &NetworkManager::syncFinished);
        QSignalSpy failed(network.get(), &NetworkManager::syncFailed);
        network->requestSync();
        waitForEnd(finished, failed);
        if (!failed.isEmpty() && reason)
            *reason = failed.first().first().toString();
        return !finished.isEmpty();
    }

    // Runs the event loop until the sync ends (a real loop: polling would add its naps to every figure).
    void waitForEnd(const QSignalSpy& finished, const QSignalSpy& failed)
    {
        if (!finished.isEmpty() || !failed.isEmpty())
            return;
        QEventLoop loop;
        QObject::connect(network.get(), &NetworkManager::syncFinished, &loop, &QEventLoop::quit);
        QObject::connect(network.get(), &NetworkManager::syncFailed, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        if (finished.isEmpty() && failed.isEmpty())
            qWarning("%s: the sync did not end within a minute", qPrintable(name));
    }

    // A sync cut off after waitMs: the exchange on its way is aborted, as a
    // dropped connection would.
    void cutOffSync(int waitMs)
    {
        QSignalSpy failed(network.get(), &NetworkManager::syncFailed);
        QSignalSpy finished(network.get(), &NetworkManager::syncFinished);
        network->requestSync();
        if (waitMs > 0)
            QTest::qWait(waitMs);
        network->networkAbort(0);
        waitForEnd(finished, failed);
    }

    // Everything shown here, one line an item, sorted.
    QString state()
    {
        QStringList lines;
        QSqlQuery query(db->connection());
        query.exec(QStringLiteral("SELECT book_id, hadith_id FROM book_mark"));
        while (query.next())
            lines << QStringLiteral("bookmark:%1:%2").arg(query.value(0).toUInt()).arg(query.value(1).toUInt());
        query.exec(QStringLiteral("SELECT book_id, hadith_id, text FROM notes"));
        while (query.next())
            lines << QStringLiteral("note:%1:%2=%3")
                         .arg(query.value(0).toUInt())
                         .arg(query.value(1).toUInt())
                         .arg(query.value(2).toString());
        query.exec(QStringLiteral("SELECT book_id, baab_id, hadith_id FROM places"));
        while (query.next())
            lines << QStringLiteral("place:%1=%2:%3")
                         .arg(query.value(0).toUInt())
                         .arg(query.value(1).toUInt())
                         .arg(query.value(2).toUInt());
        lines.sort();
        return lines.join(QLatin1Char('\n'));
    }
};
