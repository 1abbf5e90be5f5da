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
    // The update manager is made here, so that it and its downloads live on this thread.
    UpdateManager* updates = UpdateManager::instance();
    if (m_relay)
        m_relay(m_networkManager, updates);
}

void NetworkTaskWorker::run(Task task)
{
    // Queued to this object, which lives on the network thread: the thread's
    // event loop delivers it, and startTasks runs before that loop starts.
    QMetaObject::invokeMethod(
        this,
        [this, task = std::move(task)] {
            if (m_networkManager)
                task(*m_networkManager);
        },
        Qt::QueuedConnection);
}

void NetworkTaskWorker::requestNetworkAbort(int urlName)
{
    // The numbered markers are kept as written: log readers follow an abort by them.
    lDebug(abortMarkerLog) << "== 2 ==";
    run([urlName](NetworkManager& network) {
        lDebugIn(abortMarkerLog, "onNetworkAbortRequest") << "== 3 ==";
        network.networkAbort(urlName);
    });
}
