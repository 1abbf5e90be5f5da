#include "networktaskworker.h"
#include "logmacros.h"
#include "networklogging.h"

#include <QThread>

NetworkTaskWorker::NetworkTaskWorker(QObject* parent)
    : QObject(parent)
{
}

NetworkTaskWorker::~NetworkTaskWorker() = default;

void NetworkTaskWorker::startTasks()
{
    lDebug(networkTaskWorkerLog) << "Network task worker thread id:" << QThread::currentThreadId();
}
