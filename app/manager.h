// The facade that QML talks to (context property "manager"). It owns the
// databases, the models and the network worker thread for the whole run.
#pragma once

#include "dbmanager.h"

#include <QObject>

class NetworkTaskWorker;
class QQmlApplicationEngine;
class QThread;
class QTranslator;

class Manager : public QObject
{
    Q_OBJECT
public:
    explicit Manager(QObject* parent = nullptr);
    ~Manager() override;

    // Publishes the list models to the engine's root context.
    void setEngine(QQmlApplicationEngine* engine);

    // Where the installation keeps the intro database template (the working
    // directory of the process).
    static QString introTemplatePath();

signals:
    // Relayed from the network worker.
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
    void updatesAreReady();
    void updaterProgressChanged(qulonglong processed, qulonglong total);
    void updaterFailed();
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
    void newsRequestFailed(const QString& message);
    void socialLoginStateRequestFinished(bool success);
    void socialLoginStateRequestFailed(const QString& message);

private:
    void initIntroductionDb();
    void startExtraTaskThread();
    void stopExtraTaskThread();

    QQmlApplicationEngine* m_engine = nullptr;
    DbManager m_dbManager;
    QThread* m_networkThread = nullptr;
    NetworkTaskWorker* m_worker = nullptr;
    QTranslator* m_translator = nullptr;
    quint32 m_currentBookId = 0;
};
