// Sign-in, registration, SMS codes and password recovery: each request is
// described once; NetworkManager::handleReply finishes them all and calls the
// answer of the feature that asked (Account).
#include "accountrefusals.h"
#include "logmacros.h"
#include "networklogging.h"
#include "networkmanager.h"
#include "servertext.h"
#include "sessiontag.h"
#include "usermessage.h"

#include <QJsonObject>

namespace {
// Builds a request with only its full address and its answer set. The path stays empty, so the
// address is used as it is, and the method stays Post. Each caller then adds fields, log texts and
// an interpretation before send().
ApiRequest apiPost(const QString& address, const ApiAnswerFunction& answered)
{
    ApiRequest request;
    request.address = QUrl(address);
    request.answer = answered;
    return request;
}

// The decoded path of the address, without host or query, used only in the debug lines that name
// the route being asked.
QString pathOf(const ApiRequest& request)
{
    return request.address.path(QUrl::FullyDecoded);
}
}

// Reads the wait from the answer through retryAfterSeconds (its JSON, status element and reply). A
// result that is not positive falls back to a minute, so an answer that gives 0 or nothing still
// tells the user 60 seconds.
int NetworkManager::waitOf(const ApiAnswer& answer)
{
    const int seconds = retryAfterSeconds(answer.object(), answer.status(), answer.reply);
    return seconds > 0 ? seconds : 60;
}

// Builds an interpretation for status-list answers. Errcode 0 is success. Any other code takes its
// Refusal from the map, or otherwise when the code is not listed, and writes that text as the
// outcome's error. A missing code reads -1 and so gets otherwise. It never returns nullopt, so the
// request always ends on this answer.
ApiRequest::Interpretation NetworkManager::statusOutcome(Refusals refusals, Refusal otherwise)
{
    return [refusals = std::move(refusals), otherwise = std::move(otherwise)](
               const ApiAnswer& answer) -> std::optional<bool> {
        const int code = answer.errcode();
        lDebugIn(networkManagerLog, answer.logContext)
            << QStringLiteral("Errcode:%1; msg: %2").arg(code).arg(answer.statusMessage());
        if (code == 0)
            return true;
        // QMap::value with a default, so a code absent from the map (say 7, or -1) falls through
        // to otherwise without being inserted.
        const Refusal refusal = refusals.value(code, otherwise);
        answer.outcome->error = refusal(answer);
        return false;
    };
}

namespace {
// A refusal that is always the same text.
Refusal says(QString (UserMessage::*text)() const)
{
    // Turns a parameterless UserMessage text member into a Refusal by calling it on a fresh
    // UserMessage each time; the answer is not looked at.
    return [text](const ApiAnswer&) { return (UserMessage().*text)(); };
}
}

// The fields both registrations share. The one password goes out as both password and
// confirm_password. A missing key reads as an empty string, so username and names are always sent
// (empty if absent), while city is added only when it has text.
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

void NetworkManager::requestUserLogin(const QString& login, const QString& password, const Answer& answered)
{
    // The login goes into m_profile at once, before any answer arrives.
    ApiRequest request = apiPost(url(QStringLiteral("site/login")), answered);
    lDebug(networkManagerLog) << "requesting user login " << pathOf(request);
    m_profile.setLogin(login);
    // The password is sent, never stored: the profile's column stays empty.
    m_profile.setPassword(QString());
    lDebug(networkManagerLog) << "username: " << login;
    request.fields.addQueryItem(QStringLiteral("username"), login);
    request.fields.addQueryItem(QStringLiteral("password"), password);
    addClientFields(request.fields);
    // A "+" in the login or password then goes as %2B, which a form decoder reads back as "+"
    // instead of a space.
    request.plusEscaped = true;
    request.logContext = "onUserLoginFinished";
    request.finishedLog = QStringLiteral("user login request finished: %1");
    request.resultLog = QStringLiteral("result of user login: ");
    // Too many failed sign-ins: the user is told to wait, and for how long.
    request.answeredStatuses = { 429 };
    // 429 is checked first because a listed status reaches here whether or not its body is JSON.
    // For any other answer, success needs no "error" key and a non-empty sessionID under data. The
    // result is then whether the profile was stored, so a session the local database did not keep
    // counts as a failed sign-in.
    request.interpret = [this](const ApiAnswer& answer) -> std::optional<bool> {
        if (answer.httpStatus == 429) {
            answer.outcome->error = UserMessage().tooManySignIns(waitOf(answer));
            return false;
        }
        // toVariant().toString() reads a sessionID sent as a string or as a number alike; a
        // missing one reads empty and so refuses the sign-in.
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
    send(request);
}

// ------------------------------------------------------ registration ---

void NetworkManager::requestUserRegistration(const QVariantMap& params, const Answer& answered)
{
    // A missing is_email reads false, so a request without it registers by phone.
    if (params.value(QStringLiteral("is_email")).toBool())
        requestUserRegistrationByEmail(params, answered);
    else
        requestUserRegistrationByPhone(params, answered);
}

void NetworkManager::requestUserRegistrationByEmail(const QVariantMap& params, const Answer& answered)
{
    ApiRequest request = apiPost(url(QStringLiteral("site/register")), answered);
    lDebug(networkManagerLog) << "requesting user registration" << pathOf(request);
    request.fields = registrationFields(params);
    const QString phone = params.value(QStringLiteral("phone")).toString();
    if (!phone.isEmpty())
        request.fields.addQueryItem(QStringLiteral("phone"), phone);
    request.logContext = "onUserRegistrationFinished";
    request.finishedLog = QStringLiteral("user registration request finished: %1");
    request.resultLog = QStringLiteral("result of user registration: ");
    // A registration that never reached the server created no account.
    request.outcomeAfterTransportError = false;
    // Success is errcode 0 only. Any other code, including -1 for a missing one, is logged and
    // turned into text by emailRegistrationRefusal. For example, 2 gives userExistsError, 8 gives
    // smsTooSoon with the waitOf seconds, and 7 or -1 gives serverError. waitOf is read for every
    // refusal, but only code 8 uses it.
    request.interpret = [](const ApiAnswer& answer) -> std::optional<bool> {
        const int code = answer.errcode();
        if (code == 0)
            return true;
        lWarningIn(networkManagerLog, answer.logContext) << "errorCode: " << code << "msg: " << answer.statusMessage();
        answer.outcome->error = emailRegistrationRefusal(code, waitOf(answer));
        return false;
    };
    send(request);
}

void NetworkManager::requestUserRegistrationByPhone(const QVariantMap& params, const Answer& answered)
{
    ApiRequest request = apiPost(url(QStringLiteral("site/registerphone")), answered);
    lDebug(networkManagerLog) << "requesting user registration by phone: " << pathOf(request);
    lDebug(networkManagerLog) << "username" << params.value(QStringLiteral("username")).toString();
    // The phone registration sends the same fields as the email one, plus the fixed type value,
    // and no phone field. The username itself carries the number.
    request.fields = registrationFields(params);
    request.fields.addQueryItem(QStringLiteral("type"), QStringLiteral("ravsal"));
    request.logContext = "onConfirmSmsFinished";
    request.finishedLog = QStringLiteral("confirm sms request finished: %1");
    request.resultLog = QStringLiteral("result of sms request: ");
    request.interpret = [](const ApiAnswer& answer) -> std::optional<bool> {
        const int code = answer.errcode();
        lDebugIn(networkManagerLog, answer.logContext) << QStringLiteral("Errcode:%1").arg(code);
        if (code == 0)
            return true;
        // phoneRegistrationRefusal gives userExistsError for 3, invalidLogin for 4 and smsTooSoon
        // for 8. Any other code gives an empty error. The text is set before the code-3 branch, so
        // the flagged refusal carries it too.
        answer.outcome->error = phoneRegistrationRefusal(code, waitOf(answer));
        if (code == 3) {
            // The number is taken: the registration's own refusal.
            answer.outcome->data.insert(QStringLiteral("registrationRefused"), true);
            return false;
        }
        lWarningIn(networkManagerLog, answer.logContext) << "errorCode: " << code << "msg: " << answer.statusMessage();
        return false;
    };
    send(request);
}

void NetworkManager::requestConfirmCode(const QString& phoneNumber, const QString& code, const Answer& answered)
{
    ApiRequest request = apiPost(url(QStringLiteral("site/confirm")), answered);
    lDebug(networkManagerLog) << "requesting confirm code: " << pathOf(request);
    request.fields.addQueryItem(QStringLiteral("username"), phoneNumber);
    request.fields.addQueryItem(QStringLiteral("code"), code);
    addOsField(request.fields);
    request.fields.addQueryItem(QStringLiteral("type"), QStringLiteral("ravsal"));
    request.logContext = "onConfirmCodeFinished";
    request.finishedLog = QStringLiteral("confirm code request finished: %1");
    request.resultLog = QStringLiteral("result of code request: ");
    // confirmationRefusal maps 5 to smsCodeError and 4 to noPendingRegistration. Every other
    // non-zero code, -1 included, fails with an empty error, so the page says nothing.
    request.interpret = [](const ApiAnswer& answer) -> std::optional<bool> {
        const int errcode = answer.errcode();
        lDebugIn(networkManagerLog, answer.logContext)
            << QStringLiteral("Errcode:%1; msg: %2").arg(errcode).arg(answer.statusMessage());
        if (errcode == 0)
            return true;
        answer.outcome->error = confirmationRefusal(errcode);
        return false;
    };
    send(request);
}

// A new code for a registration that waits for its confirmation. It uses up
// no attempt of the code already sent.
void NetworkManager::requestResendCode(const QString& phoneNumber, const Answer& answered)
{
    ApiRequest request = apiPost(url(QStringLiteral("site/resendcode")), answered);
    lDebug(networkManagerLog) << "requesting a new confirmation code:" << pathOf(request);
    request.fields.addQueryItem(QStringLiteral("username"), phoneNumber);
    request.fields.addQueryItem(QStringLiteral("type"), QStringLiteral("ravsal"));
    request.plusEscaped = true;
    request.logContext = "onResendCodeFinished";
    request.finishedLog = QStringLiteral("new confirmation code request finished: %1");
    request.resultLog = QStringLiteral("result of new code request: ");
    // A server without this route cannot send a new code: the user is told so,
    // never that a code was sent.
    request.answeredStatuses = missingRouteStatuses();
    // 1 gives notfilledError, 4 noPendingRegistration, and 8 smsTooSoon with the answer's wait (60
    // when it gives none). Any other code, -1 included, gives serverError.
    const ApiRequest::Interpretation outcome
        = statusOutcome({ { 1, says(&UserMessage::notfilledError) }, { 4, says(&UserMessage::noPendingRegistration) },
                            { 8, [](const ApiAnswer& answer) { return UserMessage().smsTooSoon(waitOf(answer)); } } },
            says(&UserMessage::serverError));
    request.interpret = [outcome](const ApiAnswer& answer) -> std::optional<bool> {
        // The route check comes first. A 404 body is often no JSON, and its errcode would read -1
        // and show serverError instead of cannotResendCode.
        if (!answer.routeMissing())
            return outcome(answer);
        lWarningIn(networkManagerLog, answer.logContext) << "the server offers no new code:" << answer.httpStatus;
        answer.outcome->error = UserMessage().cannotResendCode();
        return false;
    };
    send(request);
}

// Whether a login is still free, asked before the second registration page.
void NetworkManager::requestCheckLogin(const QString& login, const Answer& answered)
{
    ApiRequest request = apiPost(url(QStringLiteral("site/checklogin")), answered);
    lDebug(networkManagerLog) << "requesting a login check:" << pathOf(request);
    request.fields.addQueryItem(QStringLiteral("username"), login);
    request.plusEscaped = true;
    request.logContext = "onLoginCheckFinished";
    request.finishedLog = QStringLiteral("login check finished: %1");
    // Only a clear "taken" or "not a login" stops the registration here. A server
    // without this route, one that cannot be reached or an answer that does not
    // read lets it go on: the registration itself then says what the server says.
    request.quiet = true;
    request.outcomeAfterTransportError = true;
    // With needsJson off, a body that is no JSON is not failed with the client-error text. Its
    // errcode reads -1, loginCheckRefusal(-1) is empty, and the check passes with a warning.
    request.needsJson = false;
    // Example: errcode 2 or 3 stops with userExistsError, 4 with invalidLogin, 1 with
    // notfilledError. 0 passes silently, and any other code such as 7 passes with a logged
    // warning.
    request.interpret = [](const ApiAnswer& answer) -> std::optional<bool> {
        const int code = answer.errcode();
        const QString refusal = loginCheckRefusal(code);
        if (refusal.isEmpty()) {
            if (code != 0)
                lWarningIn(networkManagerLog, answer.logContext) << "login not checked, errcode" << code;
            return true;
        }
        answer.outcome->error = refusal;
        return false;
    };
    send(request);
}

// Has no answer function, so nobody hears how it ended. Without a session there is nothing to end,
// and no request is made. The session appears in the log only through sessionTag.
void NetworkManager::requestServerSignOut(const QString& sessionId)
{
    if (sessionId.isEmpty())
        return;
    ApiRequest request;
    request.address = QUrl(url(QStringLiteral("site/logout")));
    lDebug(networkManagerLog) << "requesting the server's sign-out:" << pathOf(request) << sessionTag(sessionId);
    request.fields.addQueryItem(QStringLiteral("sessionID"), sessionId);
    request.logContext = "onServerSignOutFinished";
    request.finishedLog = QStringLiteral("server sign-out finished: %1");
    request.quiet = true;
    request.needsJson = false;
    send(request);
}

// ---------------------------------------------------------- recovery ---

void NetworkManager::requestRecoverEPass(const QString& login, const Answer& answered)
{
    ApiRequest request = apiPost(url(QStringLiteral("site/forgotpassword")), answered);
    lDebug(networkManagerLog) << "requesting login(email) password:" << pathOf(request);
    request.fields.addQueryItem(QStringLiteral("email"), login);
    request.plusEscaped = true;
    request.logContext = "onRecoverEPassFinished";
    request.finishedLog = QStringLiteral("recover email password request finished: %1");
    request.resultLog = QStringLiteral("result of request: ");
    // Success here is the boolean "status" field of the status element, not errcode. A missing
    // element or field reads false, and the user is told the account was not found. The msg is
    // logged under "Error" whatever the result.
    request.interpret = [](const ApiAnswer& answer) -> std::optional<bool> {
        const bool sent = answer.status().value(QLatin1String("status")).toBool(false);
        lDebugIn(networkManagerLog, answer.logContext) << QStringLiteral("Error: %1").arg(answer.statusMessage());
        if (!sent)
            answer.outcome->error = UserMessage().userNotFound();
        return sent;
    };
    send(request);
}

void NetworkManager::requestRecoverMPass(const QString& login, const Answer& answered)
{
    ApiRequest request = apiPost(url(QStringLiteral("site/forgotpassphone")), answered);
    lDebug(networkManagerLog) << "requesting login(mobile) password:" << pathOf(request);
    request.fields.addQueryItem(QStringLiteral("username"), login);
    request.fields.addQueryItem(QStringLiteral("type"), QStringLiteral("ravsal"));
    request.plusEscaped = true;
    request.logContext = "onRecoverMPassFinished";
    request.finishedLog = QStringLiteral("recover login(mobile) password request finished: %1");
    // An empty map: every non-zero code, including -1 for an answer without one, fails with
    // unknownError.
    request.interpret = statusOutcome({}, says(&UserMessage::unknownError));
    send(request);
}

void NetworkManager::requestConfirmRecoverMPass(const QString& phoneNumber, const QString& code, const Answer& answered)
{
    ApiRequest request = apiPost(url(QStringLiteral("site/confirmation")), answered);
    lDebug(networkManagerLog) << "requesting confirm code to recover mobile password:" << pathOf(request);
    lDebug(networkManagerLog) << "username:" << phoneNumber;
    request.fields.addQueryItem(QStringLiteral("username"), phoneNumber);
    request.fields.addQueryItem(QStringLiteral("code"), code);
    request.logContext = "onConfirmCode2RecoverMpassFinished";
    request.finishedLog = QStringLiteral("confirm code to recover mobile password request finished: %1");
    // Any code but 0, a missing one included, is told as a wrong SMS code.
    request.interpret = [](const ApiAnswer& answer) -> std::optional<bool> {
        const bool confirmed = answer.errcode() == 0;
        if (!confirmed)
            answer.outcome->error = UserMessage().smsCodeError();
        return confirmed;
    };
    send(request);
}

void NetworkManager::requestResetMPass(const QString& phoneNumber, const QString& password, const Answer& answered)
{
    // Like registration, the new password is sent twice, as password and confirm_password.
    ApiRequest request = apiPost(url(QStringLiteral("site/resetpassonphone")), answered);
    lDebug(networkManagerLog) << "requesting reset mobile password:" << pathOf(request);
    request.fields.addQueryItem(QStringLiteral("username"), phoneNumber);
    request.fields.addQueryItem(QStringLiteral("password"), password);
    request.fields.addQueryItem(QStringLiteral("confirm_password"), password);
    request.plusEscaped = true;
    request.logContext = "onResetMPassRequested";
    request.finishedLog = QStringLiteral("reset mobile password finished: %1");
    // Any code but 0 fails with unknownError; the server's own message is not logged here.
    request.interpret = [](const ApiAnswer& answer) -> std::optional<bool> {
        const bool reset = answer.errcode() == 0;
        if (!reset)
            answer.outcome->error = UserMessage().unknownError();
        return reset;
    };
    send(request);
}

// ------------------------------------------------------------ profile ---
