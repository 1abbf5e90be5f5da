#include "publisherserver.h"

#include "apiroutes.h"
#include "clock.h"
#include "envelopes.h"
#include "httplibadapter.h"
#include "messages.h"
#include "openstorage.h"
#include "pageroutes.h"
#include "payments.h"
#include "random.h"
#include "servercontext.h"
#include "serverlog.h"
#include "socialroutes.h"
#include "storage.h"
#include "text.h"
#include "updateroutes.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <httplib.h>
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
    std::unique_ptr<httplib::SSLServer> http;
    std::atomic<bool> stopRequested { false };
    // Requests between routing and the end of their answer; stop() lets them finish.
    std::atomic<int> inFlight { 0 };
    std::atomic<bool> draining { false };
    std::atomic<bool> runEntered { false };
    std::atomic<bool> runEnded { false };
};

namespace {

thread_local bool countedHere = false;

const char* jsonType = "application/json; charset=utf-8";

// How long a stopping server waits for the answers in flight (a slow download) before it closes them.
constexpr auto drainLimit = std::chrono::seconds(120);

const char* statusText(int status)
{
    switch (status) {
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
    case 503:
        return "Server to'xtatilmoqda, birozdan so'ng qayta urinib ko'ring";
    default:
        return status >= 500 ? "Serverda xatolik yuz berdi" : "Xatolik yuz berdi";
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
        m_options.publicUrl, "127.0.0.1", m_options.trustedProxies });

    p.http = std::make_unique<httplib::SSLServer>(dir.serverCertificate().c_str(), dir.serverKey().c_str());
    if (!p.http->is_valid()) {
        error = "cannot load the TLS certificate and key of " + dir.tls();
        return false;
    }
    httplib::SSLServer& http = *p.http;
    const int threads = m_options.threads;
    http.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    http.set_payload_max_length(m_options.maxRequestBytes);
    // Headers and body leave in separate writes: without this a small answer waits for the
    // client's delayed acknowledgement (about 40 ms).
    http.set_tcp_nodelay(true);
    http.set_read_timeout(30);
    http.set_write_timeout(60);
    http.set_keep_alive_max_count(1000);
    http.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.body.empty())
            response.set_content(envelope::error(statusText(response.status)), jsonType);
    });
    http.set_exception_handler([](const httplib::Request& request, httplib::Response& response, std::exception_ptr) {
        serverlog::error("http", "a handler failed on " + request.path);
        response.status = 500;
        response.set_content(envelope::error(statusText(500)), jsonType);
    });
    // A request counts from routing until its answer has been written (the logger runs then,
    // on the same thread); while the server stops, new requests are turned away.
    Parts* parts = &p;
    http.set_pre_routing_handler([parts](const httplib::Request&, httplib::Response& response) {
        countedHere = true;
        ++parts->inFlight;
        if (!parts->draining)
            return httplib::Server::HandlerResponse::Unhandled;
        response.set_header("Connection", "close");
        response.status = 503;
        response.set_content(envelope::error(statusText(503)), jsonType);
        return httplib::Server::HandlerResponse::Handled;
    });
    ServerContext* context = p.context.get();
    http.set_logger([parts, context](const httplib::Request& request, const httplib::Response& response) {
        if (countedHere) {
            countedHere = false;
            --parts->inFlight;
        }
        http::Request forwarded;
        forwarded.remote_addr = request.remote_addr;
        for (const auto& header : request.headers)
            forwarded.headers.emplace(header.first, header.second);
        serverlog::info("http",
            http::clientAddress(*context, forwarded) + " " + request.method + " " + request.path + " "
                + std::to_string(response.status));
    });
    addApiRoutes(p.router, *p.context);
    addPageRoutes(p.router, *p.context);
    addSocialRoutes(p.router, *p.context);
    addUpdateRoutes(p.router, *p.context);
    http::mountOnHttplib(p.router, http);
    return true;
}

int PublisherServer::bind(const std::string& host, int port, std::string& error)
{
    const int bound
        = port == 0 ? m_parts->http->bind_to_any_port(host) : (m_parts->http->bind_to_port(host, port) ? port : -1);
    if (bound < 0)
        error = "cannot listen on " + host + ":" + std::to_string(port);
    else
        m_parts->context->listenAddress = host + ":" + std::to_string(bound);
    return bound;
}

bool PublisherServer::run()
{
    // Expired sessions, codes and states are cleared at start; lookups check expiry anyway.
    m_parts->storage->deleteExpired((m_options.clock ? *m_options.clock : m_parts->systemClock).now());
    m_parts->runEntered = true;
    if (m_parts->stopRequested) {
        m_parts->runEnded = true;
        return true;
    }
    const bool ok = m_parts->http->listen_after_bind();
    m_parts->runEnded = true;
    return ok;
}

void PublisherServer::stop()
{
    Parts& p = *m_parts;
    p.stopRequested = true;
    if (!p.http || !p.runEntered)
        return; // run() sees the request when it starts
    // The listener ignores a stop that comes before its loop has started: wait for the loop.
    while (!p.http->is_running() && !p.runEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Closing the listener would also cut the answers still streaming: let them finish first.
    p.draining = true;
    const auto limit = std::chrono::steady_clock::now() + drainLimit;
    while (p.inFlight > 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    p.http->stop();
}
