/*
 * Turns the account pages' calls into requests that NetworkTaskWorker runs on the network thread,
 * and turns each answer back into this object's signals. Most requests go through ask, which pairs
 * a lambda calling one NetworkManager method with a finished/failed signal pair; tell then emits
 * those signals from the outcome. Phone registration and the profile have their own answer
 * handlers. A successful sign-in, by login or by a social provider, starts a quiet profile request
 * whose names and city are written through DbManager, which the stored-profile getters then read
 * back.
 */
#include "account.h"
#include "apirequest.h"
#include "dbmanager.h"
#include "logmacros.h"
#include "networklogging.h"
#include "networkmanager.h"
#include "networktaskworker.h"
#include "usermessage.h"

#include <QJsonObject>

namespace {
using Answer = NetworkTaskWorker::Answer;
}

Account::Account(DbManager& db, NetworkTaskWorker* worker, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_worker(worker)
{
    // The sign-in's answer names no one: the profile is asked for at once, so
    // that its names and city are stored for the pages offline.
    connect(this, &Account::userLoginRequestFinished, this, [this](bool ok) {
        if (ok)
            refreshStoredProfile();
    });
    // The social sign-in reaches the same refresh; both rely on the finished signals, which tell
    // emits only for non-interim outcomes.
    connect(this, &Account::socialLoginStateRequestFinished, this, [this](bool ok) {
        if (ok)
            refreshStoredProfile();
    });
}

void Account::ask(NetworkTaskWorker::AskedRequest request, Finished finished, Failed failed)
{
    // The reply lambda captures this and both member-signal pointers by value, so the pair chosen
    // by the caller is the one emitted when the answer comes back.
    m_worker->ask(this, std::move(request),
        [this, finished, failed](const ApiOutcome& outcome) { tell(outcome, finished, failed); });
}

// Example: an error "x" with ok false and interim false emits failed("x") then finished(false).
// With interim true it emits only failed("x"). A success with an empty error emits only
// finished(true).
void Account::tell(const ApiOutcome& outcome, Finished finished, Failed failed)
{
    if (!outcome.error.isEmpty())
        emit(this->*failed)(outcome.error);
    if (!outcome.interim)
        emit(this->*finished)(outcome.ok);
}

bool Account::isUserRegistered()
{
    return m_db.isUserRegistered();
}

QString Account::getSessionId()
{
    // ok reports whether a profile row was read; without one the session id is an empty string.
    bool ok = false;
    const Profile profile = m_db.getProfile(ok);
    return ok ? profile.sessionId() : QString();
}

QString Account::getUserName()
{
    // The registration check comes first, so the ok flag of getProfile is not consulted
    // afterwards.
    if (!isUserRegistered())
        return QString();
    bool ok = false;
    return m_db.getProfile(ok).login();
}

QVariantMap Account::getStoredProfile()
{
    // An empty map when no one is registered. The city is read by login from its own store, and
    // the keys match those profileRequest fills.
    if (!isUserRegistered())
        return {};
    bool ok = false;
    const Profile profile = m_db.getProfile(ok);
    return { { QStringLiteral("login"), profile.login() }, { QStringLiteral("first_name"), profile.name() },
        { QStringLiteral("last_name"), profile.surname() },
        { QStringLiteral("city"), m_db.getProfileCity(profile.login()) } };
}

void Account::requestUserLogin(const QString& login, const QString& password)
{
    ask([login, password](NetworkManager& n, const Answer& a) { n.requestUserLogin(login, password, a); },
        &Account::userLoginRequestFinished, &Account::userLoginRequestFailed);
}

void Account::requestUserRegistration(const QVariantMap& profile)
{
    // is_email picks the route. Email registration answers through the registration pair, while
    // the phone route bypasses ask because its answer is split between the registration and code
    // pages.
    if (profile.value(QStringLiteral("is_email")).toBool()) {
        ask([profile](NetworkManager& n, const Answer& a) { n.requestUserRegistrationByEmail(profile, a); },
            &Account::userRegistrationRequestFinished, &Account::userRegistrationRequestFailed);
        return;
    }
    m_worker->ask(
        this, [profile](NetworkManager& n, const Answer& a) { n.requestUserRegistrationByPhone(profile, a); },
        [this](const ApiOutcome& outcome) { onPhoneRegistrationAnswer(outcome); });
}

// A taken number is the registration page's refusal; any other is the code page's.
void Account::onPhoneRegistrationAnswer(const ApiOutcome& outcome)
{
    if (outcome.data.value(QStringLiteral("registrationRefused")).toBool())
        emit userRegistrationRequestFailed(outcome.error);
    else if (!outcome.error.isEmpty())
        emit confirmSmsSentFailed(outcome.error);
    // Emitted in every case and after any failure signal, so the code page always stops waiting,
    // even after a refusal.
    emit confirmSmsSentFinished(outcome.ok);
}

void Account::requestConfirmCode(const QString& phoneNumber, const QString& code)
{
    ask([phoneNumber, code](NetworkManager& n, const Answer& a) { n.requestConfirmCode(phoneNumber, code, a); },
        &Account::confirmCodeRequestFinished, &Account::confirmCodeRequestFailed);
}

void Account::requestResendCode(const QString& phoneNumber)
{
    ask([phoneNumber](NetworkManager& n, const Answer& a) { n.requestResendCode(phoneNumber, a); },
        &Account::resendCodeFinished, &Account::resendCodeFailed);
}

void Account::requestCheckLogin(const QString& login)
{
    ask([login](NetworkManager& n, const Answer& a) { n.requestCheckLogin(login, a); }, &Account::loginCheckFinished,
        &Account::loginCheckFailed);
}

void Account::requestRecoverEPass(const QString& login)
{
    ask([login](NetworkManager& n, const Answer& a) { n.requestRecoverEPass(login, a); },
        &Account::recoverEPassRequestFinished, &Account::recoverEPassRequestFailed);
}

void Account::requestRecoverMPass(const QString& login)
{
    ask([login](NetworkManager& n, const Answer& a) { n.requestRecoverMPass(login, a); },
        &Account::recoverMPassRequestFinished, &Account::recoverMPassRequestFailed);
}

void Account::requestConfirmRecoverMPass(const QString& phoneNumber, const QString& code)
{
    ask([phoneNumber, code](NetworkManager& n, const Answer& a) { n.requestConfirmRecoverMPass(phoneNumber, code, a); },
        &Account::confirmMpassRequestFinished, &Account::confirmMpassRequestFailed);
}

void Account::requestResetMPass(const QString& phoneNumber, const QString& password)
{
    // The default category, as the account pages' other lines.
    QMessageLogger(nullptr, 0, "requestResetMPass").debug() << "phoneNumber: " << phoneNumber;
    ask([phoneNumber, password](NetworkManager& n, const Answer& a) { n.requestResetMPass(phoneNumber, password, a); },
        &Account::resetMPassRequestFinished, &Account::resetMPassRequestFailed);
}

// The poll runs on the network thread; its end (or an unknown provider's refusal at once) answers here.
void Account::requestSocialLogin(int socialType)
{
    ask([socialType](NetworkManager& n, const Answer& a) { n.requestSocialLogin(socialType, a); },
        &Account::socialLoginStateRequestFinished, &Account::socialLoginStateRequestFailed);
}

ApiRequest Account::profileRequest()
{
    ApiRequest request;
    // The request is built fresh on each call, so refreshStoredProfile can set quiet on its copy
    // without affecting requestProfile.
    request.path = QStringLiteral("site/profile");
    request.withSession = true;
    request.logContext = "onProfileFinished";
    request.finishedLog = QStringLiteral("profile request finished: %1");
    request.answeredStatuses = missingRouteStatuses();
    request.interpret = [](const ApiAnswer& answer) -> std::optional<bool> {
        // A missing route returns false without setting an error, which gives the silent failure:
        // not ok with empty text.
        if (answer.routeMissing()) {
            lInfoIn(networkManagerLog, answer.logContext) << "the server offers no profile:" << answer.httpStatus;
            return false;
        }
        const QJsonValue data = answer.object().value(QLatin1String("data"));
        if (!data.isObject()) {
            lCriticalIn(networkManagerLog, answer.logContext) << "json not contains key: data";
            answer.outcome->error = UserMessage().clientError();
            return false;
        }
        // Each of the five keys is stored as a string cut to 200 characters. A missing or
        // non-string value becomes an empty string, since QJsonValue::toString gives one; a
        // 250-character name keeps its first 200.
        for (const char* key : { "first_name", "last_name", "city", "login", "phone" })
            answer.outcome->data.insert(
                QLatin1String(key), data.toObject().value(QLatin1String(key)).toString().left(200));
        return true;
    };
    return request;
}

void Account::requestProfile()
{
    m_worker->ask(this, profileRequest(), [this](const ApiOutcome& outcome) { onProfileAnswer(outcome); });
}

void Account::refreshStoredProfile()
{
    ApiRequest request = profileRequest();
    request.quiet = true;
    // Failures are dropped here, so only an ok answer reaches onProfileAnswer, which then still
    // emits profileRequestFinished to any listening page.
    m_worker->ask(this, request, [this](const ApiOutcome& outcome) {
        if (outcome.ok)
            onProfileAnswer(outcome);
    });
}

// An empty error: the page stops waiting and keeps what is stored, saying nothing.
void Account::onProfileAnswer(const ApiOutcome& outcome)
{
    if (!outcome.ok) {
        emit profileRequestFailed(outcome.error);
        return;
    }
    // The names are merged into the stored profile only when one exists; its other fields are
    // written back as they were read.
    bool found = false;
    Profile kept = m_db.getProfile(found);
    if (found) {
        kept.setName(outcome.data.value(QStringLiteral("first_name")).toString());
        kept.setSurname(outcome.data.value(QStringLiteral("last_name")).toString());
        // A failed save is only logged, and the finished signal still carries the server's data.
        if (!m_db.saveProfile(kept))
            lWarningIn(networkManagerLog, "onProfileFinished") << "the profile's names were not stored";
        // Shown by the profile page offline, as the names are.
        if (!m_db.updateProfileCity(kept.login(), outcome.data.value(QStringLiteral("city")).toString()))
            lWarningIn(networkManagerLog, "onProfileFinished") << "the profile's city was not stored";
    }
    emit profileRequestFinished(outcome.data);
}
