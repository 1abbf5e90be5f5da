/*
 * Serves HTTP/1.0 and 1.1 over plain TCP or TLS with Boost.Beast. Engine::State owns the
 * io_context, the acceptor, the worker pool and the counters shared by all connections, and
 * onAccept makes one Connection per socket, kept alive only by the shared_ptr captured in its
 * pending handlers. A connection runs on its own strand through handshake, waitForRequest,
 * readHead and onHead, then reads the body (for a large one, after its first field has been
 * admitted). bodyRead posts the route's handler to the WorkerPool, and answer writes the head and
 * then a string body or a file in blocks. answered then loops for keep-alive, lingers after a
 * refusal, or shuts down, and stop() drains requests in flight before stopping the io_context.
 */
#include "httpengine.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "serverlog.h"
#include "tlsstream.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <limits>
#include <malloc.h>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <unordered_map>

namespace http {

namespace {

    namespace net = boost::asio;
    namespace beast = boost::beast;
    namespace bhttp = boost::beast::http;
    using tcp = net::ip::tcp;
    using error_code = boost::system::error_code;
    using SteadyClock = std::chrono::steady_clock;

    using PlainStream = beast::tcp_stream;

    // A download goes out in blocks of this size: few writes per file, little memory per download.
    constexpr size_t fileBlock = 64 * 1024;
    // After an answer that refuses a request whose rest is still coming, the rest is read and
    // dropped for at most this long and this much before the connection closes, so that the client
    // reads the answer instead of a reset.
    constexpr auto lingerTime = std::chrono::seconds(2);
    // Both bounds end the linger: whichever comes first, 2 s or 1 MiB dropped, leads to closeNow.
    constexpr size_t lingerBytes = 1024 * 1024;
    constexpr size_t lingerBlock = 4096; // small: a crowd of refused clients may linger at once
    // Bounds the TLS close_notify exchange in shutdown(); closeNow follows whether it finishes or
    // times out.
    constexpr auto shutdownTime = std::chrono::seconds(2);
    // A large body's first field is read in pieces this small.
    constexpr size_t firstFieldRead = 512;

    // Handlers waiting for a thread, at most `limit` of them.
    class WorkerPool
    {
    public:
        // The threads start at once and block in work() until a job arrives or stop() is called.
        WorkerPool(int threads, size_t limit)
            : m_limit(limit)
        {
            for (int i = 0; i < threads; ++i)
                m_threads.emplace_back([this] { work(); });
        }
        ~WorkerPool() { stop(); }

        // Never blocks. It returns false when the queue already holds `limit` jobs or stopping has
        // begun, and callers then answer 503 themselves. Jobs being run are no longer in the
        // queue, so with 4 threads and a limit of 100, up to 104 jobs can be accepted at once.
        bool tryPost(std::function<void()> job)
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stopping || m_jobs.size() >= m_limit)
                    return false;
                m_jobs.push_back(std::move(job));
            }
            // The notify comes after the lock is released, so the woken thread does not block at
            // once on the mutex.
            m_wake.notify_one();
            return true;
        }

        // Runs what is queued, then ends the threads.
        void stop()
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Set under the lock, so a worker testing the wait predicate cannot miss the
                // notify_all that follows.
                m_stopping = true;
            }
            m_wake.notify_all();
            // Each join ends only once the queue is empty, because work() returns only then. A
            // second call (the destructor after Engine's own call) finds m_threads empty.
            for (auto& thread : m_threads) {
                if (thread.joinable())
                    thread.join();
            }
            m_threads.clear();
        }

    private:
        void work()
        {
            for (;;) {
                std::function<void()> job;
                {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                    // Reached awake with an empty queue only when stopping, so queued jobs still
                    // run after stop() is called.
                    if (m_jobs.empty())
                        return;
                    job = std::move(m_jobs.front());
                    m_jobs.pop_front();
                }
                // Run outside the lock so other workers can take jobs meanwhile. The handler and
                // admission jobs catch their own exceptions, because one escaping here would end
                // the thread with std::terminate.
                job();
            }
        }

        const size_t m_limit;
        std::mutex m_mutex;
        std::condition_variable m_wake;
        std::deque<std::function<void()>> m_jobs;
        bool m_stopping = false;
        std::vector<std::thread> m_threads;
    };

    // Reads one request into a Request: the head with the count of its fields held to the limits,
    // then a body kept up to the route's limit (past it counted and dropped, past the connection's
    // limit refused).
    class RequestParser : public bhttp::basic_parser<true>
    {
    public:
        RequestParser(const Limits& limits, const Router& router)
            : m_limits(limits)
            , m_router(router)
        {
            // Beast takes a 32-bit header limit, so a larger configured value is clamped to
            // UINT32_MAX.
            header_limit(std::uint32_t(std::min<size_t>(limits.maxHeaderBytes, UINT32_MAX)));
            // The limits are ours, in take() (Beast 1.74 compares a Content-Length with an unset limit
            // as larger).
            body_limit(std::numeric_limits<std::uint64_t>::max());
        }

        // Filled in by the callbacks below. The connection moves it out once the body is read, or
        // when it refuses.
        Request request;
        // Beast reports the version as 10 * major + minor: 11 is HTTP/1.1 and 10 is HTTP/1.0.
        int version = 11;
        bool targetTooLong = false;
        bool tooManyFields = false;
        bool bodyTooLarge = false; // more than bodyLimit came: the body was dropped
        uint64_t bodyBytes = 0;
        const Route* route = nullptr; // found once the head is whole
        size_t bodyLimit = 0;
        size_t readLimit = 0; // past it the parse fails with body_limit
        size_t generalLimit = 0; // what any route of this kind reads; a longer body is a large one
        // The first bytes of a large body, for its route's admission: once the first form field
        // ("&") or admissionBytes are in, the connection stops reading until it is admitted.
        bool firstFieldOnly = false;
        bool firstFieldWhole = false;

        // Whether the head announces a body past the general limit for a route that reads one
        // (a chunked body's length is unknown: it counts as large).
        bool largeBody()
        {
            // For example, with a route limit of 100 MiB and a general limit of 1 MiB, a
            // Content-Length of 2 MiB is large and one of 500 KiB is not. A route with no limit of
            // its own (bodyLimit 0) never has a large body.
            return route && route->bodyLimit > generalLimit
                && (chunked() || content_length().value_or(0) > generalLimit);
        }

    private:
        void on_request_impl(
            bhttp::verb, beast::string_view method, beast::string_view target, int httpVersion, error_code& ec) override
        {
            // The flag lets onHead answer 414 rather than 400. Setting ec stops the parse before
            // the target is copied.
            if (target.size() > m_limits.maxTargetBytes) {
                targetTooLong = true;
                ec = bhttp::error::bad_target;
                return;
            }
            request.method.assign(method.data(), method.size());
            request.target.assign(target.data(), target.size());
            version = httpVersion;
        }
        void on_response_impl(int, beast::string_view, int, error_code&) override { }
        void on_field_impl(bhttp::field, beast::string_view name, beast::string_view value, error_code& ec) override
        {
            // Every field counts, duplicates included: with maxHeaderCount 100 the 101st field
            // fails the head with header_limit.
            if (++m_fields > m_limits.maxHeaderCount) {
                tooManyFields = true;
                ec = bhttp::error::header_limit;
                return;
            }
            request.headers.emplace(std::string(name.data(), name.size()), std::string(value.data(), value.size()));
        }
        // The head is whole: the route it names sets how much body is kept.
        void on_header_impl(error_code&) override
        {
            std::string query;
            // The query is not kept here; the router looks up the request by the path splitTarget
            // wrote. An unknown method or an unsplittable target leaves route null, and onHead
            // refuses that request with 400 anyway.
            if (knownMethod(request.method) && splitTarget(request.target, request.path, query))
                route = m_router.find(request);
            // rfind(..., 0) == 0 is a prefix test, so "application/x-www-form-urlencoded;
            // charset=UTF-8" also counts as a form.
            const bool form
                = request.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0;
            const size_t kindLimit = form ? m_limits.maxFormBytes : m_limits.maxBodyBytes;
            // A route that names its own limit (the sync exchange) may read past the general one.
            generalLimit = std::min(kindLimit, m_limits.maxBodyBytes);
            bodyLimit = route && route->bodyLimit ? route->bodyLimit : generalLimit;
            // Bytes between bodyLimit and readLimit are read and dropped, and the request is then
            // answered 413 with keep-alive; bytes past readLimit fail the parse. With the limits
            // above, a 200 KiB chunked form body is dropped whole, while a 2 MiB one fails at 1
            // MiB.
            readLimit = std::max(m_limits.maxBodyBytes, bodyLimit);
        }
        void on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) override { }
        std::size_t on_body_impl(beast::string_view body, error_code& ec) override
        {
            take(body, ec);
            // Returning the whole size tells Beast the piece was consumed even when take() dropped
            // it.
            return body.size();
        }
        void on_chunk_header_impl(std::uint64_t, beast::string_view, error_code&) override { }
        std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view body, error_code& ec) override
        {
            take(body, ec);
            return body.size();
        }
        void on_finish_impl(error_code&) override { }

        void take(beast::string_view piece, error_code& ec)
        {
            // Dropped bytes count too, so readLimit bounds what is read in all, and continueBody's
            // time allowance grows with a chunked body.
            bodyBytes += piece.size();
            if (bodyBytes > readLimit) {
                ec = bhttp::error::body_limit;
                return;
            }
            if (bodyBytes > bodyLimit) {
                if (!bodyTooLarge) {
                    bodyTooLarge = true;
                    // Swapping with an empty string frees the memory, which clear() would keep.
                    std::string().swap(request.body);
                }
                return;
            }
            request.body.append(piece.data(), piece.size());
            // The '&' test looks only at this piece, and the size test at the whole kept body;
            // either ends the first-field phase.
            if (firstFieldOnly
                && (piece.find('&') != beast::string_view::npos || request.body.size() >= m_limits.admissionBytes))
                firstFieldWhole = true;
        }

        const Limits& m_limits;
        const Router& m_router;
        size_t m_fields = 0;
    };

    // A request the parser could not read (malformed), rather than a connection that failed.
    bool parseError(const error_code& ec)
    {
        // All of Beast's HTTP errors share one category, so this holds for end_of_stream and
        // partial_message too; callers test those two separately.
        return ec.category() == make_error_code(bhttp::error::end_of_stream).category();
    }

    bool equalsIgnoringCase(const std::string& a, const char* b)
    {
        const CaseInsensitiveLess less;
        // The strings are equal when neither is less than the other under the case-insensitive
        // order.
        return !less(a, b) && !less(b, a);
    }

    enum class RangeKind { Whole, Part, Unsatisfiable };

    // One byte range of a file ("bytes=A-B", "bytes=A-", "bytes=-N"). Anything else (several
    // ranges, another unit, a malformed header) asks for the whole file.
    RangeKind byteRange(const std::string& header, uint64_t size, uint64_t& first, uint64_t& last)
    {
        const std::string unit = "bytes=";
        // The prefix test is case-sensitive: "Bytes=0-9" is answered with the whole file.
        if (header.compare(0, unit.size(), unit) != 0)
            return RangeKind::Whole;
        std::string range = header.substr(unit.size());
        // Trims blanks at both ends. When range is all blanks, both npos results lead to erasing
        // everything: min caps the first at the size, and npos + 1 wraps to 0 in the second.
        range.erase(0, std::min(range.find_first_not_of(" \t"), range.size()));
        range.erase(range.find_last_not_of(" \t") + 1);
        const auto dash = range.find('-');
        if (dash == std::string::npos || range.find(',') != std::string::npos)
            return RangeKind::Whole;
        const std::string from = range.substr(0, dash);
        const std::string to = range.substr(dash + 1);
        const auto digits = [](const std::string& s) {
            // At most 19 digits, so std::stoull cannot overflow: 10^19 - 1 is below 2^64.
            return !s.empty() && s.size() <= 19 && s.find_first_not_of("0123456789") == std::string::npos;
        };
        if (from.empty()) {
            if (!digits(to))
                return RangeKind::Whole;
            const uint64_t suffix = std::stoull(to);
            // "bytes=-0" asks for nothing, and an empty file has no last byte, so both are
            // answered 416.
            if (suffix == 0 || size == 0)
                return RangeKind::Unsatisfiable;
            // For example, with size 1000, "bytes=-200" gives 800-999, and "bytes=-5000" is capped
            // to the whole file, 0-999.
            first = size - std::min(suffix, size);
            last = size - 1;
            return RangeKind::Part;
        }
        if (!digits(from) || (!to.empty() && !digits(to)))
            return RangeKind::Whole;
        first = std::stoull(from);
        // When size is 0, size - 1 wraps, but first >= size below then returns Unsatisfiable
        // before first and last are used.
        last = to.empty() ? size - 1 : std::min<uint64_t>(std::stoull(to), size - 1);
        // A reversed range such as "bytes=500-100" is tested against the unclipped end and
        // answered with the whole file.
        if (!to.empty() && std::stoull(to) < first)
            return RangeKind::Whole;
        // With size 1000, "bytes=900-5000" gives 900-999, while "bytes=1000-" is answered 416.
        if (first >= size)
            return RangeKind::Unsatisfiable;
        return RangeKind::Part;
    }

    // Lets the registry and stop() reach connections of either stream type through one pointer
    // type.
    class ConnectionBase
    {
    public:
        virtual ~ConnectionBase() = default;
        // Closes the connection when it waits for a request (the server is stopping).
        virtual void closeIfIdle() = 0;
    };

} // namespace

// Every Connection holds a reference to this. Engine::stop also holds a shared_ptr copy, so the
// state outlives an Engine destroyed while stop is still running.
struct Engine::State
{
    State(const Router& r, Limits l, Hooks h)
        : router(r)
        , limits(l)
        , hooks(std::move(h))
    {
    }

    const Router& router;
    const Limits limits;
    const Hooks hooks;

    std::mutex countMutex;
    // Only peers that are not trusted are counted here; onAccept decides this per connection.
    std::unordered_map<std::string, int> connectionsOf; // open connections by peer address
    // Keyed by the address clientAddress returns. It is kept only for requests that come through a
    // trusted peer.
    std::unordered_map<std::string, int> requestsOf; // requests in flight by forwarded client
    std::atomic<int> connections { 0 };
    std::atomic<int> inFlight { 0 };
    std::atomic<bool> draining { false };
    std::atomic<bool> stopped { false };
    // Whole seconds of the steady clock. refused and limitLog share it, so at most one refusal
    // warning is written every 10 seconds.
    std::atomic<int64_t> lastRefusalLog { 0 };
    std::atomic<int> handshakes { 0 }; // TLS handshakes in progress
    std::atomic<int> handshakeCrowd { 0 }; // the most at once since memory was last given back

    std::mutex registryMutex;
    // Holds weak_ptrs, so an entry does not keep its connection alive; the destructor erases its
    // own key.
    std::unordered_map<ConnectionBase*, std::weak_ptr<ConnectionBase>> registry;

    std::unique_ptr<net::ssl::context> tls;
    std::unique_ptr<WorkerPool> workers;
    // Destroyed before everything above: the connections it still holds count themselves out.
    net::io_context io;
    std::optional<tcp::acceptor> acceptor;
    // Created by bind; onAccept uses it to wait before accepting again after a failed accept.
    std::optional<net::steady_timer> acceptPause;

    void accept();
    void onAccept(const error_code& ec, tcp::socket socket);

    void handshakeStarted()
    {
        const int now = ++handshakes;
        int crowd = handshakeCrowd;
        // On failure compare_exchange_weak reloads crowd, so the loop ends once the peak is at
        // least now. It raises the peak to the current count without a lock.
        while (now > crowd && !handshakeCrowd.compare_exchange_weak(crowd, now)) { }
    }
    // A crowd of handshakes (each holds OpenSSL's 16 KiB message buffer until it ends) leaves the
    // heap full of free holes between the connections that stayed: once it is over, the free pages
    // go back to the system, on a worker thread.
    void handshakeEnded()
    {
        // Only the handshake that brings the count to zero looks at the peak, and exchange(0)
        // resets it either way. A peak of 300 leads to a trim; a peak of 100 does not, but still
        // starts a fresh count.
        if (--handshakes > 0 || handshakeCrowd.exchange(0) < crowdWorthTrimming)
            return;
#ifdef __GLIBC__
        // There are no workers before run(), and a full queue makes tryPost drop the trim.
        if (workers)
            workers->tryPost([] { ::malloc_trim(0); });
#endif
    }
    static constexpr int crowdWorthTrimming = 256;

    // Bodies past the general limit in flight (read or handled): at most limits.maxLargeBodies.
    std::atomic<int> largeBodies { 0 };
    bool takeLargeBody()
    {
        // The increment comes first and is undone on refusal, so the check and the taking are one
        // atomic step. With maxLargeBodies 2, a third caller sees 3, goes back to 2 and is
        // refused.
        if (++largeBodies <= limits.maxLargeBodies)
            return true;
        --largeBodies;
        return false;
    }
    // When the last large body is done, what its parsing left free goes back to the system.
    void largeBodyDone()
    {
        if (--largeBodies > 0)
            return;
#ifdef __GLIBC__
        if (workers)
            workers->tryPost([] { ::malloc_trim(0); });
#endif
    }
    void refused(const std::string& peer, const char* why);

    // Whether one more request of this forwarded client may run; release() gives it back.
    bool admitClient(const std::string& client)
    {
        std::lock_guard<std::mutex> lock(countMutex);
        // operator[] creates a zero entry for a new client. When that entry is refused at once (a
        // limit of 0 or less), it is erased so no empty entries pile up.
        int& n = requestsOf[client];
        // The in-flight requests of each forwarded client are held to the same
        // maxConnectionsPerAddress as direct connections.
        if (n >= limits.maxConnectionsPerAddress) {
            if (n == 0)
                requestsOf.erase(client);
            return false;
        }
        ++n;
        return true;
    }
    void releaseClient(const std::string& client)
    {
        std::lock_guard<std::mutex> lock(countMutex);
        const auto found = requestsOf.find(client);
        // An entry reaching zero is removed, which keeps the map to the clients that have requests
        // running.
        if (found != requestsOf.end() && --found->second <= 0)
            requestsOf.erase(found);
    }
};

namespace {

    // One per accepted socket. Every step runs on the socket's strand and ends by arming the next
    // asynchronous operation with a shared_ptr to itself, so the connection is destroyed once no
    // operation is pending.
    template <class Stream>
    class Connection : public ConnectionBase, public std::enable_shared_from_this<Connection<Stream>>
    {
        static constexpr bool tls = std::is_same<Stream, TlsStream>::value;

    public:
        // The buffer's maximum of maxHeaderBytes + 4096 makes a head too large to fit fail with
        // buffer_overflow, which is answered 431. The head deadline starts at accept and also
        // covers the TLS handshake.
        Connection(Engine::State& state, tcp::socket socket, std::string peer, bool countedPerAddress)
            : m_state(state)
            , m_stream(makeStream(state, std::move(socket)))
            , m_buffer(state.limits.maxHeaderBytes + 4096)
            , m_peer(std::move(peer))
            , m_countedPerAddress(countedPerAddress)
            , m_headDeadline(SteadyClock::now() + state.limits.headTimeout)
        {
        }

        ~Connection() override
        {
            // Releases any counts still held when the connection ends in the middle of a request.
            endRequest();
            {
                std::lock_guard<std::mutex> lock(m_state.registryMutex);
                m_state.registry.erase(this);
            }
            // Only connections counted in connectionsOf at accept take themselves off it.
            if (m_countedPerAddress) {
                std::lock_guard<std::mutex> lock(m_state.countMutex);
                const auto found = m_state.connectionsOf.find(m_peer);
                if (found != m_state.connectionsOf.end() && --found->second <= 0)
                    m_state.connectionsOf.erase(found);
            }
            --m_state.connections;
        }

        void start()
        {
            {
                std::lock_guard<std::mutex> lock(m_state.registryMutex);
                // Registered before any I/O so stop() can reach it. This needs the object to be
                // owned by a shared_ptr already, as onAccept's make_shared provides.
                m_state.registry.emplace(this, this->shared_from_this());
            }
            // Everything of a connection runs on its strand.
            net::dispatch(m_stream.get_executor(), [self = this->shared_from_this()] { self->handshake(); });
        }

        void closeIfIdle() override
        {
            // Called from stop() on another thread, so the check goes onto the strand, where
            // m_idle is written. Cancelling the pending read makes it fail, which leads to
            // closeNow.
            net::post(m_stream.get_executor(), [self = this->shared_from_this()] {
                if (self->m_idle)
                    self->m_stream.cancel();
            });
        }

    private:
        static Stream makeStream(Engine::State& state, tcp::socket socket)
        {
            if constexpr (tls)
                return Stream(std::move(socket), state.tls->native_handle());
            else
                return Stream(std::move(socket));
        }

        void handshake()
        {
            if constexpr (tls) {
                // The handshake counts against the first request's head deadline.
                m_stream.expires_at(m_headDeadline);
                m_state.handshakeStarted();
                m_stream.async_handshake(
                    m_state.limits.handshakeSilence, [self = this->shared_from_this()](const error_code& ec) {
                        // Called on every outcome, so each handshakeStarted is matched.
                        self->m_state.handshakeEnded();
                        if (ec)
                            return self->closeNow();
                        self->waitForRequest(true);
                    });
            } else {
                waitForRequest(true);
            }
        }

        // Until the first byte of a request: the idle timeout, or for the first request of a
        // connection what is left of its head deadline.
        void waitForRequest(bool first)
        {
            // Bytes already buffered, such as a pipelined request, go straight to readHead. For a
            // later request the head deadline restarts from now.
            if (m_buffer.size() > 0) {
                if (!first)
                    m_headDeadline = SteadyClock::now() + m_state.limits.headTimeout;
                return readHead();
            }
            // While draining, connections close between requests only, never in the middle of one.
            if (m_state.draining)
                return closeNow();
            m_idle = true;
            // An idle connection keeps no buffer.
            m_buffer.shrink_to_fit();
            if (first)
                m_stream.expires_at(m_headDeadline);
            else
                m_stream.expires_after(m_state.limits.idleTimeout);
            m_stream.async_read_some(
                m_buffer.prepare(512), [self = this->shared_from_this(), first](const error_code& ec, size_t n) {
                    self->m_idle = false;
                    if (ec)
                        return self->closeNow();
                    self->m_buffer.commit(n);
                    if (!first)
                        self->m_headDeadline = SteadyClock::now() + self->m_state.limits.headTimeout;
                    self->readHead();
                });
        }

        void readHead()
        {
            // A Beast parser reads one message, so each request gets a new one; emplace destroys
            // the previous parser.
            m_parser.emplace(m_state.limits, m_state.router);
            m_request.reset();
            m_route = nullptr;
            // The head must be whole by the deadline set at accept or at its first byte, however
            // slowly it arrives.
            m_stream.expires_at(m_headDeadline);
            bhttp::async_read_header(m_stream, m_buffer, *m_parser,
                [self = this->shared_from_this()](const error_code& ec, size_t) { self->onHead(ec); });
        }

        bool requestLineTooLong() const
        {
            const auto data = m_buffer.data();
            const beast::string_view text(static_cast<const char*>(data.data()), data.size());
            // With no CRLF yet, the request line itself overflowed. That makes it a target too
            // long (414) rather than too many header bytes (431).
            return text.find("\r\n") == beast::string_view::npos && text.size() > m_state.limits.maxTargetBytes;
        }

        void onHead(const error_code& ec)
        {
            RequestParser& parser = *m_parser;
            parser.request.remote_addr = m_peer;
            if (ec) {
                // beginRequest counts the refusal as in flight, matching the endRequest in
                // answered.
                if (ec == bhttp::error::body_limit) {
                    beginRequest();
                    return refuse(413, Then::Linger);
                }
                if (parser.targetTooLong || (ec == bhttp::error::header_limit && requestLineTooLong()))
                    return refuseHead(414);
                if (parser.tooManyFields || ec == bhttp::error::header_limit || ec == bhttp::error::buffer_overflow)
                    return refuseHead(431);
                // A closed or cut connection, or a failure other than a parse error (timeout,
                // reset), closes without an answer; only malformed input gets 400.
                if (ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message || !parseError(ec))
                    return closeNow();
                return refuseHead(400);
            }
            ++m_requests;
            // With maxRequestsPerConnection 100, the 100th answer carries "Connection: close".
            m_keepAlive = parser.keep_alive() && m_requests < m_state.limits.maxRequestsPerConnection;
            Request& request = parser.request;
            beginRequest();
            std::string query;
            if (m_state.draining) {
                m_keepAlive = false;
                return refuse(503, Then::Close);
            }
            // Beast version numbers, as above: only HTTP/1.0 and 1.1 are served.
            if ((parser.version != 10 && parser.version != 11) || !knownMethod(request.method)
                || !splitTarget(request.target, request.path, query))
                return refuse(400, Then::Close);
            // A nonzero status from transferEncodingRefusal is sent, and the connection closes.
            if (const int framing = transferEncodingRefusal(request, parser.version))
                return refuse(framing, Then::Close);
            // A parser already done after the head has no body to read.
            const bool hasBody = !parser.is_done();
            const bool needsLength = request.method == "POST" || request.method == "PUT" || request.method == "PATCH";
            // POST, PUT and PATCH must announce their framing; without a length or chunking the
            // body's end would be unknown.
            if (needsLength && !parser.content_length() && !parser.chunked())
                return refuse(400, Then::Close);
            // The per-client limit applies only to requests coming through a trusted peer that
            // clientAddress can name. A refused request lingers only when a body is still on its
            // way; otherwise the connection can stay open.
            if (m_state.hooks.trustedPeer && m_state.hooks.trustedPeer(m_peer) && m_state.hooks.clientAddress) {
                const std::string client = m_state.hooks.clientAddress(request);
                if (!m_state.admitClient(client)) {
                    limitLog(client, "too many requests in flight");
                    return refuse(503, hasBody ? Then::Linger : Then::KeepAlive);
                }
                // Kept so endRequest can give the client's place back.
                m_client = client;
            }
            m_route = parser.route;
            const size_t allowed
                = std::max(m_state.limits.maxBodyBytes, m_route && m_route->bodyLimit ? m_route->bodyLimit : 0);
            // A Content-Length above the most any route reads is refused before any body is read.
            if (parser.content_length() && *parser.content_length() > allowed)
                return refuse(413, Then::Linger);
            if (!hasBody)
                return bodyRead();
            const std::string expect = request.get_header_value("Expect");
            // The client holds back its body until it gets 100 Continue; without it the body read
            // would wait for the client to time out.
            if (equalsIgnoringCase(expect, "100-continue"))
                return sendContinue();
            readBody();
        }

        void sendContinue()
        {
            // Sent as HTTP/1.1 whatever the request's version.
            m_continue.emplace(bhttp::status::continue_, 11);
            m_stream.expires_after(m_state.limits.writeTimeout);
            bhttp::async_write(m_stream, *m_continue, [self = this->shared_from_this()](const error_code& ec, size_t) {
                self->m_continue.reset();
                if (ec)
                    return self->closeNow();
                self->readBody();
            });
        }

        void readBody()
        {
            m_bodyStart = SteadyClock::now();
            acknowledgeAtOnce();
            if (m_parser->largeBody())
                return readFirstField();
            continueBody();
        }

        // A body past the general limit: its first field is read, a little at a time, and the
        // route's admission (who is asking) decides before the rest is read.
        void readFirstField()
        {
            m_parser->firstFieldOnly = true;
            // The whole first-field phase shares one bodyTimeout deadline, counted from when the
            // body read started.
            m_stream.expires_at(m_bodyStart + m_state.limits.bodyTimeout);
            feedFirstField();
        }

        void feedFirstField()
        {
            RequestParser& parser = *m_parser;
            while (m_buffer.size() > 0 && !parser.is_done() && !parser.firstFieldWhole) {
                error_code ec;
                // put returns how much it parsed; only that much is consumed, and the rest stays
                // buffered for the later read.
                const size_t used = parser.put(m_buffer.data(), ec);
                m_buffer.consume(used);
                // need_more means the buffered bytes end mid-element, so more is read from the
                // socket.
                if (ec == bhttp::error::need_more)
                    break;
                if (ec)
                    return onBody(ec);
            }
            if (parser.is_done() || parser.firstFieldWhole)
                return admitLargeBody();
            // Small reads keep the parser from taking much of a large body before admission
            // decides.
            m_stream.async_read_some(
                m_buffer.prepare(firstFieldRead), [self = this->shared_from_this()](const error_code& ec, size_t n) {
                    if (ec)
                        return self->closeNow();
                    self->m_buffer.commit(n);
                    self->feedFirstField();
                });
        }

        void admitLargeBody()
        {
            RequestParser& parser = *m_parser;
            parser.firstFieldOnly = false;
            if (!m_route->admitLargeBody)
                return readLargeBody();
            // No deadline while the admission runs on a worker.
            m_stream.expires_never();
            auto self = this->shared_from_this();
            // A copy of the head and the body so far, because the parser stays with the connection
            // and may be reset.
            auto head = std::make_shared<const Request>(parser.request);
            const Route* route = m_route;
            const bool posted = m_state.workers->tryPost([self, route, head] {
                auto response = std::make_shared<Response>();
                bool admitted = false;
                try {
                    admitted = route->admitLargeBody(*head, *response);
                } catch (...) {
                    serverlog::error("http", "an admission failed on " + serverlog::escaped(head->path));
                    *response = Response();
                    response->status = 500;
                }
                // The admission's result goes back to the connection's strand before it touches
                // the stream.
                net::post(self->m_stream.get_executor(), [self, admitted, response] {
                    if (!admitted)
                        return self->refuse(std::move(*response), Then::Linger);
                    self->readLargeBody();
                });
            });
            if (!posted) {
                limitLog(m_peer, "the worker queue is full");
                refuseBusy();
            }
        }

        // Admitted: the rest is read if a place for one more large body is free.
        void readLargeBody()
        {
            if (!m_state.takeLargeBody()) {
                limitLog(m_peer, "too many large bodies at once");
                return refuseBusy();
            }
            m_holdsLargeBody = true;
            RequestParser& parser = *m_parser;
            // One block of the announced size rather than doublings of it.
            parser.request.body.reserve(
                size_t(std::min<uint64_t>(parser.content_length().value_or(0), parser.bodyLimit)));
            // A body already complete in the buffered bytes skips the read.
            if (parser.is_done())
                return bodyRead();
            // The body timeout restarts after the admission.
            m_bodyStart = SteadyClock::now();
            continueBody();
        }

        void refuseBusy()
        {
            Response busy;
            busy.status = 503;
            busy.set_header("Retry-After", "1");
            refuse(std::move(busy), Then::Linger);
        }

        // A client that sends its body after the head (Qt does) holds it until the head
        // is acknowledged; a delayed acknowledgement would cost every such request 40 ms.
        void acknowledgeAtOnce()
        {
#ifdef TCP_QUICKACK
            const int on = 1;
            ::setsockopt(m_stream.socket().native_handle(), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#endif
        }

        // The body has bodyTimeout, and one second more for every minBodyRate bytes of it.
        void continueBody()
        {
            RequestParser& parser = *m_parser;
            // The larger of the announced length and what has arrived, so a chunked body's
            // allowance grows as it is read. For example, with a bodyTimeout count of 30000 and
            // minBodyRate 100000, a 5 MB body gets 30000 + 50000 = 80000 ms. The deadline is
            // recomputed on each read but always counts from m_bodyStart.
            const uint64_t length = std::max<uint64_t>(parser.content_length().value_or(0), parser.bodyBytes);
            const auto allowance = std::chrono::milliseconds(uint64_t(m_state.limits.bodyTimeout.count())
                + length * 1000 / std::max<size_t>(1, m_state.limits.minBodyRate));
            m_stream.expires_at(m_bodyStart + allowance);
            bhttp::async_read_some(m_stream, m_buffer, parser,
                [self = this->shared_from_this()](const error_code& ec, size_t) { self->onBody(ec); });
        }

        void onBody(const error_code& ec)
        {
            RequestParser& parser = *m_parser;
            if (ec == bhttp::error::body_limit)
                return refuse(413, Then::Linger);
            if (ec) {
                // A malformed body is answered 400 and closed; a cut or timed-out one just closes.
                if (parseError(ec) && ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message)
                    return refuse(400, Then::Close);
                return closeNow();
            }
            if (!parser.is_done())
                return continueBody();
            bodyRead();
        }

        void bodyRead()
        {
            RequestParser& parser = *m_parser;
            // The body went past its route's limit and was dropped, but it was read whole, so the
            // connection can carry the next request.
            if (parser.bodyTooLarge)
                return refuse(413, Then::KeepAlive);
            // 404 is sent only after the body is read, for the same reason.
            if (!m_route)
                return refuse(404, Then::KeepAlive);
            m_request = std::make_shared<Request>(std::move(parser.request));
            // No deadline while the handler runs: the answer's write sets the next one.
            m_stream.expires_never();
            auto self = this->shared_from_this();
            const Route* route = m_route;
            std::shared_ptr<const Request> request = m_request;
            // The handler runs on a worker thread with its own shared copy of the request. The
            // connection keeps m_request for logAnswer.
            const bool posted = m_state.workers->tryPost([self, route, request] {
                auto response = std::make_shared<Response>();
                try {
                    route->handler(*request, *response);
                } catch (...) {
                    serverlog::error("http", "a handler failed on " + serverlog::escaped(request->path));
                    *response = Response();
                    response->status = 500;
                }
                // answer uses the stream, so it runs back on the strand.
                net::post(self->m_stream.get_executor(), [self, response] { self->answer(std::move(*response)); });
            });
            if (!posted) {
                limitLog(m_peer, "the worker queue is full");
                Response busy;
                busy.status = 503;
                busy.set_header("Retry-After", "1");
                answer(std::move(busy));
            }
        }

        // Close and Linger both end keep-alive and set m_linger, so either one closes through
        // linger().
        enum class Then { KeepAlive, Close, Linger };

        // An answer the engine gives itself, after the head (or the body) has been read.
        void refuse(int status, Then then)
        {
            Response response;
            response.status = status;
            refuse(std::move(response), then);
        }
        void refuse(Response response, Then then)
        {
            // A refusal before bodyRead takes the request from the parser, so the HEAD check and
            // logAnswer can see its method and path.
            if (!m_request)
                m_request = std::make_shared<Request>(m_parser ? std::move(m_parser->request) : Request());
            if (then != Then::KeepAlive)
                m_keepAlive = false;
            m_linger = then != Then::KeepAlive;
            answer(std::move(response));
        }

        // The head could not be read whole: the answer, then the connection closes.
        void refuseHead(int status)
        {
            beginRequest();
            m_keepAlive = false;
            refuse(status, Then::Linger);
        }

        void answer(Response response)
        {
            const Request& request = *m_request;
            // The errorBody hook fills only empty string bodies of error answers, never file
            // answers.
            if (response.status >= 400 && response.body.empty() && !response.file && m_state.hooks.errorBody)
                m_state.hooks.errorBody(response);
            const bool head = request.method == "HEAD";
            uint64_t length = response.file ? response.file->size() : response.body.size();
            Headers headers = std::move(response.headers);
            // Ranges apply only to a file answered 200.
            if (response.file && response.status == 200) {
                const std::string range = request.get_header_value("Range");
                uint64_t first = 0, last = 0;
                const RangeKind kind = range.empty() ? RangeKind::Whole : byteRange(range, length, first, last);
                if (kind == RangeKind::Part) {
                    // For example, "bytes=0-99" of a 1000-byte file gives 206, "Content-Range:
                    // bytes 0-99/1000", a length of 100, and an offset of 0 with an end of 100.
                    response.status = 206;
                    headers.emplace("Content-Range",
                        "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(length));
                    m_fileOffset = first;
                    m_fileEnd = last + 1;
                    length = last + 1 - first;
                } else if (kind == RangeKind::Unsatisfiable) {
                    Response refusal;
                    refusal.status = 416;
                    if (m_state.hooks.errorBody)
                        m_state.hooks.errorBody(refusal);
                    refusal.set_header("Content-Range", "bytes */" + std::to_string(length));
                    return answer(std::move(refusal));
                } else {
                    m_fileOffset = 0;
                    m_fileEnd = length;
                }
            }
            // The default type is added only for a non-empty string body.
            if (!response.file && !response.body.empty() && headers.find("Content-Type") == headers.end())
                headers.emplace("Content-Type", "text/plain");
            headers.erase("Content-Length");
            // Content-Length, Connection and Keep-Alive from the handler are replaced, so the
            // engine alone sets the framing.
            headers.emplace("Content-Length", std::to_string(length));
            headers.erase("Connection");
            headers.erase("Keep-Alive");
            if (m_keepAlive) {
                // The division makes whole seconds: an idleTimeout of 5000 ms and 100 requests
                // give "timeout=5, max=100".
                headers.emplace("Keep-Alive",
                    "timeout=" + std::to_string(m_state.limits.idleTimeout.count() / 1000)
                        + ", max=" + std::to_string(m_state.limits.maxRequestsPerConnection));
            } else {
                headers.emplace("Connection", "close");
            }
            // Answers to HEAD advertise ranges unless the handler set the header itself.
            if (head && headers.find("Accept-Ranges") == headers.end())
                headers.emplace("Accept-Ranges", "bytes");
            // Kept for logAnswer, after the response has been moved apart.
            m_status = response.status;

            auto message = std::make_unique<bhttp::response<bhttp::string_body>>();
            // Answers are always labelled HTTP/1.1, even for an HTTP/1.0 request.
            message->version(11);
            message->result(unsigned(response.status));
            for (const auto& header : headers)
                message->insert(header.first, header.second);
            if (response.file && !head) {
                m_file = std::move(response.file);
                ::posix_fadvise(
                    m_file->fd(), off_t(m_fileOffset), off_t(m_fileEnd - m_fileOffset), POSIX_FADV_SEQUENTIAL);
            } else if (!head) {
                message->body() = std::move(response.body);
            }
            // Held in a member because async_write needs the message alive until it completes.
            m_message = std::move(message);
            m_stream.expires_after(m_state.limits.writeTimeout);
            bhttp::async_write(m_stream, *m_message, [self = this->shared_from_this()](const error_code& ec, size_t) {
                self->m_message.reset();
                if (ec)
                    return self->closeNow();
                if (self->m_file)
                    return self->sendFile();
                self->answered();
            });
        }

        void sendFile()
        {
            // Once the last byte is out, the file and its block of memory are released.
            if (m_fileOffset >= m_fileEnd) {
                m_file.reset();
                std::vector<char>().swap(m_block);
                return answered();
            }
            if (m_block.empty())
                m_block.resize(fileBlock);
            // At most one block per write: min(64 KiB, bytes left).
            const size_t wanted = size_t(std::min<uint64_t>(m_block.size(), m_fileEnd - m_fileOffset));
            // pread takes an explicit offset, so it does not move the file position.
            const ssize_t got = ::pread(m_file->fd(), m_block.data(), wanted, off_t(m_fileOffset));
            if (got <= 0) {
                // The length is promised already: all the client can be told is a cut connection.
                serverlog::error("http", "a file being sent could not be read");
                return closeNow();
            }
            m_stream.expires_after(m_state.limits.writeTimeout);
            net::async_write(m_stream, net::buffer(m_block.data(), size_t(got)),
                [self = this->shared_from_this()](const error_code& ec, size_t n) {
                    if (ec)
                        return self->closeNow();
                    // async_write completes only once all bytes are written or it fails, so n here
                    // is got.
                    self->m_fileOffset += n;
                    self->sendFile();
                });
        }

        // The answer is out whole.
        void answered()
        {
            logAnswer();
            endRequest();
            // Lingering comes first, since a refusal also cleared m_keepAlive.
            if (m_linger)
                return linger();
            if (!m_keepAlive)
                return shutdown();
            // Cleared before the next request, so neither a refusal nor logAnswer sees a stale
            // request.
            m_request.reset();
            m_parser.reset();
            waitForRequest(false);
        }

        void logAnswer()
        {
            if (!m_state.hooks.log || !m_request)
                return;
            // With clientAddress set, the log names the forwarded client rather than the socket's
            // peer.
            const std::string client = m_state.hooks.clientAddress ? m_state.hooks.clientAddress(*m_request) : m_peer;
            m_state.hooks.log(client, *m_request, m_status);
        }

        void beginRequest()
        {
            // m_counted makes this idempotent. inFlight is what stop() waits on.
            if (!m_counted) {
                m_counted = true;
                ++m_state.inFlight;
            }
        }

        void endRequest()
        {
            // Each held count is released once. answered, closeNow and the destructor all call
            // this, so repeated calls do nothing more.
            if (m_holdsLargeBody) {
                m_holdsLargeBody = false;
                m_state.largeBodyDone();
            }
            if (!m_client.empty()) {
                m_state.releaseClient(m_client);
                m_client.clear();
            }
            if (m_counted) {
                m_counted = false;
                --m_state.inFlight;
            }
        }

        void limitLog(const std::string& who, const char* why)
        {
            const int64_t now
                = std::chrono::duration_cast<std::chrono::seconds>(SteadyClock::now().time_since_epoch()).count();
            int64_t last = m_state.lastRefusalLog;
            // Uses the same shared 10-second rule as Engine::State::refused.
            if (now - last >= 10 && m_state.lastRefusalLog.compare_exchange_strong(last, now))
                serverlog::warning("http", "refused " + serverlog::escaped(who) + ": " + why);
        }

        // Closing after a refusal: what the client still sends is read and dropped for a moment,
        // so that the answer is not lost to a reset.
        void linger()
        {
            error_code ignored;
            // Half-closing the send side tells the client the answer is over while its input is
            // still read.
            m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
            // What OpenSSL holds of the connection (a record half read) is of no more use.
            if constexpr (tls)
                m_stream.abandon();
            m_lingerUntil = SteadyClock::now() + lingerTime;
            m_lingered = 0;
            // The block is reused as a scratch buffer for the discarded bytes.
            m_block.resize(lingerBlock);
            dropInput();
        }

        void dropInput()
        {
            if (m_lingered >= lingerBytes || SteadyClock::now() >= m_lingerUntil)
                return closeNow();
            // The fixed deadline ends a read that stalls, even if the client goes quiet.
            m_stream.expires_at(m_lingerUntil);
            auto dropped = [self = this->shared_from_this()](const error_code& ec, size_t n) {
                if (ec)
                    return self->closeNow();
                self->m_lingered += n;
                self->dropInput();
            };
            // Over TLS the records are dropped unread: the socket itself is read.
            if constexpr (tls)
                m_stream.socket().async_read_some(net::buffer(m_block), std::move(dropped));
            else
                m_stream.async_read_some(net::buffer(m_block), std::move(dropped));
        }

        void shutdown()
        {
            if constexpr (tls) {
                // TLS closes with a close_notify exchange, bounded by shutdownTime.
                m_stream.expires_after(shutdownTime);
                // The socket closes whatever the shutdown's outcome.
                m_stream.async_shutdown([self = this->shared_from_this()](const error_code&) { self->closeNow(); });
            } else {
                error_code ignored;
                m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
                closeNow();
            }
        }

        void closeNow()
        {
            endRequest();
            if constexpr (tls) {
                m_stream.close();
            } else {
                error_code ignored;
                m_stream.socket().close(ignored);
            }
        }

        Engine::State& m_state;
        Stream m_stream;
        beast::flat_buffer m_buffer;
        const std::string m_peer;
        const bool m_countedPerAddress;
        SteadyClock::time_point m_headDeadline;
        SteadyClock::time_point m_bodyStart;
        std::optional<RequestParser> m_parser;
        std::shared_ptr<Request> m_request;
        const Route* m_route = nullptr;
        std::optional<bhttp::response<bhttp::empty_body>> m_continue;
        std::unique_ptr<bhttp::response<bhttp::string_body>> m_message;
        std::shared_ptr<FileSource> m_file;
        uint64_t m_fileOffset = 0;
        uint64_t m_fileEnd = 0;
        std::vector<char> m_block;
        std::string m_client; // the forwarded client counted in requestsOf
        int m_requests = 0;
        int m_status = 0;
        bool m_keepAlive = true;
        bool m_idle = false;
        bool m_counted = false;
        bool m_linger = false;
        bool m_holdsLargeBody = false;
        SteadyClock::time_point m_lingerUntil;
        size_t m_lingered = 0;
    };

} // namespace

void Engine::State::accept()
{
    // make_strand gives each accepted socket its own strand, which becomes the Connection's stream
    // executor. onAccept arms the next accept.
    acceptor->async_accept(
        net::make_strand(io), [this](const error_code& ec, tcp::socket socket) { onAccept(ec, std::move(socket)); });
}

void Engine::State::refused(const std::string& peer, const char* why)
{
    const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(SteadyClock::now().time_since_epoch()).count();
    int64_t last = lastRefusalLog;
    if (now - last >= 10 && lastRefusalLog.compare_exchange_strong(last, now))
        serverlog::warning("http", "refused a connection from " + serverlog::escaped(peer) + ": " + why);
}

void Engine::State::onAccept(const error_code& ec, tcp::socket socket)
{
    if (ec) {
        // operation_aborted comes from closing the acceptor in stop(); a closed acceptor ends the
        // accept loop.
        if (ec == net::error::operation_aborted || !acceptor->is_open())
            return;
        // Out of descriptors (or another passing failure): try again a little later, not at once.
        acceptPause->expires_after(std::chrono::milliseconds(50));
        acceptPause->async_wait([this](const error_code& waited) {
            if (!waited && acceptor->is_open())
                accept();
        });
        return;
    }
    // The next accept is armed before this socket is handled, so accepting goes on whatever
    // happens to it.
    accept();
    error_code failed;
    const auto endpoint = socket.remote_endpoint(failed);
    // A peer already gone cannot be named; its socket is closed as it goes out of scope.
    if (failed)
        return;
    const std::string peer = endpoint.address().to_string();
    // A refused socket is closed without any answer when it goes out of scope.
    if (connections >= limits.maxConnections) {
        refused(peer, "the server has its most connections open");
        return;
    }
    // Trusted peers are not held to the per-address limit; their requests are counted per
    // forwarded client in onHead instead.
    const bool perAddress = !(hooks.trustedPeer && hooks.trustedPeer(peer));
    if (perAddress) {
        std::lock_guard<std::mutex> lock(countMutex);
        int& n = connectionsOf[peer];
        if (n >= limits.maxConnectionsPerAddress) {
            refused(peer, "the address has its most connections open");
            return;
        }
        ++n;
    }
    ++connections;
    // A failure to set no_delay is ignored; the connection goes on without it.
    socket.set_option(tcp::no_delay(true), failed);
    // This is the State's TLS context, set only when useTls succeeded, so useTls must come before
    // run().
    if (tls)
        std::make_shared<Connection<TlsStream>>(*this, std::move(socket), peer, perAddress)->start();
    else
        std::make_shared<Connection<PlainStream>>(*this, std::move(socket), peer, perAddress)->start();
}

Engine::Engine(const Router& router, Limits limits, Hooks hooks)
    : m_state(std::make_shared<State>(router, limits, std::move(hooks)))
{
}

Engine::~Engine()
{
    // Handlers still running finish before the connections they answer go.
    if (m_state->workers)
        m_state->workers->stop();
    error_code ignored;
    if (m_state->acceptor)
        m_state->acceptor->close(ignored);
}

bool Engine::useTls(const std::string& certificateChain, const std::string& key, std::string& error)
{
    // The context is built aside and kept only once both files load.
    auto context = std::make_unique<net::ssl::context>(net::ssl::context::tls_server);
    context->set_options(
        net::ssl::context::default_workarounds | net::ssl::context::no_compression | net::ssl::context::single_dh_use);
    // Older protocol versions and renegotiation are refused.
    SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
    SSL_CTX_set_options(context->native_handle(), SSL_OP_NO_RENEGOTIATION);
    error_code failed;
    context->use_certificate_chain_file(certificateChain, failed);
    if (!failed)
        context->use_private_key_file(key, net::ssl::context::pem, failed);
    // check_private_key confirms that the key matches the certificate.
    if (failed || SSL_CTX_check_private_key(context->native_handle()) != 1) {
        error = "cannot load the TLS certificate and key";
        return false;
    }
    m_state->tls = std::move(context);
    return true;
}

// Returns the port actually bound, so port 0 gets a free one from the system, or -1 with error
// set. "localhost" means only the IPv4 loopback.
int Engine::bind(const std::string& host, int port, std::string& error)
{
    State& s = *m_state;
    error_code failed;
    const auto address = net::ip::make_address(host == "localhost" ? "127.0.0.1" : host, failed);
    if (failed) {
        error = "cannot listen on " + host + ":" + std::to_string(port) + ": not an address";
        return -1;
    }
    s.acceptor.emplace(s.io);
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    s.acceptor->open(endpoint.protocol(), failed);
    if (!failed)
        s.acceptor->set_option(net::socket_base::reuse_address(true), failed);
    if (!failed)
        s.acceptor->bind(endpoint, failed);
    if (!failed)
        s.acceptor->listen(net::socket_base::max_listen_connections, failed);
    if (failed) {
        error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + failed.message();
        // Without an acceptor, run() returns at once.
        s.acceptor.reset();
        return -1;
    }
    s.acceptPause.emplace(s.io);
    return s.acceptor->local_endpoint().port();
}

// Blocks until the io_context stops. ioThreads - 1 extra threads run it beside the caller, and an
// ioThreads of 1 or less uses the caller's thread alone.
void Engine::run()
{
    State& s = *m_state;
    if (!s.acceptor)
        return;
    if (!s.workers)
        s.workers = std::make_unique<WorkerPool>(std::max(1, s.limits.workerThreads), s.limits.workerQueue);
#ifdef __GLIBC__
    // Blocks as large as a large body (and what its handler makes of it) are mapped on their own and
    // go back to the system when freed; a fixed threshold keeps glibc from raising it after the
    // first such block is freed and keeping the next ones in the heap.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    // stop() called before run() makes run() return without serving.
    if (s.stopped)
        return;
    // Posted so the first accept is armed once the io_context runs.
    net::post(s.io, [&s] { s.accept(); });
    std::vector<std::thread> threads;
    for (int i = 1; i < s.limits.ioThreads; ++i)
        threads.emplace_back([&s] { s.io.run(); });
    s.io.run();
    for (auto& thread : threads)
        thread.join();
}

void Engine::stop(std::chrono::milliseconds drainLimit)
{
    // Called from the signal thread: once the acceptor is closed, run() may return on the main
    // thread and the engine be destroyed before this function ends. The state stays alive here.
    const std::shared_ptr<State> keep = m_state;
    State& s = *keep;
    // Only the first call does the work; later calls return at once.
    if (s.stopped.exchange(true))
        return;
    s.draining = true;
    // Idle connections close now; the others close after the answer they are giving.
    std::vector<std::shared_ptr<ConnectionBase>> open;
    {
        std::lock_guard<std::mutex> lock(s.registryMutex);
        for (const auto& entry : s.registry) {
            if (auto connection = entry.second.lock())
                open.push_back(connection);
        }
    }
    for (const auto& connection : open)
        connection->closeIfIdle();
    open.clear();
    const auto limit = SteadyClock::now() + drainLimit;
    // Polls every 10 ms until no request is in flight or drainLimit has passed.
    while (s.inFlight > 0 && SteadyClock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The acceptor is closed on an io thread, where the accept operations run.
    net::post(s.io, [&s] {
        error_code ignored;
        if (s.acceptor)
            s.acceptor->close(ignored);
    });
    s.io.stop();
}

// Raises the soft open-file limit to the hard one and returns the resulting soft limit. An
// unreadable limit gives 1024, and an unlimited one gives INT32_MAX.
int raiseOpenFileLimit()
{
    rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0)
        return 1024;
    if (files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
        ::getrlimit(RLIMIT_NOFILE, &files);
    }
    return files.rlim_cur == RLIM_INFINITY ? INT32_MAX : int(std::min<rlim_t>(files.rlim_cur, INT32_MAX));
}

} // namespace http
