// The server's TLS stream on loopback, against asio::ssl clients that behave and clients that do
// not: a handshake the client abandons or never starts ends (with the deadline's error when
// silent); the end of a stream says whether the peer sent close_notify; a large answer arrives
// byte-exact however slowly it is read; a key update from the client is answered and the stream
// goes on; a cancelled read leaves the stream usable.
#include "serverfixture.h"

#include "datadir.h"
#include "tlsstream.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>

#include <array>
#include <chrono>
#include <csignal>
#include <future>
#include <openssl/ssl.h>
#include <random>
#include <thread>

namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;
using http::TlsStream;

struct Outcome
{
    error_code error;
    size_t bytes = 0;
};

class TlsStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::signal(SIGPIPE, SIG_IGN);
        m_root = testing_support::makeTempDir();
        testing_support::makeTls(m_root);
        const DataDir dir { m_root };
        m_serverTls.use_certificate_chain_file(dir.serverCertificate());
        m_serverTls.use_private_key_file(dir.serverKey(), net::ssl::context::pem);
        m_clientTls.set_verify_mode(net::ssl::verify_none);
        m_acceptor.open(tcp::v4());
        m_acceptor.bind(tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
        m_acceptor.listen();
        m_runner = std::thread([this] { m_io.run(); });
    }

    void TearDown() override
    {
        m_work.reset();
        m_io.stop();
        m_runner.join();
        m_streams.clear();
        testing_support::removeTree(m_root);
    }

    // A client connected over TCP only, and the server's stream of that connection.
    // receiveBuffer: the client's, set before the window is agreed (0: the default).
    std::unique_ptr<net::ssl::stream<tcp::socket>> connect(TlsStream*& server, int receiveBuffer = 0)
    {
        auto client = std::make_unique<net::ssl::stream<tcp::socket>>(m_clientIo, m_clientTls);
        client->next_layer().open(tcp::v4());
        if (receiveBuffer > 0)
            client->next_layer().set_option(net::socket_base::receive_buffer_size(receiveBuffer));
        client->next_layer().connect(m_acceptor.local_endpoint());
        tcp::socket accepted(net::make_strand(m_io));
        m_acceptor.accept(accepted);
        accepted.set_option(tcp::no_delay(true)); // as the engine does
        m_streams.push_back(std::make_unique<TlsStream>(std::move(accepted), m_serverTls.native_handle()));
        server = m_streams.back().get();
        return client;
    }

    // Connected with the handshake done on both sides.
    std::unique_ptr<net::ssl::stream<tcp::socket>> connectSecure(TlsStream*& server, int receiveBuffer = 0)
    {
        auto client = connect(server, receiveBuffer);
        auto handshake = onServer(*server, [](TlsStream& s, auto done) { s.async_handshake(done); });
        error_code ec;
        client->handshake(net::ssl::stream_base::client, ec);
        EXPECT_FALSE(ec) << ec.message();
        EXPECT_FALSE(wait(handshake).error);
        return client;
    }

    // Starts an operation on the stream's strand; its outcome comes through the future.
    template <class Start> std::future<Outcome> onServer(TlsStream& stream, Start start)
    {
        auto promise = std::make_shared<std::promise<Outcome>>();
        auto future = promise->get_future();
        net::post(stream.get_executor(), [&stream, start, promise] {
            start(stream, [promise](const error_code& ec, size_t n = 0) { promise->set_value({ ec, n }); });
        });
        return future;
    }

    static Outcome wait(std::future<Outcome>& future)
    {
        if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the operation did not end";
            return { net::error::timed_out, 0 };
        }
        return future.get();
    }

    std::future<Outcome> readSome(TlsStream& stream, std::vector<char>& into)
    {
        return onServer(stream, [&into](TlsStream& s, auto done) { s.async_read_some(net::buffer(into), done); });
    }

    std::string m_root;
    net::io_context m_io;
    std::optional<net::executor_work_guard<net::io_context::executor_type>> m_work { m_io.get_executor() };
    net::ssl::context m_serverTls { net::ssl::context::tls_server };
    tcp::acceptor m_acceptor { m_io };
    std::vector<std::unique_ptr<TlsStream>> m_streams;
    std::thread m_runner;
    net::io_context m_clientIo;
    net::ssl::context m_clientTls { net::ssl::context::tls_client };
};

TEST_F(TlsStreamTest, aHandshakeTheClientAbandonsOrNeverStartsEnds)
{
    const struct
    {
        const char* what;
        std::string sent;
        bool closes;
    } cases[] = {
        { "closes at once", "", true },
        // A record header announcing a 512-byte hello, then 16 bytes of it.
        { "closes within its hello",
            std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11) + std::string(16, 'r'), true },
        { "speaks plain HTTP", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", false },
        { "says nothing", "", false },
    };
    for (const auto& c : cases) {
        TlsStream* server = nullptr;
        auto client = connect(server);
        auto handshake = onServer(*server, [](TlsStream& s, auto done) {
            s.expires_after(std::chrono::seconds(1));
            s.async_handshake(done);
        });
        if (!c.sent.empty())
            net::write(client->next_layer(), net::buffer(c.sent));
        if (c.closes)
            client->next_layer().close();
        const Outcome outcome = wait(handshake);
        EXPECT_TRUE(outcome.error) << c.what;
        const bool timedOut = outcome.error == boost::beast::error::timeout;
        EXPECT_EQ(timedOut, !c.closes && c.sent.empty()) << c.what << ": " << outcome.error.message();
    }
}

// A client whose hello arrives in pieces: the server gathers the record before OpenSSL sees
// it and the handshake completes as long as no pause reaches the handshake's silence, which
// cuts it long before the deadline otherwise. The client runs on memory BIOs, so that its
// bytes reach the socket when and as the test says.
TEST_F(TlsStreamTest, aHelloInPiecesCompletesUnlessAPauseReachesTheSilence)
{
    const struct
    {
        const char* what;
        std::chrono::milliseconds pause;
        bool completes;
    } cases[] = {
        { "pauses shorter than the silence", std::chrono::milliseconds(250), true },
        { "a pause past the silence", std::chrono::milliseconds(1500), false },
    };
    for (const auto& c : cases) {
        TlsStream* server = nullptr;
        auto client = connect(server);
        tcp::socket& socket = client->next_layer();
        const auto started = std::chrono::steady_clock::now();
        auto handshake = onServer(*server, [](TlsStream& s, auto done) {
            s.expires_after(std::chrono::seconds(10));
            s.async_handshake(std::chrono::milliseconds(700), done);
        });
        SSL* tls = SSL_new(m_clientTls.native_handle());
        BIO* in = BIO_new(BIO_s_mem());
        BIO* out = BIO_new(BIO_s_mem());
        SSL_set_bio(tls, in, out);
        SSL_set_connect_state(tls);
        const auto flush = [&]() {
            std::string bytes(size_t(BIO_pending(out)), '\0');
            BIO_read(out, bytes.data(), int(bytes.size()));
            return bytes;
        };
        ASSERT_NE(SSL_do_handshake(tls), 1);
        const std::string hello = flush();
        ASSERT_GT(hello.size(), 60u);
        // The record header alone, then two pieces of the hello.
        error_code ec;
        const std::string pieces[] = { hello.substr(0, 3), hello.substr(3, 57), hello.substr(60) };
        for (const std::string& piece : pieces) {
            if (&piece != pieces)
                std::this_thread::sleep_for(c.pause);
            net::write(socket, net::buffer(piece), ec);
        }
        // The rest of the handshake, the client answering whatever the server sends.
        socket.non_blocking(true);
        bool done = false;
        while (!done && !ec && std::chrono::steady_clock::now() - started < std::chrono::seconds(5)) {
            std::array<char, 4096> block {};
            const size_t got = socket.read_some(net::buffer(block), ec);
            if (ec == net::error::would_block) {
                ec = {};
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            } else if (!ec) {
                BIO_write(in, block.data(), int(got));
            }
            done = SSL_do_handshake(tls) == 1;
            const std::string reply = flush();
            if (!reply.empty()) {
                socket.non_blocking(false);
                net::write(socket, net::buffer(reply), ec);
                socket.non_blocking(true);
            }
        }
        SSL_free(tls);
        const Outcome outcome = wait(handshake);
        if (c.completes) {
            EXPECT_TRUE(done) << c.what;
            EXPECT_FALSE(outcome.error) << c.what << ": " << outcome.error.message();
        } else {
            EXPECT_EQ(outcome.error, boost::beast::error::timeout) << c.what << ": " << outcome.error.message();
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.what;
        }
    }
}

TEST_F(TlsStreamTest, theEndOfAStreamSaysWhetherThePeerClosedProperly)
{
    enum class Close { Notify, Silently, Reset };
    const struct
    {
        const char* what;
        Close close;
        error_code expected;
    } cases[] = {
        { "close_notify", Close::Notify, net::error::eof },
        { "closed without close_notify", Close::Silently, net::ssl::error::stream_truncated },
        { "reset", Close::Reset, net::error::connection_reset },
    };
    for (const auto& c : cases) {
        TlsStream* server = nullptr;
        auto client = connectSecure(server);
        net::write(*client, net::buffer(std::string("hello")));
        std::vector<char> into(64);
        auto first = readSome(*server, into);
        const Outcome hello = wait(first);
        EXPECT_FALSE(hello.error) << c.what;
        EXPECT_EQ(std::string(into.data(), hello.bytes), "hello") << c.what;
        // Read by the client, an answer takes with it what the server sent after the handshake (the
        // sessions it offers for resumption): closing with bytes unread would send a reset.
        auto answer
            = onServer(*server, [](TlsStream& s, auto done) { s.async_write_some(net::buffer("ok", 2), done); });
        EXPECT_EQ(wait(answer).bytes, 2u) << c.what;
        std::array<char, 2> ok {};
        net::read(*client, net::buffer(ok));
        if (c.close == Close::Notify) {
            // asio::ssl sends close_notify, then waits for the server's in vain.
            client->async_shutdown([](const error_code&) {});
            m_clientIo.run_for(std::chrono::milliseconds(200));
        } else if (c.close == Close::Reset) {
            client->next_layer().set_option(net::socket_base::linger(true, 0));
            client->next_layer().close();
        } else {
            client->next_layer().close();
        }
        auto last = readSome(*server, into);
        EXPECT_EQ(wait(last).error, c.expected) << c.what;
    }
}

TEST_F(TlsStreamTest, aLargeAnswerArrivesByteExactAtAnyReadingPace)
{
    const struct
    {
        const char* what;
        size_t size;
        int window; // the client's receive buffer (0: the default)
        size_t piece; // bytes the client reads at a time
        int pauseMs; // between its reads
    } cases[] = {
        { "fast reader", 8 * 1024 * 1024, 0, 64 * 1024, 0 },
        { "slow reader", 1024 * 1024, 8192, 4096, 1 },
    };
    for (const auto& c : cases) {
        TlsStream* server = nullptr;
        auto client = connectSecure(server, c.window);
        if (c.window > 0) // and a small send buffer: the server's writes wait again and again
            server->socket().set_option(net::socket_base::send_buffer_size(c.window));
        // A short head and a long body in one sequence, as an answer goes out.
        const std::string head = "HTTP/1.1 200 OK\r\n\r\n";
        std::string body(c.size, '\0');
        std::mt19937 random(7);
        for (auto& byte : body)
            byte = char(random());
        auto written = onServer(*server, [&](TlsStream& s, auto done) {
            s.expires_after(std::chrono::seconds(20));
            const std::array<net::const_buffer, 2> answer { net::buffer(head), net::buffer(body) };
            net::async_write(s, answer, done);
        });
        std::string received;
        std::vector<char> piece(c.piece);
        while (received.size() < head.size() + body.size()) {
            error_code ec;
            const size_t n = client->read_some(net::buffer(piece), ec);
            if (ec)
                break;
            received.append(piece.data(), n);
            if (c.pauseMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
        }
        const Outcome outcome = wait(written);
        EXPECT_FALSE(outcome.error) << c.what << ": " << outcome.error.message();
        EXPECT_EQ(outcome.bytes, head.size() + body.size()) << c.what;
        EXPECT_EQ(received.size(), head.size() + body.size()) << c.what;
        EXPECT_TRUE(received == head + body) << c.what;
    }
}

TEST_F(TlsStreamTest, aKeyUpdateFromTheClientIsAnsweredAndTheStreamGoesOn)
{
    TlsStream* server = nullptr;
    auto client = connectSecure(server);
    ASSERT_EQ(SSL_version(client->native_handle()), TLS1_3_VERSION);
    // The server must send a key update of its own while it reads.
    ASSERT_EQ(SSL_key_update(client->native_handle(), SSL_KEY_UPDATE_REQUESTED), 1);
    net::write(*client, net::buffer(std::string("ping")));
    std::vector<char> into(64);
    auto read = readSome(*server, into);
    const Outcome ping = wait(read);
    ASSERT_FALSE(ping.error) << ping.error.message();
    EXPECT_EQ(std::string(into.data(), ping.bytes), "ping");
    auto written = onServer(*server, [](TlsStream& s, auto done) { s.async_write_some(net::buffer("pong", 4), done); });
    EXPECT_EQ(wait(written).bytes, 4u);
    std::array<char, 4> pong {};
    error_code ec;
    net::read(*client, net::buffer(pong), ec);
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_EQ(std::string(pong.data(), pong.size()), "pong");
}

TEST_F(TlsStreamTest, aCancelledReadLeavesTheStreamUsable)
{
    TlsStream* server = nullptr;
    auto client = connectSecure(server);
    std::vector<char> into(64);
    auto pending = readSome(*server, into);
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout) << "nothing was sent";
    net::post(server->get_executor(), [server] { server->cancel(); });
    EXPECT_EQ(wait(pending).error, net::error::operation_aborted);
    net::write(*client, net::buffer(std::string("later")));
    auto next = readSome(*server, into);
    const Outcome later = wait(next);
    EXPECT_FALSE(later.error) << later.error.message();
    EXPECT_EQ(std::string(into.data(), later.bytes), "later");
}

} // namespace
