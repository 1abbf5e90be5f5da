// What one connection may cost the server, with hundreds of them open on loopback: slow clients
// that drip a request head byte by byte are cut at the head deadline while normal requests are
// answered; a head of a million fields is refused early and the server's memory stays flat; idle
// kept-alive connections close after the idle timeout; one address holds no more connections than
// its cap. The server runs as its own program so that its peak memory is its own. The test raises
// its own limit of open files (RLIMIT_NOFILE) to the hard limit: it opens about 500 sockets. And a
// download answers a single byte range of its file; behind a trusted proxy the cap counts each
// forwarded client's requests in flight; a full worker queue answers 503 at once.
#include "serverfixture.h"

#include "datadir.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <sys/resource.h>

namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;
using SteadyClock = std::chrono::steady_clock;
using testing_support::Program;
using testing_support::ServedFolder;

// A TLS connection from a chosen loopback address (127.0.0.0/8 is all loopback, so each client
// "address" of a test is one of them), driven with blocking calls.
class TlsConnection
{
public:
    TlsConnection(net::io_context& io, net::ssl::context& tls)
        : m_stream(io, tls)
    {
    }

    // receiveBuffer: the socket's receive buffer, set before the window is agreed (0: the default).
    bool open(const std::string& from, int port, int receiveBuffer = 0)
    {
        error_code ec;
        auto& socket = m_stream.next_layer();
        socket.open(tcp::v4(), ec);
        if (!ec && receiveBuffer > 0)
            socket.set_option(net::socket_base::receive_buffer_size(receiveBuffer), ec);
        if (!ec)
            socket.bind(tcp::endpoint(net::ip::make_address(from), 0), ec);
        if (!ec)
            socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
        if (!ec)
            m_stream.handshake(net::ssl::stream_base::client, ec);
        return !ec;
    }

    bool send(const std::string& bytes)
    {
        error_code ec;
        net::write(m_stream, net::buffer(bytes), ec);
        return !ec;
    }

    // The status of the answer whose head ends the bytes read so far; 0 when none came.
    int readStatus()
    {
        error_code ec;
        net::read_until(m_stream, m_input, "\r\n\r\n", ec);
        if (ec && m_input.size() == 0)
            return 0;
        const std::string text(net::buffers_begin(m_input.data()), net::buffers_end(m_input.data()));
        if (text.rfind("HTTP/1.1 ", 0) != 0)
            return 0;
        return std::atoi(text.c_str() + 9);
    }

    // Reads a whole answer with a Content-Length; its status, 0 when none came.
    int readAnswer()
    {
        const int status = readStatus();
        const std::string text(net::buffers_begin(m_input.data()), net::buffers_end(m_input.data()));
        const auto headEnd = text.find("\r\n\r\n");
        const auto field = text.find("Content-Length: ");
        if (status == 0 || headEnd == std::string::npos || field == std::string::npos)
            return 0;
        const size_t length = std::stoul(text.substr(field + 16));
        error_code ec;
        const size_t have = m_input.size() - headEnd - 4;
        if (have < length)
            net::read(m_stream, m_input, net::transfer_exactly(length - have), ec);
        m_input.consume(m_input.size());
        return ec ? 0 : status;
    }

    // One answer with a Content-Length, head and body, read `piece` bytes at a time with a pause
    // between reads: a slow client. What came before the server closed, if it did.
    std::string readAnswerSlowly(size_t piece, std::chrono::milliseconds pause)
    {
        std::string received;
        std::vector<char> block(piece);
        error_code ec;
        size_t whole = std::string::npos;
        while (received.size() < whole && !ec) {
            received.append(block.data(), m_stream.read_some(net::buffer(block), ec));
            const auto headEnd = received.find("\r\n\r\n");
            const auto field = received.find("Content-Length: ");
            if (headEnd != std::string::npos && field < headEnd)
                whole = headEnd + 4 + std::stoul(received.substr(field + 16));
            std::this_thread::sleep_for(pause);
        }
        return received;
    }

    int fd() { return m_stream.next_layer().native_handle(); }

    // Whether the server has closed its side (or reset the connection) within the wait.
    bool closedByServer(int waitMs)
    {
        pollfd watch { fd(), POLLRDHUP, 0 };
        return ::poll(&watch, 1, waitMs) > 0 && (watch.revents & (POLLRDHUP | POLLHUP | POLLERR));
    }

private:
    net::ssl::stream<tcp::socket> m_stream;
    net::streambuf m_input;
};

long statusKiB(pid_t pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    }
    return -1;
}

class Connections : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::signal(SIGPIPE, SIG_IGN);
        // About 500 sockets at once, in the test and in the server it starts.
        rlimit files {};
        ::getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
        m_root = testing_support::makeTempDir();
        m_dir = m_root + "/data";
        Program init({ RAVSAL_SERVER_PATH, "init", "--data", m_dir });
        init.read();
        ASSERT_EQ(init.wait(), 0);
        m_tls.set_verify_mode(net::ssl::verify_none);
    }
    void TearDown() override { testing_support::removeTree(m_root); }

    std::unique_ptr<TlsConnection> connect(const std::string& from, int port)
    {
        auto connection = std::make_unique<TlsConnection>(m_io, m_tls);
        if (!connection->open(from, port))
            return nullptr;
        return connection;
    }

    static std::string address(int n) { return "127.0.0." + std::to_string(2 + n); }

    // Publishes `package` as release 100002, as the publisher's tool does.
    void publishRelease(const std::string& package)
    {
        std::string error;
        ASSERT_TRUE(files::writeFile(m_root + "/package.7z", package, error)) << error;
        Program release({ RAVSAL_SERVER_PATH, "add-release", "--data", m_dir, "--version", "100002", "--package",
            m_root + "/package.7z" });
        release.read();
        ASSERT_EQ(release.wait(), 0);
    }

    std::string m_root, m_dir;
    net::io_context m_io;
    net::ssl::context m_tls { net::ssl::context::tls_client };
};

TEST_F(Connections, slowClientsAreCutAtTheHeadDeadlineWhileOtherRequestsAreAnswered)
{
    ServedFolder served(m_dir, false, { "--head-timeout", "6" }, m_root + "/server.log");
    // 480 clients from eight addresses (60 each, under the per-address cap) each send a request
    // line and then one byte of a header field every 250 ms, never ending the head.
    std::vector<std::unique_ptr<TlsConnection>> slow;
    std::vector<SteadyClock::time_point> openedAt;
    for (int i = 0; i < 480; ++i) {
        auto connection = connect(address(i % 8), served.port());
        ASSERT_TRUE(connection) << "slow client " << i;
        ASSERT_TRUE(connection->send("GET /newapi/ravsal HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: "));
        slow.push_back(std::move(connection));
        openedAt.push_back(SteadyClock::now());
    }
    std::atomic<bool> dripping { true };
    std::vector<SteadyClock::time_point> cutAt(slow.size());
    std::atomic<int> cut { 0 };
    std::thread drip([&] {
        while (dripping) {
            for (size_t i = 0; i < slow.size(); ++i) {
                if (cutAt[i] == SteadyClock::time_point() && (!slow[i]->send("a") || slow[i]->closedByServer(0))) {
                    cutAt[i] = SteadyClock::now();
                    ++cut;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    });
    // Meanwhile normal requests, each on a connection of its own, are answered.
    int answered = 0;
    for (int i = 0; i < 20; ++i) {
        const auto result = served.client()->Get("/newapi/ravsal");
        answered += result && result->status == 200;
    }
    EXPECT_EQ(answered, 20);
    EXPECT_EQ(cut.load(), 0) << "the normal requests were answered while every slow client was open";
    // Every slow client is cut once its head has taken six seconds, however steadily it drips.
    const auto deadline = SteadyClock::now() + std::chrono::seconds(30);
    while (SteadyClock::now() < deadline && cut < int(slow.size()))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    dripping = false;
    drip.join();
    EXPECT_EQ(cut.load(), int(slow.size())) << "slow clients left open";
    for (size_t i = 0; i < slow.size(); ++i) {
        if (cutAt[i] != SteadyClock::time_point()) {
            EXPECT_GE(cutAt[i] - openedAt[i], std::chrono::seconds(5)) << "slow client " << i << " cut early";
        }
    }
    EXPECT_EQ(served.stop(), 0);
}

TEST_F(Connections, aHeadOfAMillionFieldsIsRefusedEarlyAndTheServerStaysSmall)
{
    ServedFolder served(m_dir, false, {}, m_root + "/server.log");
    const long before = statusKiB(served.pid(), "VmHWM:");
    ASSERT_GT(before, 0);
    // Eight clients at once, each starting a head of 1,000,000 fields (about 95 MB).
    const size_t fields = 1000000;
    std::vector<int> statuses(8, 0);
    std::vector<size_t> sent(8, 0);
    std::vector<std::thread> floods;
    for (size_t c = 0; c < statuses.size(); ++c) {
        floods.emplace_back([&, c] {
            net::io_context io;
            TlsConnection connection(io, m_tls);
            if (!connection.open(address(int(c)), served.port()))
                return;
            std::string block = "GET /newapi/ravsal HTTP/1.1\r\nHost: 127.0.0.1\r\n";
            for (size_t i = 0; i < fields; ++i) {
                block += "X-Field-" + std::to_string(i) + ": " + std::string(80, 'v') + "\r\n";
                if (block.size() < 64 * 1024 && i + 1 < fields)
                    continue;
                if (!connection.send(block))
                    break;
                sent[c] += block.size();
                block.clear();
                pollfd watch { connection.fd(), POLLIN, 0 };
                if (::poll(&watch, 1, 0) > 0)
                    break; // the answer has come
            }
            statuses[c] = connection.readStatus();
        });
    }
    for (auto& flood : floods)
        flood.join();
    for (size_t c = 0; c < statuses.size(); ++c) {
        EXPECT_TRUE(statuses[c] == 431 || statuses[c] == 400) << "client " << c << ": " << statuses[c];
        EXPECT_LT(sent[c], size_t(4 * 1024 * 1024)) << "client " << c << " was refused only after " << sent[c];
    }
    const long after = statusKiB(served.pid(), "VmHWM:");
    EXPECT_LT(after - before, 20 * 1024) << "peak memory grew from " << before << " to " << after << " KiB";
    EXPECT_EQ(served.getJson("/newapi/ravsal")["data"].size(), 0u) << "the server still serves";
    EXPECT_EQ(served.stop(), 0);
}

TEST_F(Connections, idleKeptAliveConnectionsCloseAfterTheIdleTimeout)
{
    ServedFolder served(m_dir, false, { "--idle-timeout", "1" }, m_root + "/server.log");
    // 500 connections from five addresses, each after one answered request.
    std::vector<std::unique_ptr<TlsConnection>> idle;
    for (int i = 0; i < 500; ++i) {
        auto connection = connect(address(i % 5), served.port());
        ASSERT_TRUE(connection) << "connection " << i;
        ASSERT_TRUE(connection->send("GET /newapi/ravsal HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        ASSERT_EQ(connection->readAnswer(), 200) << "connection " << i;
        idle.push_back(std::move(connection));
    }
    // A kept-alive connection still takes another request before the timeout.
    ASSERT_TRUE(idle.back()->send("GET /newapi/ravsal HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_EQ(idle.back()->readAnswer(), 200);
    const auto deadline = SteadyClock::now() + std::chrono::seconds(10);
    size_t closed = 0;
    for (auto& connection : idle) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        closed += connection->closedByServer(int(std::max<long>(0, left.count())));
    }
    EXPECT_EQ(closed, idle.size());
    EXPECT_EQ(served.stop(), 0);
}

TEST_F(Connections, oneAddressHoldsNoMoreConnectionsThanItsCap)
{
    ServedFolder served(m_dir, false, { "--max-connections-per-address", "20" }, m_root + "/server.log");
    std::vector<std::unique_ptr<TlsConnection>> held;
    for (int i = 0; i < 20; ++i) {
        held.push_back(connect(address(0), served.port()));
        ASSERT_TRUE(held.back()) << "connection " << i << " within the cap";
    }
    // Past the cap the server closes new connections at once: no handshake completes.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(connect(address(0), served.port())) << "connection " << i << " past the cap";
    // Other addresses are not held back, and the held connections still work.
    auto other = connect(address(1), served.port());
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->send("GET /newapi/ravsal HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_EQ(other->readAnswer(), 200);
    ASSERT_TRUE(held.front()->send("GET /newapi/ravsal HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_EQ(held.front()->readAnswer(), 200);
    // A closed connection frees its place.
    held.pop_back();
    std::unique_ptr<TlsConnection> again;
    for (int attempt = 0; attempt < 50 && !again; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        again = connect(address(0), served.port());
    }
    EXPECT_TRUE(again) << "the cap counts open connections only";
    EXPECT_EQ(served.stop(), 0);
}

TEST_F(Connections, aDownloadAnswersOneByteRangeOfTheFile)
{
    std::string package(100000, '\0');
    for (size_t i = 0; i < package.size(); ++i)
        package[i] = char('a' + i % 26);
    ASSERT_NO_FATAL_FAILURE(publishRelease(package));
    ServedFolder served(m_dir, false, {}, m_root + "/server.log");
    const size_t size = package.size();
    const struct
    {
        const char* range; // empty: none
        int status;
        std::string body;
        std::string contentRange;
    } cases[] = {
        { "", 200, package, "" },
        { "bytes=0-9", 206, package.substr(0, 10), "bytes 0-9/100000" },
        { "bytes=99990-", 206, package.substr(99990), "bytes 99990-99999/100000" },
        { "bytes=-5", 206, package.substr(size - 5), "bytes 99995-99999/100000" },
        { "bytes=50000-2000000", 206, package.substr(50000), "bytes 50000-99999/100000" },
        { "bytes=100000-", 416, "", "bytes */100000" },
        // Several ranges, another unit or a malformed header: the whole file.
        { "bytes=0-9,20-29", 200, package, "" },
        { "lines=1-2", 200, package, "" },
        { "bytes=9-0", 200, package, "" },
    };
    for (const auto& c : cases) {
        httplib::Headers headers;
        if (*c.range)
            headers.emplace("Range", c.range);
        const auto answer = served.client()->Get("/update/versions=100001", headers);
        ASSERT_TRUE(answer) << c.range;
        EXPECT_EQ(answer->status, c.status) << c.range;
        EXPECT_EQ(answer->get_header_value("Content-Range"), c.contentRange) << c.range;
        if (c.status != 416) {
            EXPECT_TRUE(answer->body == c.body) << c.range << ": " << answer->body.size() << " bytes";
            EXPECT_EQ(answer->get_header_value("Content-Type"), "application/octet-stream") << c.range;
        }
    }
    const auto head = served.client()->Head("/update/versions=100001");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(size));
    EXPECT_EQ(head->get_header_value("Accept-Ranges"), "bytes");
    EXPECT_TRUE(head->body.empty());
    EXPECT_EQ(served.stop(), 0);
}

TEST_F(Connections, aLargeDownloadReachesASlowReaderByteExact)
{
    const std::string package = testing_support::fakeBook(3 * 1024 * 1024 + 123, 11);
    ASSERT_NO_FATAL_FAILURE(publishRelease(package));
    ServedFolder served(m_dir, false, {}, m_root + "/server.log");
    // A small window read 16 KiB at a time: the server's writes wait on a full socket again and again.
    auto connection = std::make_unique<TlsConnection>(m_io, m_tls);
    ASSERT_TRUE(connection->open(address(0), served.port(), 16 * 1024));
    ASSERT_TRUE(connection->send("GET /update/versions=100001 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    const std::string received = connection->readAnswerSlowly(16 * 1024, std::chrono::milliseconds(1));
    const auto headEnd = received.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos);
    EXPECT_EQ(received.rfind("HTTP/1.1 200 ", 0), 0u) << received.substr(0, headEnd);
    const std::string body = received.substr(headEnd + 4, package.size() + 1);
    EXPECT_EQ(body.size(), package.size());
    EXPECT_TRUE(body == package) << "the download differs from the file";
    // The connection is kept alive and answers again.
    ASSERT_TRUE(connection->send("GET /newapi/ravsal HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_EQ(connection->readAnswer(), 200);
    EXPECT_EQ(served.stop(), 0);
}

class ProxiedConnections : public ServerTest
{
};

TEST_F(ProxiedConnections, behindATrustedProxyTheCapCountsEachForwardedClientsRequestsInFlight)
{
    stopServer();
    m_options.trustedProxies = { "127.0.0.1" };
    m_options.limits.maxConnectionsPerAddress = 2;
    // The production hash (about 0.1 s a sign-in) keeps requests in flight long enough to overlap.
    m_options.passwordCost = PasswordCost::Interactive;
    startServer();
    for (int i = 0; i < 8; ++i)
        registerEmail("user" + std::to_string(i) + "@example.uz", "secret1");
    // Eight sign-ins at once of one forwarded client, and one of another, all through the proxy.
    std::vector<int> statuses(9, 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < statuses.size(); ++i) {
        threads.emplace_back([this, i, &statuses] {
            const std::string forwarded = i < 8 ? "10.0.0.1" : "10.0.0.2";
            const std::string user = "user" + std::to_string(i % 8) + "%40example.uz";
            const auto answer = client()->Post("/newapi/site/login", { { "X-Forwarded-For", forwarded } },
                "username=" + user + "&password=secret1", "application/x-www-form-urlencoded");
            statuses[i] = answer ? answer->status : 0;
        });
    }
    for (auto& thread : threads)
        thread.join();
    const auto crowd = std::vector<int>(statuses.begin(), statuses.begin() + 8);
    EXPECT_GE(std::count(crowd.begin(), crowd.end(), 200), 2) << "two at a time are served";
    EXPECT_GE(std::count(crowd.begin(), crowd.end(), 503), 1) << "the rest of one client's burst is refused";
    EXPECT_EQ(std::count(crowd.begin(), crowd.end(), 200) + std::count(crowd.begin(), crowd.end(), 503), 8);
    EXPECT_EQ(statuses[8], 200) << "another client behind the same proxy is not held back";
    // Nine connections from the proxy's one address, past the cap of two, were all answered: a trusted
    // peer's connections are not capped per address.
}

TEST_F(ProxiedConnections, aFullWorkerQueueAnswers503AtOnce)
{
    stopServer();
    m_options.threads = 1;
    m_options.limits.workerQueue = 1;
    m_options.passwordCost = PasswordCost::Interactive;
    startServer();
    for (int i = 0; i < 6; ++i)
        registerEmail("user" + std::to_string(i) + "@example.uz", "secret1");
    // Six sign-ins at once: one runs, one waits, the others are turned away without waiting.
    struct Seen
    {
        int status = 0;
        std::string retryAfter, body;
    };
    std::vector<Seen> answers(6);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < answers.size(); ++i) {
        threads.emplace_back([this, i, &answers] {
            const auto answer
                = post("/newapi/site/login", "username=user" + std::to_string(i) + "%40example.uz&password=secret1");
            if (answer)
                answers[i] = { answer->status, answer->get_header_value("Retry-After"), answer->body };
        });
    }
    for (auto& thread : threads)
        thread.join();
    int served = 0, busy = 0;
    for (const auto& answer : answers) {
        if (answer.status == 200)
            ++served;
        if (answer.status == 503) {
            ++busy;
            EXPECT_EQ(answer.retryAfter, "1");
            EXPECT_EQ(answer.body, R"({"error":"Server band, birozdan so'ng qayta urinib ko'ring"})");
        }
    }
    EXPECT_GE(served, 1);
    EXPECT_GE(busy, 1);
    EXPECT_EQ(served + busy, 6);
    EXPECT_FALSE(login("user0@example.uz", "secret1").empty()) << "the server serves again once the queue is free";
}

} // namespace
