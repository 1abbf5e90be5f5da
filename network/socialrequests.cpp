// Social sign-in: the provider's page in the browser, then a poll of the
// server's state check until the sign-in is complete or given up.
#include "logmacros.h"
#include "networklogging.h"
#include "networkmanager.h"
#include "serverconfig.h"
#include "socialpages.h"
#include "urlconstants.h"
#include "usermessage.h"

#include <QDesktopServices>
#include <QJsonObject>
#include <QTimer>

void NetworkManager::requestSocialLogin(int socialType)
{
    m_socialAttempts = 0;
    m_socialStop = false;
    const QString state = newSocialState();
    const QUrl page = socialSignInPage(socialType, state, ServerConfig::current());
    if (page.isValid()) {
        lDebug(networkManagerLog) << "opening social sign-in page:" << page.host() << page.path();
        QDesktopServices::openUrl(page);
    } else {
        emit socialLoginStateRequestFailed(UserMessage().clientError());
    }
    m_socialState = state;
    QTimer::singleShot(m_socialFirstDelay, this, &NetworkManager::checkSocialLoginState);
}

void NetworkManager::checkSocialLoginState()
{
    lDebug(networkManagerLog) << "requesting social login state ...";
    if (m_socialAttempts >= m_socialMaxAttempts || m_socialStop) {
        emit socialLoginStateRequestFinished(false);
        return;
    }
    QUrlQuery fields;
    fields.addQueryItem(QStringLiteral("state"), m_socialState);
    addClientFields(fields);
    QNetworkReply* reply = post(
        ServerConfig::current().stateCheckUrl(), fields, true, &NetworkManager::onSocialLoginStateRequestFinished);
    m_activeRequests.insert(UrlConstants::URL_SOCIAL_LOGIN, reply);
}

void NetworkManager::retrySocialLoginCheck()
{
    ++m_socialAttempts;
    QTimer::singleShot(m_socialRetryDelay, this, &NetworkManager::checkSocialLoginState);
}

void NetworkManager::onSocialLoginStateRequestFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    lDebug(networkManagerLog) << "requesting social login state finished:";
    const QByteArray body = reply ? reply->readAll() : QByteArray();
    // nullopt: ask again; otherwise the outcome that ends the poll.
    std::optional<bool> end;
    QJsonDocument document;
    if (!reply || reply->error() != QNetworkReply::NoError) {
        end = false;
    } else if (parse(body, document)) {
        const QJsonObject answer = document.object();
        const QJsonObject data = answer.value(QLatin1String("data")).toObject();
        if (!answer.contains(QLatin1String("status"))) {
            lDebug(networkManagerLog) << "response not contains key: status";
        } else if (!answer.value(QLatin1String("status")).toBool(false)) {
            if (answer.contains(QLatin1String("msg")))
                lDebug(networkManagerLog)
                    << "response status is false. error message:" << answer.value(QLatin1String("msg")).toString();
        } else if (!answer.contains(QLatin1String("data"))) {
            lDebug(networkManagerLog) << "json not contains key: data";
        } else if (!data.contains(QLatin1String("userid"))) {
            lDebug(networkManagerLog) << "json not contains key: userid";
        } else {
            const QJsonValue idValue = data.value(QLatin1String("userid"));
            bool converted = true;
            uint userId = 0;
            if (idValue.isDouble())
                userId = uint(quint64(qint64(idValue.toDouble())) & 0xffffffffu);
            else
                userId = idValue.toString().toUInt(&converted, 10);
            if (!converted || userId == 0) {
                // Not signed in yet.
            } else if (!data.contains(QLatin1String("username"))) {
                lDebug(networkManagerLog) << "json not contains key: username";
            } else if (!data.contains(QLatin1String("sessid"))) {
                lDebug(networkManagerLog) << "json not contains key: sessid";
            } else {
                m_profile.setId(userId);
                m_profile.setLogin(data.value(QLatin1String("username")).toVariant().toString());
                m_profile.setSessionId(data.value(QLatin1String("sessid")).toVariant().toString());
                m_profile.setPassword(QString());
                end = storeSignedInProfile();
                if (!*end) {
                    lCritical(networkManagerLog) << "Error in saving profile to local db";
                    emit socialLoginStateRequestFailed(UserMessage().clientError());
                }
            }
        }
    }
    release(reply);
    if (end)
        emit socialLoginStateRequestFinished(*end);
    else
        retrySocialLoginCheck();
}
