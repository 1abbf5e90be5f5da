#include "serverfixture.h"

#include "admin.h"
#include "datadir.h"
#include "png.h"
#include "serverlog.h"
#include "sqlitestorage.h"
#include "tls.h"

#include <dirent.h>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

std::string makeTempDir()
{
    std::string path = "/tmp/ravsal-server-test-XXXXXX";
    if (!::mkdtemp(path.data()))
        return {};
    return path;
}

void removeTree(const std::string& path)
{
    if (DIR* folder = ::opendir(path.c_str())) {
        while (dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string child = path + "/" + name;
            struct stat info;
            if (::lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                removeTree(child);
            else
                ::unlink(child.c_str());
        }
        ::closedir(folder);
    }
    ::rmdir(path.c_str());
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

void makeTls(const std::string& dataDir)
{
    const DataDir dir { dataDir };
    std::string error;
    ASSERT_TRUE(files::makeDirectory(dir.tls(), error)) << error;
    ASSERT_TRUE(makeTlsMaterial({ dir.caCertificate(), dir.caKey(), dir.serverCertificate(), dir.serverKey() },
        { "localhost" }, { "127.0.0.1" }, error))
        << error;
}

std::string fakeBook(size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (auto& byte : bytes)
        byte = char(generator() & 0xff);
    bytes[0] = 'X';
    return bytes;
}

} // namespace testing_support

using namespace testing_support;

void ServerTest::SetUp()
{
    serverlog::setQuiet(true);
    m_dir = makeTempDir();
    ASSERT_FALSE(m_dir.empty());
    makeTls(m_dir);
    m_options.dataDir = m_dir;
    m_options.passwordCost = PasswordCost::Minimum;
    m_options.clock = &m_clock;
    m_options.threads = 16;
    startServer();
}

void ServerTest::TearDown()
{
    stopServer();
    removeTree(m_dir);
}

void ServerTest::startServer()
{
    m_server = std::make_unique<PublisherServer>(m_options);
    std::string error;
    ASSERT_TRUE(m_server->open(error)) << error;
    m_port = m_server->bind("127.0.0.1", 0, error);
    ASSERT_GT(m_port, 0) << error;
    m_thread = std::thread([this] { m_server->run(); });
}

void ServerTest::stopServer()
{
    if (!m_server)
        return;
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
    m_server.reset();
}

void ServerTest::restartServer()
{
    stopServer();
    startServer();
}

std::unique_ptr<httplib::SSLClient> ServerTest::client() const
{
    auto https = std::make_unique<httplib::SSLClient>("127.0.0.1", m_port);
    https->set_ca_cert_path(DataDir { m_dir }.caCertificate().c_str());
    https->enable_server_certificate_verification(true);
    https->set_connection_timeout(5);
    https->set_read_timeout(30);
    return https;
}

httplib::Result ServerTest::post(const std::string& path, const std::string& formBody) const
{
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
    if (!result)
        return nullptr;
    return nlohmann::json::parse(result->body, nullptr, false);
}

int ServerTest::errcode(const httplib::Result& result)
{
    const auto answer = json(result);
    if (!answer.is_object() || !answer.contains("data") || !answer["data"].contains("status"))
        return -1;
    return answer["data"]["status"][0].value("errcode", -1);
}

std::unique_ptr<Storage> ServerTest::openStorage() const
{
    std::string error;
    auto storage = SqliteStorage::open(DataDir { m_dir }.database(), error, 1);
    EXPECT_TRUE(storage) << error;
    return storage;
}

int64_t ServerTest::addBook(const std::string& title, int64_t price, size_t size, bool cover)
{
    const unsigned seed = unsigned(m_books.size() + 1);
    const std::string bytes = fakeBook(size, seed);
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
    input.cover = cover ? coverFile : std::string();
    auto storage = openStorage();
    int64_t id = 0;
    EXPECT_TRUE(admin::addBook(*storage, DataDir { m_dir }, input, id, error)) << error;
    ::unlink(file.c_str());
    ::unlink(coverFile.c_str());
    m_books[id] = { bytes, input.key };
    return id;
}

std::string ServerTest::bookBytes(int64_t id) const
{
    return m_books.at(id).first;
}

std::string ServerTest::bookKey(int64_t id) const
{
    return m_books.at(id).second;
}

std::vector<OutboxRecord> ServerTest::outbox() const
{
    std::vector<OutboxRecord> messages;
    openStorage()->listMessages(messages);
    return messages;
}

std::string ServerTest::lastCode(const std::string& phone) const
{
    const auto messages = outbox();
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
    EXPECT_EQ(errcode(post("/newapi/site/confirm",
                  httplib::Params {
                      { "username", phone }, { "code", lastCode(phone) }, { "os", "t" }, { "type", "ravsal" } })),
        0);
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
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << result->body;
}
