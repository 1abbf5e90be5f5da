// The publisher's latest news, stored in the application database.
#include "logmacros.h"
#include "networklogging.h"
#include "networkmanager.h"
#include "urlconstants.h"
#include "usermessage.h"

#include <QJsonArray>
#include <QJsonObject>

void NetworkManager::requestNews()
{
    lDebug(networkManagerLog) << "requesting news ...";
    QUrl address(url(QStringLiteral("news/latest")));
    bool ok = false;
    const Profile profile = m_dbManager.getProfile(ok);
    if (!ok) {
        lCritical(networkManagerLog) << "Error in getting profile";
        return;
    }
    if (profile.sessionId().isEmpty()) {
        lCritical(networkManagerLog) << "profile sessionid is empty";
        return;
    }
    networkAbort(UrlConstants::URL_NEWS);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("sessionID"), profile.sessionId());
    query.addQueryItem(QStringLiteral("app"), QString::number(4));
    m_activeRequests.insert(UrlConstants::URL_NEWS, get(address, query, &NetworkManager::onNewsRequestFinished));
}

void NetworkManager::onNewsRequestFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    lDebug(networkManagerLog) << "requesting news finished:";
    bool outcome = false;
    QJsonDocument document;
    if (!reply || reply->error() != QNetworkReply::NoError) {
        outcome = false;
    } else if (!parse(reply->readAll(), document)) {
        emit newsRequestFailed(UserMessage().clientError());
    } else if (!document.object().value(QLatin1String("status")).toBool(false)) {
        outcome = false;
    } else {
        const QJsonValue news = document.object().value(QLatin1String("data")).toObject().value(QLatin1String("news"));
        if (!news.isArray()) {
            lWarning(networkManagerLog) << "json not contains key: news";
        } else if (news.toArray().isEmpty()) {
            lDebug(networkManagerLog) << "No news";
            outcome = true;
        } else {
            outcome = true;
            for (const QJsonValue& value : news.toArray()) {
                const QVariantMap element = value.toObject().toVariantMap();
                NewsItem item;
                item.setId(element.value(QStringLiteral("id")).toUInt());
                item.setTitle(element.value(QStringLiteral("title")).toString());
                item.setContent(element.value(QStringLiteral("content")).toString());
                item.setAddOn(element.value(QStringLiteral("added_on")).toULongLong());
                item.setExpireOn(element.value(QStringLiteral("expire_on")).toULongLong());
                if (!m_dbManager.saveNews(item)) {
                    emit newsRequestFailed(UserMessage().clientError());
                    outcome = false;
                    break;
                }
            }
        }
    }
    emit newsRequestFinished(outcome);
    release(reply);
}
