// The request recipe, the error classifier, the certificate policy and abort.
// The requests themselves are in accountrequests.cpp, socialrequests.cpp,
// shelfrequests.cpp and newsrequests.cpp.
#include "networkmanager.h"
#include "errorclass.h"
#include "logmacros.h"
#include "networklogging.h"
#include "serverconfig.h"
#include "sessiontag.h"
#include "timeout.h"
#include "urlconstants.h"
#include "usermessage.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSysInfo>

namespace {
// A JSON answer larger than this is no answer of ours; it is not held in memory.
constexpr qint64 maxAnswerBytes = 8 * 1024 * 1024;
}

NetworkManager::NetworkManager(QObject* parent)
    : QObject(parent)
    , m_accessManager(new QNetworkAccessManager(this))
    , m_downloadAccessManager(new QNetworkAccessManager(this))
{
    connect(&m_imageDownloader, &ImageDownloader::downloadImageFinished, this, &NetworkManager::downloadImageFinished);
    connect(&m_bookPreparation, &BookPreparation::prepared, this, &NetworkManager::onBookPrepared);
}

// The access managers are children: they go with this object, on its thread.
NetworkManager::~NetworkManager() = default;

void NetworkManager::setSocialLoginPolling(int firstDelayMs, int retryDelayMs, int maxAttempts)
{
    m_socialFirstDelay = firstDelayMs;
    m_socialRetryDelay = retryDelayMs;
    m_socialMaxAttempts = maxAttempts;
}

QString NetworkManager::url(const QString& path) const
{
    return QStringLiteral("%1%2").arg(ServerConfig::current().apiBase(), path);
}

void NetworkManager::addOsField(QUrlQuery& fields)
{
    fields.addQueryItem(
        QStringLiteral("os"), QStringLiteral("%1 %2").arg(QSysInfo::productType(), QSysInfo::productVersion()));
}

void NetworkManager::addClientFields(QUrlQuery& fields)
{
    addOsField(fields);
    fields.addQueryItem(QStringLiteral("ver"), QStringLiteral("1.0.1"));
    fields.addQueryItem(QStringLiteral("type"), QStringLiteral("ravsal"));
}

QNetworkReply* NetworkManager::send(const ApiRequest& request)
{
    const QUrl address = request.address.isValid() ? request.address : QUrl(url(request.path));
    if (request.replacesRunning)
        networkAbort(request.activeSlot);
    QNetworkReply* reply = request.method == ApiRequest::Method::Get
        ? get(address, request.fields)
        : post(address, request.fields, request.plusEscaped);
    if (request.activeSlot != 0)
        m_activeRequests.insert(request.activeSlot, reply);
    m_pending.insert(reply, request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { handleReply(reply); });
    return reply;
}

void NetworkManager::sendAsked(ApiRequest request, const ApiAnswerFunction& answered)
{
    request.answer = answered;
    if (request.withSession) {
        bool ok = false;
        const Profile stored = m_dbManager.getProfile(ok);
        if (!ok || stored.sessionId().isEmpty()) {
            answered({ false, UserMessage().sessionExpired(), {} });
            return;
        }
        request.fields.addQueryItem(QStringLiteral("sessionID"), stored.sessionId());
        request.answeredStatuses << 401;
        request.interpret
            = [this, interpret = std::move(request.interpret)](const ApiAnswer& answer) -> std::optional<bool> {
            if (answer.httpStatus == 401) {
                endExpiredSession(answer.logContext);
                answer.outcome->error = UserMessage().sessionExpired();
                return false;
            }
            return interpret ? interpret(answer) : std::optional<bool>(true);
        };
    }
    send(request);
}

void NetworkManager::handleReply(QNetworkReply* reply)
{
    const ApiRequest request = m_pending.take(reply);
    if (!request.finishedLog.isEmpty()) {
        const QString path = reply->url().path(QUrl::FullyDecoded);
        if (request.finishedLog.contains(QLatin1String("%1")))
            lDebugIn(networkManagerLog, request.logContext) << request.finishedLog.arg(path);
        else
            lDebugIn(networkManagerLog, request.logContext) << qPrintable(request.finishedLog);
    }
    const QByteArray body = reply->readAll();
    if (!request.resultLog.isEmpty())
        lDebugIn(networkManagerLog, request.logContext) << qPrintable(request.resultLog) << loggableBody(body);

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool answered = request.answeredStatuses.contains(status);
    std::optional<bool> outcome;
    ApiOutcome asked;
    if (reply->property("oversize").toBool()) {
        // Aborted as too large while it came: the same answer as one too large once in.
        asked.error = UserMessage().clientError();
        outcome = false;
    } else if (reply->error() != QNetworkReply::NoError && !answered) {
        // onError has raised the error class already.
        outcome = request.outcomeAfterTransportError;
        if (request.transportFailed)
            request.transportFailed(int(reply->error()), status);
    } else {
        ApiAnswer answer;
        answer.reply = reply;
        answer.logContext = request.logContext;
        answer.httpStatus = answered ? status : 200;
        answer.body = body;
        answer.outcome = &asked;
        const bool readable = parse(body, answer.document);
        // An error status the request reads itself often comes as a page, not JSON.
        if (!readable && request.needsJson && !answered) {
            asked.error = UserMessage().clientError();
            outcome = false;
        } else {
            outcome = request.interpret ? request.interpret(answer) : std::optional<bool>(true);
        }
    }
    release(reply);
    // No outcome: the request goes on (a poll), and its next request answers.
    if (request.answer && outcome) {
        asked.ok = *outcome;
        request.answer(asked);
    }
}

QNetworkReply* NetworkManager::post(
    const QUrl& url, const QUrlQuery& fields, bool plusEscaped, bool withTimeout, Connection connection)
{
    QNetworkRequest request(url);
    request.setSslConfiguration(ServerConfig::current().sslConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QString body = fields.query(QUrl::FullyEncoded);
    if (plusEscaped)
        body.replace(QLatin1Char('+'), QLatin1String("%2B"));
    QNetworkAccessManager* manager = m_accessManager;
    if (connection == Connection::OwnForThisRequest) {
        manager = m_downloadAccessManager;
        request.setRawHeader("Connection", "close");
    }
    QNetworkReply* reply = manager->post(request, body.toUtf8());
    connectReply(reply, withTimeout);
    return reply;
}

QNetworkReply* NetworkManager::get(QUrl url, const QUrlQuery& query)
{
    if (!query.isEmpty())
        url.setQuery(query.query());
    QNetworkRequest request(url);
    request.setSslConfiguration(ServerConfig::current().sslConfiguration());
    request.setRawHeader("Accept", "application/json");
    QNetworkReply* reply = m_accessManager->get(request);
    connectReply(reply, true);
    return reply;
}

void NetworkManager::connectReply(QNetworkReply* reply, bool withTimeout)
{
    connect(reply, &QNetworkReply::sslErrors, this, &NetworkManager::onSslErrors);
    connect(reply, &QNetworkReply::errorOccurred, this, &NetworkManager::onError);
    if (withTimeout) {
        new Timeout(m_requestTimeout, reply);
        connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
            if (received > maxAnswerBytes && reply->isRunning()) {
                lWarningIn(networkManagerLog, "connectReply")
                    << "Answer larger than" << maxAnswerBytes << "bytes, aborted:" << reply->url().path();
                reply->setProperty("oversize", true);
                reply->abort();
            }
        });
    }
}

bool NetworkManager::parse(const QByteArray& body, QJsonDocument& document) const
{
    if (body.size() > maxAnswerBytes) {
        lCritical(networkManagerLog) << "Answer larger than" << maxAnswerBytes << "bytes is not read:" << body.size();
        return false;
    }
    QJsonParseError error;
    document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        lCritical(networkManagerLog) << QStringLiteral("JSON parse error: %1").arg(error.errorString());
        return false;
    }
    return true;
}

void NetworkManager::release(QNetworkReply* reply)
{
    if (!reply)
        return;
    for (auto it = m_activeRequests.begin(); it != m_activeRequests.end();) {
        if (it.value() == reply)
            it = m_activeRequests.erase(it);
        else
            ++it;
    }
    reply->deleteLater();
}

void NetworkManager::endExpiredSession(const char* logContext)
{
    lWarningIn(networkManagerLog, logContext) << "The server no longer knows the stored session; signed out";
    // Only the session ends: the shelf, the downloaded books and every bookmark,
    // note and place stay readable here, offline too, until someone signs in.
    m_dbManager.endSession();
    emit sessionExpired();
}

bool NetworkManager::storeSignedInProfile()
{
    // Rows are replaced by user id; another user's row would otherwise stay first.
    bool ok = false;
    const quint64 before = m_dbManager.getProfile(ok).id();
    if (ok && before != m_profile.id()) {
        // The account before (its session lapsed) keeps its shelf for its next sign-in.
        if (before != 0)
            m_dbManager.putAsideShelf(before);
        m_dbManager.deleteProfile();
    }
    if (!m_dbManager.saveProfile(m_profile))
        return false;
    // The books this account downloaded before open at once, without a download.
    if (m_profile.id() != 0)
        m_dbManager.restoreAccountBooks(m_profile.id());
    return true;
}

void NetworkManager::onError(QNetworkReply::NetworkError errorCode)
{
    lWarning(networkManagerLog) << "Error";
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        lWarning(networkManagerLog) << QStringLiteral("Status code not valid; Error code: %2; Error: %3")
                                           .arg(int(errorCode))
                                           .arg(reply->errorString());
    } else {
        if (status.toInt() == 200)
            return;
        lWarning(networkManagerLog) << QStringLiteral("Status code: %1; Error code: %2; Error: %3")
                                           .arg(status.toInt())
                                           .arg(int(errorCode))
                                           .arg(reply->errorString());
    }
    // The request reads this answer itself and tells the user what it means,
    // or it is one the user does not wait for.
    const auto pending = m_pending.constFind(reply);
    if (pending != m_pending.cend()
        && (pending->quiet || (status.isValid() && pending->answeredStatuses.contains(status.toInt()))))
        return;
    const bool timedOut = !reply->property("timeout").toString().isEmpty();
    switch (classifyError(status, errorCode, timedOut)) {
    case ErrorClass::AuthenticationRequired:
        emit authenticationRequired();
        break;
    case ErrorClass::UserBlocked:
        emit userBlocked();
        break;
    case ErrorClass::Client:
        emit clientError();
        break;
    case ErrorClass::Server:
        emit serverError();
        break;
    case ErrorClass::Unknown:
        emit unknownError();
        break;
    case ErrorClass::Timeout:
        emit timeoutError();
        break;
    case ErrorClass::Internet:
        emit internetError();
        break;
    case ErrorClass::ServerUnreachable:
        emit serverUnreachable();
        break;
    case ErrorClass::None:
        break;
    }
    if (status.isValid())
        lInfo(networkManagerLog) << "Server response: " << reply->errorString();
}

// Certificates are verified: an error is logged and the request fails (Qt
// aborts the handshake because the errors are not ignored).
void NetworkManager::onSslErrors(const QList<QSslError>& errors)
{
    lCritical(networkManagerLog) << "SSL errors:" << errors;
}

void NetworkManager::networkAbort(int urlName)
{
    lDebug(networkManagerLog) << "== 4 =="; // kept as written: logs and tests match this text
    for (auto it = m_activeRequests.cbegin(); it != m_activeRequests.cend(); ++it)
        lDebug(networkManagerLog) << QStringLiteral("request %1: %2").arg(it.key()).arg(loggableUrl(it.value()->url()));
    // A social sign-in cancelled between two state checks has no reply
    // running, yet the user expects the polling to end.
    if (urlName == UrlConstants::URL_SOCIAL_LOGIN || urlName == 0)
        m_socialStop = true;
    if (urlName != 0) {
        QNetworkReply* reply = m_activeRequests.value(urlName);
        if (!reply)
            return;
        lDebug(networkManagerLog) << QStringLiteral("stopping network request: %1").arg(loggableUrl(reply->url()));
        m_socialStop = true;
        reply->abort();
        return;
    }
    if (m_activeRequests.isEmpty()) {
        lDebug(networkManagerLog) << "All network requests have already stopped";
        return;
    }
    lDebug(networkManagerLog) << "stopping all network requests ...";
    m_socialStop = true;
    // The handlers of aborted replies edit the table: abort a copy.
    const QHash<int, QNetworkReply*> running = m_activeRequests;
    for (auto it = running.cbegin(); it != running.cend(); ++it) {
        lDebug(networkManagerLog) << "url: " << loggableUrl(it.value()->url());
        it.value()->abort();
        lDebug(networkManagerLog) << QStringLiteral("stopping network request: %1").arg(it.key());
    }
}
