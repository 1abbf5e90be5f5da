// Two ravsal-server instances on one PostgreSQL database behind nginx on loopback: a
// session made through one instance works through the other and through the balancer, and
// neither a double-clicked purchase nor a burst of wrong passwords gets past the database.
// Run by postgres.sh, which starts PostgreSQL and sets RAVSAL_TEST_DATABASE.
#include "serverfixture.h"

#include "datadir.h"

#include <arpa/inet.h>
#include <csignal>
#include <algorithm>
#include <fstream>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <regex>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using testing_support::Program;
using testing_support::readFile;
using testing_support::ServedFolder;

// Binds a loopback socket to port 0 so the kernel picks a free port, reads the port back and
// closes the socket. Returns 0 if the bind fails.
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

// Runs one SQL command on a connection of its own. Any status other than command-OK records a
// failure with libpq's message, but the test goes on.
void runSql(const std::string& url, const std::string& sql)
{
    PGconn* connection = PQconnectdb(url.c_str());
    PGresult* result = PQexec(connection, sql.c_str());
    EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << sql << ": " << PQerrorMessage(connection);
    PQclear(result);
    PQfinish(connection);
}

// Counts overlapping matches too, because each search restarts one character after the last match:
// "aa" occurs twice in "aaa".
size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Each test gets a fresh temporary tree and a database named ravsal_cluster. TearDown drops the
// database WITH (FORCE), so connections the servers leave open cannot block the drop.
class Cluster : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* admin = std::getenv("RAVSAL_TEST_DATABASE");
        ASSERT_NE(admin, nullptr) << "run through postgres.sh, which starts PostgreSQL";
        m_admin = admin;
        m_root = testing_support::makeTempDir();
        ::chmod(m_root.c_str(), 0755);
        m_dir = m_root + "/data";
        runSql(m_admin, "CREATE DATABASE ravsal_cluster");
        // Keeps the admin URL up to its last slash and swaps in the new database's name:
        // ".../postgres" becomes ".../ravsal_cluster".
        m_url = m_admin.substr(0, m_admin.rfind('/') + 1) + "ravsal_cluster";
        // init-demo fills both the data folder and the shared database. Its output is read before
        // waiting for it to exit.
        Program init({ RAVSAL_SERVER_PATH, "init-demo", "--data", m_dir, "--database", m_url });
        init.read();
        ASSERT_EQ(init.wait(), 0);
    }
    void TearDown() override
    {
        runSql(m_admin, "DROP DATABASE IF EXISTS ravsal_cluster WITH (FORCE)");
        testing_support::removeTree(m_root);
    }
    // Keeps every file nginx writes under m_root/nginx. It listens with TLS on port using the data
    // folder's server certificate and proxies to both instances over TLS, checking them against
    // the data folder's CA under the name localhost. HTTP/1.1 with an empty Connection header lets
    // upstream connections be reused.
    std::string nginxConfig(int port, int first, int second) const
    {
        const DataDir dir { m_dir };
        const std::string n = m_root + "/nginx";
        return "user root;\nworker_processes 1;\npid " + n + "/nginx.pid;\nerror_log " + n
            + "/error.log;\nevents { worker_connections 256; }\nhttp {\n access_log " + n
            + "/access.log;\n client_body_temp_path " + n + "/body;\n proxy_temp_path " + n
            + "/proxy;\n fastcgi_temp_path " + n + "/fastcgi;\n uwsgi_temp_path " + n + "/uwsgi;\n scgi_temp_path " + n
            + "/scgi;\n upstream ravsal {\n  server 127.0.0.1:" + std::to_string(first) + ";\n  server 127.0.0.1:"
            + std::to_string(second) + ";\n }\n server {\n  listen 127.0.0.1:" + std::to_string(port)
            + " ssl;\n  ssl_certificate " + dir.serverCertificate() + ";\n  ssl_certificate_key " + dir.serverKey()
            + ";\n  client_max_body_size 64k;\n  location / {\n   proxy_pass https://ravsal;\n"
              "   proxy_ssl_verify on;\n   proxy_ssl_trusted_certificate "
            + dir.caCertificate()
            + ";\n   proxy_ssl_name localhost;\n   proxy_set_header Host $host:$server_port;\n"
              "   proxy_http_version 1.1;\n   proxy_set_header Connection \"\";\n  }\n }\n}\n";
    }
    // m_admin is the admin URL from the environment and m_url the test database. m_root is the
    // temporary tree and m_dir the data folder inside it.
    std::string m_admin, m_url, m_root, m_dir;
};

TEST_F(Cluster, aSessionFromOneInstanceWorksThroughTheOtherAndThroughTheBalancer)
{
    // Addresses in answers name the balancer because every instance is told its public address.
    const int port = freePort();
    // Both instances share the database and are told the same public address, the balancer's port.
    const std::vector<std::string> database { "--database", m_url, "--public-url",
        "https://127.0.0.1:" + std::to_string(port) };
    ServedFolder first(m_dir, false, database, m_root + "/first.log");
    ServedFolder second(m_dir, false, database, m_root + "/second.log");

    // Register and sign in through the first, buy through the second.
    ASSERT_EQ(first
                  .post("/newapi/site/register",
                      { { "username", "ali@example.uz" }, { "password", "secret1" }, { "first_name", "Ali" } })
                  ->status,
        200);
    const auto login
        = first.post("/newapi/site/login", { { "username", "ali@example.uz" }, { "password", "secret1" } });
    ASSERT_EQ(login->status, 200);
    const std::string session = nlohmann::json::parse(login->body)["data"]["sessionID"];
    EXPECT_EQ(second.getJson("/newapi/news/latest?sessionID=" + session + "&app=4")["status"], true);
    // The demo data holds three news items, which the second instance shows for a session made by
    // the first.
    EXPECT_EQ(second.getJson("/newapi/news/latest?sessionID=" + session + "&app=4")["data"]["news"].size(), 3u);
    ASSERT_EQ(second.post("/newapi/site/payment", { { "id", "3" }, { "sessionID", session } })->status, 200);
    // Book id 3, bought through the second instance, sits at index 2 of the list the first
    // instance answers.
    EXPECT_EQ(first.getJson("/newapi/ravsal?sessionID=" + session)["data"][2]["purchased"], 1);

    // nginx balances over both; every request with the session works wherever it lands.
    ::mkdir((m_root + "/nginx").c_str(), 0755);
    std::ofstream(m_root + "/nginx/nginx.conf") << nginxConfig(port, first.port(), second.port());
    // "daemon off;" keeps nginx in the foreground as a child of Program, so it can be signalled
    // and waited for.
    Program nginx({ "nginx", "-p", m_root + "/nginx", "-c", m_root + "/nginx/nginx.conf", "-g", "daemon off;" });
    httplib::SSLClient balanced("127.0.0.1", port);
    balanced.set_ca_cert_path(DataDir { m_dir }.caCertificate().c_str());
    balanced.enable_server_certificate_verification(true);
    bool answers = false;
    // Tries up to 50 times, 100 ms apart (about five seconds), until nginx answers at all.
    for (int i = 0; i < 50 && !answers; ++i) {
        answers = bool(balanced.Get("/newapi/ravsal"));
        if (!answers)
            ::usleep(100 * 1000);
    }
    ASSERT_TRUE(answers) << "nginx did not answer: " << readFile(m_root + "/nginx/error.log");
    for (int i = 0; i < 10; ++i) {
        const auto list = balanced.Get(("/newapi/ravsal?sessionID=" + session).c_str());
        ASSERT_TRUE(list);
        ASSERT_EQ(list->status, 200);
        const auto books = nlohmann::json::parse(list->body)["data"];
        EXPECT_EQ(books[2]["purchased"], 1);
        // rfind with position 0 only matches at the start, so this checks the image address begins
        // with the balancer's address.
        EXPECT_EQ(books[1]["image"].get<std::string>().rfind("https://127.0.0.1:" + std::to_string(port) + "/", 0), 0u)
            << "addresses name the balancer";
    }
    // A double-clicked purchase form, 20 times at once through the balancer: both instances take
    // submissions, one charge is made.
    const auto page = balanced.Get(("/newapi/site/payment?id=4&sessionID=" + session).c_str());
    ASSERT_TRUE(page);
    const std::string orderField = "name=\"order\" value=\"";
    ASSERT_NE(page->body.find(orderField), std::string::npos) << page->body;
    // The order value is the 32 characters after the form's order field. All 20 submissions reuse
    // it, which is what makes them one purchase.
    const std::string order = page->body.substr(page->body.find(orderField) + orderField.size(), 32);
    std::vector<std::string> bodies(20);
    std::vector<std::thread> submissions;
    for (size_t i = 0; i < bodies.size(); ++i) {
        // Each thread opens its own client, so the submissions use separate connections that nginx
        // can spread over both instances.
        submissions.emplace_back([&, i] {
            httplib::SSLClient own("127.0.0.1", port);
            own.set_ca_cert_path(DataDir { m_dir }.caCertificate().c_str());
            own.enable_server_certificate_verification(true);
            const auto answer = own.Post("/newapi/site/payment",
                httplib::Params { { "id", "4" }, { "sessionID", session }, { "order", order } });
            // Each thread writes only its own element, so no lock is needed.
            bodies[i] = answer && answer->status == 200 ? answer->body : "no 200 answer";
        });
    }
    for (auto& submission : submissions)
        submission.join();
    std::set<std::string> references;
    // Charge references look like "demo-" and 16 hex digits. Collecting them in a set counts
    // distinct charges, however many answers repeat one.
    const std::regex reference("demo-[0-9a-f]{16}");
    for (const std::string& body : bodies) {
        EXPECT_NE(body, "no 200 answer");
        for (std::sregex_iterator it(body.begin(), body.end(), reference), end; it != end; ++it)
            references.insert(it->str());
    }
    EXPECT_EQ(references.size(), 1u) << "one charge for one purchase";
    EXPECT_EQ(nlohmann::json::parse(
                  balanced.Get(("/newapi/ravsal?sessionID=" + session).c_str())->body)["data"][3]["purchased"],
        1);

    // Sends the form as a raw url-encoded body through the balancer.
    const auto download = balanced.Post("/newapi/site/downloadmedia", "sessionID=" + session + "&id=3&dbVersion=1",
        "application/x-www-form-urlencoded");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->get_header_value("DBToken").size(), 64u);
    EXPECT_TRUE(download->body == readFile(m_dir + "/books/3-v1.db"));
    // 40 wrong passwords for one login at once, through the balancer to both instances: no
    // more than the limit of five are tried, the others are told to wait.
    std::vector<int> statuses(40, 0);
    std::vector<std::thread> guesses;
    for (size_t i = 0; i < statuses.size(); ++i) {
        guesses.emplace_back([&, i] {
            httplib::SSLClient own("127.0.0.1", port);
            own.set_ca_cert_path(DataDir { m_dir }.caCertificate().c_str());
            own.enable_server_certificate_verification(true);
            const auto answer = own.Post("/newapi/site/login",
                httplib::Params { { "username", "ali@example.uz" }, { "password", "wrong-" + std::to_string(i) } });
            statuses[i] = answer ? answer->status : 0;
        });
    }
    for (auto& guess : guesses)
        guess.join();
    // Exactly five 401 answers and 35 answers of 429 account for all 40 guesses.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 401), 5) << "tried no more than the limit";
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 429), 35);

    // SIGQUIT asks nginx to shut down gracefully before the instances are stopped.
    nginx.signal(SIGQUIT);
    nginx.wait();
    // The instances are stopped before their logs are read, so the logs are complete.
    EXPECT_EQ(first.stop(), 0);
    EXPECT_EQ(second.stop(), 0);
    // Both instances answered book lists for the balancer.
    EXPECT_GE(count(readFile(m_root + "/first.log"), "GET /newapi/ravsal 200"), 3u);
    EXPECT_GE(count(readFile(m_root + "/second.log"), "GET /newapi/ravsal 200"), 3u);
}

} // namespace
