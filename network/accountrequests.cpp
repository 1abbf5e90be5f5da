// Sign-in, registration, SMS codes and password recovery.
#include "logmacros.h"
#include "networklogging.h"
#include "networkmanager.h"
#include "usermessage.h"

#include <QJsonObject>
#include <QSysInfo>

namespace {
QString pathOf(const QNetworkReply* reply)
{
    return reply ? reply->url().path(QUrl::FullyDecoded) : QString();
}
}

// ------------------------------------------------------------- login ---

void NetworkManager::requestUserLogin(const QString& login, const QString& password)
{
    const QUrl address(url(QStringLiteral("site/login")));
    lDebug(networkManagerLog) << "requesting user login " << address.path(QUrl::FullyDecoded);
    m_profile.setLogin(login);
    m_profile.setPassword(password);
    lDebug(networkManagerLog) << "username: " << login;
    QUrlQuery fields;
    fields.addQueryItem(QStringLiteral("username"), login);
    fields.addQueryItem(QStringLiteral("password"), password);
    addClientFields(fields);
    post(address, fields, true, &NetworkManager::onUserLoginFinished);
}

void NetworkManager::onUserLoginFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    lDebug(networkManagerLog) << QStringLiteral("user login request finished: %1").arg(pathOf(reply));
    const QByteArray body = reply ? reply->readAll() : QByteArray();
    lDebug(networkManagerLog) << "result of user login: " << body;
    bool outcome = false;
    QJsonDocument document;
    if (!reply || reply->error() != QNetworkReply::NoError) {
        outcome = false;
    } else if (!parse(body, document)) {
        emit userLoginFailed(UserMessage().clientError());
    } else {
        const QJsonObject answer = document.object();
        const QJsonObject data = answer.value(QLatin1String("data")).toObject();
        const QString sessionId = data.value(QLatin1String("sessionID")).toVariant().toString();
        const quint64 userId = data.value(QLatin1String("userID")).toVariant().toULongLong();
        // A refused sign-in keeps whoever is signed in: only a session is stored.
        if (answer.contains(QLatin1String("error")) || sessionId.isEmpty()) {
            outcome = false;
        } else {
            m_profile.setSessionId(sessionId);
            m_profile.setId(userId);
            outcome = storeSignedInProfile();
            if (!outcome)
                lCritical(networkManagerLog) << "Error in saing to local db";
        }
    }
    emit userLoginFinished(outcome);
    release(reply);
}

// ------------------------------------------------------ registration ---

void NetworkManager::requestUserRegistrationByEmail(const QVariantMap& params)
{
    const QUrl address(url(QStringLiteral("site/register")));
    lDebug(networkManagerLog) << "requesting user registration" << address.path(QUrl::FullyDecoded);
    QUrlQuery fields;
    fields.addQueryItem(QStringLiteral("username"), params.value(QStringLiteral("username")).toString());
    fields.addQueryItem(QStringLiteral("password"), params.value(QStringLiteral("password")).toString());
    fields.addQueryItem(QStringLiteral("confirm_password"), params.value(QStringLiteral("password")).toString());
    fields.addQueryItem(QStringLiteral("first_name"), params.value(QStringLiteral("first_name")).toString());
    fields.addQueryItem(QStringLiteral("last_name"), params.value(QStringLiteral("last_name")).toString());
    for (const QString key : { QStringLiteral("city"), QStringLiteral("phone") }) {
        const QString value = params.value(key).toString();
        if (!value.isEmpty())
            fields.addQueryItem(key, value);
    }
    post(address, fields, false, &NetworkManager::onUserRegistrationFinished);
}

void NetworkManager::onUserRegistrationFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    lDebug(networkManagerLog) << QStringLiteral("user registration request finished: %1").arg(pathOf(reply));
    const QByteArray body = reply ? reply->readAll() : QByteArray();
    lDebug(networkManagerLog) << "result of user registration: " << body;
    bool outcome = false;
    QJsonObject status;
    if (reply && reply->error() != QNetworkReply::NoError) {
        outcome = true;
    } else if (readStatus(reply, body, status, &NetworkManager::userRegistrationFailed)) {
        const int code = errcode(status);
        UserMessage messages;
        if (code != 0) {
            lWarning(networkManagerLog) << "errorCode: " << code
                                        << "msg: " << status.value(QLatin1String("msg")).toString();
        }
        switch (code) {
        case 0:
            outcome = true;
            break;
        case 1:
            emit userRegistrationFailed(messages.notfilledError());
            break;
        case 2:
            emit userRegistrationFailed(messages.userExistsError());
            break;
        case 3:
            emit userRegistrationFailed(messages.notEqualPasswordError());
            break;
        default:
            emit userRegistrationFailed(messages.serverError());
            break;
        }
    }
    emit userRegistrationFinished(outcome);
    release(reply);
}

void NetworkManager::requestUserRegistrationByPhone(const QVariantMap& params)
{
    const QUrl address(url(QStringLiteral("site/registerphone")));
    lDebug(networkManagerLog) << "requesting user registration by phone: " << address.path(QUrl::FullyDecoded);
    lDebug(networkManagerLog) << "username" << params.value(QStringLiteral("username")).toString();
    QUrlQuery fields;
    fields.addQueryItem(QStringLiteral("username"), params.value(QStringLiteral("username")).toString());
    fields.addQueryItem(QStringLiteral("password"), params.value(QStringLiteral("password")).toString());
    fields.addQueryItem(QStringLiteral("confirm_password"), params.value(QStringLiteral("password")).toString());
    fields.addQueryItem(QStringLiteral("first_name"), params.value(QStringLiteral("first_name")).toString());
    fields.addQueryItem(QStringLiteral("last_name"), params.value(QStringLiteral("last_name")).toString());
    const QString city = params.value(QStringLiteral("city")).toString();
    if (!city.isEmpty())
        fields.addQueryItem(QStringLiteral("city"), city);
    fields.addQueryItem(QStringLiteral("type"), QStringLiteral("ravsal"));
    post(address, fields, false, &NetworkManager::onConfirmSmsFinished);
}

void NetworkManager::onConfirmSmsFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    lDebug(networkManagerLog) << QStringLiteral("confirm sms request finished: %1").arg(pathOf(reply));
    const QByteArray body = reply ? reply->readAll() : QByteArray();
    lDebug(networkManagerLog) << "result of sms request: " << body;
    bool outcome = false;
    QJsonObject status;
    if (readStatus(reply, body, status, &NetworkManager::confirmSmsSentFailed)) {
        const int code = errcode(status);
        lDebug(networkManagerLog) << QStringLiteral("Errcode:%1").arg(code);
        if (code == 0) {
            outcome = true;
        } else if (code == 3) {
            emit userRegistrationFailed(UserMessage().userExistsError());
        } else {
            lWarning(networkManagerLog) << "errorCode: " << code
                                        << "msg: " << status.value(QLatin1String("msg")).toString();
        }
    }
    emit confirmSmsSentFinished(outcome);
    release(reply);
}

void NetworkManager::requestConfirmCode(const QString& phoneNumber, const QString& code)
{
    const QUrl address(url(QStringLiteral("site/confirm")));
    lDebug(networkManagerLog) << "requesting confirm code: " << address.path(QUrl::FullyDecoded);
    QUrlQuery fields;
    fields.addQueryItem(QStringLiteral("username"), phoneNumber);
    fields.addQueryItem(QStringLiteral("code"), code);
    fields.addQueryItem(
        QStringLiteral("os"), QStringLiteral("%1 %2").arg(QSysInfo::productType(), QSysInfo::productVersion()));
    fields.addQueryItem(QStringLiteral("type"), QStringLiteral("ravsal"));
    post(address, fields, false, &NetworkManager::onConfirmCodeFinished);
}

void NetworkManager::onConfirmCodeFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    lDebug(networkManagerLog) << QStringLiteral("confirm code request finished: %1").arg(pathOf(reply));
    const QByteArray body = reply ? reply->readAll() : QByteArray();
    lDebug(networkManagerLog) << "result of code request: " << body;
    bool outcome = false;
    QJsonObject status;
    if (readStatus(reply, body, status, &NetworkManager::confirmCodeRequestFailed)) {
        const int code = errcode(status);
        lDebug(networkManagerLog)
            << QStringLiteral("Errcode:%1; msg: %2").arg(code).arg(status.value(QLatin1String("msg")).toString());
        if (code == 0)
            outcome = true;
        else if (code == 5)
            emit confirmCodeRequestFailed(UserMessage().smsCodeError());
    }
    emit confirmCodeRequestFinished(outcome);
    release(reply);
}

// ---------------------------------------------------------- recovery ---

void NetworkManager::requestRecoverEPass(const QString& login)
{
    const QUrl address(url(QStringLiteral("site/forgotpassword")));
    lDebug(networkManagerLog) << "requesting login(email) password:" << address.path(QUrl::FullyDecoded);
    QUrlQuery fields;
    fields.addQueryItem(QStringLiteral("email"), login);
    post(address, fields, true, &NetworkManager::onRecoverEPassFinished);
}

void NetworkManager::onRecoverEPassFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    lDebug(networkManagerLog) << QStringLiteral("recover email password request finished: %1").arg(pathOf(reply));
    const QByteArray body = reply ? reply->readAll() : QByteArray();
    lDebug(networkManagerLog) << "result of request: " << body;
    bool outcome = false;
    QJsonObject status;
    if (readStatus(reply, body, status, &NetworkManager::recoverEPassRequestFailed)) {
        outcome = status.value(QLatin1String("status")).toBool(false);
        lDebug(networkManagerLog) << QStringLiteral("Error: %1").arg(status.value(QLatin1String("msg")).toString());
        if (!outcome)
            emit recoverEPassRequestFailed(UserMessage().userNotFound());
    }
    emit recoverEPassRequestFinished(outcome);
    release(reply);
}

void NetworkManager::requestRecoverMPass(const QString& login)
{
    const QUrl address(url(QStringLiteral("site/forgotpassphone")));
    lDebug(networkManagerLog) << "requesting login(mobile) password:" << address.path(QUrl::FullyDecoded);
    QUrlQuery fields;
    fields.addQueryItem(QStringLiteral("username"), login);
    fields.addQueryItem(QStringLiteral("type"), QStringLiteral("ravsal"));
    post(address, fields, true, &NetworkManager::onRecoverMPassFinished);
}

void NetworkManager::onRecoverMPassFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    lDebug(networkManagerLog)
        << QStringLiteral("recover login(mobile) password request finished: %1").arg(pathOf(reply));
    const QByteArray body = reply ? reply->readAll() : QByteArray();
    bool outcome = false;
    QJsonObject status;
    if (readStatus(reply, body, status, &NetworkManager::recoverMPassRequestFailed)) {
        const int code = errcode(status);
        lDebug(networkManagerLog)
            << QStringLiteral("Errcode:%1; msg: %2").arg(code).arg(status.value(QLatin1String("msg")).toString());
        outcome = code == 0;
        if (!outcome)
            emit recoverMPassRequestFailed(UserMessage().unknownError());
    }
    emit recoverMPassRequestFinished(outcome);
    release(reply);
}

void NetworkManager::requestConfirmRecoverMPass(const QString& phoneNumber, const QString& code)
{
    const QUrl address(url(QStringLiteral("site/confirmation")));
    lDebug(networkManagerLog) << "requesting confirm code to recover mobile password:"
                              << address.path(QUrl::FullyDecoded);
    lDebug(networkManagerLog) << "username:" << phoneNumber;
    QUrlQuery fields;
    fields.addQueryItem(QStringLiteral("username"), phoneNumber);
    fields.addQueryItem(QStringLiteral("code"), code);
    post(address, fields, false, &NetworkManager::onConfirmCode2RecoverMpassFinished);
}

void NetworkManager::onConfirmCode2RecoverMpassFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    lDebug(networkManagerLog)
        << QStringLiteral("confirm code to recover mobile password request finished: %1").arg(pathOf(reply));
    const QByteArray body = reply ? reply->readAll() : QByteArray();
    bool outcome = false;
    QJsonObject status;
    if (readStatus(reply, body, status, &NetworkManager::confirmMpassRequestFailed)) {
        outcome = errcode(status) == 0;
        if (!outcome)
            emit confirmMpassRequestFailed(UserMessage().smsCodeError());
    }
    emit confirmMpassRequestFinished(outcome);
    release(reply);
}

void NetworkManager::requestResetMPass(const QString& phoneNumber, const QString& password)
{
    const QUrl address(url(QStringLiteral("site/resetpassonphone")));
    lDebug(networkManagerLog) << "requesting reset mobile password:" << address.path(QUrl::FullyDecoded);
    QUrlQuery fields;
    fields.addQueryItem(QStringLiteral("username"), phoneNumber);
    fields.addQueryItem(QStringLiteral("password"), password);
    fields.addQueryItem(QStringLiteral("confirm_password"), password);
    post(address, fields, true, &NetworkManager::onResetMPassRequested);
}

void NetworkManager::onResetMPassRequested()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    lDebug(networkManagerLog) << QStringLiteral("reset mobile password finished: %1").arg(pathOf(reply));
    const QByteArray body = reply ? reply->readAll() : QByteArray();
    bool outcome = false;
    QJsonObject status;
    if (readStatus(reply, body, status, &NetworkManager::resetMPassRequestFailed)) {
        outcome = errcode(status) == 0;
        if (!outcome)
            emit resetMPassRequestFailed(UserMessage().unknownError());
    }
    emit resetMPassRequestFinished(outcome);
    release(reply);
}
