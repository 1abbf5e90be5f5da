// The account's sync and the reading places (context property "sync"): when the
// bookmarks, notes and places kept here are exchanged with the account, how the
// last exchange went, and where the reader is in each book. Every change is kept
// at once and queued for the account; the schedule says when the network thread
// syncs, and what a sync brings is shown without moving the reader.
#pragma once

#include "syncschedule.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantMap>

class AccountSyncStore;
class DbManager;
class NetworkManager;
class NetworkTaskWorker;

class Sync : public QObject
{
    Q_OBJECT
public:
    Sync(DbManager& db, NetworkTaskWorker* worker, QObject* parent = nullptr);

    // The store made on db's connection (after a damaged file may have been
    // replaced); the schedule starts with it.
    void start(AccountSyncStore* store);
    // Runs on the network thread when it starts.
    void listenTo(NetworkManager* network);
    // The book the reader has open (0: none): the places below are its own.
    void setOpenBook(quint32 bookId) { m_openBook = bookId; }
    // Something was changed here: a sync follows soon.
    void changed() { m_schedule.changed(); }
    // A sign-in (by password, code or social account) ended: when it succeeded, syncs may start.
    void signInEnded(bool success);
    // Signed out: no sync until someone signs in.
    void signedOut();
    // For tests: the schedule's intervals in milliseconds.
    void setIntervals(int afterChange, int periodic, int activationGap);
    // The signed-in account's id; 0 when nobody is signed in.
    quint64 signedInUserId();

    // A sync now, when signed in (the drawer's line, the start).
    Q_INVOKABLE void syncAccount();
    // "state": "off" (not signed in), "never", "syncing", "done", "failed";
    // "lastSynced" (a date, invalid when never); "reason" when failed; "pending": changes not yet on the server.
    Q_INVOKABLE QVariantMap syncStatus();

    // ---- Reading places
    // The reading place in the open book: "baabId" and "hadithId", both 0 when none is known.
    Q_INVOKABLE QVariantMap getBookPlace();
    // The reader is at this baab and hadith of the open book: kept, and synced.
    Q_INVOKABLE void recordPlace(uint baabId, uint hadithId);
    // The last place read as one setting (older versions' and the start's).
    Q_INVOKABLE uint getLastHadith();
    Q_INVOKABLE bool updateLastHadith(uint hadithId);
    Q_INVOKABLE uint getLastBaab();
    Q_INVOKABLE bool updateLastBaab(uint baabId);
    Q_INVOKABLE uint getLastBookDb();
    Q_INVOKABLE bool updateLastBookDb(uint bookDbId);

signals:
    void syncStatusChanged();
    // Bookmarks, notes or places shown here changed (a sync brought them, or the session ended).
    void shownMarksChanged();

private slots:
    void onSyncFinished();
    void onSyncFailed(const QString& reason);

private:
    DbManager& m_db;
    NetworkTaskWorker* m_worker;
    AccountSyncStore* m_store = nullptr;
    SyncSchedule m_schedule;
    quint32 m_openBook = 0;
    QString m_state = QStringLiteral("never");
    // The last failure's kind (SyncFailure), not its words.
    QString m_reason;
    QDateTime m_lastDone;
};
