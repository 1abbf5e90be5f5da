#include "networktaskworker.h"
#include "logmacros.h"
#include "networklogging.h"
#include "networkmanager.h"
#include "serverconfig.h"
#include "updatemanager.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

NetworkTaskWorker::NetworkTaskWorker(const QString& programFolder, QObject* parent)
    : QObject(parent)
    , m_programFolder(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder)
{
    lDebug(networkTaskWorkerLog) << "Extra task worker created";
}

// The managers are this object's children: QObject deletes them right after
// this body, on the thread that deletes the worker (the network thread).
NetworkTaskWorker::~NetworkTaskWorker()
{
    lDebug(networkTaskWorkerLog) << "destroy Extra task worker";
}

void NetworkTaskWorker::attachTo(QThread* thread)
{
    moveToThread(thread);
    connect(thread, &QThread::started, this, &NetworkTaskWorker::startTasks);
    // Delivered on the ending thread, after its event loop: the deferred delete runs there too.
    connect(thread, &QThread::finished, this, &QObject::deleteLater);
}

void NetworkTaskWorker::startTasks()
{
    lDebug(networkTaskWorkerLog) << "Extra task worker started. Thread id:" << QThread::currentThreadId();
    if (m_networkManager)
        return;
    m_networkManager = new NetworkManager(this);
    // Made here, so that it and its downloads live on this thread.
    m_updateManager = new UpdateManager(ServerConfig::current().server().toString(), m_programFolder, this);
    if (m_relay)
        m_relay(m_networkManager, m_updateManager);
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

void NetworkTaskWorker::ask(QObject* asker, AskedRequest request, Answer answer)
{
    // The answer is posted to a relay on the asker's thread, which outlives the
    // asker until the answer came: a queued call to a deleted asker would reach
    // freed memory. The guard is read on the asker's thread only. A relay whose
    // answer never comes (the thread stopped first) goes with the application.
    QPointer<QObject> guard(asker);
    auto* relay = new QObject(asker->thread() == qApp->thread() ? qApp : nullptr);
    run([relay, guard, request = std::move(request), answer = std::move(answer)](NetworkManager& network) {
        request(network, [relay, guard, answer](const ApiOutcome& outcome) {
            QMetaObject::invokeMethod(
                relay,
                [relay, guard, answer, outcome] {
                    if (guard)
                        answer(outcome);
                    // An interim refusal: the request's end is still to come.
                    if (!outcome.interim)
                        delete relay;
                },
                Qt::QueuedConnection);
        });
    });
}

void NetworkTaskWorker::ask(QObject* asker, ApiRequest request, Answer answer)
{
    ask(
        asker,
        [request = std::move(request)](
            NetworkManager& network, const Answer& answered) { network.sendAsked(request, answered); },
        std::move(answer));
}

void NetworkTaskWorker::runOnUpdates(std::function<void(UpdateManager&)> step)
{
    QMetaObject::invokeMethod(
        this,
        [this, step = std::move(step)] {
            if (m_updateManager)
                step(*m_updateManager);
        },
        Qt::QueuedConnection);
}

void NetworkTaskWorker::checkForUpdates()
{
    runOnUpdates([](UpdateManager& updates) { updates.doCheckUpdate(); });
}

void NetworkTaskWorker::applyUpdates()
{
    runOnUpdates([](UpdateManager& updates) { updates.applyUpdates(); });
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
