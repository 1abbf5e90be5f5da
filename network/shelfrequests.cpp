// The book list with its covers, and the book download streamed into
// "<id>.dbtmp" and installed.
#include "bookinstall.h"
#include "databasefiles.h"
#include "logmacros.h"
#include "networklogging.h"
#include "networkmanager.h"
#include "paths.h"
#include "safehtml.h"
#include "servertext.h"
#include "sessiontag.h"
#include "textformat.h"
#include "urlconstants.h"
#include "usermessage.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkRequest>

// ---------------------------------------------------------- book list ---

void NetworkManager::requestBookList(bool quiet, const Answer& answered)
{
    // Unlike the news request, a missing session doesn't stop this one; only a profile that can't
    // be read answers unsent.
    bool ok = false;
    const Profile profile = m_dbManager.getProfile(ok);
    if (!ok) {
        ApiOutcome unsent;
        unsent.unsent = true;
        answered(unsent);
        return;
    }
    ApiRequest request;
    request.address = QUrl(url(QStringLiteral("ravsal")));
    request.method = ApiRequest::Method::Get;
    // Without a session id, the list is asked for with no sessionID item at all.
    if (!profile.sessionId().isEmpty()) {
        request.fields.addQueryItem(QStringLiteral("sessionID"), profile.sessionId());
        lDebug(networkManagerLog) << "session id: " << sessionTag(profile.sessionId());
    }
    lDebug(networkManagerLog) << "requesting book list: " << request.address.path(QUrl::FullyDecoded);
    request.logContext = "onBookListRequestFinished";
    request.finishedLog = QStringLiteral("book List request finished: %1");
    request.answer = answered;
    // After a transport error the shelf shows the stored list.
    request.outcomeAfterTransportError = true;
    request.answeredStatuses = { 401 };
    request.quiet = quiet;
    request.interpret = [this](const ApiAnswer& answer) -> std::optional<bool> {
        // Unlike news/latest, a 401 here counts as success once the session has ended.
        if (answer.httpStatus == 401) {
            // The shelf stays as stored; the user is asked to sign in again.
            endExpiredSession(answer.logContext);
            return true;
        }
        const QJsonValue data = answer.object().value(QLatin1String("data"));
        // A "data" that is missing or not an array is a client error, and nothing from the list is
        // stored.
        if (!data.isArray()) {
            lCriticalIn(networkManagerLog, answer.logContext) << "json not contains key: data";
            answer.outcome->error = UserMessage().clientError();
            return false;
        }
        // The list is stored before interpret returns true, so the caller's answer comes only once
        // the database holds it.
        storeBookList(data.toArray(), answer.logContext);
        return true;
    };
    send(request);
}

// Each element updates the stored book with the same id, starting from what getBook returns.
// Fields the list doesn't set, such as the current database version, keep their stored values.
void NetworkManager::storeBookList(const QJsonArray& list, const char* logContext)
{
    for (const QJsonValue& value : list) {
        const QVariantMap element = value.toObject().toVariantMap();
        const uint id = element.value(QStringLiteral("ID")).toUInt();
        // A missing, zero or non-numeric "ID" reads as 0, and that element is skipped without
        // touching the database.
        if (id == 0) {
            lWarningIn(networkManagerLog, logContext) << "book without an id skipped";
            continue;
        }
        Book book = m_dbManager.getBook(id);
        // The id is set on whatever getBook returned, so the row that is saved is the one for this
        // id.
        book.setId(id);
        // Names are text wherever they show; descriptions name nothing to load.
        book.setName(removeTags(element.value(QStringLiteral("title")).toString()));
        // Only exactly 1 counts as purchased, while "isready" accepts any non-zero value.
        book.setPurchased(element.value(QStringLiteral("purchased")).toInt() == 1);
        book.setDescription(withoutExternalResources(element.value(QStringLiteral("description")).toString()));
        book.setPrice(element.value(QStringLiteral("price")).toUInt());
        book.setIsReady(element.value(QStringLiteral("isready")).toInt() != 0);
        book.setContent(withoutExternalResources(element.value(QStringLiteral("contents")).toString()));
        book.setLastDbVersion(element.value(QStringLiteral("db_version")).toUInt());
        // A book seen for the first time takes the latest version as its current one. After that
        // only lastDbVersion follows the list. A stored current version of 3 with "db_version" 5
        // becomes current 3 and last 5; a new book with 5 gets 5 for both.
        if (book.currentDbVersion() == 0)
            book.setCurrentDbVersion(book.lastDbVersion());
        m_dbManager.saveBook(book);
        // A cover is requested only when no file exists at the book's cover path, so an existing
        // file is kept even if the list's "image" address has changed.
        if (QFile::exists(bookCoverPath(id)))
            lDebugIn(networkManagerLog, logContext)
                << "book image is exist"; // kept as written: logs and tests match this text
        else
            m_imageDownloader.requestFileDownload(QUrl(element.value(QStringLiteral("image")).toString()), id);
    }
}

// ------------------------------------------------------ book download ---

void NetworkManager::requestMediaDownload(uint mediaId)
{
    // Every early exit below either emits bookDownloadFailed and then endInstall(false), or defers
    // the download. Either way the caller always hears an end.
    bool ok = false;
    const Profile profile = m_dbManager.getProfile(ok);
    if (!ok) {
        lCritical(networkManagerLog) << "Error on getting session id";
        // A download asked for never ends without a word.
        emit bookDownloadFailed(mediaId, UserMessage().clientError());
        endInstall(mediaId, false);
        return;
    }
    // The file of a download whose index is being built is not written again
    // before its install has ended.
    if (m_installs.contains(mediaId)) {
        lInfo(networkManagerLog) << "book" << mediaId << "is downloaded again once its install has ended";
        if (!m_downloadsAfterInstall.contains(mediaId))
            m_downloadsAfterInstall << mediaId;
        return;
    }
    const Book book = m_dbManager.getBook(mediaId);
    QUrlQuery fields;
    fields.addQueryItem(QStringLiteral("sessionID"), profile.sessionId());
    fields.addQueryItem(QStringLiteral("id"), QString::number(mediaId));
    // The version asked for is also kept on the reply as "lastDbVersion", and that is the version
    // recorded when the book is installed.
    fields.addQueryItem(QStringLiteral("dbVersion"), QString::number(book.lastDbVersion()));
    // Any reply held under URL_DOWNLOADMEDIA goes to networkAbort before the same key takes the
    // new reply at the end.
    networkAbort(UrlConstants::URL_DOWNLOADMEDIA);

    QUrl address(url(QStringLiteral("site/downloadmedia")));
    address.setQuery(fields);
    lInfo(networkManagerLog) << "requesting download request: " << address.path(QUrl::FullyDecoded);
    lInfo(networkManagerLog) << "sessionId: " << sessionTag(profile.sessionId());
    lInfo(networkManagerLog) << "bookId: " << mediaId;
    lInfo(networkManagerLog) << "dbVersion: " << book.lastDbVersion();

    // m_downloadFile is shared by all downloads; closing it here stops a previous reply's chunks
    // from reaching the new file.
    if (m_downloadFile.isOpen())
        m_downloadFile.close();
    // No log of an earlier download that broke off may stay beside the new file.
    QString stale;
    // A log that can't be removed only causes a warning; the download still goes on.
    if (!DatabaseFiles::remove(bookDownloadPath(mediaId), stale, false))
        lWarning(networkManagerLog) << "A log of an earlier download could not be removed:" << stale;
    m_downloadFile.setFileName(bookDownloadPath(mediaId));
    // Truncate empties any leftover partial file. Unbuffered skips QIODevice's own buffer, so each
    // write in onReadyRead reaches the file at once.
    if (!m_downloadFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        lCritical(networkManagerLog) << "Failed to open:" << m_downloadFile.fileName();
        emit bookDownloadFailed(mediaId, UserMessage().clientError());
        endInstall(mediaId, false);
        return;
    }
    QNetworkReply* reply = post(address, fields, false, false, Connection::OwnForThisRequest);
    connect(reply, &QNetworkReply::finished, this, &NetworkManager::onDownloadMediaFinished);
    // The slots receive only sender(), so the id and version travel on the reply, and every later
    // slot reads them from there.
    reply->setProperty("id", mediaId);
    reply->setProperty("lastDbVersion", book.lastDbVersion());
    // loggableUrl puts a tag in place of the session id in the logged query.
    lDebug(networkManagerLog) << "url: " << loggableUrl(reply->url());
    connect(reply, &QNetworkReply::readyRead, this, &NetworkManager::onReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this, &NetworkManager::onDownloadProgress);
    // Registered under this key so that cancelMediaDownload and the next download request can find
    // it.
    m_activeRequests.insert(UrlConstants::URL_DOWNLOADMEDIA, reply);
}

void NetworkManager::cancelMediaDownload(uint bookId)
{
    // By book, not by kind: the transfer running now may already be the next book's.
    QNetworkReply* reply = m_activeRequests.value(UrlConstants::URL_DOWNLOADMEDIA);
    // A different book's id leaves the transfer running. abort() makes the reply finish with an
    // error, so onDownloadMediaFinished ends it as not installed and the partial file is removed.
    if (reply && reply->property("id").toUInt() == bookId) {
        lInfo(networkManagerLog) << "the download of book" << bookId << "is cancelled";
        reply->abort();
    }
}

void NetworkManager::onReadyRead()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply) {
        lCritical(networkManagerLog) << "void NetworkManager::onReadyRead()"
                                     << "reply is null";
        return;
    }
    // Every chunk is read out in full and first tried as JSON.
    const QByteArray chunk = reply->readAll();
    // A refusal is a chunk that parses entirely as JSON and has "fail" in data.status[0].status.
    // Book bytes don't parse as JSON and are written. A refusal's chunk isn't written, and its end
    // still passes through onDownloadMediaFinished.
    if (reply->error() == QNetworkReply::NoError) {
        // A refusal arrives as a small JSON answer instead of the book.
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(chunk, &error);
        if (error.error == QJsonParseError::NoError) {
            const QJsonArray list
                = document.object().value(QLatin1String("data")).toObject().value(QLatin1String("status")).toArray();
            const QJsonObject status = list.isEmpty() ? QJsonObject() : list.first().toObject();
            if (status.value(QLatin1String("status")).toString() == QLatin1String("fail")) {
                lWarning(networkManagerLog) << "msg from server: " << chunk;
                const QString said = shownServerText(status.value(QLatin1String("msg")).toString());
                emit bookDownloadFailed(reply->property("id").toUInt(), said);
                return;
            }
        }
    }
    // Once a write has failed, the file stays closed and later chunks are dropped. A short write
    // closes the file and aborts the reply, so the finish handler removes the partial download.
    if (m_downloadFile.isOpen() && m_downloadFile.write(chunk) != chunk.size()) {
        lCritical(networkManagerLog) << "Writing the downloaded book failed:" << m_downloadFile.errorString();
        emit bookDownloadFailed(reply->property("id").toUInt(), UserMessage().clientError());
        m_downloadFile.close();
        reply->abort();
    }
}

void NetworkManager::onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    // Until the size is known the progress is indeterminate.
    const int percent = bytesTotal > 0 ? int(bytesReceived * 100 / bytesTotal) : -1;
    lInfo(networkManagerLog) << "downloading:" << percent << " %";
    if (auto* reply = qobject_cast<QNetworkReply*>(sender()))
        emit bookDownloadProgress(reply->property("id").toUInt(), percent);
}

void NetworkManager::onDownloadMediaFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    lDebug(networkManagerLog) << "downloading finished:";
    // The file is flushed and closed before the install starts, so the preparation reads a
    // complete file.
    if (m_downloadFile.isOpen()) {
        m_downloadFile.flush();
        m_downloadFile.close();
    }
    bool preparing = false;
    // Without a sender the id is 0, and endInstall then removes no file.
    const uint bookId = reply ? reply->property("id").toUInt() : 0;
    // An install needs no transport error, a "DBToken" header and a key that passes
    // isWellFormedKey. Anything else ends the download as not installed, and the partial file is
    // removed.
    if (reply && reply->error() == QNetworkReply::NoError && reply->hasRawHeader("DBToken")) {
        const QByteArray key = reply->rawHeader("DBToken");
        if (!BookInstall::isWellFormedKey(key)) {
            lCritical(networkManagerLog) << QStringLiteral("The key of the download is not 64 hexadecimal digits");
            emit bookDownloadFailed(bookId, UserMessage().clientError());
        } else {
            // The index is built on a thread of its own; this one answers other
            // requests meanwhile, and the download ends when the install has.
            m_installs.insert(bookId, PendingInstall { key, reply->property("lastDbVersion").toUInt() });
            lInfo(networkManagerLog) << "book" << bookId << "is in; its search index is built before it is installed";
            emit bookPreparing(bookId);
            m_bookPreparation.prepare(bookId, key);
            preparing = true;
        }
    }
    release(reply);
    // While preparation runs, endInstall is left to onBookPrepared.
    if (!preparing)
        endInstall(bookId, false);
}

void NetworkManager::onBookPrepared(quint32 bookId, bool prepared, const QString& error)
{
    // take() removes the entry, so a later download request for this book is no longer deferred.
    const PendingInstall pending = m_installs.take(bookId);
    QString failure = error;
    // finish runs only after a successful preparation. The failure text starts as the
    // preparation's error and reaches the log together with whatever finish leaves in it.
    const bool outcome = prepared && BookInstall::finish(m_dbManager, bookId, pending.key, pending.version, failure);
    if (outcome) {
        // Kept with the account at once, not only at sign-out: a crash loses no key.
        m_dbManager.setBookDownloadStatus(bookId, true);
        m_dbManager.keepSignedInAccountBooks();
    } else {
        lCritical(networkManagerLog) << failure;
        emit bookDownloadFailed(bookId, UserMessage().clientError());
    }
    // Runs on success and on failure, so bookDownloadFinished and any queued download always
    // follow the preparation.
    endInstall(bookId, outcome);
}

void NetworkManager::endInstall(uint bookId, bool installed)
{
    // A refused, cancelled or failed download leaves no partial book behind;
    // the installed book, if any, is untouched.
    QString error;
    // Only a download that wasn't installed and has a real id has its partial file removed.
    if (!installed && bookId != 0 && !DatabaseFiles::remove(bookDownloadPath(bookId), error))
        lWarning(networkManagerLog) << "The partial download could not be removed:" << bookDownloadPath(bookId);
    emit bookDownloadFinished(bookId, installed);
    // The queued download starts only after bookDownloadFinished, so listeners see this end before
    // the next download begins. removeAll drops the entry first, so the download runs once.
    if (m_downloadsAfterInstall.removeAll(bookId) > 0)
        requestMediaDownload(bookId);
}

// ------------------------------------------------------ purchase page ---

void NetworkManager::requestPurchasePage(uint bookId, bool latin, const Answer& answered)
{
    bool ok = false;
    const Profile profile = m_dbManager.getProfile(ok);
    // A missing profile or session answers with a session-expired message, and no request is sent.
    if (!ok || profile.sessionId().isEmpty()) {
        answered({ false, UserMessage().sessionExpired(), {} });
        return;
    }
    ApiRequest request;
    request.path = QStringLiteral("site/purchasecode");
    request.fields.addQueryItem(QStringLiteral("sessionID"), profile.sessionId());
    request.fields.addQueryItem(QStringLiteral("id"), QString::number(bookId));
    lDebug(networkManagerLog) << "requesting a purchase code for book" << bookId;
    request.logContext = "onPurchaseCodeFinished";
    request.finishedLog = QStringLiteral("purchase code request finished: %1");
    request.answer = answered;
    // The missing-route statuses and 401 are listed so that interpret handles them itself.
    request.answeredStatuses = missingRouteStatuses() << 401;
    const QString session = profile.sessionId();
    // ok: the page's address is in the outcome's data ("address").
    request.interpret = [this, bookId, latin, session](const ApiAnswer& answer) -> std::optional<bool> {
        if (answer.httpStatus == 401) {
            endExpiredSession(answer.logContext);
            answer.outcome->error = UserMessage().sessionExpired();
            return false;
        }
        // The fallback page carries the session id and no "lang" item.
        if (answer.routeMissing()) {
            // A server without one-time codes has only the page that takes the session;
            // a book it does not know is said by that page.
            lInfoIn(networkManagerLog, answer.logContext) << "no purchase codes:" << answer.httpStatus;
            QUrl page(url(QStringLiteral("site/payment")));
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("id"), QString::number(bookId));
            query.addQueryItem(QStringLiteral("sessionID"), session);
            page.setQuery(query);
            answer.outcome->data.insert(QStringLiteral("address"), page.toString(QUrl::FullyEncoded));
            return true;
        }
        const QString code
            = answer.object().value(QLatin1String("data")).toObject().value(QLatin1String("code")).toString();
        // An empty or missing code shows the server's "error" text, escaped and bounded by
        // shownServerText, or the generic server error when there is none.
        if (code.isEmpty()) {
            const QString said = answer.object().value(QLatin1String("error")).toString();
            answer.outcome->error = said.isEmpty() ? UserMessage().serverError() : shownServerText(said);
            return false;
        }
        // The address carries a code that is good for minutes and this book only,
        // never the session: it ends up in the browser's history.
        QUrl page(url(QStringLiteral("site/payment")));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("id"), QString::number(bookId));
        query.addQueryItem(QStringLiteral("code"), code);
        // latin selects "lat" and otherwise "cyr".
        query.addQueryItem(QStringLiteral("lang"), latin ? QStringLiteral("lat") : QStringLiteral("cyr"));
        page.setQuery(query);
        // FullyEncoded turns the code and id into URL-safe text before the address is handed on.
        answer.outcome->data.insert(QStringLiteral("address"), page.toString(QUrl::FullyEncoded));
        return true;
    };
    send(request);
}
