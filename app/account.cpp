#include "account.h"
#include "apirequest.h"
#include "dbmanager.h"
#include "logmacros.h"
#include "networklogging.h"
#include "networkmanager.h"
#include "networktaskworker.h"
#include "usermessage.h"

#include <QJsonObject>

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
    connect(this, &Account::socialLoginStateRequestFinished, this, [this](bool ok) {
        if (ok)
            refreshStoredProfile();
    });
}

// The network manager lives on its own thread: each answer reaches this object queued.
void Account::listenTo(NetworkManager* n)
{
    using N = NetworkManager;
    connect(n, &N::userLoginFinished, this, &Account::userLoginRequestFinished);
    connect(n, &N::userLoginFailed, this, &Account::userLoginRequestFailed);
    connect(n, &N::confirmSmsSentFinished, this, &Account::confirmSmsSentFinished);
    connect(n, &N::confirmSmsSentFailed, this, &Account::confirmSmsSentFailed);
    connect(n, &N::confirmCodeRequestFinished, this, &Account::confirmCodeRequestFinished);
    connect(n, &N::confirmCodeRequestFailed, this, &Account::confirmCodeRequestFailed);
    connect(n, &N::resendCodeFinished, this, &Account::resendCodeFinished);
    connect(n, &N::resendCodeFailed, this, &Account::resendCodeFailed);
    connect(n, &N::loginCheckFinished, this, &Account::loginCheckFinished);
    connect(n, &N::loginCheckFailed, this, &Account::loginCheckFailed);
    connect(n, &N::userRegistrationFinished, this, &Account::userRegistrationRequestFinished);
    connect(n, &N::userRegistrationFailed, this, &Account::userRegistrationRequestFailed);
    connect(n, &N::recoverEPassRequestFinished, this, &Account::recoverEPassRequestFinished);
    connect(n, &N::recoverEPassRequestFailed, this, &Account::recoverEPassRequestFailed);
    connect(n, &N::recoverMPassRequestFinished, this, &Account::recoverMPassRequestFinished);
    connect(n, &N::recoverMPassRequestFailed, this, &Account::recoverMPassRequestFailed);
    connect(n, &N::confirmMpassRequestFinished, this, &Account::confirmMpassRequestFinished);
    connect(n, &N::confirmMpassRequestFailed, this, &Account::confirmMpassRequestFailed);
    connect(n, &N::resetMPassRequestFinished, this, &Account::resetMPassRequestFinished);
    connect(n, &N::resetMPassRequestFailed, this, &Account::resetMPassRequestFailed);
    connect(n, &N::socialLoginStateRequestFinished, this, &Account::socialLoginStateRequestFinished);
    connect(n, &N::socialLoginStateRequestFailed, this, &Account::socialLoginStateRequestFailed);
}

bool Account::isUserRegistered()
{
    return m_db.isUserRegistered();
}

QString Account::getSessionId()
{
    bool ok = false;
    const Profile profile = m_db.getProfile(ok);
    return ok ? profile.sessionId() : QString();
}

QString Account::getUserName()
{
    if (!isUserRegistered())
        return QString();
    bool ok = false;
    return m_db.getProfile(ok).login();
}

QVariantMap Account::getStoredProfile()
{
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
    m_worker->run([login, password](NetworkManager& n) { n.requestUserLogin(login, password); });
}

void Account::requestUserRegistration(const QVariantMap& profile)
{
    m_worker->run([profile](NetworkManager& n) { n.requestUserRegistration(profile); });
}

void Account::requestConfirmCode(const QString& phoneNumber, const QString& code)
{
    m_worker->run([phoneNumber, code](NetworkManager& n) { n.requestConfirmCode(phoneNumber, code); });
}

void Account::requestResendCode(const QString& phoneNumber)
{
    m_worker->run([phoneNumber](NetworkManager& n) { n.requestResendCode(phoneNumber); });
}

void Account::requestCheckLogin(const QString& login)
{
    m_worker->run([login](NetworkManager& n) { n.requestCheckLogin(login); });
}

void Account::requestRecoverEPass(const QString& login)
{
    m_worker->run([login](NetworkManager& n) { n.requestRecoverEPass(login); });
}

void Account::requestRecoverMPass(const QString& login)
{
    m_worker->run([login](NetworkManager& n) { n.requestRecoverMPass(login); });
}

void Account::requestConfirmRecoverMPass(const QString& phoneNumber, const QString& code)
{
    m_worker->run([phoneNumber, code](NetworkManager& n) { n.requestConfirmRecoverMPass(phoneNumber, code); });
}

void Account::requestResetMPass(const QString& phoneNumber, const QString& password)
{
    // The default category, as the account pages' other lines.
    QMessageLogger(nullptr, 0, "requestResetMPass").debug() << "phoneNumber: " << phoneNumber;
    m_worker->run([phoneNumber, password](NetworkManager& n) { n.requestResetMPass(phoneNumber, password); });
}

void Account::requestSocialLogin(int socialType)
{
    m_worker->run([socialType](NetworkManager& n) { n.requestSocialLogin(socialType); });
}

ApiRequest Account::profileRequest()
{
    ApiRequest request;
    request.path = QStringLiteral("site/profile");
    request.withSession = true;
    request.logContext = "onProfileFinished";
    request.finishedLog = QStringLiteral("profile request finished: %1");
    request.answeredStatuses = missingRouteStatuses();
    request.interpret = [](const ApiAnswer& answer) -> std::optional<bool> {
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
    bool found = false;
    Profile kept = m_db.getProfile(found);
    if (found) {
        kept.setName(outcome.data.value(QStringLiteral("first_name")).toString());
        kept.setSurname(outcome.data.value(QStringLiteral("last_name")).toString());
        if (!m_db.saveProfile(kept))
            lWarningIn(networkManagerLog, "onProfileFinished") << "the profile's names were not stored";
        // Shown by the profile page offline, as the names are.
        if (!m_db.updateProfileCity(kept.login(), outcome.data.value(QStringLiteral("city")).toString()))
            lWarningIn(networkManagerLog, "onProfileFinished") << "the profile's city was not stored";
    }
    emit profileRequestFinished(outcome.data);
}
