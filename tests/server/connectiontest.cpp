// What one connection may cost the server, with hundreds of them open on loopback: slow clients
// that drip a request head byte by byte are cut at the head deadline while normal requests are
// answered; a head of a million fields is refused early and the server's memory stays flat; idle
// kept-alive connections close after the idle timeout; one address holds no more connections than
// its cap. The server runs as its own program so that its peak memory is its own. The test raises
// its own limit of open files (RLIMIT_NOFILE) to the hard limit: it opens about 500 sockets. And a
// download answers a single byte range of its file; behind a trusted proxy the cap counts each
// forwarded client's requests in flight; a full worker queue answers 503 at once.
#include "loopbackclients.h"

namespace {

using namespace loopback;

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

// A body framed by anything but "chunked" alone is refused before it is read, and the
// connection closes: a front end that reads the header another way cannot slip a second
// request past the server inside the body.
TEST_F(Connections, transferEncodingsOtherThanChunkedAloneAreRefused)
{
    ServedFolder served(m_dir, false, {}, m_root + "/server.log");
    // What would be a second request if the body were read as empty.
    const std::string smuggled = "0\r\n\r\nGET /newapi/ravsal HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const struct
    {
        const char* framing;
        int status;
    } cases[] = {
        { "Transfer-Encoding: gzip, chunked\r\n", 501 },
        { "Transfer-Encoding: chunked, identity\r\n", 400 },
        { "Transfer-Encoding: identity\r\n", 400 },
        { "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n", 501 },
        { "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n", 400 },
        // The one framing read: an empty body, answered as a sign-out without a session is.
        { "Transfer-Encoding: chunked\r\n", 200 },
    };
    for (const auto& c : cases) {
        auto connection = connect(address(0), served.port());
        ASSERT_TRUE(connection);
        ASSERT_TRUE(connection->send("POST /newapi/site/logout HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                     "Content-Type: application/x-www-form-urlencoded\r\n"
            + std::string(c.framing) + "\r\n" + smuggled));
        EXPECT_EQ(connection->readAnswer(), c.status) << c.framing;
        if (c.status != 200) {
            EXPECT_TRUE(connection->closedByServer(5000)) << c.framing << ": no second answer";
        }
    }
    EXPECT_EQ(served.stop(), 0);
}

// A sync body longer than a form is read only for a live session, and only a few at once:
// past the cap the next is answered 503 at once, and the held ones still finish.
TEST_F(Connections, largeSyncBodiesAreReadForASessionAndAFewAtOnce)
{
    ServedFolder served(m_dir, false, { "--max-large-bodies", "2" }, m_root + "/server.log");
    const std::string session = signedInSession(served);
    ASSERT_FALSE(session.empty());
    std::string changes = "%5B";
    for (int i = 0; i < 400; ++i) {
        changes += std::string(i ? "%2C" : "") + "%7B%22id%22%3A%22change-" + std::to_string(1000 + i)
            + "%22%2C%22kind%22%3A%22bookmark%22%2C%22book%22%3A3%2C%22hadith%22%3A" + std::to_string(i + 1) + "%7D";
    }
    changes += "%5D";
    const auto bodyFor
        = [&](const std::string& sessionId) { return "sessionID=" + sessionId + "&cursor=0&changes=" + changes; };
    const auto headFor = [](size_t length) {
        return "POST /newapi/sync/exchange HTTP/1.1\r\nHost: 127.0.0.1\r\n"
               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
            + std::to_string(length) + "\r\n\r\n";
    };
    const std::string body = bodyFor(session);
    ASSERT_GT(body.size(), size_t(16 * 1024));
    // Two readers send half their body and hold on: both are let in and wait for the rest.
    std::vector<std::unique_ptr<TlsConnection>> held;
    for (int i = 0; i < 2; ++i) {
        held.push_back(connect(address(i), served.port()));
        ASSERT_TRUE(held.back());
        ASSERT_TRUE(held.back()->send(headFor(body.size()) + body.substr(0, body.size() / 2)));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // A third is turned away at once; so is a body whose session the server does not know.
    auto third = connect(address(2), served.port());
    ASSERT_TRUE(third);
    ASSERT_TRUE(third->send(headFor(body.size()) + body));
    EXPECT_EQ(third->readAnswer(), 503);
    const std::string stranger = bodyFor(std::string(64, 'f'));
    auto unknown = connect(address(3), served.port());
    ASSERT_TRUE(unknown);
    ASSERT_TRUE(unknown->send(headFor(stranger.size()) + stranger.substr(0, 2048)));
    EXPECT_EQ(unknown->readAnswer(), 401);
    // A small exchange is no large body: it is answered whatever the large ones do.
    const std::string small = "sessionID=" + session + "&cursor=0&changes=%5B%5D";
    auto reader = connect(address(4), served.port());
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->send(headFor(small.size()) + small));
    EXPECT_EQ(reader->readAnswer(), 200);
    for (auto& connection : held) {
        ASSERT_TRUE(connection->send(body.substr(body.size() / 2)));
        EXPECT_EQ(connection->readAnswer(), 200);
    }
    // Their places are free again.
    auto later = connect(address(2), served.port());
    ASSERT_TRUE(later);
    ASSERT_TRUE(later->send(headFor(body.size()) + body));
    EXPECT_EQ(later->readAnswer(), 200);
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
