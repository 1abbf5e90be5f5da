// The HTTP engine under the routes: Boost.Beast on Boost.Asio, TLS through a stream of our own
// over OpenSSL (tlsstream.h). A few I/O threads accept, read and write every connection
// asynchronously; route handlers, which may block on the storage or on password hashing, run on a
// bounded pool of worker threads. Every connection is held to deadlines and size limits, so that
// slow or hostile clients cost memory and a socket, never a thread.
#pragma once

#include "httpmessage.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace http {

struct Limits
{
    int ioThreads = 2; // threads that accept, read and write connections
    int workerThreads = 16; // threads that run route handlers
    size_t workerQueue = 256; // handlers waiting for a worker; past it a request is answered 503 at once
    // The whole request head (request line and header fields), from the first byte (for a new
    // connection, from the accept, TLS handshake included).
    std::chrono::milliseconds headTimeout { 10000 };
    // The body: this long plus one second per minBodyRate bytes of it.
    std::chrono::milliseconds bodyTimeout { 10000 };
    size_t minBodyRate = 4096; // bytes per second
    // A kept-alive connection without a new request is closed after this.
    std::chrono::milliseconds idleTimeout { 5000 };
    // Each write of an answer (a download goes out in 64 KiB blocks).
    std::chrono::milliseconds writeTimeout { 60000 };
    size_t maxHeaderBytes = 16 * 1024; // request line and fields together: past it 431
    size_t maxHeaderCount = 100; // fields: past it 431
    size_t maxTargetBytes = 8192; // request line's target: past it 414
    size_t maxBodyBytes = 64 * 1024; // no longer body is read at all: 413, and the connection closes
    size_t maxFormBytes = 8192; // a route's form body: past it 413 (the body is read and dropped)
    // A route that reads bodies past the general limit (the sync exchange) sees this much of such a
    // body in its admission (httpmessage.h) before the rest is read.
    size_t admissionBytes = 1024;
    // Bodies past the general limit being read or handled at once; another is answered 503 at once.
    int maxLargeBodies = 8;
    // A TLS handshake during which the client sends nothing this long is cut.
    std::chrono::milliseconds handshakeSilence { 2000 };
    int maxConnections = 10000; // open connections; more are closed at once
    // Open connections of one client address; more are closed at once. Behind a trusted proxy the
    // client is the forwarded address and the cap counts its requests in flight (answered 503).
    int maxConnectionsPerAddress = 128;
    int maxRequestsPerConnection = 1000;
};

struct Hooks
{
    // Peers whose connections carry many clients (a load balancer): not capped per address.
    std::function<bool(const std::string& peer)> trustedPeer;
    // The client a request comes from (the forwarded address behind a trusted proxy).
    std::function<std::string(const Request&)> clientAddress;
    // Fills the body of an answer of `status` (400 and above) that has none.
    std::function<void(Response&)> errorBody;
    // One line per answered request.
    std::function<void(const std::string& client, const Request&, int status)> log;
};

class Engine
{
public:
    Engine(const Router& router, Limits limits, Hooks hooks);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Serve over TLS with this certificate (with its chain) and key; without it, plain HTTP.
    bool useTls(const std::string& certificateChain, const std::string& key, std::string& error);
    // Binds HOST:PORT (port 0 picks a free one); the bound port, or -1.
    int bind(const std::string& host, int port, std::string& error);
    // Serves on the calling thread and the other I/O threads until stop() has finished.
    void run();
    // Turns new requests away (503, then the connection closes), closes idle connections, waits up
    // to drainLimit for the answers in flight, then closes everything; run() returns. Any thread.
    void stop(std::chrono::milliseconds drainLimit);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// The descriptors this process may open, raised to the hard limit; the connections that fit.
int raiseOpenFileLimit();

} // namespace http
