// The ravsal-server program: init-demo, serve with its "listening on" line, SIGTERM,
// admin commands while it runs, restart with the same folder, and a read-only folder.
#include "serverfixture.h"

#include "datadir.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::Program;
using testing_support::readFile;
using testing_support::removeTree;
using testing_support::ServedFolder;

// Reads all of the program's output before waiting for its exit code, and returns that output.
std::string run(const std::vector<std::string>& arguments, int* exitCode)
{
    Program program(arguments);
    std::string output = program.read();
    *exitCode = program.wait();
    return output;
}

class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_parent = testing_support::makeTempDir();
        ::chmod(m_parent.c_str(), 0755);
        m_dir = m_parent + "/data";
        int code = -1;
        // Each test starts from a fresh demo folder; the setup fails if init-demo does not exit
        // with 0.
        m_initOutput = run({ RAVSAL_SERVER_PATH, "init-demo", "--data", m_dir }, &code);
        ASSERT_EQ(code, 0) << m_initOutput;
    }
    void TearDown() override
    {
        // Owner write permission is restored first, because the read-only test strips write bits
        // and removing the tree needs them on its folders.
        std::system(("chmod -R u+w " + m_parent).c_str());
        removeTree(m_parent);
    }
    std::string m_parent, m_dir, m_initOutput;
};

TEST_F(ProgramTest, initDemoMakesTheFolderOnceAndSaysSoTheSecondTime)
{
    const DataDir dir { m_dir };
    for (const std::string& path : { dir.caCertificate(), dir.serverCertificate(), dir.serverKey(), dir.database() })
        EXPECT_TRUE(files::exists(path)) << path;
    EXPECT_EQ(readFile(dir.caCertificate()).rfind("-----BEGIN CERTIFICATE-----", 0), 0u);
    struct stat key;
    ::stat(dir.serverKey().c_str(), &key);
    // The key file must have no group or other permission bits.
    EXPECT_EQ(key.st_mode & 077, 0u) << "the key is the owner's alone";
    const std::string database = readFile(dir.database());

    int code = -1;
    const std::string again = run({ RAVSAL_SERVER_PATH, "init-demo", "--data", m_dir }, &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(again.find("nothing changed"), std::string::npos) << again;
    // A second init-demo must leave the database byte for byte as it was.
    EXPECT_TRUE(readFile(dir.database()) == database);

    // The demo catalogue, served: the hand-made book free, the others priced with covers.
    ServedFolder served(m_dir);
    const auto books = served.getJson("/newapi/ravsal")["data"];
    // The demo catalogue has four books. The first is free; the rest have a price, no purchase for
    // an anonymous reader and a cover image.
    ASSERT_EQ(books.size(), 4u);
    EXPECT_EQ(books[0]["price"], 0);
    for (int i = 1; i < 4; ++i) {
        EXPECT_GT(books[i]["price"].get<int64_t>(), 0);
        EXPECT_EQ(books[i]["purchased"], 0);
        EXPECT_FALSE(books[i]["image"].get<std::string>().empty());
    }
    EXPECT_EQ(served.stop(), 0);
}

TEST_F(ProgramTest, initMakesAProductionFolderWithoutDemoBooksOrDemoSignIn)
{
    const struct
    {
        const char* name;
        bool ownCertificate; // the demo folder's certificate given with --tls-cert and --tls-key
    } cases[] = { { "a certificate of its own", false }, { "a given certificate", true } };
    for (const auto& c : cases) {
        // Each case gets its own folder beside the demo one.
        const std::string dir = m_parent + "/production-" + (c.ownCertificate ? "given" : "own");
        std::vector<std::string> arguments { RAVSAL_SERVER_PATH, "init", "--data", dir };
        if (c.ownCertificate) {
            const DataDir demo { m_dir };
            // Reuses the demo folder's certificate and key to test a certificate given from
            // outside.
            arguments.insert(
                arguments.end(), { "--tls-cert", demo.serverCertificate(), "--tls-key", demo.serverKey() });
        }
        int code = -1;
        const std::string output = run(arguments, &code);
        ASSERT_EQ(code, 0) << c.name << ": " << output;
        struct stat folder;
        ASSERT_EQ(::stat(dir.c_str(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 077, 0u) << c.name << ": the folder is the owner's alone";
        if (c.ownCertificate) {
            // Served with the demo folder's certificate: the test's client trusts the demo authority.
            std::system(("cp " + DataDir { m_dir }.caCertificate() + " " + DataDir { dir }.caCertificate()).c_str());
        }
        ServedFolder served(dir);
        EXPECT_EQ(served.getJson("/newapi/ravsal")["data"].size(), 0u) << c.name << ": no demo books";
        // A production folder has no news to report, so the answer's status is false.
        EXPECT_EQ(served.getJson("/newapi/news/latest?app=4")["status"], false);
        const auto demoPage = served.client()->Get("/tarmix/newapi/demo/authorize?state=0123456789abcdef");
        ASSERT_TRUE(demoPage);
        EXPECT_EQ(demoPage->status, 404) << c.name << ": no demo sign-in page";
        // The demo sign-in form is refused as a POST as well as a GET.
        const auto demoSignIn = served.client()->Post("/tarmix/newapi/demo/authorize",
            "state=0123456789abcdef&name=Ali&redirect_uri=%2Ftarmix%2Fnewapi%2Fdemo",
            "application/x-www-form-urlencoded");
        ASSERT_TRUE(demoSignIn);
        EXPECT_EQ(demoSignIn->status, 404);
        const auto provider = served.client()->Get("/tarmix/newapi/google?code=abc&state=0123456789abcdef");
        ASSERT_TRUE(provider);
        EXPECT_GE(provider->status, 400) << c.name << ": no provider stands in for google";
        EXPECT_EQ(served.stop(), 0);
    }
    int code = -1;
    // A certificate without its key is a usage error, exit code 2.
    const std::string half = run({ RAVSAL_SERVER_PATH, "init", "--data", m_parent + "/half", "--tls-cert",
                                     DataDir { m_dir }.serverCertificate() },
        &code);
    EXPECT_EQ(code, 2) << half;
    // A database file given as a certificate makes init fail with exit code 1. The folder it was
    // to make must not exist afterwards.
    const std::string notPem = run({ RAVSAL_SERVER_PATH, "init", "--data", m_parent + "/bad", "--tls-cert",
                                       DataDir { m_dir }.database(), "--tls-key", DataDir { m_dir }.serverKey() },
        &code);
    EXPECT_EQ(code, 1) << notPem;
    EXPECT_FALSE(files::exists(m_parent + "/bad")) << "nothing is left behind";
}

TEST_F(ProgramTest, everyCommandHasHelp)
{
    for (const char* command :
        { "init", "init-demo", "serve", "add-book", "add-news", "add-release", "add-user", "outbox" }) {
        int code = -1;
        const std::string help = run({ RAVSAL_SERVER_PATH, command, "--help" }, &code);
        EXPECT_EQ(code, 0) << command;
        // Each help text must begin with the usage line naming its command.
        EXPECT_EQ(help.rfind(std::string("Usage: ravsal-server ") + command, 0), 0u) << help;
    }
    int code = -1;
    // A missing value after --data and an unknown command both exit with 2.
    run({ RAVSAL_SERVER_PATH, "serve", "--data" }, &code);
    EXPECT_EQ(code, 2);
    run({ RAVSAL_SERVER_PATH, "frobnicate" }, &code);
    EXPECT_EQ(code, 2);
}

TEST_F(ProgramTest, adminCommandsWorkWhileTheServerRunsAndSigtermStopsIt)
{
    ServedFolder served(m_dir);
    int code = -1;
    // A user added while the server runs, with a phone written with blanks, can log in at once
    // using the bare digits.
    run({ RAVSAL_SERVER_PATH, "add-user", "--data", m_dir, "--login", "+998 90 111 22 33", "--password", "secret1",
            "--name", "Ali Valiyev" },
        &code);
    ASSERT_EQ(code, 0);
    const auto login = served.post("/newapi/site/login", { { "username", "998901112233" }, { "password", "secret1" } });
    ASSERT_EQ(login->status, 200) << login->body;
    const std::string session = nlohmann::json::parse(login->body)["data"]["sessionID"];

    run({ RAVSAL_SERVER_PATH, "add-news", "--data", m_dir, "--title", "Yangi nashr", "--content", "<p>1.0.2</p>" },
        &code);
    ASSERT_EQ(code, 0);
    const auto news = served.getJson("/newapi/news/latest?sessionID=" + session + "&app=4")["data"]["news"];
    // After add-news the latest list holds four entries, and the new one comes first.
    ASSERT_EQ(news.size(), 4u);
    EXPECT_EQ(news[0]["title"], "Yangi nashr");

    std::string error;
    ASSERT_TRUE(files::writeFile(m_parent + "/package.rvq", std::string(5000, 'p'), error));
    const std::string release = run({ RAVSAL_SERVER_PATH, "add-release", "--data", m_dir, "--version", "100002",
                                        "--package", m_parent + "/package.rvq" },
        &code);
    ASSERT_EQ(code, 0) << release;
    // Once release 100002 is added, a client on 100001 is told the newer version.
    EXPECT_EQ(served.client()->Get("/update/checks=100001")->body, "100002");

    served.post("/newapi/site/registerphone",
        { { "username", "998907654321" }, { "password", "secret1" }, { "first_name", "Vali" } });
    const std::string outbox = run({ RAVSAL_SERVER_PATH, "outbox", "--data", m_dir }, &code);
    EXPECT_EQ(code, 0);
    // Phone registration leaves a message in the outbox. The outbox command prints it as the
    // number, a tab and the text.
    EXPECT_NE(outbox.find("998907654321\tRavsal tasdiqlash kodi: "), std::string::npos) << outbox;
    EXPECT_EQ(served.stop(), 0) << "SIGTERM ends the server cleanly";
}

TEST_F(ProgramTest, aReadOnlyFolderFailsWritesWith5xxAndLosesNothing)
{
    // The data folder is given to user and group 65534 before the server is started with the
    // second argument true.
    std::system(("chown -R 65534:65534 " + m_dir).c_str());
    std::string session;
    {
        ServedFolder served(m_dir, true);
        ASSERT_EQ(served
                      .post("/newapi/site/register",
                          { { "username", "ali@example.uz" }, { "password", "secret1" }, { "first_name", "Ali" } })
                      ->status,
            200);
        session = nlohmann::json::parse(
            served.post("/newapi/site/login", { { "username", "ali@example.uz" }, { "password", "secret1" } })
                ->body)["data"]["sessionID"];
        // Book 2 is bought while the folder is still writable; the reads later must still show it.
        ASSERT_EQ(served.post("/newapi/site/payment", { { "id", "2" }, { "sessionID", session } })->status, 200);
        EXPECT_EQ(served.stop(), 0);
    }
    // Write permission is removed everywhere in the folder. Reads must still work, while login,
    // registration and payment must fail with a 5xx status.
    ASSERT_EQ(std::system(("chmod -R a-w " + m_dir).c_str()), 0);
    {
        ServedFolder served(m_dir, true);
        EXPECT_EQ(served.getJson("/newapi/ravsal?sessionID=" + session)["data"][1]["purchased"], 1)
            << "reads still work";
        EXPECT_GE(
            served.post("/newapi/site/login", { { "username", "ali@example.uz" }, { "password", "secret1" } })->status,
            500);
        EXPECT_GE(served
                      .post("/newapi/site/register",
                          { { "username", "vali@example.uz" }, { "password", "secret1" }, { "first_name", "V" } })
                      ->status,
            500);
        EXPECT_GE(served.post("/newapi/site/payment", { { "id", "3" }, { "sessionID", session } })->status, 500);
        EXPECT_EQ(served.stop(), 0);
    }
    // With owner write permission back, login works again. Book 2 stays bought, and book 3's
    // failed payment left no purchase.
    ASSERT_EQ(std::system(("chmod -R u+w " + m_dir).c_str()), 0);
    ServedFolder served(m_dir, true);
    const auto login
        = served.post("/newapi/site/login", { { "username", "ali@example.uz" }, { "password", "secret1" } });
    EXPECT_EQ(login->status, 200);
    const auto books = served.getJson("/newapi/ravsal?sessionID=" + session)["data"];
    EXPECT_EQ(books[1]["purchased"], 1);
    EXPECT_EQ(books[2]["purchased"], 0);
    EXPECT_EQ(served.stop(), 0);
}

TEST_F(ProgramTest, sigtermLetsADownloadInFlightFinish)
{
    ServedFolder served(m_dir);
    served.post("/newapi/site/register",
        { { "username", "ali@example.uz" }, { "password", "secret1" }, { "first_name", "Ali" } });
    const auto login
        = served.post("/newapi/site/login", { { "username", "ali@example.uz" }, { "password", "secret1" } });
    const std::string session = nlohmann::json::parse(login->body)["data"]["sessionID"];
    ASSERT_EQ(served.post("/newapi/site/payment", { { "id", "2" }, { "sessionID", session } })->status, 200);
    // The book's file on disk is exactly what a whole download must deliver.
    const std::string book = readFile(m_dir + "/books/2-v1.db");

    std::atomic<bool> started { false };
    std::string received;
    std::thread download([&] {
        auto https = served.client();
        httplib::Request request;
        request.method = "POST";
        request.path = "/newapi/site/downloadmedia";
        request.body = "sessionID=" + session + "&id=2&dbVersion=1";
        request.set_header("Content-Type", "application/x-www-form-urlencoded");
        // Each piece received is appended, and started tells the main thread the answer is under
        // way. The 200 µs pause per piece, kept until half has arrived, keeps the answer in flight
        // when SIGTERM comes.
        request.content_receiver = [&](const char* data, size_t length, uint64_t, uint64_t) {
            received.append(data, length);
            started = true;
            // A slow reader keeps the answer in flight while the server is told to stop.
            if (received.size() < book.size() / 2)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            return true;
        };
        https->send(request);
    });
    // SIGTERM is sent only after the first bytes arrive, so the signal lands mid-download.
    while (!started)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    served.signal(SIGTERM);
    download.join();
    // The server must exit with 0 only after the download completed byte for byte.
    EXPECT_EQ(served.wait(), 0);
    EXPECT_EQ(received.size(), book.size());
    EXPECT_TRUE(received == book) << "the download in flight finished whole";
}

class Restart : public ServerTest
{
};

TEST_F(Restart, theSameFolderKeepsEverything)
{
    const int64_t book = addBook("Kitob", 9000);
    int64_t userId = 0;
    const std::string session = registerEmail("ali@example.uz", "secret1");
    login("ali@example.uz", "secret1", &userId);
    buy(session, book);
    // The outbox size before the restart; the same count after it shows no message was sent again.
    const size_t messages = outbox().size();
    restartServer();
    // The session from before the restart still shows the book as bought.
    EXPECT_EQ(json(get("/newapi/ravsal?sessionID=" + session))["data"][0]["purchased"], 1) << "the session lives on";
    int64_t again = 0;
    EXPECT_FALSE(login("ali@example.uz", "secret1", &again).empty());
    // Logging in again after the restart yields the same user id.
    EXPECT_EQ(again, userId);
    EXPECT_EQ(outbox().size(), messages);
    // The book is still downloadable after the restart, byte for byte.
    const auto download = post("/newapi/site/downloadmedia", "sessionID=" + session + "&id=" + std::to_string(book));
    EXPECT_TRUE(download->body == bookBytes(book));
}

} // namespace
