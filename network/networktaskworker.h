// The object that lives on the network thread. It makes the NetworkManager and
// the UpdateManager there when the thread starts, and runs the tasks the main
// thread hands it, in order. Results do not pass through it: Manager connects
// to the two managers' signals directly (see setResultRelay).
#pragma once

#include <QObject>

#include <functional>

class NetworkManager;
class UpdateManager;

class NetworkTaskWorker : public QObject
{
    Q_OBJECT
public:
    using Task = std::function<void(NetworkManager&)>;
    using ResultRelay = std::function<void(NetworkManager*, UpdateManager*)>;

    explicit NetworkTaskWorker(QObject* parent = nullptr);
    ~NetworkTaskWorker() override;

    // Null until startTasks has run; lives on the network thread.
    NetworkManager* networkManager() const { return m_networkManager; }

    // Called once on the network thread right after the managers are made,
    // before any task runs, so no result can be emitted before it is connected.
    void setResultRelay(ResultRelay relay) { m_relay = std::move(relay); }

    // Called from any thread: runs the task on the network thread. A task handed
    // over before the thread has started waits in the queue until startTasks has run.
    void run(Task task);

    // Called from the main thread: aborts a request kind (a UrlParams value, or 0 for all).
    void requestNetworkAbort(int urlName);

public slots:
    // Runs on the network thread when it starts.
    void startTasks();

private:
    NetworkManager* m_networkManager = nullptr;
    ResultRelay m_relay;
};
