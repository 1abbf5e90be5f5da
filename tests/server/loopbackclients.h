// Clients for tests with many connections on loopback: a blocking TLS client bound to a chosen
// loopback address (127.0.0.0/8 is all loopback, so each client "address" of a test is one of
// them), a process's memory as /proc tells it, and a fixture whose data folder a ravsal-server
// program serves. Such tests raise their own limit of open files to the hard limit.
#pragma once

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

namespace loopback {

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

inline long statusKiB(pid_t pid, const char* field)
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

// Registers an account on the served folder and signs it in: its session id.
inline std::string signedInSession(const ServedFolder& served)
{
    const auto registered = served.post("/newapi/site/register",
        { { "username", "ali@example.uz" }, { "password", "secret1" }, { "confirm_password", "secret1" },
            { "first_name", "Ali" } });
    EXPECT_TRUE(registered && registered->status == 200);
    const auto login = served.post("/newapi/site/login",
        { { "username", "ali@example.uz" }, { "password", "secret1" }, { "os", "t" }, { "ver", "1.0.1" },
            { "type", "ravsal" } });
    if (!login)
        return {};
    const auto answer = nlohmann::json::parse(login->body, nullptr, false);
    return answer.contains("data") ? answer["data"]["sessionID"].get<std::string>() : std::string();
}

} // namespace loopback
