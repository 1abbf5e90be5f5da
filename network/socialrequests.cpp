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

void NetworkManager::requestSocialLogin(int socialType, const Answer& answered)
{
    // Resetting the attempt count and stop flag gives each sign-in a fresh poll with the full
    // number of checks.
    m_socialAttempts = 0;
    m_socialStop = false;
    const QString state = newSocialState();
    const QUrl page = socialSignInPage(socialType, state, ServerConfig::current());
    if (page.isValid()) {
        lDebug(networkManagerLog) << "opening social sign-in page:" << page.host() << page.path();
        QDesktopServices::openUrl(page);
    } else {
        // With no page to open, the caller gets a client error right away as an interim outcome,
        // while the poll below is still scheduled.
        ApiOutcome refused { false, UserMessage().clientError(), {} };
        refused.interim = true;
        answered(refused);
    }
    // Stored before the first check fires, because each check sends this value as its "state"
    // field; a later sign-in request replaces it.
    m_socialState = state;
    QTimer::singleShot(m_socialFirstDelay, this, [this, answered] { checkSocialLoginState(answered); });
}

void NetworkManager::checkSocialLoginState(const Answer& answered)
{
    lDebug(networkManagerLog) << "requesting social login state ...";
    // The poll ends as a failure with no message once the attempts reach m_socialMaxAttempts or a
    // stop is asked for. With a maximum of 3, three requests are sent and the fourth check ends
    // the poll.
    if (m_socialAttempts >= m_socialMaxAttempts || m_socialStop) {
        answered({ false, {}, {} });
        return;
    }
    ApiRequest request;
    request.address = ServerConfig::current().stateCheckUrl();
    request.fields.addQueryItem(QStringLiteral("state"), m_socialState);
    addClientFields(request.fields);
    request.plusEscaped = true;
    request.activeSlot = UrlConstants::URL_SOCIAL_LOGIN;
    request.logContext = "onSocialLoginStateRequestFinished";
    request.finishedLog = QStringLiteral("requesting social login state finished:");
    request.answer = answered;
    // An answer that cannot be read yet is asked again.
    request.needsJson = false;
    // interpret decides each answer; an empty result means the next check has already been
    // scheduled.
    request.interpret
        = [this, answered](const ApiAnswer& answer) { return interpretSocialLoginState(answer, answered); };
    send(request);
}

void NetworkManager::retrySocialLoginCheck(const Answer& answered)
{
    // The attempt count rises only here, once per retry, never in the check itself.
    ++m_socialAttempts;
    QTimer::singleShot(m_socialRetryDelay, this, [this, answered] { checkSocialLoginState(answered); });
}

std::optional<bool> NetworkManager::interpretSocialLoginState(const ApiAnswer& answer, const Answer& answered)
{
    // nullopt: ask again; otherwise the outcome that ends the poll.
    std::optional<bool> end;
    const char* context = answer.logContext;
    // A null document, which needsJson false lets through, leaves end empty and so is asked again.
    if (!answer.document.isNull()) {
        const QJsonObject reply = answer.object();
        const QJsonObject data = reply.value(QLatin1String("data")).toObject();
        if (!reply.contains(QLatin1String("status"))) {
            lDebugIn(networkManagerLog, context) << "response not contains key: status";
        } else if (!reply.value(QLatin1String("status")).toBool(false)) {
            if (reply.contains(QLatin1String("msg")))
                lDebugIn(networkManagerLog, context)
                    << "response status is false. error message:" << reply.value(QLatin1String("msg")).toString();
        } else if (!reply.contains(QLatin1String("data"))) {
            lDebugIn(networkManagerLog, context) << "json not contains key: data";
        } else if (!data.contains(QLatin1String("userid"))) {
            lDebugIn(networkManagerLog, context) << "json not contains key: userid";
        } else {
            const QJsonValue idValue = data.value(QLatin1String("userid"));
            bool converted = true;
            uint userId = 0;
            if (idValue.isDouble())
                userId = uint(quint64(qint64(idValue.toDouble())) & 0xffffffffu);
            else
                userId = idValue.toString().toUInt(&converted, 10);
            // A userid of 0, or text that is not a decimal number, means the provider sign-in is
            // not finished yet. end stays empty and the poll goes on; "42" would read as 42 and
            // continue.
            if (!converted || userId == 0) {
                // Not signed in yet.
            } else if (!data.contains(QLatin1String("username"))) {
                lDebugIn(networkManagerLog, context) << "json not contains key: username";
            } else if (!data.contains(QLatin1String("sessid"))) {
                lDebugIn(networkManagerLog, context) << "json not contains key: sessid";
            } else {
                m_profile.setId(userId);
                m_profile.setLogin(data.value(QLatin1String("username")).toVariant().toString());
                m_profile.setSessionId(data.value(QLatin1String("sessid")).toVariant().toString());
                // A social sign-in has no password, so any stored one is cleared together with the
                // new id, login and session.
                m_profile.setPassword(QString());
                // Either result of storing ends the poll: true on success, false with a client
                // error placed on the outcome.
                end = storeSignedInProfile();
                if (!*end) {
                    lCriticalIn(networkManagerLog, context) << "Error in saving profile to local db";
                    answer.outcome->error = UserMessage().clientError();
                }
            }
        }
    }
    // Every case that left end empty, including missing keys and a false status, schedules the
    // next check here.
    if (!end)
        retrySocialLoginCheck(answered);
    return end;
}
