#include "networktaskworker.h"
#include "logmacros.h"
#include "networklogging.h"
#include "networkmanager.h"
#include "updatemanager.h"

#include <QThread>

NetworkTaskWorker::NetworkTaskWorker(QObject* parent)
    : QObject(parent)
{
    lDebug(networkTaskWorkerLog) << "Extra task worker created";
    // Made here rather than in startTasks, so a request sent before the thread
    // has started waits in the queue instead of being lost; startTasks runs
    // before the thread's event loop delivers any of them.
    const auto queued = Qt::QueuedConnection;
    using W = NetworkTaskWorker;
    connect(this, &W::userLoginRequested, this, &W::onUserLoginRequested, queued);
    connect(this, &W::userRegistrationRequest, this, &W::onUserRegistrationRequest, queued);
    connect(this, &W::bookListRequested, this, &W::onBookListRequested, queued);
    connect(this, &W::confirmCodeRequested, this, &W::onConfirmCodeRequested, queued);
    connect(this, &W::mediaDownloadRequested, this, &W::onMediaDownloadRequested, queued);
    connect(this, &W::networkAbortRequest, this, &W::onNetworkAbortRequest, queued);
    connect(this, &W::recoverEPassRequested, this, &W::onRecoverEPassRequested, queued);
    connect(this, &W::recoverMPassRequested, this, &W::onRecoverMPassRequested, queued);
    connect(this, &W::confirmRecoverMPassRequested, this, &W::onConfirmRecoverMPassRequested, queued);
    connect(this, &W::resetMPassRequested, this, &W::onResetMPassRequested, queued);
    connect(this, &W::newsRequested, this, &W::onNewsRequested, queued);
    connect(this, &W::socialLoginRequested, this, &W::onSocialLoginRequested, queued);
    connect(this, &W::checkForUpdatesRequested, this, &W::onCheckForUpdatesRequested, queued);
}

NetworkTaskWorker::~NetworkTaskWorker()
{
    lDebug(networkTaskWorkerLog) << "destroy Extra task worker";
    if (m_networkManager)
        m_networkManager->deleteLater();
}

void NetworkTaskWorker::startTasks()
{
    lDebug(networkTaskWorkerLog) << "Extra task worker started. Thread id:" << QThread::currentThreadId();
    if (m_networkManager)
        return;
    m_networkManager = new NetworkManager;
    NetworkManager* n = m_networkManager;

    // Results: direct, both objects live on this thread.
    connect(n, &NetworkManager::userLoginFinished, this, &NetworkTaskWorker::userLoginRequestFinished);
    connect(n, &NetworkManager::userLoginFailed, this, &NetworkTaskWorker::userLoginRequestFailed);
    connect(n, &NetworkManager::userRegistrationFinished, this, &NetworkTaskWorker::userRegistrationRequestFinished);
    connect(n, &NetworkManager::userRegistrationFailed, this, &NetworkTaskWorker::userRegistrationRequestFailed);
    connect(n, &NetworkManager::confirmSmsSentFinished, this, &NetworkTaskWorker::confirmSmsSentFinished);
    connect(n, &NetworkManager::confirmSmsSentFailed, this, &NetworkTaskWorker::confirmSmsSentFailed);
    connect(n, &NetworkManager::confirmCodeRequestFinished, this, &NetworkTaskWorker::confirmCodeRequestFinished);
    connect(n, &NetworkManager::confirmCodeRequestFailed, this, &NetworkTaskWorker::confirmCodeRequestFailed);
    connect(n, &NetworkManager::bookListFinished, this, &NetworkTaskWorker::bookListRequestFinished);
    connect(n, &NetworkManager::bookListFailed, this, &NetworkTaskWorker::bookListRequestFailed);
    connect(n, &NetworkManager::downloadImageFinished, this, &NetworkTaskWorker::downloadImageFinished);
    connect(n, &NetworkManager::mediaDownloadRequestFinished, this, &NetworkTaskWorker::mediaDownloadRequestFinished);
    connect(n, &NetworkManager::mediaDownloadRequestFailed, this, &NetworkTaskWorker::mediaDownloadRequestFailed);
    connect(n, &NetworkManager::mediaDownloadProgress, this, &NetworkTaskWorker::mediaDownloadProgress);
    connect(n, &NetworkManager::recoverEPassRequestFinished, this, &NetworkTaskWorker::recoverEPassRequestFinished);
    connect(n, &NetworkManager::recoverEPassRequestFailed, this, &NetworkTaskWorker::recoverEPassRequestFailed);
    connect(n, &NetworkManager::recoverMPassRequestFinished, this, &NetworkTaskWorker::recoverMPassRequestFinished);
    connect(n, &NetworkManager::recoverMPassRequestFailed, this, &NetworkTaskWorker::recoverMPassRequestFailed);
    connect(n, &NetworkManager::confirmMpassRequestFinished, this, &NetworkTaskWorker::confirmMpassRequestFinished);
    connect(n, &NetworkManager::confirmMpassRequestFailed, this, &NetworkTaskWorker::confirmMpassRequestFailed);
    connect(n, &NetworkManager::resetMPassRequestFinished, this, &NetworkTaskWorker::resetMPassRequestFinished);
    connect(n, &NetworkManager::resetMPassRequestFailed, this, &NetworkTaskWorker::resetMPassRequestFailed);
    connect(n, &NetworkManager::newsRequestFinished, this, &NetworkTaskWorker::newsRequestFinished);
    connect(n, &NetworkManager::newsRequestFailed, this, &NetworkTaskWorker::newsRequestFailed);
    connect(
        n, &NetworkManager::socialLoginStateRequestFinished, this, &NetworkTaskWorker::socialLoginStateRequestFinished);
    connect(n, &NetworkManager::socialLoginStateRequestFailed, this, &NetworkTaskWorker::socialLoginStateRequestFailed);
    connect(n, &NetworkManager::authenticationRequired, this, &NetworkTaskWorker::authenticationRequired);
    connect(n, &NetworkManager::userBlocked, this, &NetworkTaskWorker::userBlocked);
    connect(n, &NetworkManager::clientError, this, &NetworkTaskWorker::clientError);
    connect(n, &NetworkManager::serverError, this, &NetworkTaskWorker::serverError);
    connect(n, &NetworkManager::unknownError, this, &NetworkTaskWorker::unknownError);
    connect(n, &NetworkManager::timeoutError, this, &NetworkTaskWorker::timeoutError);
    connect(n, &NetworkManager::internetError, this, &NetworkTaskWorker::internetError);

    // The update manager is made here, so that it and its downloads live on this thread.
    UpdateManager* u = UpdateManager::instance();
    connect(u, &UpdateManager::updatesAreReady, this, &NetworkTaskWorker::updatesAreReady);
    connect(u, &UpdateManager::downloadProgress, this, &NetworkTaskWorker::downloadProgress);
    connect(u, &UpdateManager::downloadFailed, this, &NetworkTaskWorker::downloadFailed);
    connect(u, &UpdateManager::upToDate, this, &NetworkTaskWorker::updatesUpToDate);
}

void NetworkTaskWorker::requestUserLogin(const QString& login, const QString& password)
{
    emit userLoginRequested(login, password);
}

void NetworkTaskWorker::requestUserRegistration(const QVariantMap& params)
{
    emit userRegistrationRequest(params);
}

void NetworkTaskWorker::requestBookList()
{
    emit bookListRequested();
}

void NetworkTaskWorker::requestConfirmCode(const QString& phoneNumber, const QString& code)
{
    emit confirmCodeRequested(phoneNumber, code);
}

void NetworkTaskWorker::requestMediaDownload(uint mediaId)
{
    emit mediaDownloadRequested(mediaId);
}

void NetworkTaskWorker::requestNetworkAbort(int urlName)
{
    lDebug(abortMarkerLog) << "== 2 ==";
    emit networkAbortRequest(urlName);
}

void NetworkTaskWorker::requestRecoverEPass(const QString& login)
{
    emit recoverEPassRequested(login);
}

void NetworkTaskWorker::requestRecoverMPass(const QString& login)
{
    emit recoverMPassRequested(login);
}

void NetworkTaskWorker::requestConfirmRecoverMPass(const QString& phoneNumber, const QString& code)
{
    emit confirmRecoverMPassRequested(phoneNumber, code);
}

void NetworkTaskWorker::requestResetMPass(const QString& phoneNumber, const QString& password)
{
    emit resetMPassRequested(phoneNumber, password);
}

void NetworkTaskWorker::requestNews()
{
    emit newsRequested();
}

void NetworkTaskWorker::requestSocialLogin(int socialType)
{
    emit socialLoginRequested(socialType);
}

void NetworkTaskWorker::requestCheckForUpdates()
{
    emit checkForUpdatesRequested();
}

void NetworkTaskWorker::onCheckForUpdatesRequested()
{
    UpdateManager::instance()->doCheckUpdate();
}

void NetworkTaskWorker::onUserLoginRequested(const QString& login, const QString& password)
{
    m_networkManager->requestUserLogin(login, password);
}

void NetworkTaskWorker::onBookListRequested()
{
    m_networkManager->requestBookList();
}

void NetworkTaskWorker::onConfirmCodeRequested(const QString& phoneNumber, const QString& code)
{
    m_networkManager->requestConfirmCode(phoneNumber, code);
}

void NetworkTaskWorker::onMediaDownloadRequested(uint mediaId)
{
    m_networkManager->requestMediaDownload(mediaId);
}

void NetworkTaskWorker::onRecoverEPassRequested(const QString& login)
{
    m_networkManager->requestRecoverEPass(login);
}

void NetworkTaskWorker::onRecoverMPassRequested(const QString& login)
{
    m_networkManager->requestRecoverMPass(login);
}

void NetworkTaskWorker::onConfirmRecoverMPassRequested(const QString& phoneNumber, const QString& code)
{
    m_networkManager->requestConfirmRecoverMPass(phoneNumber, code);
}

void NetworkTaskWorker::onResetMPassRequested(const QString& phoneNumber, const QString& password)
{
    m_networkManager->requestResetMPass(phoneNumber, password);
}

void NetworkTaskWorker::onNewsRequested()
{
    m_networkManager->requestNews();
}

void NetworkTaskWorker::onSocialLoginRequested(int socialType)
{
    m_networkManager->requestSocialLogin(socialType);
}

void NetworkTaskWorker::onUserRegistrationRequest(const QVariantMap& params)
{
    if (params.value(QStringLiteral("is_email")).toBool())
        m_networkManager->requestUserRegistrationByEmail(params);
    else
        m_networkManager->requestUserRegistrationByPhone(params);
}

void NetworkTaskWorker::onNetworkAbortRequest(int urlName)
{
    lDebug(abortMarkerLog) << "== 3 ==";
    m_networkManager->networkAbort(urlName);
}
