// A publisher server on 127.0.0.1 in a temporary data folder, with a clock the test moves,
// and an HTTPS client that trusts only the folder's own certificate authority.
#pragma once

#include "clock.h"
#include "publisherserver.h"
#include "storage.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

std::string makeTempDir();
void removeTree(const std::string& path);
std::string readFile(const std::string& path);
// The TLS material of a data folder, as init-demo makes it.
void makeTls(const std::string& dataDir);
// Bytes that pass for an encrypted book (they do not start with the plain SQLite header).
std::string fakeBook(size_t size, unsigned seed);

// A child process with its standard output on a pipe (standard error stays the test's).
class Program
{
public:
    // unprivileged: as root, run as "nobody" so that file modes bind the program.
    explicit Program(std::vector<std::string> arguments, bool unprivileged = false, const std::string& errorFile = "");
    ~Program();
    // Everything the program writes until it ends, or until a whole line has arrived.
    std::string read(bool untilLine = false, int timeoutMs = 20000);
    void signal(int number);
    int wait();
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_output = -1;
};

// ravsal-server serve on 127.0.0.1 and a free port, and HTTPS clients for it.
class ServedFolder
{
public:
    ServedFolder(const std::string& dir, bool unprivileged = false, std::vector<std::string> extra = {},
        const std::string& errorFile = "");
    std::unique_ptr<httplib::SSLClient> client() const;
    httplib::Result post(const std::string& path, const httplib::Params& form) const;
    nlohmann::json getJson(const std::string& path) const;
    int port() const { return m_port; }
    pid_t pid() const { return m_program.pid(); }
    // SIGTERM and the exit code.
    int stop();
    void signal(int number) { m_program.signal(number); }
    int wait() { return m_program.wait(); }

private:
    std::string m_dir;
    Program m_program;
    int m_port = 0;
};

} // namespace testing_support

class ServerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    void startServer();
    void stopServer();
    void restartServer();

    std::unique_ptr<httplib::SSLClient> client() const;
    httplib::Result post(const std::string& path, const std::string& formBody) const;
    httplib::Result post(const std::string& path, const httplib::Params& form) const;
    httplib::Result get(const std::string& path) const;
    static nlohmann::json json(const httplib::Result& result);
    // errcode of the first element of a status-list answer; -1 when the answer has no such element.
    static int errcode(const httplib::Result& result);

    // A second connection to the data folder, as an admin command would open.
    std::unique_ptr<Storage> openStorage() const;
    // Every row of a table as text, from SQLite or PostgreSQL, ordered by its first two columns.
    std::string tableRows(const std::string& table) const;
    // Adds a book through the admin path; its bytes are kept for comparison.
    int64_t addBook(const std::string& title, int64_t price, size_t size = 200 * 1024, bool cover = true);
    std::string bookBytes(int64_t id) const;
    std::string bookKey(int64_t id) const;
    // The last SMS sent to a phone number, and its five digits.
    std::string lastCode(const std::string& phone) const;
    std::vector<OutboxRecord> outbox() const;

    // Full flows through the API; each returns the session id.
    std::string registerPhone(const std::string& phone, const std::string& password);
    std::string registerEmail(const std::string& email, const std::string& password);
    std::string login(const std::string& username, const std::string& password, int64_t* userId = nullptr);
    void buy(const std::string& session, int64_t bookId);

    std::string m_dir;
    // With RAVSAL_TEST_DATABASE (a PostgreSQL server's address) every test gets a database of its own there.
    std::string m_adminUrl;
    std::string m_databaseName;
    ManualClock m_clock { 1900000000 };
    ServerOptions m_options;
    int m_port = 0;
    std::unique_ptr<PublisherServer> m_server;
    std::thread m_thread;
    std::map<int64_t, std::pair<std::string, std::string>> m_books; // id -> bytes, key
};
