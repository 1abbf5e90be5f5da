// The publisher's HTTPS server: storage, accounts, providers and every route, on one
// TLS listener (there is no plaintext one), served by the engine of httpengine.h.
#pragma once

#include "accounts.h"
#include "datadir.h"
#include "httpengine.h"
#include "passwords.h"
#include "syncrate.h"
#include "syncrules.h"

#include <memory>
#include <string>
#include <vector>

class Clock;
class PaymentProvider;

struct ServerOptions
{
    std::string dataDir;
    std::string databaseUrl; // empty: SQLite in the data folder
    PasswordCost passwordCost = PasswordCost::Interactive;
    AccountPolicy policy;
    size_t maxRequestBytes = 64 * 1024; // no larger request body is read: 413
    int threads = 16; // worker threads: the route handlers (storage, password hashing)
    int ioThreads = 0; // threads that serve the connections; 0: one per core, at most 4
    // Deadlines, sizes and connection caps; its thread counts and largest body are the fields above.
    http::Limits limits;
    const Clock* clock = nullptr; // nullptr: the system clock
    PaymentProvider* payments = nullptr; // nullptr: the demo provider, which pays at once
    std::string publicUrl; // "https://host:port" used in addresses; empty: the listening address
    std::vector<std::string> trustedProxies; // peers whose X-Forwarded-For names the client
    accountsync::Quota syncQuota; // what one account may keep of synced items
    SyncRate::Settings syncRate; // how fast one account may send changes
};

class PublisherServer
{
public:
    explicit PublisherServer(ServerOptions options);
    ~PublisherServer();

    // Opens the storage and the TLS material and sets up the routes.
    bool open(std::string& error);
    // Binds HOST:PORT (port 0 picks a free one); the bound port, or -1.
    int bind(const std::string& host, int port, std::string& error);
    // Serves until stop(); requests in flight finish before it returns.
    bool run();
    void stop();

private:
    struct Parts;
    ServerOptions m_options;
    std::unique_ptr<Parts> m_parts;
};
