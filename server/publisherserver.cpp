#include "publisherserver.h"

#include "apiroutes.h"
#include "clock.h"
#include "envelopes.h"
#include "httpengine.h"
#include "messages.h"
#include "openstorage.h"
#include "pageroutes.h"
#include "payments.h"
#include "random.h"
#include "servercontext.h"
#include "serverlog.h"
#include "socialroutes.h"
#include "storage.h"
#include "syncroutes.h"
#include "text.h"
#include "updateroutes.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <sys/stat.h>
#include <thread>

struct PublisherServer::Parts
{
    SystemClock systemClock;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<OutboxGateway> gateway;
    std::unique_ptr<Accounts> accounts;
    DemoPaymentProvider payments;
    std::unique_ptr<DemoSocialProvider> demoProvider;
    std::unique_ptr<ServerContext> context;
    http::Router router;
    std::unique_ptr<http::Engine> engine;
};

namespace {

// How long a stopping server waits for the answers in flight (a slow download) before it closes them.
constexpr auto drainLimit = std::chrono::seconds(120);

const char* statusText(const http::Response& response)
{
    switch (response.status) {
    case 400:
        return "Noto'g'ri so'rov";
    case 404:
        return "Topilmadi";
    case 405:
        return "Bu usul qo'llanmaydi";
    case 413:
        return "So'rov juda katta";
    case 414:
        return "Manzil juda uzun";
    case 431:
        return "So'rov sarlavhalari juda katta";
    case 503:
        // Retry-After: the worker pool is full for a moment; without it the server is stopping.
        return response.has_header("Retry-After") ? "Server band, birozdan so'ng qayta urinib ko'ring"
                                                  : "Server to'xtatilmoqda, birozdan so'ng qayta urinib ko'ring";
    default:
        return response.status >= 500 ? "Serverda xatolik yuz berdi" : "Xatolik yuz berdi";
    }
}

} // namespace

PublisherServer::PublisherServer(ServerOptions options)
    : m_options(std::move(options))
    , m_parts(std::make_unique<Parts>())
{
}

PublisherServer::~PublisherServer() = default;

bool PublisherServer::open(std::string& error)
{
    if (!secrets::initialise()) {
        error = "the random number generator cannot start";
        return false;
    }
    // A client that hangs up mid-answer must not end the process: writes then fail with EPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    Parts& p = *m_parts;
    const Clock& clock = m_options.clock ? *m_options.clock : p.systemClock;
    const DataDir dir { m_options.dataDir };
    if (!files::exists(dir.serverCertificate()) || !files::exists(dir.serverKey())) {
        error = dir.root + " holds no TLS certificate (tls/server.crt and .key); run init or put them there";
        return false;
    }
    p.storage = openStorage(dir, m_options.databaseUrl, error);
    if (!p.storage)
        return false;
    // The folder holds the database and the keys: the owner's alone.
    struct stat folder;
    if (::stat(dir.root.c_str(), &folder) == 0 && (folder.st_mode & 077) != 0 && ::chmod(dir.root.c_str(), 0700) != 0)
        serverlog::warning("files", dir.root + " is open to other users and cannot be closed to them");
    // Session ids, SMS codes and reset tokens are kept as hashes. Those a database from before
    // kept in clear no longer match anything: they are removed once (their users sign in again).
    std::string secretsKept;
    if (p.storage->getSetting("secrets", secretsKept) == StoreStatus::NotFound) {
        if (p.storage->deleteExpired(INT64_MAX) == StoreStatus::Ok)
            p.storage->putSetting("secrets", "hashed");
    }
    p.gateway = std::make_unique<OutboxGateway>(*p.storage, clock);
    p.accounts = std::make_unique<Accounts>(*p.storage, clock, *p.gateway, m_options.passwordCost, m_options.policy);

    SocialProviders providers;
    if (!loadOAuthProviders(dir.providers(), providers, error))
        return false;
    std::string demo;
    if (p.storage->getSetting("demo", demo) == StoreStatus::Ok && demo == "1") {
        // The demo stands in for every provider that has no real configuration.
        p.demoProvider = std::make_unique<DemoSocialProvider>(*p.storage, clock);
        std::shared_ptr<SocialProvider> shared(p.demoProvider.get(), [](SocialProvider*) {});
        for (const char* name : { "demo", "facebook", "google", "yandex" })
            providers.emplace(name, shared);
    }
    PaymentProvider& payments = m_options.payments ? *m_options.payments : p.payments;
    p.context.reset(new ServerContext { *p.storage, *p.accounts, clock, payments, dir, providers, p.demoProvider.get(),
        m_options.publicUrl, "127.0.0.1", m_options.trustedProxies, m_options.syncQuota, m_options.syncRate });

    addApiRoutes(p.router, *p.context);
    addPageRoutes(p.router, *p.context);
    addSocialRoutes(p.router, *p.context);
    addUpdateRoutes(p.router, *p.context);
    addSyncRoutes(p.router, *p.context);

    http::Limits limits = m_options.limits;
    limits.workerThreads = m_options.threads;
    limits.ioThreads = m_options.ioThreads > 0 ? m_options.ioThreads
                                               : int(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
    limits.maxBodyBytes = m_options.maxRequestBytes;
    // Every connection holds a descriptor: no more connections than the process may open (less a
    // reserve for the database, the files being sent and the log).
    limits.maxConnections = std::max(1, std::min(limits.maxConnections, http::raiseOpenFileLimit() - 256));
    ServerContext* context = p.context.get();
    http::Hooks hooks;
    hooks.trustedPeer = [context](const std::string& peer) {
        return std::find(context->trustedProxies.begin(), context->trustedProxies.end(), peer)
            != context->trustedProxies.end();
    };
    hooks.clientAddress = [context](const http::Request& request) { return http::clientAddress(*context, request); };
    hooks.errorBody = [](http::Response& response) {
        http::json(response, response.status, envelope::error(statusText(response)));
    };
    hooks.log = [](const std::string& client, const http::Request& request, int status) {
        serverlog::info("http", client + " " + request.method + " " + request.path + " " + std::to_string(status));
    };
    p.engine = std::make_unique<http::Engine>(p.router, limits, hooks);
    if (!p.engine->useTls(dir.serverCertificate(), dir.serverKey(), error)) {
        error = "cannot load the TLS certificate and key of " + dir.tls();
        return false;
    }
    return true;
}

int PublisherServer::bind(const std::string& host, int port, std::string& error)
{
    const int bound = m_parts->engine->bind(host, port, error);
    if (bound >= 0)
        m_parts->context->listenAddress = host + ":" + std::to_string(bound);
    return bound;
}

bool PublisherServer::run()
{
    // Expired sessions, codes and states are cleared at start; lookups check expiry anyway.
    m_parts->storage->deleteExpired((m_options.clock ? *m_options.clock : m_parts->systemClock).now());
    m_parts->engine->run();
    return true;
}

void PublisherServer::stop()
{
    // Requests in flight (a slow download) finish first; new ones are turned away meanwhile.
    if (m_parts->engine)
        m_parts->engine->stop(drainLimit);
}
