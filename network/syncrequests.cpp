// The account's sync: this computer's queued changes out, the others' in,
// one exchange after the other until nothing is left on either side.
#include "accountsyncstore.h"
#include "errorclass.h"
#include "logmacros.h"
#include "networklogging.h"
#include "networkmanager.h"
#include "servertext.h"
#include "sessiontag.h"
#include "syncexchange.h"
#include "syncfailure.h"
#include "usermessage.h"

namespace {

// Pages of one sync, so that a server that never says "done" cannot hold it.
constexpr int maxRounds = 400;

// A request's room for changes: sessionID, cursor and the field names, generously.
SyncExchange::RequestBudget requestBudget()
{
    return SyncExchange::RequestBudget(512);
}

} // namespace

void NetworkManager::requestSync()
{
    if (m_syncRunning) {
        m_syncAgain = true;
        return;
    }
    bool ok = false;
    const Profile profile = m_dbManager.getProfile(ok);
    if (!ok || profile.id() == 0 || profile.sessionId().isEmpty())
        return;
    m_syncRunning = true;
    m_syncAgain = false;
    m_syncChangedLocal = false;
    m_syncRounds = 0;
    emit syncStarted();
    if (!AccountSyncStore(m_dbManager.connection()).beginAccount(profile.id())) {
        finishSync(false, SyncFailure::client());
        return;
    }
    AccountSyncStore store(m_dbManager.connection());
    SyncExchange::RequestBudget budget = requestBudget();
    sendSyncExchange(profile.id(), profile.sessionId(),
        store.changesToSend(profile.id(), SyncExchange::maxChanges,
            [&budget](const PendingChange& change) { return budget.take(change); }));
}

void NetworkManager::sendSyncExchange(quint64 userId, const QString& sessionId, const QList<PendingChange>& changes)
{
    const qint64 cursor = AccountSyncStore(m_dbManager.connection()).cursor(userId);
    ++m_syncRounds;

    ApiRequest request;
    request.address = QUrl(url(QStringLiteral("sync/exchange")));
    request.fields.addQueryItem(QStringLiteral("sessionID"), sessionId);
    request.fields.addQueryItem(QStringLiteral("cursor"), QString::number(cursor));
    // QUrlQuery takes "%25" in a value for an encoded "%": every "%" of a note is
    // escaped first so that the note arrives as written ("+" is escaped by plusEscaped).
    if (!changes.isEmpty())
        request.fields.addQueryItem(QStringLiteral("changes"),
            QString::fromUtf8(SyncExchange::changesJson(changes)).replace(QLatin1Char('%'), QLatin1String("%25")));
    request.plusEscaped = true;
    request.logContext = "onSyncExchangeFinished";
    request.finishedLog = QStringLiteral("sync exchange finished: %1");
    lDebug(networkManagerLog) << "sync exchange:" << changes.size() << "changes, cursor" << cursor
                              << sessionTag(sessionId);
    request.quiet = true;
    request.needsJson = false;
    // 403: the account keeps as much as the server allows; 429: it sent too much too fast.
    request.answeredStatuses = { 400, 401, 403, 429 };
    request.transportFailed = [this](int networkError, int httpStatus) {
        // No answer at all is the network or the server not answering; any refusal is the server's.
        if (httpStatus != 0)
            finishSync(false, SyncFailure::server());
        else if (classifyError(QVariant(), QNetworkReply::NetworkError(networkError), false)
            == ErrorClass::ServerUnreachable)
            finishSync(false, SyncFailure::unreachable());
        else
            finishSync(false, SyncFailure::internet());
    };
    request.interpret = [this, userId, sessionId, cursor](const ApiAnswer& answer) -> std::optional<bool> {
        if (answer.httpStatus == 401) {
            endExpiredSession(answer.logContext);
            finishSync(false, SyncFailure::session());
            return std::nullopt;
        }
        if (answer.httpStatus == 403 || answer.httpStatus == 429) {
            const QString said
                = answer.document.isObject() ? answer.object().value(QLatin1String("error")).toString() : QString();
            lWarningIn(networkManagerLog, answer.logContext) << "sync refused:" << answer.httpStatus << said;
            finishSync(false, SyncFailure::said(said));
            return std::nullopt;
        }
        SyncAnswer page;
        QString error;
        if (answer.httpStatus == 400 || answer.document.isNull()
            || !SyncExchange::readAnswer(answer.object(), cursor, page, error)) {
            lWarningIn(networkManagerLog, answer.logContext)
                << "sync answer refused:" << (answer.httpStatus == 400 ? QStringLiteral("400") : error);
            finishSync(false, SyncFailure::server());
            return std::nullopt;
        }
        // Signed out (or another account signed in) while the answer was on its way.
        bool ok = false;
        const Profile now = m_dbManager.getProfile(ok);
        if (!ok || now.id() != userId || now.sessionId() != sessionId) {
            finishSync(false, SyncFailure::session());
            return std::nullopt;
        }
        // The next exchange's changes are taken with the answer: one flush to disk a page.
        SyncExchange::RequestBudget budget = requestBudget();
        AccountSyncStore::NextExchange next;
        next.limit = SyncExchange::maxChanges;
        next.fits = [&budget](const PendingChange& change) { return budget.take(change); };
        bool changed = false;
        if (!AccountSyncStore(m_dbManager.connection())
                 .applyAnswer(userId, page, changed, m_syncRounds < maxRounds ? &next : nullptr)) {
            finishSync(false, SyncFailure::client());
            return std::nullopt;
        }
        m_syncChangedLocal = m_syncChangedLocal || changed;
        if (next.due)
            sendSyncExchange(userId, sessionId, next.changes);
        else
            finishSync(true);
        return std::nullopt;
    };
    send(request);
}

void NetworkManager::finishSync(bool ok, const QString& reason)
{
    m_syncRunning = false;
    // What pages before a failure brought is kept and shown.
    if (m_syncChangedLocal)
        emit syncShownDataChanged();
    m_syncChangedLocal = false;
    if (ok) {
        lInfo(networkManagerLog) << "sync done";
        emit syncFinished();
    } else {
        lWarning(networkManagerLog) << "sync failed:" << SyncFailure::text(reason);
        emit syncFailed(reason);
    }
    if (ok && m_syncAgain)
        requestSync();
}
