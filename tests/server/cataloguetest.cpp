// The book list, covers, book downloads with their key, news and the update files.
#include "serverfixture.h"

#include "admin.h"
#include "datadir.h"

#include <atomic>
#include <openssl/sha.h>
#include <vector>

namespace {

std::string sha256(const std::string& bytes)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (unsigned char c : digest) {
        text += hex[c >> 4];
        text += hex[c & 15];
    }
    return text;
}

class Catalogue : public ServerTest
{
protected:
    httplib::Result download(const std::string& session, int64_t id)
    {
        return post("/newapi/site/downloadmedia?sessionID=" + session + "&id=" + std::to_string(id) + "&dbVersion=1",
            httplib::Params { { "sessionID", session }, { "id", std::to_string(id) }, { "dbVersion", "1" } });
    }
    static std::string refusal(const httplib::Result& result)
    {
        const auto answer = json(result);
        if (!answer.is_object() || answer["data"]["status"][0]["status"] != "fail")
            return {};
        return answer["data"]["status"][0]["msg"].get<std::string>();
    }
};

// Adds one free book and one priced at 45000 whose fourth argument is false, then reads the list
// without a session. The books come back in the order they were added. A free book reports
// purchased 1 even to a reader who is not signed in.
TEST_F(Catalogue, bookListHasEveryFieldWithTheTypesTheReaderReads)
{
    const int64_t free = addBook("Bepul kitob", 0);
    const int64_t priced = addBook("Pullik kitob", 45000, 1000, false);
    const auto answer = json(get("/newapi/ravsal"));
    ASSERT_TRUE(answer["data"].is_array());
    ASSERT_EQ(answer["data"].size(), 2u);
    const auto& first = answer["data"][0];
    EXPECT_EQ(first["ID"], free);
    EXPECT_EQ(first["title"], "Bepul kitob");
    EXPECT_EQ(first["purchased"], 1) << "free books count as bought";
    EXPECT_EQ(first["price"], 0);
    EXPECT_EQ(first["isready"], 1);
    EXPECT_EQ(first["db_version"], 1);
    EXPECT_TRUE(first["description"].is_string());
    EXPECT_TRUE(first["contents"].is_string());
    // The cover address is absolute: the loopback host, the fixture's port and the book id.
    EXPECT_EQ(first["image"], "https://127.0.0.1:" + std::to_string(m_port) + "/newapi/cover/" + std::to_string(free));
    const auto& second = answer["data"][1];
    EXPECT_EQ(second["ID"], priced);
    EXPECT_EQ(second["purchased"], 0);
    EXPECT_EQ(second["price"], 45000);
    // A book with no cover gets an empty string rather than a missing field.
    EXPECT_EQ(second["image"], "") << "a book without a cover";

    const auto cover = client()->Get(("/newapi/cover/" + std::to_string(free)).c_str());
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->status, 200);
    EXPECT_EQ(cover->get_header_value("Content-Type"), "image/png");
    // A PNG file begins with one byte and then the letters "PNG", so bytes 1 to 3 check the format
    // without comparing the whole image.
    EXPECT_EQ(cover->body.substr(1, 3), "PNG");
    // No book has id 99, so asking for its cover answers 404.
    EXPECT_EQ(client()->Get("/newapi/cover/99")->status, 404);
}

// Refusals are checked in a fixed order: no session or an unknown one, then an unknown book, then
// a book that was not bought. Each refusal is recognised by its message alone.
TEST_F(Catalogue, downloadStreamsTheBookWithItsKeyOnlyToABuyer)
{
    const int64_t free = addBook("Bepul", 0, 300 * 1024);
    const int64_t priced = addBook("Pullik", 25000, 500 * 1024);
    // An empty session and an unknown session get the same message.
    EXPECT_EQ(refusal(download("", free)), "Avval tizimga kiring");
    EXPECT_EQ(refusal(download("unknown-session", free)), "Avval tizimga kiring");
    const std::string session = registerEmail("ali@example.uz", "secret1");
    EXPECT_EQ(refusal(download(session, 999)), "Kitob topilmadi");
    EXPECT_EQ(refusal(download(session, priced)), "Kitob sotib olinmagan");

    const auto book = download(session, free);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->status, 200);
    // The book's key travels in the DBToken header, and the body is the stored file.
    EXPECT_EQ(book->get_header_value("DBToken"), bookKey(free));
    // The sizes are compared first, and the bodies with EXPECT_TRUE, so a failure prints two
    // lengths instead of megabytes of bytes.
    EXPECT_EQ(book->body.size(), bookBytes(free).size());
    EXPECT_TRUE(book->body == bookBytes(free));

    // Once bought, the priced book downloads with its own key.
    buy(session, priced);
    const auto bought = download(session, priced);
    EXPECT_EQ(bought->get_header_value("DBToken"), bookKey(priced));
    EXPECT_TRUE(bought->body == bookBytes(priced));
}

// Twelve threads download one 3 MiB book with the same session at the same time. A thread counts
// only a 200 answer whose body and key both match, so one truncated or mixed-up stream leaves the
// total below 12.
TEST_F(Catalogue, concurrentDownloadsOfOneBookAreAllWhole)
{
    const int64_t id = addBook("Katta", 0, 3 * 1024 * 1024);
    const std::string session = registerEmail("ali@example.uz", "secret1");
    std::atomic<int> whole { 0 };
    std::vector<std::thread> downloads;
    downloads.reserve(12);
    for (int i = 0; i < 12; ++i) {
        downloads.emplace_back([&] {
            const auto result = download(session, id);
            if (result && result->status == 200 && result->body == bookBytes(id)
                && result->get_header_value("DBToken") == bookKey(id))
                ++whole;
        });
    }
    // Every thread is joined before the count is read, so the total is final.
    for (auto& thread : downloads)
        thread.join();
    EXPECT_EQ(whole.load(), 12);
}

// Replaces an existing book through admin::addBook while the server keeps running. Both the list's
// db_version and the next download must show version 2, with no restart.
TEST_F(Catalogue, aNewVersionReplacesTheBookWhileTheServerRuns)
{
    const int64_t id = addBook("Kitob", 0);
    const std::string session = registerEmail("ali@example.uz", "secret1");
    // Seed 77 makes these 4096 bytes differ from the first version's file.
    const std::string newBytes = testing_support::fakeBook(4096, 77);
    std::string error;
    ASSERT_TRUE(files::writeFile(m_dir + "/v2.db", newBytes, error));
    admin::BookInput input;
    input.id = id;
    input.file = m_dir + "/v2.db";
    // A key of 64 'E' characters, so the DBToken header shows which version was served.
    input.key = std::string(64, 'E');
    input.title = "Kitob";
    input.version = 2;
    int64_t stored = 0;
    ASSERT_TRUE(admin::addBook(*openStorage(), DataDir { m_dir }, input, stored, error)) << error;
    EXPECT_EQ(json(get("/newapi/ravsal"))["data"][0]["db_version"], 2);
    const auto book = download(session, id);
    EXPECT_EQ(book->get_header_value("DBToken"), input.key);
    EXPECT_TRUE(book->body == newBytes);
}

TEST_F(Catalogue, newsNeedsASessionAndLeavesOutExpiredItems)
{
    auto storage = openStorage();
    // Three items: one with no end (expireOn 0), one that ended a second ago, and one that ends in
    // an hour.
    NewsRecord current { 0, "Yangilik", "<p>Matn</p>", m_clock.now() - 100, 0 };
    NewsRecord expired { 0, "Eski", "<p>Eski</p>", m_clock.now() - 1000, m_clock.now() - 1 };
    NewsRecord later { 0, "Muddatli", "<p>M</p>", m_clock.now() - 10, m_clock.now() + 3600 };
    std::string error;
    ASSERT_TRUE(admin::addNews(*storage, current, error));
    ASSERT_TRUE(admin::addNews(*storage, expired, error));
    ASSERT_TRUE(admin::addNews(*storage, later, error));

    // Without a session, status is false and data is an object, not a list of news.
    const auto anonymous = json(get("/newapi/news/latest?sessionID=&app=4"));
    EXPECT_EQ(anonymous["status"], false);
    EXPECT_TRUE(anonymous["data"].is_object());

    const std::string session = registerEmail("ali@example.uz", "secret1");
    const auto answer = json(get("/newapi/news/latest?sessionID=" + session + "&app=4"));
    EXPECT_EQ(answer["status"], true);
    const auto& items = answer["data"]["news"];
    // The item that has already ended is left out, which leaves two.
    ASSERT_EQ(items.size(), 2u);
    // The item added 10 seconds ago comes before the one added 100 seconds ago.
    EXPECT_EQ(items[0]["title"], "Muddatli") << "newest first";
    // Dates go out in whole hours since 1970, as the reader reads them.
    EXPECT_EQ(items[0]["expire_on"], later.expireOn / 3600);
    EXPECT_EQ(items[1]["id"], current.id);
    EXPECT_EQ(items[1]["content"], "<p>Matn</p>");
    EXPECT_EQ(items[1]["added_on"], current.addedOn / 3600);
    EXPECT_EQ(items[1]["expire_on"], 0) << "no end stays no end";
    // After 3601 seconds the later item's end, one hour from the start, is in the past. Only the
    // item with no end is left.
    m_clock.advance(3601);
    EXPECT_EQ(json(get("/newapi/news/latest?sessionID=" + session + "&app=4"))["data"]["news"].size(), 1u);
}

TEST_F(Catalogue, updateFilesAnswerAsTheUpdateClientReads)
{
    // Puts the status and body into one string such as "200 100001", or "no answer" when the
    // request failed, so one comparison checks both.
    auto text = [this](const std::string& path) {
        const auto result = client()->Get(path.c_str());
        return result ? std::to_string(result->status) + " " + result->body : std::string("no answer");
    };
    // With no release yet, a check echoes the version it was sent: 100001 for the program (checks)
    // and 1000 for the updater (checkp).
    EXPECT_EQ(text("/update/checks=100001"), "200 100001") << "no release: the client is current";
    EXPECT_EQ(text("/update/checkp=1000"), "200 1000");
    // There is nothing to fetch yet, so gets and versions answer 404, and a version that is not a
    // number answers 400.
    EXPECT_EQ(text("/update/gets=100001").substr(0, 3), "404");
    EXPECT_EQ(text("/update/versions=100001").substr(0, 3), "404");
    EXPECT_EQ(text("/update/checks=abc").substr(0, 3), "400");

    const std::string package = testing_support::fakeBook(700 * 1024, 5);
    const std::string updater = testing_support::fakeBook(90 * 1024, 6);
    std::string error;
    ASSERT_TRUE(files::writeFile(m_dir + "/package.rvq", package, error));
    ASSERT_TRUE(files::writeFile(m_dir + "/updater.exe", updater, error));
    ReleaseRecord release;
    auto storage = openStorage();
    EXPECT_EQ(text("/update/notes=100001").substr(0, 3), "404");
    // Publishes program 100002 with an empty notes path; the notes request still answers 404.
    ASSERT_TRUE(admin::addRelease(
        *storage, DataDir { m_dir }, ReleaseKind::Program, 100002, m_dir + "/package.rvq", "", release, error))
        << error;
    EXPECT_EQ(text("/update/notes=100001").substr(0, 3), "404") << "a release without notes";
    ASSERT_TRUE(admin::addRelease(
        *storage, DataDir { m_dir }, ReleaseKind::Updater, 1001, m_dir + "/updater.exe", "", release, error))
        << error;
    // The check now names the newer version, and gets answers the version, a dash and the SHA-256
    // of the package file.
    EXPECT_EQ(text("/update/checks=100001"), "200 100002");
    EXPECT_EQ(text("/update/gets=100001"), "200 100002-" + sha256(package));
    const auto bytes = client()->Get("/update/versions=100001");
    EXPECT_TRUE(bytes->body == package);
    EXPECT_EQ(text("/update/checkp=1000"), "200 1001");
    // The updater's bytes are served from versionp under the updater's old version.
    EXPECT_TRUE(client()->Get("/update/versionp=1000")->body == updater);

    // Notes: plain UTF-8 text, bounded; a refused file publishes nothing.
    const std::string notes = "Қидирув тезлашди.\nХатолар тузатилди.";
    ASSERT_TRUE(files::writeFile(m_dir + "/notes.txt", notes, error));
    // The three notes that must be refused: one byte over admin::maxReleaseNotes, bytes 0xff 0xfe
    // that are not UTF-8, and a path that does not exist.
    ASSERT_TRUE(files::writeFile(m_dir + "/long.txt", std::string(admin::maxReleaseNotes + 1, 'a'), error));
    ASSERT_TRUE(files::writeFile(m_dir + "/binary.txt", std::string("a\xff\xfe b"), error));
    for (const char* bad : { "/long.txt", "/binary.txt", "/missing.txt" })
        EXPECT_FALSE(admin::addRelease(*storage, DataDir { m_dir }, ReleaseKind::Program, 100003,
            m_dir + "/package.rvq", m_dir + bad, release, error))
            << bad;
    // After the three refused calls the check still answers 100002, so a failed addRelease
    // published nothing.
    EXPECT_EQ(text("/update/checks=100001"), "200 100002");
    // Version 100003 with readable notes, which are then served as UTF-8 plain text byte for byte.
    ASSERT_TRUE(admin::addRelease(*storage, DataDir { m_dir }, ReleaseKind::Program, 100003, m_dir + "/package.rvq",
        m_dir + "/notes.txt", release, error))
        << error;
    const auto said = client()->Get("/update/notes=100001");
    EXPECT_EQ(said->status, 200);
    EXPECT_EQ(said->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(said->body, notes);
}

} // namespace
