// The object that lives on the network thread. Requests arrive through its
// public slots and travel as queued signals into the thread; results leave as
// the finished/failed signals below, which Manager relays to QML.
#pragma once

#include <QObject>

class NetworkTaskWorker : public QObject
{
    Q_OBJECT
public:
    explicit NetworkTaskWorker(QObject* parent = nullptr);
    ~NetworkTaskWorker() override;

public slots:
    // Runs on the network thread when it starts.
    void startTasks();

signals:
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
};
