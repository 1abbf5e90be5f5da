#include "manager.h"
#include "logging.h"
#include "logmacros.h"
#include "networktaskworker.h"
#include "paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QThread>
#include <QTranslator>

Manager::Manager(QObject* parent)
    : QObject(parent)
{
    initIntroductionDb();
    m_dbManager.initDb();
    startExtraTaskThread();
    lDebug(managerLog) << "Main task worker thread id:" << QThread::currentThreadId();
    m_translator = new QTranslator;
}

Manager::~Manager()
{
    stopExtraTaskThread();
    delete m_translator;
}

void Manager::setEngine(QQmlApplicationEngine* engine)
{
    m_engine = engine;
}

QString Manager::introTemplatePath()
{
    return QStringLiteral("%1/%3").arg(QDir::currentPath(), QStringLiteral("muqaddima.db"));
}

// The installation ships a template "muqaddima.db"; the copy in the books
// folder is replaced whenever the template's size changes.
void Manager::initIntroductionDb()
{
    const QString source = introTemplatePath();
    const QString destination = QStringLiteral("%1%2").arg(booksPath(), QStringLiteral("muqaddima.db"));
    const QFileInfo sourceInfo(source);
    QFile target(destination);
    if (sourceInfo.exists() && target.exists() && sourceInfo.size() != target.size()) {
        lDebug(managerLog) << "removing old muqaddima.db";
        if (!target.remove())
            lWarning(managerLog) << "Erron on removing old muqaddima.db: " << target.errorString();
    }
    if (!target.exists()) {
        lDebug(managerLog) << "updating muqaddima db";
        QFile file(source);
        if (!file.copy(destination))
            lWarning(managerLog) << "muqaddima.db copy error: " << file.errorString();
    }
}

void Manager::startExtraTaskThread()
{
    if (!m_worker)
        m_worker = new NetworkTaskWorker;
    if (!m_networkThread)
        m_networkThread = new QThread;
    m_worker->moveToThread(m_networkThread);

    const auto queued = Qt::QueuedConnection;
    NetworkTaskWorker* w = m_worker;
    connect(w, &NetworkTaskWorker::authenticationRequired, this, &Manager::authenticationRequired, queued);
    connect(w, &NetworkTaskWorker::userBlocked, this, &Manager::userBlocked, queued);
    connect(w, &NetworkTaskWorker::clientError, this, &Manager::clientError, queued);
    connect(w, &NetworkTaskWorker::serverError, this, &Manager::serverError, queued);
    connect(w, &NetworkTaskWorker::unknownError, this, &Manager::unknownError, queued);
    connect(w, &NetworkTaskWorker::timeoutError, this, &Manager::timeoutError, queued);
    connect(w, &NetworkTaskWorker::internetError, this, &Manager::internetError, queued);
    connect(w, &NetworkTaskWorker::userLoginRequestFinished, this, &Manager::userLoginRequestFinished, queued);
    connect(w, &NetworkTaskWorker::userLoginRequestFailed, this, &Manager::userLoginRequestFailed, queued);
    connect(w, &NetworkTaskWorker::confirmSmsSentFinished, this, &Manager::confirmSmsSentFinished, queued);
    connect(w, &NetworkTaskWorker::confirmSmsSentFailed, this, &Manager::confirmSmsSentFailed, queued);
    connect(w, &NetworkTaskWorker::confirmCodeRequestFinished, this, &Manager::confirmCodeRequestFinished, queued);
    connect(w, &NetworkTaskWorker::confirmCodeRequestFailed, this, &Manager::confirmCodeRequestFailed, queued);
    connect(w, &NetworkTaskWorker::userRegistrationRequestFinished, this, &Manager::userRegistrationRequestFinished,
        queued);
    connect(
        w, &NetworkTaskWorker::userRegistrationRequestFailed, this, &Manager::userRegistrationRequestFailed, queued);
    connect(w, &NetworkTaskWorker::bookListRequestFinished, this, &Manager::bookListRequestFinished, queued);
    connect(w, &NetworkTaskWorker::bookListRequestFailed, this, &Manager::bookListRequestFailed, queued);
    connect(w, &NetworkTaskWorker::updatesAreReady, this, &Manager::updatesAreReady);
    connect(w, &NetworkTaskWorker::downloadProgress, this, [this](qlonglong processed, qlonglong total) {
        emit updaterProgressChanged(qulonglong(processed), qulonglong(total));
    });
    connect(w, &NetworkTaskWorker::downloadFailed, this, &Manager::updaterFailed);
    connect(w, &NetworkTaskWorker::mediaDownloadProgress, this, &Manager::mediaDownloadProgress, queued);
    connect(w, &NetworkTaskWorker::mediaDownloadRequestFinished, this, &Manager::mediaDownloadRequestFinished, queued);
    connect(w, &NetworkTaskWorker::mediaDownloadRequestFailed, this, &Manager::mediaDownloadRequestFailed, queued);
    connect(w, &NetworkTaskWorker::recoverEPassRequestFinished, this, &Manager::recoverEPassRequestFinished);
    connect(w, &NetworkTaskWorker::recoverEPassRequestFailed, this, &Manager::recoverEPassRequestFailed);
    connect(w, &NetworkTaskWorker::recoverMPassRequestFinished, this, &Manager::recoverMPassRequestFinished);
    connect(w, &NetworkTaskWorker::recoverMPassRequestFailed, this, &Manager::recoverMPassRequestFailed);
    connect(w, &NetworkTaskWorker::confirmMpassRequestFinished, this, &Manager::confirmMpassRequestFinished);
    connect(w, &NetworkTaskWorker::confirmMpassRequestFailed, this, &Manager::confirmMpassRequestFailed);
    connect(w, &NetworkTaskWorker::resetMPassRequestFinished, this, &Manager::resetMPassRequestFinished);
    connect(w, &NetworkTaskWorker::resetMPassRequestFailed, this, &Manager::resetMPassRequestFailed);
    connect(w, &NetworkTaskWorker::newsRequestFailed, this, &Manager::newsRequestFailed);
    connect(w, &NetworkTaskWorker::socialLoginStateRequestFinished, this, &Manager::socialLoginStateRequestFinished);
    connect(w, &NetworkTaskWorker::socialLoginStateRequestFailed, this, &Manager::socialLoginStateRequestFailed);

    connect(m_networkThread, &QThread::started, w, &NetworkTaskWorker::startTasks);
    connect(m_networkThread, &QThread::finished, w, &QObject::deleteLater);
    connect(m_networkThread, &QThread::finished, m_networkThread, &QObject::deleteLater);
    m_networkThread->start(QThread::InheritPriority);
}

// The thread is stopped before the worker goes, so the worker is never deleted
// while its thread still delivers events to it.
void Manager::stopExtraTaskThread()
{
    if (!m_networkThread)
        return;
    lDebug(managerLog) << "Stopping background task thread";
    // The worker is deleted by the thread's finished signal, on its own thread.
    m_worker = nullptr;
    m_networkThread->quit();
    m_networkThread->wait();
    delete m_networkThread;
    m_networkThread = nullptr;
    lDebug(managerLog) << "Stopped: background task thread";
}
