// The reader's account (context property "account"): who is signed in, and the
// requests that sign in, register, confirm codes, recover a password and read
// the profile. Each request goes to the network thread and answers this object
// once; the answer is told as this object's finished/failed signals, which the
// account pages follow.
#pragma once

#include "networktaskworker.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

class DbManager;

class Account : public QObject
{
    Q_OBJECT
public:
    // db: the window thread's connection to the application database.
    Account(DbManager& db, NetworkTaskWorker* worker, QObject* parent = nullptr);

    // ---- Who is signed in, as stored here
    Q_INVOKABLE bool isUserRegistered();
    Q_INVOKABLE QString getSessionId();
    Q_INVOKABLE QString getUserName();
    // The signed-in account as stored here (login, name, surname), for the
    // profile view before the server answers or when it cannot.
    Q_INVOKABLE QVariantMap getStoredProfile();

    // ---- Requests
    // The profile as the server has it: "first_name", "last_name", "city",
    // "login" and "phone" in the outcome's data. A server without the route
    // answers not ok with no text: the page keeps what is stored, saying nothing.
    static ApiRequest profileRequest();
    Q_INVOKABLE void requestUserLogin(const QString& login, const QString& password);
    Q_INVOKABLE void requestUserRegistration(const QVariantMap& profile);
    Q_INVOKABLE void requestConfirmCode(const QString& phoneNumber, const QString& code);
    // A new SMS code for a registration waiting for its confirmation.
    Q_INVOKABLE void requestResendCode(const QString& phoneNumber);
    // Whether a new login is free, before the second registration page.
    Q_INVOKABLE void requestCheckLogin(const QString& login);
    Q_INVOKABLE void requestRecoverEPass(const QString& login);
    Q_INVOKABLE void requestRecoverMPass(const QString& login);
    Q_INVOKABLE void requestConfirmRecoverMPass(const QString& phoneNumber, const QString& code);
    Q_INVOKABLE void requestResetMPass(const QString& phoneNumber, const QString& password);
    Q_INVOKABLE void requestSocialLogin(int socialType);
    // profileRequest, answered here: profileRequestFinished or profileRequestFailed.
    // The names it brings are kept for the next time the server cannot be reached.
    Q_INVOKABLE void requestProfile();

signals:
    void userLoginRequestFinished(bool success);
    void userLoginRequestFailed(const QString& error);
    void confirmSmsSentFinished(bool success);
    void confirmSmsSentFailed(const QString& error);
    void confirmCodeRequestFinished(bool success);
    void confirmCodeRequestFailed(const QString& error);
    void resendCodeFinished(bool success);
    void resendCodeFailed(const QString& error);
    void loginCheckFinished(bool success);
    void loginCheckFailed(const QString& error);
    void profileRequestFinished(const QVariantMap& profile);
    void profileRequestFailed(const QString& error);
    void userRegistrationRequestFinished(bool success);
    void userRegistrationRequestFailed(const QString& error);
    void recoverEPassRequestFinished(bool success);
    void recoverEPassRequestFailed(const QString& error);
    void recoverMPassRequestFinished(bool success);
    void recoverMPassRequestFailed(const QString& error);
    void confirmMpassRequestFinished(bool success);
    void confirmMpassRequestFailed(const QString& error);
    void resetMPassRequestFinished(bool success);
    void resetMPassRequestFailed(const QString& error);
    void socialLoginStateRequestFinished(bool success);
    void socialLoginStateRequestFailed(const QString& error);

private:
    using Finished = void (Account::*)(bool);
    using Failed = void (Account::*)(const QString&);
    // Asks the network manager; the answer is told by the page's pair.
    void ask(NetworkTaskWorker::AskedRequest request, Finished finished, Failed failed);
    // The pair's refusal first, when there is one, then the end (not after an interim refusal).
    void tell(const ApiOutcome& outcome, Finished finished, Failed failed);
    void onPhoneRegistrationAnswer(const ApiOutcome& outcome);
    void onProfileAnswer(const ApiOutcome& outcome);
    // The profile asked for in the background after a sign-in: stored, and a failure says nothing.
    void refreshStoredProfile();

    DbManager& m_db;
    NetworkTaskWorker* m_worker;
};
