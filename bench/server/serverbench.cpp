// A load tool of ours on loopback, bounded in requests and time. The clients are asynchronous
// (Boost.Asio, one thread), so that thousands of connections cost the client little:
//   - the book list: p50/p99 at 1, 8 and 64 keep-alive clients sending back to back, and at
//     512 keep-alive clients that each ask about twice a second;
//   - the book list from 8 clients while 2,000 slow clients drip a request head byte by byte
//     (and connect again when cut), and while 1,500 clients without a session keep starting
//     1 MiB sync bodies (and the server's memory meanwhile);
//   - the server's memory with 2,000 idle kept-alive connections, and its peak memory while
//     8 clients send a head of 1,000,000 fields each;
//   - 16 downloads at once of the full-size demo book while two other processes keep both cores
//     busy, beside Debian's nginx serving the same file over TLS with the same certificate.
// The slow and idle clients come from many loopback addresses (127.0.x.y), as a crowd would,
// each under the server's cap per address. The bench raises its own limit of open files.
#include "datadir.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// environ is handed to posix_spawnp, so children inherit this process's environment.
extern char** environ;

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;
using Clock = std::chrono::steady_clock;
using Stream = beast::ssl_stream<beast::tcp_stream>;

// A spawned process and the read end of a pipe carrying its standard output. A pid of -1 means
// none, and stop then does nothing.
struct Child
{
    pid_t pid = -1;
    int output = -1;
};

// Spawns arguments[0], searched on PATH, with stdout on the pipe's write end and stderr on
// /dev/null. The parent closes its copy of the write end, so readLine sees end of file once the
// child exits. If the pipe cannot be made, the Child returned has pid -1.
Child start(std::vector<std::string> arguments)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    // The char pointers point into the strings of the by-value arguments, which live until after
    // the spawn call.
    for (auto& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    Child child;
    posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    child.output = ends[0];
    return child;
}

// Reads one byte at a time so nothing past the newline is taken from the pipe. It stops at a
// newline (which is not kept), at end of file, on a read error, or after 20 s without data, and
// returns what it has, possibly empty.
std::string readLine(int fd)
{
    std::string line;
    pollfd waiting { fd, POLLIN, 0 };
    char c;
    while (::poll(&waiting, 1, 20000) > 0 && ::read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

// Signals the child, reaps it so no zombie remains, and closes the pipe. It then marks the child
// stopped, so a second call does nothing.
void stop(Child& child, int signal)
{
    if (child.pid <= 0)
        return;
    ::kill(child.pid, signal);
    ::waitpid(child.pid, nullptr, 0);
    ::close(child.output);
    child.pid = -1;
}

// Returns the number after the /proc/<pid>/status line starting with field, such as "VmRSS:" or
// "VmHWM:", which the kernel reports in kB. std::stol skips the leading spaces and stops at " kB".
// A missing process or field gives 0.
long statusKiB(pid_t pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    }
    return 0;
}

// Binding port 0 on loopback lets the kernel pick a free port, which getsockname reads back. The
// socket is closed before nginx binds the port, so the port is only likely to still be free. A
// failed bind returns 0.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return 0;
    }
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Parses /proc/<pid>/stat after the last ')', because the command name in parentheses may contain
// spaces. The text after ") " starts at field 3 (the state). Counting from i = 3 therefore makes
// field 14 utime and field 15 stime, both in clock ticks, here turned into seconds.
double cpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stol(field);
        if (i == 15)
            system = std::stol(field);
    }
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

// Takes the value at index floor(p × n), clamped to the last. For 1000 values, p = 0.99 picks
// sorted[990] and p = 0.5 picks sorted[500]. An empty list gives 0. The vector is taken by value,
// so sorting leaves the caller's order as it was.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// 127.0.x.y for the n-th client of a crowd, `perAddress` clients to an address.
std::string crowdAddress(int n, int perAddress)
{
    const int a = 2 + n / perAddress;
    return "127.0." + std::to_string(a / 250) + "." + std::to_string(2 + a % 250);
}

// Reads one answer: its status and how many body bytes came (they are dropped).
class AnswerReader : public bhttp::basic_parser<false>
{
public:
    // Lifting the body limit lets the parser read a full-size book, which is larger than Beast's
    // default limit for responses.
    AnswerReader() { body_limit(std::numeric_limits<std::uint64_t>::max()); }
    int status = 0;
    uint64_t bytes = 0;

private:
    // Only the status and the body size matter, so every other callback accepts its input and does
    // nothing.
    void on_request_impl(bhttp::verb, beast::string_view, beast::string_view, int, error_code&) override { }
    void on_response_impl(int code, beast::string_view, int, error_code&) override { status = code; }
    void on_field_impl(bhttp::field, beast::string_view, beast::string_view, error_code&) override { }
    void on_header_impl(error_code&) override { }
    void on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) override { }
    std::size_t on_body_impl(beast::string_view body, error_code&) override
    {
        // Returning the full size consumes every byte, so the body is counted but never stored.
        bytes += body.size();
        return body.size();
    }
    void on_chunk_header_impl(std::uint64_t, beast::string_view, error_code&) override { }
    std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view body, error_code&) override
    {
        // Chunked bodies are counted the same way as plain ones.
        bytes += body.size();
        return body.size();
    }
    void on_finish_impl(error_code&) override { }
};

// One client connection: TLS from a chosen loopback address, requests one at a time.
class Client : public std::enable_shared_from_this<Client>
{
public:
    Client(net::io_context& io, net::ssl::context& tls, int port, std::string from)
        : m_stream(io, tls)
        , m_port(port)
        , m_from(std::move(from))
    {
    }

    // Binds the socket to the chosen source address with an ephemeral port before connecting, so
    // clients spread over many loopback addresses. done(false) reports a bind, connect or
    // handshake error. The 30 s expiry covers both connect and handshake.
    void open(const std::function<void(bool)>& done)
    {
        auto& socket = beast::get_lowest_layer(m_stream).socket();
        error_code ec;
        socket.open(tcp::v4(), ec);
        if (!ec)
            socket.bind(tcp::endpoint(net::ip::make_address(m_from), 0), ec);
        if (ec)
            return done(false);
        beast::get_lowest_layer(m_stream).expires_after(std::chrono::seconds(30));
        beast::get_lowest_layer(m_stream).async_connect(
            tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(m_port)),
            [self = shared_from_this(), done](const error_code& connected) {
                if (connected)
                    return done(false);
                self->m_stream.async_handshake(
                    net::ssl::stream_base::client, [self, done](const error_code& shaken) { done(!shaken); });
            });
    }

    // Sends the bytes and reads the answer: its status (0 on failure) and body size.
    void exchange(std::string bytes, const std::function<void(int, uint64_t)>& done)
    {
        // m_out keeps the bytes alive until async_write completes, since net::buffer only refers
        // to them. A new write may start only after the previous one has completed.
        m_out = std::move(bytes);
        // A fresh parser is made for each answer, since a Beast parser reads one message.
        m_reader.emplace();
        beast::get_lowest_layer(m_stream).expires_after(std::chrono::seconds(60));
        net::async_write(m_stream, net::buffer(m_out), [self = shared_from_this(), done](const error_code& ec, size_t) {
            if (ec)
                return done(0, 0);
            bhttp::async_read(
                self->m_stream, self->m_buffer, *self->m_reader, [self, done](const error_code& read, size_t) {
                    // Records whether the server asked to close; a read error leaves it false. A
                    // failed read reports status 0 but still reports the bytes counted so far.
                    self->m_closing = !read && !self->m_reader->keep_alive();
                    done(read ? 0 : self->m_reader->status, self->m_reader->bytes);
                });
        });
    }

    void write(std::string bytes, const std::function<void(bool)>& done)
    {
        m_out = std::move(bytes);
        // Clears the deadline set by open or exchange, so a slow client's stream is not cut by
        // this side's timer; only the server ends it.
        beast::get_lowest_layer(m_stream).expires_never();
        net::async_write(m_stream, net::buffer(m_out),
            [self = shared_from_this(), done](const error_code& ec, size_t) { done(!ec); });
    }

    const std::string& from() const { return m_from; }

    // Reads an answer while other writes go on (the flood); its status, 0 when none.
    void readAnswer(const std::function<void(int)>& done)
    {
        // Reads only the header, as the flood needs just the status. The handler ignores the
        // error, so a failed read reports 0 unless a status line had arrived.
        m_reader.emplace();
        bhttp::async_read_header(m_stream, m_buffer, *m_reader,
            [self = shared_from_this(), done](const error_code&, size_t) { done(self->m_reader->status); });
    }

    // The last answer said the server closes the connection (its most requests per connection).
    bool closing() const { return m_closing; }

    // Closing the socket cancels pending operations, whose handlers then run with an error. Errors
    // from the close itself are ignored.
    void close()
    {
        error_code ignored;
        beast::get_lowest_layer(m_stream).socket().close(ignored);
    }

private:
    Stream m_stream;
    int m_port;
    std::string m_from;
    std::string m_out;
    beast::flat_buffer m_buffer;
    std::optional<AnswerReader> m_reader;
    bool m_closing = false;
};

// A bare GET for the book list with no session. HTTP/1.1 keeps the connection open by default, so
// it can carry the next request.
const std::string listRequest = "GET /newapi/ravsal HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: application/json\r\n\r\n";

// One round-trip time for each request, answered or failed. seconds is the span from the common
// start to the end, which bookList fills in.
struct Latencies
{
    std::vector<double> ms;
    int failures = 0;
    int busy = 0; // of the failures, answers 503 (the server's worker queue was full)
    double seconds = 0;
    void print(const char* what) const
    {
        std::printf("%-44s %7zu requests, %7.0f req/s, p50 %6.2f ms, p99 %6.2f ms, failures %d", what, ms.size(),
            double(ms.size()) / seconds, percentile(ms, 0.5), percentile(ms, 0.99), failures);
        // The busy count is printed only when it is nonzero; printf ignores the extra argument
        // otherwise.
        std::printf(busy ? " (%d answered 503)\n" : "\n", busy);
    }
};

// `clients` keep-alive clients ask for the book list until `total` answers or `seconds` have
// passed; each waits `pause` (with a random spread) between its requests.
Latencies bookList(net::ssl::context& tls, int port, int clients, int total, double seconds,
    std::chrono::milliseconds pause, net::io_context* shared = nullptr)
{
    // Without a shared context, io.run() below drives every client to the end on this thread.
    net::io_context own;
    net::io_context& io = shared ? *shared : own;
    Latencies result;
    // started counts requests sent across all clients and is checked against total, so at most
    // total timed requests go out.
    std::atomic<int> started { 0 };
    auto begin = Clock::now();
    const auto length = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // Until every client is connected, the deadline allows 60 s beyond the run's length for
    // handshakes and the warm-up. arrived then replaces it with begin + length.
    auto deadline = begin + std::chrono::seconds(60) + length;
    // A fixed seed gives the same spread of pauses on every run.
    std::mt19937 random(7);
    std::vector<std::shared_ptr<net::steady_timer>> timers;
    std::function<void(std::shared_ptr<Client>, std::shared_ptr<net::steady_timer>)> next;
    // One client's loop: close once the total or the deadline is reached; otherwise send, time the
    // answer, and chain the next request after the pause. Each handler captures client and timer,
    // keeping both alive along the chain.
    next = [&](const std::shared_ptr<Client>& client, const std::shared_ptr<net::steady_timer>& timer) {
        if (started >= total || Clock::now() >= deadline)
            return client->close();
        ++started;
        const auto sent = Clock::now();
        client->exchange(listRequest, [&, client, timer, sent](int status, uint64_t) {
            result.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
            // A non-200 answer, or status 0 from a failed exchange, ends this client for the rest
            // of the run. Its latency was still recorded above, so failures weigh in the
            // percentiles.
            if (status != 200) {
                ++result.failures;
                result.busy += status == 503;
                return client->close();
            }
            if (client->closing()) {
                // The server's most requests per connection: on with a new connection.
                client->close();
                // The replacement keeps the old client's source address and reuses the same timer.
                auto fresh = std::make_shared<Client>(io, tls, port, client->from());
                return fresh->open([&, fresh, timer](bool ok) {
                    // A failed reconnect counts one failure and ends that client's chain.
                    if (!ok)
                        return void(++result.failures);
                    next(fresh, timer);
                });
            }
            if (pause.count() == 0)
                return next(client, timer);
            // The pause lasts from pause/2 to pause/2 + pause − 1 ms. With 500 ms that is 250 to
            // 749 ms, about 500 on average, so each client asks about twice a second.
            timer->expires_after(pause / 2 + std::chrono::milliseconds(random() % pause.count()));
            timer->async_wait([&, client, timer](const error_code&) { next(client, timer); });
        });
    };
    // The handshakes and a first request of every client are not part of the figures: the
    // clients start together once all are connected.
    int ready = 0;
    // Connected clients wait here until the last one arrives.
    std::vector<std::pair<std::shared_ptr<Client>, std::shared_ptr<net::steady_timer>>> waiting;
    // Called once for each client, connected or failed. The last call resets begin and the
    // deadline and starts every waiting client, so the figures cover only requests made after all
    // handshakes. A failed client calls it without joining waiting.
    const auto arrived = [&] {
        if (++ready < clients)
            return;
        begin = Clock::now();
        deadline = begin + length;
        for (auto& client : waiting)
            next(client.first, client.second);
        waiting.clear();
    };
    for (int c = 0; c < clients; ++c) {
        auto client = std::make_shared<Client>(io, tls, port, crowdAddress(c, 100));
        auto timer = std::make_shared<net::steady_timer>(io);
        client->open([&, client, timer](bool ok) {
            if (!ok) {
                ++result.failures;
                return arrived();
            }
            // This warm-up request is neither timed nor checked: whatever its status, the client
            // then waits for the common start.
            client->exchange(listRequest, [&, client, timer](int, uint64_t) {
                waiting.emplace_back(client, timer);
                arrived();
            });
        });
    }
    if (!shared)
        io.run();
    // seconds runs from the common start to the last completion, and print divides by it for
    // req/s.
    result.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    return result;
}

// The figures for one round of downloads: MiB per wall second, MiB per second of the server's CPU
// time, its resident peak above the start, and downloads that failed or came up short.
struct DownloadFigures
{
    double mibPerSecond = 0;
    double mibPerCpuSecond = 0;
    long peakKiB = 0; // above the resident set before the downloads
    int failures = 0;
};

// n downloads at once on connections of their own; the bytes are counted and dropped.
DownloadFigures downloads(
    net::ssl::context& tls, int port, int n, const std::string& request, uint64_t expected, pid_t server)
{
    net::io_context io;
    std::atomic<bool> watching { true };
    long peak = 0;
    // Samples the server's VmRSS every 10 ms on its own thread while the downloads run; peak is
    // read only after join.
    std::thread memory([&] {
        while (watching) {
            peak = std::max(peak, statusKiB(server, "VmRSS:"));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    // CPU time is taken as a difference, so only the downloads' share counts. When no CPU time is
    // measured, the per-CPU figure is 0 rather than a division by zero.
    const double cpuBefore = cpuSeconds(server);
    const long rssBefore = statusKiB(server, "VmRSS:");
    int failures = 0;
    uint64_t bytes = 0;
    const auto begin = Clock::now();
    for (int i = 0; i < n; ++i) {
        auto client = std::make_shared<Client>(io, tls, port, "127.0.0.1");
        client->open([&, client](bool ok) {
            if (!ok)
                return void(++failures);
            client->exchange(request, [&, client](int status, uint64_t got) {
                // A download fails when the status is not 200 or the byte count differs from
                // expected, as with a truncated body. bytes still adds whatever arrived.
                failures += status != 200 || got != expected;
                bytes += got;
                client->close();
            });
        });
    }
    io.run();
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    const double cpu = cpuSeconds(server) - cpuBefore;
    watching = false;
    memory.join();
    return { double(bytes) / 1048576.0 / elapsed, cpu > 0 ? double(bytes) / 1048576.0 / cpu : 0, peak - rssBefore,
        failures };
}

// Processes that keep every core busy while they live.
std::vector<pid_t> busyMachine()
{
    // Forks one spinning child per hardware thread, or one child when the count is unknown (0).
    // The volatile counter keeps the loop from being optimized away. The children never return, so
    // calm must kill them.
    std::vector<pid_t> hogs;
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
        }
        hogs.push_back(pid);
    }
    return hogs;
}

// Kills and reaps every spinner and empties the list; with no hogs it does nothing.
void calm(std::vector<pid_t>& hogs)
{
    for (pid_t pid : hogs) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    hogs.clear();
}

// Slow clients: each sends a request line, then one header byte every `every`; cut, it connects
// again. Runs on `io` until `running` turns false.
struct SlowCrowd
{
    // References to the caller's io_context, TLS context and running flag, which must outlive the
    // crowd.
    net::io_context& io;
    net::ssl::context& tls;
    int port;
    std::chrono::milliseconds every;
    std::atomic<bool>& running;
    // open counts connections made and not yet lost; cut counts connections lost while sending.
    // Both change on the crowd's thread and are read from the main one, hence atomics.
    std::atomic<int> open { 0 };
    std::atomic<int> cut { 0 };

    void start(int n)
    {
        // Client n always uses the same address, with 50 clients per address. A failed connect
        // retries through again.
        auto client = std::make_shared<Client>(io, tls, port, crowdAddress(n, 50));
        client->open([this, n, client](bool ok) {
            if (!ok)
                return again(n);
            ++open;
            // The head stops inside a header value, so the request never completes and the server
            // must hold it or cut it.
            client->write("GET /newapi/ravsal HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ", [this, n, client](bool sent) {
                if (!sent)
                    return lost(n, client);
                drip(n, client, std::make_shared<net::steady_timer>(io));
            });
        });
    }
    // Sends one byte per tick, chained until a write fails or running turns false. Stopping closes
    // the client without counting it as cut.
    void drip(int n, const std::shared_ptr<Client>& client, const std::shared_ptr<net::steady_timer>& timer)
    {
        timer->expires_after(every);
        timer->async_wait([this, n, client, timer](const error_code&) {
            if (!running)
                return client->close();
            client->write("a", [this, n, client, timer](bool sent) {
                if (!sent)
                    return lost(n, client);
                drip(n, client, timer);
            });
        });
    }
    void lost(int n, const std::shared_ptr<Client>& client)
    {
        client->close();
        --open;
        ++cut;
        again(n);
    }
    // Reconnects client n after 100 ms unless the crowd is stopping; the handler's capture keeps
    // the timer alive.
    void again(int n)
    {
        if (!running)
            return;
        auto timer = std::make_shared<net::steady_timer>(io);
        timer->expires_after(std::chrono::milliseconds(100));
        timer->async_wait([this, n, timer](const error_code&) { start(n); });
    }
};

// A single-worker nginx that serves the data directory's books over TLS on loopback, using the
// same certificate and key, with every file it writes under root. sendfile lets it pass file data
// to the socket without copying through user space.
std::string nginxConfig(const std::string& root, int port, const DataDir& dir)
{
    return "user root;\nworker_processes 1;\npid " + root + "/nginx.pid;\nerror_log " + root
        + "/error.log;\nevents { worker_connections 256; }\nhttp {\n access_log off;\n client_body_temp_path " + root
        + "/body;\n proxy_temp_path " + root + "/proxy;\n fastcgi_temp_path " + root + "/fastcgi;\n uwsgi_temp_path "
        + root + "/uwsgi;\n scgi_temp_path " + root + "/scgi;\n sendfile on;\n server {\n  listen 127.0.0.1:"
        + std::to_string(port) + " ssl;\n  ssl_certificate " + dir.serverCertificate() + ";\n  ssl_certificate_key "
        + dir.serverKey() + ";\n  root " + dir.books() + ";\n }\n}\n";
}

std::string formPost(const std::string& path, const std::string& body)
{
    // Content-Length is the body's size in bytes. The body is sent as given, so it must already be
    // URL-encoded.
    return "POST " + path
        + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
          "Content-Length: "
        + std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace

int main(int argc, char* argv[])
{
    // An optional first argument sets the number of book-list requests per figure; atoi gives 0
    // for text that is not a number.
    const int listRequests = argc > 1 ? std::atoi(argv[1]) : 6000;
    // Line buffering makes each figure appear as soon as it is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Writing to a connection the server already closed would otherwise kill the bench with
    // SIGPIPE; with the signal ignored, the write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);
    rlimit files {};
    ::getrlimit(RLIMIT_NOFILE, &files);
    // Raises the soft limit to the hard one. Thousands of clients each hold a socket, so the bench
    // stops when it gets fewer than 8000 files.
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < 8000) {
        std::fprintf(stderr, "the bench needs 8000 open files; this process may open %ld\n", long(files.rlim_cur));
        return 1;
    }
    // mkdtemp fills in the XXXXXX in place and returns the array, which root copies.
    char folder[] = "/tmp/ravsal-server-bench-XXXXXX";
    const std::string root = ::mkdtemp(folder);
    const DataDir dir { root + "/data" };
    Child init = start({ RAVSAL_SERVER_PATH, "init-demo", "--data", dir.root });
    // Reading init-demo's output until an empty line or end of file, then reaping it, makes sure
    // the demo data exists before the book is measured.
    while (!readLine(init.output).empty()) { }
    ::waitpid(init.pid, nullptr, 0);
    const std::string book = dir.books() + "/2-v1.db";
    // Opening at the end makes tellg the file's size.
    std::ifstream probe(book, std::ios::binary | std::ios::ate);
    const uint64_t bookSize = uint64_t(probe.tellg());

    // Idle connections must outlive the figure that counts them.
    std::vector<std::string> serve { RAVSAL_SERVER_PATH, "serve", "--data", dir.root, "--listen", "127.0.0.1:0",
        "--password-cost", "minimum", "--idle-timeout", "120" };
    // More options of serve for a run, space-separated (for example "--threads 4 --io-threads 1").
    if (const char* extra = std::getenv("RAVSAL_BENCH_SERVE")) {
        // Options are split on whitespace only; quotes are not honoured.
        std::istringstream words(extra);
        for (std::string word; words >> word;)
            serve.push_back(word);
    }
    Child server = start(serve);
    const std::string line = readLine(server.output);
    const auto colon = line.rfind(':');
    if (colon == std::string::npos) {
        std::fprintf(stderr, "the server did not start: %s\n", line.c_str());
        return 1;
    }
    const int port = std::atoi(line.c_str() + colon + 1);
    const long idleKiB = statusKiB(server.pid, "VmRSS:");
    std::printf("ravsal-server on %d; full-size book %.1f MiB; idle RSS %ld KiB\n", port, double(bookSize) / 1048576.0,
        idleKiB);
    // Clients verify the server against the data directory's CA. nginx uses the same certificate,
    // so this one context serves both.
    net::ssl::context tls(net::ssl::context::tls_client);
    tls.load_verify_file(dir.caCertificate());
    tls.set_verify_mode(net::ssl::verify_peer);

    // --- Memory: 8 heads of 1,000,000 fields at once ---
    {
        net::io_context io;
        // VmHWM is the peak resident set so far, so reading it again afterwards shows the flood's
        // peak.
        const long before = statusKiB(server.pid, "VmHWM:");
        std::vector<int> statuses(8, 0);
        std::vector<uint64_t> sent(8, 0);
        for (int c = 0; c < 8; ++c) {
            // One address per client, so the eight clients stay under any cap per address.
            auto client = std::make_shared<Client>(io, tls, port, crowdAddress(c, 1));
            client->open([&, c, client](bool ok) {
                if (!ok)
                    return;
                auto field = std::make_shared<size_t>(0);
                auto answered = std::make_shared<bool>(false);
                // The answer is read while the flood goes on. Once it arrives, answered stops
                // further blocks, and closing the socket makes any pending write fail.
                client->readAnswer([&, c, answered, client](int status) {
                    statuses[size_t(c)] = status;
                    *answered = true;
                    client->close();
                });
                // The flood holds a shared_ptr to itself through its capture, so it stays alive
                // while its writes chain.
                auto flood = std::make_shared<std::function<void()>>();
                *flood = [&, c, client, field, answered, flood] {
                    if (*answered || *field >= 1000000)
                        return;
                    // Each block is about 64 KiB. A field is about 98 bytes ("X-Field-", the
                    // number, ": ", 80 'v', CRLF), so 1,000,000 fields come to about 95 MB, as the
                    // printed label says.
                    std::string block = *field == 0 ? "GET /newapi/ravsal HTTP/1.1\r\nHost: 127.0.0.1\r\n" : "";
                    while (block.size() < 64 * 1024 && *field < 1000000)
                        block += "X-Field-" + std::to_string((*field)++) + ": " + std::string(80, 'v') + "\r\n";
                    // sent counts bytes handed to write, so the figure is an upper bound on what
                    // the server read before answering.
                    sent[size_t(c)] += block.size();
                    client->write(block, [flood](bool written) {
                        if (written)
                            (*flood)();
                    });
                };
                (*flood)();
            });
        }
        // Returns once every client has closed and no write is pending.
        io.run();
        std::string answers;
        uint64_t most = 0;
        for (int c = 0; c < 8; ++c) {
            // Status 0 means no answer header arrived.
            answers += std::to_string(statuses[size_t(c)]) + " ";
            most = std::max(most, sent[size_t(c)]);
        }
        std::printf("8 heads of 1,000,000 fields (95 MB each): answers %s; at most %.1f MiB sent before the "
                    "refusal; server peak RSS %ld -> %ld KiB\n",
            answers.c_str(), double(most) / 1048576.0, before, statusKiB(server.pid, "VmHWM:"));
    }

    // --- Memory: 2,000 idle kept-alive connections ---
    {
        net::io_context io;
        std::vector<std::shared_ptr<Client>> idle;
        int ready = 0, failed = 0;
        const long before = statusKiB(server.pid, "VmRSS:");
        for (int n = 0; n < 2000; ++n) {
            auto client = std::make_shared<Client>(io, tls, port, crowdAddress(n, 100));
            // The clients are kept in idle so they stay open after io.run returns.
            idle.push_back(client);
            client->open([&, client](bool ok) {
                if (!ok)
                    return void(++failed);
                // Each connection makes one request to get past its handshake, then sits idle;
                // io.run returns once every exchange is done.
                client->exchange(listRequest, [&](int status, uint64_t) { status == 200 ? ++ready : ++failed; });
            });
        }
        io.run();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // Growth is divided by the number of kept connections, at least 1. For example, 20,000 KiB
        // over 2,000 connections gives 10.0 KiB each.
        std::printf("2,000 idle connections (%d kept, %d failed): server RSS %ld KiB (%ld KiB before, %.1f KiB "
                    "each)\n",
            ready, failed, statusKiB(server.pid, "VmRSS:"), before,
            double(statusKiB(server.pid, "VmRSS:") - before) / std::max(1, ready));
        for (auto& client : idle)
            client->close();
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));

    // --- The book list ---
    for (int clients : { 1, 8, 64 }) {
        const std::string what = "book list, " + std::to_string(clients) + " clients back to back:";
        // Each figure sends at least one request per client and is bounded by 20 s.
        bookList(tls, port, clients, std::max(clients, listRequests), 20, std::chrono::milliseconds(0))
            .print(what.c_str());
    }
    // Pauses of about 500 ms make 512 clients send about 1,000 requests a second in all.
    bookList(tls, port, 512, listRequests, 20, std::chrono::milliseconds(500))
        .print("book list, 512 keep-alive clients, ~2/s each:");

    // --- The book list while 2,000 slow clients drip their heads ---
    {
        std::atomic<bool> running { true };
        net::io_context crowdIo;
        // One byte a second from each slow client.
        SlowCrowd crowd { crowdIo, tls, port, std::chrono::milliseconds(1000), running };
        for (int n = 0; n < 2000; ++n)
            crowd.start(n);
        // The crowd runs on its own thread. The work guard keeps run from returning when no
        // operation happens to be pending.
        std::thread crowdThread([&] {
            auto guard = net::make_work_guard(crowdIo);
            crowdIo.run();
        });
        const auto settle = Clock::now() + std::chrono::seconds(30);
        // Waits up to 30 s for all 2,000 to connect, then goes on with however many are open.
        while (crowd.open < 2000 && Clock::now() < settle)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::printf("slow clients open: %d of 2000\n", crowd.open.load());
        // Longer than the head deadline (10 s): the crowd is cut and comes back during the run.
        const Latencies normal = bookList(tls, port, 8, 1000000, 15, std::chrono::milliseconds(20));
        normal.print("book list, 8 clients, 2,000 slow clients:");
        std::printf("slow clients cut by the head deadline during the run: %d (open at the end: %d)\n",
            crowd.cut.load(), crowd.open.load());
        // Clearing running ends drips and reconnects, and stop makes run return despite the guard.
        running = false;
        crowdIo.stop();
        crowdThread.join();
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));

    // --- The book list while 1,500 clients without a session send 1 MiB sync bodies ---
    {
        // A baseline with the same clients, pause and length as the run under the crowd, for the
        // ratio printed below.
        const Latencies calmRun = bookList(tls, port, 8, 1000000, 10, std::chrono::milliseconds(20));
        calmRun.print("book list, 8 clients, no crowd:");
        std::atomic<bool> running { true };
        std::atomic<int> refused { 0 }, other { 0 }, open { 0 };
        net::io_context crowdIo;
        // Content-Length promises 1,048,575 bytes, but only the head and 16 KiB of the body are
        // sent, so the body can never complete and only the server's answer ends the exchange.
        const std::string head = "POST /newapi/sync/exchange HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                 "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 1048575\r\n\r\n"
                                 "sessionID=0123456789abcdef&cursor=0&changes="
            + std::string(16 * 1024, 'a');
        // Each client sends the head and 16 KiB of the body, holds on for its answer, and comes back.
        std::function<void(int)> attack = [&](int n) {
            // Client n loops: connect, send, wait for the answer, count it, close, and come back;
            // only running turning false stops it. A failed connect retries at once.
            if (!running)
                return;
            auto client = std::make_shared<Client>(crowdIo, tls, port, crowdAddress(n, 100));
            client->open([&, n, client](bool ok) {
                if (!ok)
                    return attack(n);
                ++open;
                // The write's result is ignored; only the answer, or its absence, is counted.
                client->write(head, [](bool) {});
                client->readAnswer([&, n, client](int status) {
                    --open;
                    // 401 counts as refused. Any other status, including 0 when no answer arrived,
                    // counts as other.
                    status == 401 ? ++refused : ++other;
                    client->close();
                    attack(n);
                });
            });
        };
        const long rssBefore = statusKiB(server.pid, "VmRSS:");
        long peak = rssBefore;
        for (int n = 0; n < 1500; ++n)
            attack(n);
        std::thread crowdThread([&] {
            auto guard = net::make_work_guard(crowdIo);
            crowdIo.run();
        });
        // Samples the server's VmRSS every 10 ms until running turns false; peak is read after
        // join.
        std::thread memory([&] {
            while (running) {
                peak = std::max(peak, statusKiB(server.pid, "VmRSS:"));
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        // Three seconds let the crowd build up before the timed run.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const Latencies attacked = bookList(tls, port, 8, 1000000, 10, std::chrono::milliseconds(20));
        attacked.print("book list, 8 clients, 1,500 sync bodies:");
        running = false;
        crowdIo.stop();
        crowdThread.join();
        memory.join();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        // The ratio divides by at least 0.001 ms, so an empty baseline still gives a finite
        // number.
        std::printf("1,500 clients without a session, 1 MiB sync bodies: %d answered 401, %d otherwise; server "
                    "RSS %ld KiB before, peak %ld, %ld after; p99 %.2f ms beside %.2f ms without them (%.1fx)\n",
            refused.load(), other.load(), rssBefore, peak, statusKiB(server.pid, "VmRSS:"),
            percentile(attacked.ms, 0.99), percentile(calmRun.ms, 0.99),
            percentile(attacked.ms, 0.99) / std::max(0.001, percentile(calmRun.ms, 0.99)));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));

    // --- 16 downloads at once, the machine busy, beside nginx ---
    std::string session;
    {
        // A signed-in buyer of the full-size book, through plain blocking exchanges.
        net::io_context io;
        // Blocking exchanges on one connection: register, sign in, pay for book 2. No error_code
        // is passed, so a failure throws.
        Stream stream(io, tls);
        beast::get_lowest_layer(stream).connect(
            tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
        stream.handshake(net::ssl::stream_base::client);
        // Returns the answer's body; prepare_payload sets Content-Length from the body.
        const auto post = [&](const std::string& path, const std::string& body) {
            bhttp::request<bhttp::string_body> request { bhttp::verb::post, path, 11 };
            request.set(bhttp::field::host, "127.0.0.1");
            request.set(bhttp::field::content_type, "application/x-www-form-urlencoded");
            request.body() = body;
            request.prepare_payload();
            bhttp::write(stream, request);
            beast::flat_buffer buffer;
            bhttp::response<bhttp::string_body> answer;
            bhttp::read(stream, buffer, answer);
            return answer.body();
        };
        post("/newapi/site/register", "username=bench%40example.uz&password=secret1&first_name=Bench");
        const std::string login = post("/newapi/site/login", "username=bench%40example.uz&password=secret1");
        // Reads the 64 characters that follow the sessionID key in the sign-in answer's JSON.
        session = login.substr(login.find("sessionID\":\"") + 12, 64);
        post("/newapi/site/payment", "id=2&sessionID=" + session);
    }
    // The same download request is reused by all 16 clients in every round.
    const std::string download = formPost("/newapi/site/downloadmedia", "sessionID=" + session + "&id=2&dbVersion=1");

    int nginxPort = freePort();
    const std::string nginxRoot = root + "/nginx";
    ::mkdir(nginxRoot.c_str(), 0755);
    std::ofstream(nginxRoot + "/nginx.conf") << nginxConfig(nginxRoot, nginxPort, dir);
    // "daemon off" keeps nginx in the foreground, so the pid spawned here is the master's.
    Child nginx = start({ "nginx", "-p", nginxRoot, "-c", nginxRoot + "/nginx.conf", "-g", "daemon off;" });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Signal 0 only checks that the process still exists after half a second; otherwise the
    // comparison is skipped.
    const bool nginxRuns = ::kill(nginx.pid, 0) == 0;
    pid_t nginxWorker = nginx.pid;
    if (nginxRuns) {
        // The master's first child, read from /proc, is the single worker that serves, so CPU and
        // memory are measured there.
        std::ifstream children(
            "/proc/" + std::to_string(nginx.pid) + "/task/" + std::to_string(nginx.pid) + "/children");
        children >> nginxWorker;
    }
    const std::string nginxRequest = "GET /2-v1.db HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // The idle round runs first, then the same rounds with a spinner on every core.
    for (bool busy : { false, true }) {
        // Each figure is the better of three rounds, the two servers taking turns.
        DownloadFigures ours, theirs;
        std::vector<pid_t> hogs;
        if (busy)
            hogs = busyMachine();
        for (int round = 0; round < 3; ++round) {
            // Of three rounds, the one with the highest throughput is kept whole, with its CPU and
            // memory figures.
            const auto a = downloads(tls, port, 16, download, bookSize, server.pid);
            if (a.mibPerSecond > ours.mibPerSecond)
                ours = a;
            if (!nginxRuns)
                continue;
            const auto b = downloads(tls, nginxPort, 16, nginxRequest, bookSize, nginxWorker);
            if (b.mibPerSecond > theirs.mibPerSecond)
                theirs = b;
        }
        calm(hogs);
        const char* when = busy ? "16 downloads, machine busy:" : "16 downloads, machine idle:";
        std::printf("%-30s ravsal-server %7.1f MiB/s (%6.0f MiB per CPU second), RSS +%6ld KiB, failures %d\n", when,
            ours.mibPerSecond, ours.mibPerCpuSecond, ours.peakKiB, ours.failures);
        if (nginxRuns)
            std::printf("%-30s nginx         %7.1f MiB/s (%6.0f MiB per CPU second), RSS +%6ld KiB, failures %d; "
                        "nginx/ours %.2f\n",
                when, theirs.mibPerSecond, theirs.mibPerCpuSecond, theirs.peakKiB, theirs.failures,
                theirs.mibPerSecond / ours.mibPerSecond);
    }
    if (!nginxRuns)
        std::printf("nginx did not start: no comparison\n");
    std::printf("server peak RSS over the whole run: %ld KiB\n", statusKiB(server.pid, "VmHWM:"));
    // SIGQUIT asks nginx for a graceful shutdown; the server gets SIGTERM.
    stop(nginx, SIGQUIT);
    stop(server, SIGTERM);
    // Removes the temporary directory holding the data and nginx's files.
    std::system(("rm -rf " + root).c_str());
    return 0;
}
