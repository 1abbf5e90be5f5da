// The object that lives on the network thread. Requests arrive through its
// public slots and travel as queued signals into the thread; results leave as
// the finished/failed signals below, which Manager relays to QML.
#pragma once

#include <QObject>
#include <QVariantMap>

class NetworkManager;

class NetworkTaskWorker : public QObject
{
    Q_OBJECT
public:
    explicit NetworkTaskWorker(QObject* parent = nullptr);
    ~NetworkTaskWorker() override;

    // Null until startTasks has run; lives on the network thread.
    NetworkManager* networkManager() const { return m_networkManager; }

public slots:
    // Runs on the network thread when it starts.
    void startTasks();

    // Called from the main thread; each only emits its request signal.
    void requestUserLogin(const QString& login, const QString& password);
    void requestUserRegistration(const QVariantMap& params);
    void requestBookList();
    void requestConfirmCode(const QString& phoneNumber, const QString& code);
    void requestMediaDownload(uint mediaId);
    void requestNetworkAbort(int urlName);
    void requestRecoverEPass(const QString& login);
    void requestRecoverMPass(const QString& login);
    void requestConfirmRecoverMPass(const QString& phoneNumber, const QString& code);
    void requestResetMPass(const QString& phoneNumber, const QString& password);
    void requestNews();
    void requestSocialLogin(int socialType);
    void requestCheckForUpdates();

signals:
    // Request signals, queued into the network thread.
    void userLoginRequested(const QString& login, const QString& password);
    void userRegistrationRequest(const QVariantMap& params);
    void bookListRequested();
    void confirmCodeRequested(const QString& phoneNumber, const QString& code);
    void mediaDownloadRequested(uint mediaId);
    void networkAbortRequest(int urlName);
    void recoverEPassRequested(const QString& login);
    void recoverMPassRequested(const QString& login);
    void confirmRecoverMPassRequested(const QString& phoneNumber, const QString& code);
    void resetMPassRequested(const QString& phoneNumber, const QString& password);
    void newsRequested();
    void socialLoginRequested(int socialType);
    void checkForUpdatesRequested();

    // Results.
    void authenticationRequired();
    void userBlocked();
    void clientError();
    void serverError();
    void unknownError();
    void timeoutError();
    void internetError();
    void userLoginRequestFinished(bool success);
    void userLoginRequestFailed(const QString& message);
    void confirmSmsSentFinished(bool success);
    void confirmSmsSentFailed(const QString& message);
    void confirmCodeRequestFinished(bool success);
    void confirmCodeRequestFailed(const QString& message);
    void userRegistrationRequestFinished(bool success);
    void userRegistrationRequestFailed(const QString& message);
    void bookListRequestFinished(bool success);
    void bookListRequestFailed(const QString& message);
    void downloadImageFinished(uint bookId);
    void updatesAreReady();
    void downloadProgress(qlonglong processed, qlonglong total);
    void downloadFailed();
    void updatesUpToDate();
    void mediaDownloadProgress(int percent);
    void mediaDownloadRequestFinished(bool success);
    void mediaDownloadRequestFailed(const QString& message);
    void recoverEPassRequestFinished(bool success);
    void recoverEPassRequestFailed(const QString& message);
    void recoverMPassRequestFinished(bool success);
    void recoverMPassRequestFailed(const QString& message);
    void confirmMpassRequestFinished(bool success);
    void confirmMpassRequestFailed(const QString& message);
    void resetMPassRequestFinished(bool success);
    void resetMPassRequestFailed(const QString& message);
    void newsRequestFinished(bool success);
    void newsRequestFailed(const QString& message);
    void socialLoginStateRequestFinished(bool success);
    void socialLoginStateRequestFailed(const QString& message);

private slots:
    void onUserLoginRequested(const QString& login, const QString& password);
    void onUserRegistrationRequest(const QVariantMap& params);
    void onBookListRequested();
    void onConfirmCodeRequested(const QString& phoneNumber, const QString& code);
    void onMediaDownloadRequested(uint mediaId);
    void onNetworkAbortRequest(int urlName);
    void onRecoverEPassRequested(const QString& login);
    void onRecoverMPassRequested(const QString& login);
    void onConfirmRecoverMPassRequested(const QString& phoneNumber, const QString& code);
    void onResetMPassRequested(const QString& phoneNumber, const QString& password);
    void onNewsRequested();
    void onSocialLoginRequested(int socialType);
    void onCheckForUpdatesRequested();

private:
    NetworkManager* m_networkManager = nullptr;
};
