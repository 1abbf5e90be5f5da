/*
 * Sets up the test environment for the publisher server. There are helpers for temporary folders,
 * TLS material and deterministic fake book bytes. Program spawns a child process whose standard
 * output feeds a pipe, and ServedFolder uses it to run the server binary and read the port the
 * server announces. ServerTest works in-process: SetUp makes a fresh folder with TLS material and,
 * optionally, a private PostgreSQL database, then starts PublisherServer on a thread. Tests talk
 * to the server over HTTPS, trusting only the folder's CA, and inspect storage through a second
 * connection. TearDown stops the server before deleting the folder and dropping the database.
 */
#include "serverfixture.h"

#include "admin.h"
#include "datadir.h"
#include "openstorage.h"
#include "png.h"
#include "serverlog.h"
#include "tls.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <libpq-fe.h>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <sqlite3.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Declared so that posix_spawnp can hand the test's own environment to each child.
extern char** environ;

namespace testing_support {

std::string makeTempDir()
{
    // mkdtemp rewrites the trailing XXXXXX in place. On failure the empty string is returned,
    // which SetUp asserts against.
    std::string path = "/tmp/ravsal-server-test-XXXXXX";
    if (!::mkdtemp(path.data()))
        return {};
    return path;
}

void removeTree(const std::string& path)
{
    // Links are removed, never followed.
    std::error_code ignored;
    // The error_code overload swallows failures, so a missing or half-removed folder does not
    // throw during teardown.
    std::filesystem::remove_all(path, ignored);
}

std::string readFile(const std::string& path)
{
    // A file that cannot be opened yields an empty string, not an error.
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

void makeTls(const std::string& dataDir)
{
    // The tls folder must exist before the material is written into it. ASSERT_TRUE returns from
    // this void function at the first failure.
    const DataDir dir { dataDir };
    std::string error;
    ASSERT_TRUE(files::makeDirectory(dir.tls(), error)) << error;
    ASSERT_TRUE(makeTlsMaterial({ dir.caCertificate(), dir.caKey(), dir.serverCertificate(), dir.serverKey() },
        { "localhost" }, { "127.0.0.1" }, error))
        << error;
}

std::string fakeBook(size_t size, unsigned seed)
{
    // A seeded generator makes the bytes reproducible: the same size and seed always give the same
    // book.
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (auto& byte : bytes)
        byte = char(generator() & 0xff);
    // Forcing the first byte keeps the promise made in the header whatever the seed produces.
    bytes[0] = 'X';
    return bytes;
}

Program::Program(std::vector<std::string> arguments, bool unprivileged, const std::string& errorFile)
{
    // Only a root process is wrapped. setpriv switches uid and gid to 65534 and drops
    // supplementary groups. Non-root callers run the arguments unchanged.
    if (unprivileged && ::geteuid() == 0)
        arguments.insert(arguments.begin(), { "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" });
    int pipeEnds[2];
    // O_CLOEXEC keeps the read end out of the child. dup2 onto fd 1 gives the child a copy of the
    // write end without the flag.
    EXPECT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    // An empty errorFile leaves stderr inherited. Otherwise stderr goes to the file, created or
    // truncated with mode 0644.
    if (!errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    // argv points into arguments, which outlives the spawn, and must end with a null pointer.
    argv.reserve(arguments.size() + 1);
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // posix_spawnp searches PATH for argv[0], which matters when it is "setpriv".
    EXPECT_EQ(posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    m_output = pipeEnds[0];
}

Program::~Program()
{
    // m_pid is -1 once wait() has reaped the child, so an already waited child is neither killed
    // nor waited again.
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        wait();
    }
    ::close(m_output);
}

// The timeout applies to each poll, not to the whole read. A trickle of output can therefore keep
// the loop going longer than timeoutMs. With untilLine, bytes after the first newline that arrived
// in the same read are returned too.
std::string Program::read(bool untilLine, int timeoutMs)
{
    std::string text;
    pollfd waiting { m_output, POLLIN, 0 };
    while (::poll(&waiting, 1, timeoutMs) > 0) {
        char buffer[4096];
        const ssize_t got = ::read(m_output, buffer, sizeof buffer);
        // Zero means the child's end of the pipe is closed, usually because the child exited.
        if (got <= 0)
            break;
        text.append(buffer, size_t(got));
        if (untilLine && text.find('\n') != std::string::npos)
            break;
    }
    return text;
}

void Program::signal(int number)
{
    ::kill(m_pid, number);
}

int Program::wait()
{
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    // Follows the shell convention. A normal exit gives its code, and death by a signal gives 128
    // plus the signal number, so SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ServedFolder::ServedFolder(
    const std::string& dir, bool unprivileged, std::vector<std::string> extra, const std::string& errorFile)
    : m_dir(dir)
    , m_program(
          [&] {
              // Port 0 lets the kernel choose a free port, and extra is appended after the fixed
              // options. m_dir is declared before m_program, so it is already set when this lambda
              // runs.
              std::vector<std::string> arguments { RAVSAL_SERVER_PATH, "serve", "--data", dir, "--listen",
                  "127.0.0.1:0", "--password-cost", "minimum", "--threads", "8" };
              arguments.insert(arguments.end(), extra.begin(), extra.end());
              return arguments;
          }(),
          unprivileged, errorFile)
{
    const std::string line = m_program.read(true);
    const std::string prefix = "listening on https://127.0.0.1:";
    EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
    if (line.rfind(prefix, 0) == 0)
        m_port = std::stoi(line.substr(prefix.size()));
    EXPECT_EQ(line.substr(line.size() - 2), "/\n");
}

std::unique_ptr<httplib::SSLClient> ServedFolder::client() const
{
    // A new client per call, trusting only the CA in this folder.
    auto https = std::make_unique<httplib::SSLClient>("127.0.0.1", m_port);
    https->set_ca_cert_path(DataDir { m_dir }.caCertificate().c_str());
    https->enable_server_certificate_verification(true);
    return https;
}

httplib::Result ServedFolder::post(const std::string& path, const httplib::Params& form) const
{
    return client()->Post(path.c_str(), form);
}

nlohmann::json ServedFolder::getJson(const std::string& path) const
{
    const auto result = client()->Get(path.c_str());
    // A failed request gives JSON null. With exceptions off, an unparsable body gives a discarded
    // value instead of throwing.
    return result ? nlohmann::json::parse(result->body, nullptr, false) : nlohmann::json();
}

int ServedFolder::stop()
{
    // The exit code comes from wait(), so a server that dies of the signal rather than exiting
    // reports 143.
    m_program.signal(SIGTERM);
    return m_program.wait();
}

} // namespace testing_support

using namespace testing_support;

namespace {

// "postgresql://user@host:port/postgres" with another database name.
std::string withDatabase(const std::string& url, const std::string& name)
{
    const auto slash = url.find('/', url.find("://") + 3);
    const auto query = url.find('?', slash);
    return url.substr(0, slash + 1) + name + (query == std::string::npos ? "" : url.substr(query));
}

bool runOnServer(const std::string& url, const std::string& sql)
{
    // Opens one connection per statement. Only PGRES_COMMAND_OK counts as success. A failure is
    // recorded as a test failure with the server's message, but the caller continues.
    PGconn* connection = PQconnectdb(url.c_str());
    PGresult* result = PQexec(connection, sql.c_str());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok)
        ADD_FAILURE() << sql << ": " << PQerrorMessage(connection);
    PQclear(result);
    PQfinish(connection);
    return ok;
}

} // namespace

void ServerTest::SetUp()
{
    // Silences the server log so test output stays readable.
    serverlog::setQuiet(true);
    m_dir = makeTempDir();
    ASSERT_FALSE(m_dir.empty());
    makeTls(m_dir);
    m_options.dataDir = m_dir;
    // Without this variable databaseUrl stays empty, and storage is the SQLite file inside the
    // data folder.
    if (const char* admin = std::getenv("RAVSAL_TEST_DATABASE")) {
        // The counter is shared by all tests in the process. Combined with the pid, it gives every
        // test its own database, e.g. ravsal_test_4242_2 for the second test of process 4242.
        static int counter = 0;
        m_adminUrl = admin;
        m_databaseName = "ravsal_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
        ASSERT_TRUE(runOnServer(m_adminUrl, "CREATE DATABASE " + m_databaseName));
        m_options.databaseUrl = withDatabase(m_adminUrl, m_databaseName);
    }
    m_options.passwordCost = PasswordCost::Minimum;
    // The server reads time from this member, so tests can advance it. It lives as long as the
    // fixture, which outlasts the server.
    m_options.clock = &m_clock;
    m_options.threads = 16;
    // Started last, once every option is final, because the server copies them when it is built.
    startServer();
}

void ServerTest::TearDown()
{
    // The server is stopped first so that nothing still uses the folder or the database when they
    // are removed.
    stopServer();
    removeTree(m_dir);
    if (!m_databaseName.empty())
        runOnServer(m_adminUrl, "DROP DATABASE " + m_databaseName + " WITH (FORCE)");
}

void ServerTest::startServer()
{
    m_server = std::make_unique<PublisherServer>(m_options);
    std::string error;
    // open must succeed before bind. Each ASSERT returns early and leaves m_port at 0.
    ASSERT_TRUE(m_server->open(error)) << error;
    // Binding port 0 returns the port actually chosen, which client() uses.
    m_port = m_server->bind("127.0.0.1", 0, error);
    ASSERT_GT(m_port, 0) << error;
    // run() blocks, so it gets its own thread. stopServer joins that thread.
    m_thread = std::thread([this] { m_server->run(); });
}

void ServerTest::stopServer()
{
    // Returns at once when no server is running. Because reset() clears the pointer, calling this
    // twice is harmless.
    if (!m_server)
        return;
    // stop() must come before join(), or the join would wait for a run() that never returns.
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
    m_server.reset();
}

void ServerTest::restartServer()
{
    // The same options and folder are reused, so the stored data survives the restart.
    stopServer();
    startServer();
}

std::unique_ptr<httplib::SSLClient> ServerTest::client() const
{
    auto https = std::make_unique<httplib::SSLClient>("127.0.0.1", m_port);
    https->set_ca_cert_path(DataDir { m_dir }.caCertificate().c_str());
    https->enable_server_certificate_verification(true);
    // The timeouts, 5 s to connect and 30 s to read, keep a hung server from blocking the test
    // indefinitely.
    https->set_connection_timeout(5);
    https->set_read_timeout(30);
    return https;
}

httplib::Result ServerTest::post(const std::string& path, const std::string& formBody) const
{
    // The body is sent exactly as given, with the form content type.
    return client()->Post(path.c_str(), formBody, "application/x-www-form-urlencoded");
}

httplib::Result ServerTest::post(const std::string& path, const httplib::Params& form) const
{
    return client()->Post(path.c_str(), form);
}

httplib::Result ServerTest::get(const std::string& path) const
{
    return client()->Get(path.c_str(), { { "Accept", "application/json" } });
}

nlohmann::json ServerTest::json(const httplib::Result& result)
{
    // A failed request gives JSON null, and an unparsable body gives a discarded value. Callers
    // check is_object().
    if (!result)
        return nullptr;
    return nlohmann::json::parse(result->body, nullptr, false);
}

int ServerTest::errcode(const httplib::Result& result)
{
    const auto answer = json(result);
    if (!answer.is_object() || !answer.contains("data") || !answer["data"].contains("status"))
        return -1;
    // The expected shape is {"data":{"status":[{"errcode":N}]}}. If the first element lacks
    // errcode, value() gives -1.
    return answer["data"]["status"][0].value("errcode", -1);
}

std::unique_ptr<Storage> ServerTest::openStorage() const
{
    std::string error;
    // Uses the same folder and database URL as the server, so it sees the server's data through
    // its own connection.
    auto storage = ::openStorage(DataDir { m_dir }, m_options.databaseUrl, error);
    EXPECT_TRUE(storage) << error;
    return storage;
}

std::string ServerTest::tableRows(const std::string& table) const
{
    // ORDER BY 1, 2 needs a table with at least two columns. Cells are joined by '|' and rows end
    // in a newline, e.g. "1|Ali|\n".
    const std::string sql = "SELECT * FROM " + table + " ORDER BY 1, 2";
    std::string rows;
    if (!m_options.databaseUrl.empty()) {
        PGconn* connection = PQconnectdb(m_options.databaseUrl.c_str());
        PGresult* result = PQexec(connection, sql.c_str());
        // A failed query has no tuples, so the text is just the "missing table" marker.
        if (PQresultStatus(result) != PGRES_TUPLES_OK)
            rows = "missing table " + table;
        for (int row = 0; row < PQntuples(result); ++row) {
            for (int column = 0; column < PQnfields(result); ++column)
                rows += std::string(PQgetvalue(result, row, column)) + "|";
            rows += '\n';
        }
        PQclear(result);
        PQfinish(connection);
        return rows;
    }
    sqlite3* db = nullptr;
    // The database is opened read-only, so the comparison never changes the server's file.
    sqlite3_open_v2(DataDir { m_dir }.database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        rows = "missing table " + table;
    // A failed prepare leaves statement null, which skips the loop. NULL cells print as empty
    // text.
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            const auto* value = sqlite3_column_text(statement, i);
            rows += value ? reinterpret_cast<const char*>(value) : "";
            rows += '|';
        }
        rows += '\n';
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

int64_t ServerTest::addBook(const std::string& title, int64_t price, size_t size, bool cover)
{
    // The seed is the number of books plus one, so each book gets different bytes. The key is 64
    // copies of one hex digit: the first book (seed 1) gets "11…1", and the 17th repeats that
    // digit.
    const unsigned seed = unsigned(m_books.size() + 1);
    const std::string bytes = fakeBook(size, seed);
    // Fixed file names can be reused because both files are unlinked once admin::addBook has taken
    // the book in.
    const std::string file = m_dir + "/incoming.db";
    const std::string coverFile = m_dir + "/incoming.png";
    std::string error;
    EXPECT_TRUE(files::writeFile(file, bytes, error)) << error;
    EXPECT_TRUE(files::writeFile(coverFile, coverPng(60, 80, 0x336699, 0xffcc00), error)) << error;
    admin::BookInput input;
    input.file = file;
    input.key = std::string(64, "0123456789ABCDEF"[seed % 16]);
    input.title = title;
    input.description = "Tavsif: " + title;
    input.contents = "<p>1</p>";
    input.price = price;
    // An empty cover path adds the book without a cover.
    input.cover = cover ? coverFile : std::string();
    auto storage = openStorage();
    int64_t id = 0;
    EXPECT_TRUE(admin::addBook(*storage, DataDir { m_dir }, input, id, error)) << error;
    ::unlink(file.c_str());
    ::unlink(coverFile.c_str());
    // Bytes and key are remembered under the id the admin path returned, for bookBytes and
    // bookKey.
    m_books[id] = { bytes, input.key };
    return id;
}

std::string ServerTest::bookBytes(int64_t id) const
{
    // at() throws for ids that did not come from addBook.
    return m_books.at(id).first;
}

std::string ServerTest::bookKey(int64_t id) const
{
    return m_books.at(id).second;
}

std::vector<OutboxRecord> ServerTest::outbox() const
{
    std::vector<OutboxRecord> messages;
    // A fresh storage connection each call, so it sees messages the server has just written.
    openStorage()->listMessages(messages);
    return messages;
}

std::string ServerTest::lastCode(const std::string& phone) const
{
    const auto messages = outbox();
    // Walks from the end of the list, so the last matching message wins. Its final five characters
    // are the code, and messages shorter than five are skipped.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if (it->recipient == phone && it->text.size() >= 5)
            return it->text.substr(it->text.size() - 5);
    }
    return {};
}

std::string ServerTest::registerPhone(const std::string& phone, const std::string& password)
{
    EXPECT_EQ(errcode(post("/newapi/site/registerphone",
                  httplib::Params { { "username", phone }, { "password", password }, { "confirm_password", password },
                      { "first_name", "Ali" }, { "last_name", "Valiyev" }, { "type", "ravsal" } })),
        0);
    // The confirmation must come after registration, because the code is read from the SMS that
    // registration put in the outbox.
    EXPECT_EQ(errcode(post("/newapi/site/confirm",
                  httplib::Params {
                      { "username", phone }, { "code", lastCode(phone) }, { "os", "t" }, { "type", "ravsal" } })),
        0);
    // Both registration flows end in a normal login, which supplies the session id.
    return login(phone, password);
}

std::string ServerTest::registerEmail(const std::string& email, const std::string& password)
{
    EXPECT_EQ(errcode(post("/newapi/site/register",
                  httplib::Params { { "username", email }, { "password", password }, { "confirm_password", password },
                      { "first_name", "Vali" }, { "last_name", "Aliyev" } })),
        0);
    return login(email, password);
}

std::string ServerTest::login(const std::string& username, const std::string& password, int64_t* userId)
{
    const auto answer = json(post("/newapi/site/login",
        httplib::Params { { "username", username }, { "password", password }, { "os", "t" }, { "ver", "1.0.1" },
            { "type", "ravsal" } }));
    // An empty string means the login failed. A userId pointer, when given, is filled only on
    // success.
    if (!answer.is_object() || !answer.contains("data"))
        return {};
    if (userId)
        *userId = answer["data"]["userID"].get<int64_t>();
    return answer["data"]["sessionID"].get<std::string>();
}

void ServerTest::buy(const std::string& session, int64_t bookId)
{
    const auto result
        = post("/newapi/site/payment", httplib::Params { { "id", std::to_string(bookId) }, { "sessionID", session } });
    // ASSERT aborts only this helper. The body is printed to show why the payment was refused.
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << result->body;
}
