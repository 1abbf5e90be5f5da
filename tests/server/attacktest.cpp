// What crowds of hostile connections cost the server program, measured as its peak memory
// (VmHWM): a thousand and a half clients without a session each starting a 1 MiB sync body
// and holding on, and two thousand TLS handshakes that send part of a hello and fall silent.
// Both are answered or cut, the server stays small, and readers are still served meanwhile.
// Not run under the sanitizers, whose own bookkeeping would be measured.
#include "loopbackclients.h"

#include <boost/asio/ip/tcp.hpp>

namespace {

using namespace loopback;

// The 1 MiB - 1 body a client announces; what it sends of it before holding on.
const std::string syncHead = "POST /newapi/sync/exchange HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 1048575\r\n\r\n";

// A first sync's worth of bookmarks as the reader sends them, percent-encoded.
std::string manyChanges(int count, const std::string& idPrefix)
{
    std::string json = "[";
    for (int i = 0; i < count; ++i) {
        json += (i ? "," : "") + std::string(R"({"id":")") + idPrefix + std::to_string(i)
            + R"(","kind":"bookmark","book":3,"hadith":)" + std::to_string(i + 1) + "}";
    }
    json += "]";
    std::string encoded;
    for (const unsigned char c : json) {
        static const char* hex = "0123456789ABCDEF";
        if (std::isalnum(c) || c == '-' || c == '_')
            encoded += char(c);
        else
            encoded += std::string("%") + hex[c >> 4] + hex[c & 15];
    }
    return encoded;
}

class Attacks : public Connections
{
};

TEST_F(Attacks, largeSyncBodiesWithoutASessionAreRefusedBeforeTheyAreRead)
{
    ServedFolder served(m_dir, false, {}, m_root + "/server.log");
    const std::string session = signedInSession(served);
    ASSERT_FALSE(session.empty());
    const long before = statusKiB(served.pid(), "VmHWM:");
    ASSERT_GT(before, 0);
    // 1,500 clients from fifteen addresses (100 each, under the per-address cap). Each sends the
    // head and 16 KiB of the body, its first field a session the server does not know (or no
    // session at all), and holds on.
    const int clients = 1500;
    std::vector<std::unique_ptr<TlsConnection>> held;
    for (int i = 0; i < clients; ++i) {
        auto connection = connect(address(i % 15), served.port());
        ASSERT_TRUE(connection) << "client " << i;
        const std::string first = i % 2 ? "sessionID=0123456789abcdef&cursor=0&changes=" : "changes=";
        ASSERT_TRUE(connection->send(syncHead + first + std::string(16 * 1024 - first.size(), 'a'))) << i;
        held.push_back(std::move(connection));
        if (i == clients / 2) {
            // Readers are served in the middle of it.
            EXPECT_EQ(served.getJson("/newapi/ravsal")["data"].size(), 0u);
        }
    }
    size_t refused = 0;
    for (auto& connection : held)
        refused += connection->readStatus() == 401;
    EXPECT_EQ(refused, held.size());
    const long after = statusKiB(served.pid(), "VmHWM:");
    EXPECT_LT(after - before, 64 * 1024) << "peak memory grew from " << before << " to " << after << " KiB";
    std::cout << "[ figures  ] " << clients << " unauthenticated 1 MiB sync bodies: peak memory " << before << " -> "
              << after << " KiB" << std::endl;
    held.clear();

    // A reader's first sync of 10,000 bookmarks (about 1 MiB of form in 20 exchanges) still goes
    // through, one large body after the other.
    for (int page = 0; page < 20; ++page) {
        auto reader = connect(address(20), served.port());
        ASSERT_TRUE(reader);
        const std::string changes = manyChanges(500, "page-" + std::to_string(page) + "-change-");
        const std::string body = "sessionID=" + session + "&cursor=0&changes=" + changes;
        ASSERT_GT(body.size(), size_t(8 * 1024));
        ASSERT_TRUE(reader->send("POST /newapi/sync/exchange HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                 "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
            + std::to_string(body.size()) + "\r\n\r\n" + body));
        ASSERT_EQ(reader->readAnswer(), 200) << "page " << page;
    }
    EXPECT_EQ(served.stop(), 0);
}

TEST_F(Attacks, halfOpenHandshakesCostLittleAndAreCutWithinSeconds)
{
    ServedFolder served(m_dir, false, {}, m_root + "/server.log");
    const long before = statusKiB(served.pid(), "VmHWM:");
    ASSERT_GT(before, 0);
    // 2,000 connections from twenty addresses, each sending 60 bytes of a 512-byte hello.
    const std::string partHello
        = std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11) + std::string(49, 'r');
    net::io_context io;
    std::vector<std::unique_ptr<tcp::socket>> sockets;
    const auto start = SteadyClock::now();
    for (int i = 0; i < 2000; ++i) {
        auto socket = std::make_unique<tcp::socket>(io);
        error_code ec;
        socket->open(tcp::v4(), ec);
        socket->bind(tcp::endpoint(net::ip::make_address(address(i % 20)), 0), ec);
        socket->connect(
            tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(served.port())), ec);
        ASSERT_FALSE(ec) << "connection " << i << ": " << ec.message();
        net::write(*socket, net::buffer(partHello), ec);
        ASSERT_FALSE(ec);
        sockets.push_back(std::move(socket));
    }
    const auto opened = SteadyClock::now();
    // Each is cut once it has been silent for two seconds, long before the ten of the head deadline.
    size_t cut = 0;
    for (auto& socket : sockets) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            opened + std::chrono::seconds(5) - SteadyClock::now());
        pollfd watch { socket->native_handle(), POLLRDHUP, 0 };
        cut += ::poll(&watch, 1, int(std::max<long>(0, left.count()))) > 0
            && (watch.revents & (POLLRDHUP | POLLHUP | POLLERR));
    }
    EXPECT_EQ(cut, sockets.size());
    EXPECT_LT(SteadyClock::now() - start, std::chrono::seconds(9));
    const long after = statusKiB(served.pid(), "VmHWM:");
    EXPECT_LT(after - before, 24 * 1024) << "peak memory grew from " << before << " to " << after << " KiB";
    std::cout << "[ figures  ] 2000 half-open TLS handshakes: peak memory " << before << " -> " << after << " KiB"
              << std::endl;
    EXPECT_EQ(served.getJson("/newapi/ravsal")["data"].size(), 0u) << "the server still serves";
    EXPECT_EQ(served.stop(), 0);
}

} // namespace
