// The object that lives on the network thread. It makes the NetworkManager and
// the UpdateManager there when the thread starts, owns them as its children (so
// they go with it, on that thread, when the thread ends), and runs the tasks the
// main thread hands it, in order. A request asked with ask() answers the object
// that asked; the signals of the two managers (error classes, downloads, sync,
// updates) do not pass through it: Manager connects to them directly (see setResultRelay).
#pragma once

#include "apirequest.h"

#include <QObject>
#include <QString>

#include <functional>

class NetworkManager;
class QThread;
class UpdateManager;

class NetworkTaskWorker : public QObject
{
    Q_OBJECT
public:
    using Task = std::function<void(NetworkManager&)>;
    using ResultRelay = std::function<void(NetworkManager*, UpdateManager*)>;
    using Answer = ApiAnswerFunction;
    // Sends a request on the network thread; it calls the answer it is given once.
    using AskedRequest = std::function<void(NetworkManager&, const Answer&)>;

    // programFolder holds the program, the updater and the "updates" folder;
    // empty means the running program's folder.
    explicit NetworkTaskWorker(const QString& programFolder = QString(), QObject* parent = nullptr);
    ~NetworkTaskWorker() override;

    // Moves the worker to thread: the managers are made there when it starts,
    // and the worker is deleted with them there when it finishes. Call before
    // the thread starts; the caller stops it with quit() and wait().
    void attachTo(QThread* thread);

    // Null until startTasks has run; lives on the network thread.
    NetworkManager* networkManager() const { return m_networkManager; }

    // Called once on the network thread right after the managers are made,
    // before any task runs, so no result can be emitted before it is connected.
    void setResultRelay(ResultRelay relay) { m_relay = std::move(relay); }

    // Called from any thread: runs the task on the network thread. A task handed
    // over before the thread has started waits in the queue until startTasks has run.
    void run(Task task);

    // Called from the thread of asker (the window's): sends request on the
    // network thread, and its one outcome reaches answer on the asker's thread.
    // Nothing reaches an asker deleted meanwhile. Each request answers once: the
    // network manager calls its answer for every end, an abort included (only
    // an interim refusal, ApiOutcome::interim, may come before that end).
    void ask(QObject* asker, ApiRequest request, Answer answer);
    // The same for a request the network manager describes itself.
    void ask(QObject* asker, AskedRequest request, Answer answer);

    // Called from the main thread: aborts a request kind (a UrlParams value, or 0 for all).
    void requestNetworkAbort(int urlName);

    // Called from the main thread: the update manager's steps, run on the network thread.
    void checkForUpdates();
    void applyUpdates();

public slots:
    // Runs on the network thread when it starts.
    void startTasks();

private:
    void runOnUpdates(std::function<void(UpdateManager&)> step);

    QString m_programFolder;
    NetworkManager* m_networkManager = nullptr;
    UpdateManager* m_updateManager = nullptr;
    ResultRelay m_relay;
};
