#include "networktaskworker.h"
#include "logging.h"
#include "logmacros.h"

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
