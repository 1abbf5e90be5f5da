// Sign-in, registration, SMS codes and password recovery: each request is
// described once; NetworkManager::handleReply finishes them all.
#include "logmacros.h"
#include "networklogging.h"
#include "networkmanager.h"
#include "usermessage.h"

#include <QJsonObject>

namespace {
using NM = NetworkManager;

ApiRequest apiPost(const QString& address, ApiRequest::Finished finished, ApiRequest::Failed failed)
{
    ApiRequest request;
    request.address = QUrl(address);
    request.finished = finished;
    request.failed = failed;
    return request;
}

QString pathOf(const ApiRequest& request)
{
    return request.address.path(QUrl::FullyDecoded);
}
}

QUrlQuery NetworkManager::registrationFields(const QVariantMap& params)
{
    const QString password = params.value(QStringLiteral("password")).toString();
    QUrlQuery fields;
    fields.addQueryItem(QStringLiteral("username"), params.value(QStringLiteral("username")).toString());
    fields.addQueryItem(QStringLiteral("password"), password);
    fields.addQueryItem(QStringLiteral("confirm_password"), password);
    fields.addQueryItem(QStringLiteral("first_name"), params.value(QStringLiteral("first_name")).toString());
    fields.addQueryItem(QStringLiteral("last_name"), params.value(QStringLiteral("last_name")).toString());
    const QString city = params.value(QStringLiteral("city")).toString();
    if (!city.isEmpty())
        fields.addQueryItem(QStringLiteral("city"), city);
    return fields;
}

// ------------------------------------------------------------- login ---

void NetworkManager::requestUserLogin(const QString& login, const QString& password)
{
    ApiRequest request = apiPost(url(QStringLiteral("site/login")), &NM::userLoginFinished, &NM::userLoginFailed);
    lDebug(networkManagerLog) << "requesting user login " << pathOf(request);
    m_profile.setLogin(login);
    m_profile.setPassword(password);
    lDebug(networkManagerLog) << "username: " << login;
    request.fields.addQueryItem(QStringLiteral("username"), login);
    request.fields.addQueryItem(QStringLiteral("password"), password);
    addClientFields(request.fields);
    request.plusEscaped = true;
    request.logContext = "onUserLoginFinished";
    request.finishedLog = QStringLiteral("user login request finished: %1");
    request.resultLog = QStringLiteral("result of user login: ");
    request.interpret = [this](const ApiAnswer& answer) -> std::optional<bool> {
        const QJsonObject data = answer.object().value(QLatin1String("data")).toObject();
        const QString sessionId = data.value(QLatin1String("sessionID")).toVariant().toString();
        // A refused sign-in keeps whoever is signed in: only a session is stored.
        if (answer.object().contains(QLatin1String("error")) || sessionId.isEmpty())
            return false;
        m_profile.setSessionId(sessionId);
        m_profile.setId(data.value(QLatin1String("userID")).toVariant().toULongLong());
        const bool stored = storeSignedInProfile();
        if (!stored)
            lCriticalIn(networkManagerLog, answer.logContext)
                << "Error in saing to local db"; // kept as written: logs and tests match this text
        return stored;
    };
    send(std::move(request));
}

// ------------------------------------------------------ registration ---

void NetworkManager::requestUserRegistration(const QVariantMap& params)
{
    if (params.value(QStringLiteral("is_email")).toBool())
        requestUserRegistrationByEmail(params);
    else
        requestUserRegistrationByPhone(params);
}

void NetworkManager::requestUserRegistrationByEmail(const QVariantMap& params)
{
    ApiRequest request
        = apiPost(url(QStringLiteral("site/register")), &NM::userRegistrationFinished, &NM::userRegistrationFailed);
    lDebug(networkManagerLog) << "requesting user registration" << pathOf(request);
    request.fields = registrationFields(params);
    const QString phone = params.value(QStringLiteral("phone")).toString();
    if (!phone.isEmpty())
        request.fields.addQueryItem(QStringLiteral("phone"), phone);
    request.logContext = "onUserRegistrationFinished";
    request.finishedLog = QStringLiteral("user registration request finished: %1");
    request.resultLog = QStringLiteral("result of user registration: ");
    request.outcomeAfterTransportError = true;
    request.interpret = [this](const ApiAnswer& answer) -> std::optional<bool> {
        const int code = answer.errcode();
        if (code != 0)
            lWarningIn(networkManagerLog, answer.logContext)
                << "errorCode: " << code << "msg: " << answer.statusMessage();
        UserMessage messages;
        switch (code) {
        case 0:
            return true;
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
        return false;
    };
    send(std::move(request));
}

void NetworkManager::requestUserRegistrationByPhone(const QVariantMap& params)
{
    ApiRequest request
        = apiPost(url(QStringLiteral("site/registerphone")), &NM::confirmSmsSentFinished, &NM::confirmSmsSentFailed);
    lDebug(networkManagerLog) << "requesting user registration by phone: " << pathOf(request);
    lDebug(networkManagerLog) << "username" << params.value(QStringLiteral("username")).toString();
    request.fields = registrationFields(params);
    request.fields.addQueryItem(QStringLiteral("type"), QStringLiteral("ravsal"));
    request.logContext = "onConfirmSmsFinished";
    request.finishedLog = QStringLiteral("confirm sms request finished: %1");
    request.resultLog = QStringLiteral("result of sms request: ");
    request.interpret = [this](const ApiAnswer& answer) -> std::optional<bool> {
        const int code = answer.errcode();
        lDebugIn(networkManagerLog, answer.logContext) << QStringLiteral("Errcode:%1").arg(code);
        if (code == 0)
            return true;
        if (code == 3)
            emit userRegistrationFailed(UserMessage().userExistsError());
        else
            lWarningIn(networkManagerLog, answer.logContext)
                << "errorCode: " << code << "msg: " << answer.statusMessage();
        return false;
    };
    send(std::move(request));
}

void NetworkManager::requestConfirmCode(const QString& phoneNumber, const QString& code)
{
    ApiRequest request
        = apiPost(url(QStringLiteral("site/confirm")), &NM::confirmCodeRequestFinished, &NM::confirmCodeRequestFailed);
    lDebug(networkManagerLog) << "requesting confirm code: " << pathOf(request);
    request.fields.addQueryItem(QStringLiteral("username"), phoneNumber);
    request.fields.addQueryItem(QStringLiteral("code"), code);
    addOsField(request.fields);
    request.fields.addQueryItem(QStringLiteral("type"), QStringLiteral("ravsal"));
    request.logContext = "onConfirmCodeFinished";
    request.finishedLog = QStringLiteral("confirm code request finished: %1");
    request.resultLog = QStringLiteral("result of code request: ");
    request.interpret = [this](const ApiAnswer& answer) -> std::optional<bool> {
        const int code = answer.errcode();
        lDebugIn(networkManagerLog, answer.logContext)
            << QStringLiteral("Errcode:%1; msg: %2").arg(code).arg(answer.statusMessage());
        if (code == 5)
            emit confirmCodeRequestFailed(UserMessage().smsCodeError());
        return code == 0;
    };
    send(std::move(request));
}

// ---------------------------------------------------------- recovery ---

void NetworkManager::requestRecoverEPass(const QString& login)
{
    ApiRequest request = apiPost(
        url(QStringLiteral("site/forgotpassword")), &NM::recoverEPassRequestFinished, &NM::recoverEPassRequestFailed);
    lDebug(networkManagerLog) << "requesting login(email) password:" << pathOf(request);
    request.fields.addQueryItem(QStringLiteral("email"), login);
    request.plusEscaped = true;
    request.logContext = "onRecoverEPassFinished";
    request.finishedLog = QStringLiteral("recover email password request finished: %1");
    request.resultLog = QStringLiteral("result of request: ");
    request.interpret = [this](const ApiAnswer& answer) -> std::optional<bool> {
        const bool sent = answer.status().value(QLatin1String("status")).toBool(false);
        lDebugIn(networkManagerLog, answer.logContext) << QStringLiteral("Error: %1").arg(answer.statusMessage());
        if (!sent)
            emit recoverEPassRequestFailed(UserMessage().userNotFound());
        return sent;
    };
    send(std::move(request));
}

void NetworkManager::requestRecoverMPass(const QString& login)
{
    ApiRequest request = apiPost(
        url(QStringLiteral("site/forgotpassphone")), &NM::recoverMPassRequestFinished, &NM::recoverMPassRequestFailed);
    lDebug(networkManagerLog) << "requesting login(mobile) password:" << pathOf(request);
    request.fields.addQueryItem(QStringLiteral("username"), login);
    request.fields.addQueryItem(QStringLiteral("type"), QStringLiteral("ravsal"));
    request.plusEscaped = true;
    request.logContext = "onRecoverMPassFinished";
    request.finishedLog = QStringLiteral("recover login(mobile) password request finished: %1");
    request.interpret = [this](const ApiAnswer& answer) -> std::optional<bool> {
        const int code = answer.errcode();
        lDebugIn(networkManagerLog, answer.logContext)
            << QStringLiteral("Errcode:%1; msg: %2").arg(code).arg(answer.statusMessage());
        if (code != 0)
            emit recoverMPassRequestFailed(UserMessage().unknownError());
        return code == 0;
    };
    send(std::move(request));
}

void NetworkManager::requestConfirmRecoverMPass(const QString& phoneNumber, const QString& code)
{
    ApiRequest request = apiPost(
        url(QStringLiteral("site/confirmation")), &NM::confirmMpassRequestFinished, &NM::confirmMpassRequestFailed);
    lDebug(networkManagerLog) << "requesting confirm code to recover mobile password:" << pathOf(request);
    lDebug(networkManagerLog) << "username:" << phoneNumber;
    request.fields.addQueryItem(QStringLiteral("username"), phoneNumber);
    request.fields.addQueryItem(QStringLiteral("code"), code);
    request.logContext = "onConfirmCode2RecoverMpassFinished";
    request.finishedLog = QStringLiteral("confirm code to recover mobile password request finished: %1");
    request.interpret = [this](const ApiAnswer& answer) -> std::optional<bool> {
        const bool confirmed = answer.errcode() == 0;
        if (!confirmed)
            emit confirmMpassRequestFailed(UserMessage().smsCodeError());
        return confirmed;
    };
    send(std::move(request));
}

void NetworkManager::requestResetMPass(const QString& phoneNumber, const QString& password)
{
    ApiRequest request = apiPost(
        url(QStringLiteral("site/resetpassonphone")), &NM::resetMPassRequestFinished, &NM::resetMPassRequestFailed);
    lDebug(networkManagerLog) << "requesting reset mobile password:" << pathOf(request);
    request.fields.addQueryItem(QStringLiteral("username"), phoneNumber);
    request.fields.addQueryItem(QStringLiteral("password"), password);
    request.fields.addQueryItem(QStringLiteral("confirm_password"), password);
    request.plusEscaped = true;
    request.logContext = "onResetMPassRequested";
    request.finishedLog = QStringLiteral("reset mobile password finished: %1");
    request.interpret = [this](const ApiAnswer& answer) -> std::optional<bool> {
        const bool reset = answer.errcode() == 0;
        if (!reset)
            emit resetMPassRequestFailed(UserMessage().unknownError());
        return reset;
    };
    send(std::move(request));
}
