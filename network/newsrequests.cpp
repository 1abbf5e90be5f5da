// The publisher's latest news, stored in the application database.
#include "logmacros.h"
#include "networklogging.h"
#include "networkmanager.h"
#include "safehtml.h"
#include "textformat.h"
#include "urlconstants.h"
#include "usermessage.h"

#include <QJsonArray>
#include <QJsonObject>

// When the profile can't be read or has no session id, the caller is answered at once with an
// outcome marked unsent and nothing is sent. Otherwise the request goes to send(), and the lambda
// below turns the server's answer into the stored news and a true or false result.
void NetworkManager::requestNews(const Answer& answered)
{
    lDebug(networkManagerLog) << "requesting news ...";
    // One unsent outcome serves both early exits, so in either case the caller learns that the
    // request never left.
    ApiOutcome unsent;
    unsent.unsent = true;
    bool ok = false;
    const Profile profile = m_dbManager.getProfile(ok);
    if (!ok) {
        lCritical(networkManagerLog) << "Error in getting profile";
        answered(unsent);
        return;
    }
    if (profile.sessionId().isEmpty()) {
        lCritical(networkManagerLog) << "profile sessionid is empty";
        answered(unsent);
        return;
    }
    ApiRequest request;
    request.path = QStringLiteral("news/latest");
    request.method = ApiRequest::Method::Get;
    request.fields.addQueryItem(QStringLiteral("sessionID"), profile.sessionId());
    request.fields.addQueryItem(QStringLiteral("app"), QString::number(4));
    request.activeSlot = UrlConstants::URL_NEWS;
    request.replacesRunning = true;
    request.logContext = "onNewsRequestFinished";
    request.finishedLog = QStringLiteral("requesting news finished:");
    request.answer = answered;
    // The 401 branch at the top of interpret depends on this status being listed here.
    request.answeredStatuses = { 401 };
    request.interpret = [this](const ApiAnswer& answer) -> std::optional<bool> {
        // An expired session is ended and counts as a failure; nothing is stored.
        if (answer.httpStatus == 401) {
            endExpiredSession(answer.logContext);
            return false;
        }
        // A missing or non-boolean "status" reads as false, so an answer without it fails just as
        // a refusal does.
        if (!answer.object().value(QLatin1String("status")).toBool(false))
            return false;
        const QJsonValue news = answer.object().value(QLatin1String("data")).toObject().value(QLatin1String("news"));
        if (!news.isArray()) {
            lWarningIn(networkManagerLog, answer.logContext) << "json not contains key: news";
            return false;
        }
        // An empty array counts as success with nothing to store; news already in the database is
        // left as it is.
        if (news.toArray().isEmpty()) {
            lDebugIn(networkManagerLog, answer.logContext) << "No news";
            return true;
        }
        // A const array: iterating a temporary one would copy it (detach) first.
        const QJsonArray items = news.toArray();
        // Each element is saved as soon as it is read, and the first failed save stops the loop
        // with a client error. With three items and the second failing, the first stays stored and
        // the third is never read.
        for (const QJsonValue& value : items) {
            const QVariantMap element = value.toObject().toVariantMap();
            NewsItem item;
            // A missing or non-numeric "id" reads as 0 through toUInt.
            item.setId(element.value(QStringLiteral("id")).toUInt());
            // Stored as the window may show it: a title is text, an article names nothing to load.
            item.setTitle(removeTags(element.value(QStringLiteral("title")).toString()));
            item.setContent(withoutExternalResources(element.value(QStringLiteral("content")).toString()));
            item.setAddOn(element.value(QStringLiteral("added_on")).toULongLong());
            item.setExpireOn(element.value(QStringLiteral("expire_on")).toULongLong());
            if (!m_dbManager.saveNews(item)) {
                answer.outcome->error = UserMessage().clientError();
                return false;
            }
        }
        return true;
    };
    send(request);
}
