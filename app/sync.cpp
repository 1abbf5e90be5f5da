/*
 * Keeps the sync state shown to QML and the reading place for each book. SyncSchedule decides when
 * to sync; each syncDue hands requestSync to the worker's NetworkManager. That manager's signals,
 * wired in listenTo, update m_state, m_reason and m_lastDone. start must come before syncStatus or
 * any place call while signed in, because those use the store it hands over. Sign-in is read from
 * the stored profile on each call, not cached.
 */
#include "sync.h"
#include "accountsyncstore.h"
#include "dbmanager.h"
#include "networkmanager.h"
#include "networktaskworker.h"
#include "syncfailure.h"

#include <QGuiApplication>

Sync::Sync(DbManager& db, NetworkTaskWorker* worker, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_worker(worker)
{
}

quint64 Sync::signedInUserId()
{
    bool ok = false;
    const Profile profile = m_db.getProfile(ok);
    // Signed in means a stored profile with a session id; a profile without one gives 0.
    return ok && !profile.sessionId().isEmpty() ? profile.id() : 0;
}

void Sync::start(AccountSyncStore* store)
{
    m_store = store;
    connect(&m_schedule, &SyncSchedule::syncDue, this,
        [this] { m_worker->run([](NetworkManager& n) { n.requestSync(); }); });
    // Without a QGuiApplication, as in a core-only process, window activation is not watched.
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                m_schedule.windowActivated();
        });
    const bool signedIn = signedInUserId() != 0;
    // Starts as off when signed out, done when the store has a last sync time for the account, and
    // never otherwise.
    m_state = signedIn ? QStringLiteral("never") : QStringLiteral("off");
    if (signedIn && m_store->lastSynced(signedInUserId()).isValid())
        m_state = QStringLiteral("done");
    // Comes last because, when signed in, it makes a sync due at once, so the state must already
    // be set.
    m_schedule.setSignedIn(signedIn);
}

void Sync::setIntervals(int afterChange, int periodic, int activationGap)
{
    m_schedule.setIntervals(afterChange, periodic, activationGap);
}

// Runs on the network thread; the handlers run here.
void Sync::listenTo(NetworkManager* n)
{
    using N = NetworkManager;
    connect(n, &N::syncStarted, this, [this] {
        m_state = QStringLiteral("syncing");
        emit syncStatusChanged();
    });
    connect(n, &N::syncShownDataChanged, this, &Sync::shownMarksChanged);
    connect(n, &N::syncFinished, this, &Sync::onSyncFinished);
    connect(n, &N::syncFailed, this, &Sync::onSyncFailed);
    connect(n, &N::sessionExpired, this, [this] {
        // Ending the session clears this run's time and stops the schedule; shownMarksChanged lets
        // the pages redraw their marks.
        m_lastDone = QDateTime();
        m_schedule.setSignedIn(false);
        m_state = QStringLiteral("off");
        emit shownMarksChanged();
        emit syncStatusChanged();
    });
}

void Sync::signInEnded(bool success)
{
    // A reported success counts only when a session was actually stored; a failed sign-in changes
    // nothing.
    if (success && signedInUserId() != 0) {
        m_state = QStringLiteral("never");
        m_schedule.setSignedIn(true);
        emit syncStatusChanged();
    }
}

void Sync::signedOut()
{
    m_schedule.setSignedIn(false);
    m_lastDone = QDateTime();
    m_state = QStringLiteral("off");
    emit syncStatusChanged();
}

void Sync::onSyncFinished()
{
    m_state = QStringLiteral("done");
    m_reason.clear();
    m_lastDone = QDateTime::currentDateTime();
    emit syncStatusChanged();
}

void Sync::onSyncFailed(const QString& reason)
{
    // A failure arriving after sign-out shows as off rather than failed; the reason is kept in
    // both cases.
    m_state = signedInUserId() != 0 ? QStringLiteral("failed") : QStringLiteral("off");
    m_reason = reason;
    emit syncStatusChanged();
}

void Sync::syncAccount()
{
    m_schedule.now();
}

QVariantMap Sync::syncStatus()
{
    const quint64 userId = signedInUserId();
    QVariantMap status;
    // When signed out the state always reads off, whatever m_state holds.
    status.insert(QStringLiteral("state"), userId == 0 ? QStringLiteral("off") : m_state);
    // The store renews the time only every few minutes when nothing came: the run's own is newer.
    QDateTime last = userId == 0 ? QDateTime() : m_store->lastSynced(userId);
    // For example, if the store's time is minute 0 and this run finished at minute 3, minute 3 is
    // shown.
    if (userId != 0 && m_lastDone.isValid() && (!last.isValid() || m_lastDone > last))
        last = m_lastDone;
    status.insert(QStringLiteral("lastSynced"), last);
    // Told now, in the alphabet the reader has now.
    status.insert(QStringLiteral("reason"), m_reason.isEmpty() ? QString() : SyncFailure::text(m_reason));
    status.insert(QStringLiteral("pending"), userId == 0 ? 0 : m_store->pendingCount(userId));
    return status;
}

// ---------------------------------------------------------------- places ---

QVariantMap Sync::getBookPlace()
{
    QVariantMap place { { QStringLiteral("baabId"), 0u }, { QStringLiteral("hadithId"), 0u } };
    if (m_openBook == 0)
        return place;
    // A place kept for this book wins. The single last-place setting is used only when it names
    // this same book.
    if (const auto kept = m_store->place(m_openBook)) {
        place[QStringLiteral("baabId")] = kept->baabId;
        place[QStringLiteral("hadithId")] = kept->hadithId;
    } else if (m_db.getLastBookDb() == m_openBook) {
        // Kept by an older version: one place for the last book read.
        place[QStringLiteral("baabId")] = m_db.getLastBaab();
        place[QStringLiteral("hadithId")] = m_db.getLastHadith();
    }
    return place;
}

void Sync::recordPlace(uint baabId, uint hadithId)
{
    // Nothing is recorded when no book is open or the baab is 0.
    if (m_openBook == 0 || baabId == 0)
        return;
    const auto kept = m_store->place(m_openBook);
    // An unchanged place causes no write and schedules no sync.
    if (kept && kept->baabId == baabId && kept->hadithId == hadithId)
        return;
    // A sync is scheduled only when the store reports that it kept the place; changed() does
    // nothing while signed out.
    if (m_store->setPlace(signedInUserId(), m_openBook, baabId, hadithId))
        m_schedule.changed();
}

uint Sync::getLastHadith()
{
    return m_db.getLastHadith();
}

bool Sync::updateLastHadith(uint hadithId)
{
    return m_db.updateLastHadith(hadithId);
}

uint Sync::getLastBaab()
{
    return m_db.getLastBaab();
}

bool Sync::updateLastBaab(uint baabId)
{
    return m_db.updateLastBaab(baabId);
}

uint Sync::getLastBookDb()
{
    return m_db.getLastBookDb();
}

bool Sync::updateLastBookDb(uint bookDbId)
{
    return m_db.updateLastBookDb(bookDbId);
}
