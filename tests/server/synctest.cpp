// Synced items kept by the storage (SQLite here; PostgreSQL under postgres.sh):
// changes from several computers, sent again after a cut connection, and a
// random run compared with a simple model of what the account should hold.
#include "serverfixture.h"
#include "storage.h"
#include "syncrules.h"

#include <cctype>
#include <map>
#include <random>
#include <set>

namespace {

using accountsync::Change;
using accountsync::Item;
using accountsync::Kind;

class Sync : public ServerTest
{
protected:
    std::unique_ptr<Storage> m_storage;
    int m_nextId = 0;

    void SetUp() override
    {
        ServerTest::SetUp();
        m_storage = openStorage();
        ASSERT_TRUE(m_storage);
    }

    Change change(Kind kind, int64_t hadith, const std::string& value, int64_t base, bool removed = false)
    {
        Change c;
        c.id = "change-" + std::to_string(++m_nextId);
        c.kind = kind;
        c.bookId = 3;
        c.hadithId = kind == Kind::Place ? 0 : hadith;
        c.value = value;
        c.baseSeq = base;
        c.removed = removed;
        return c;
    }
    std::vector<Item> all(int64_t user)
    {
        std::vector<Item> items;
        bool more = false;
        EXPECT_EQ(m_storage->syncItemsAfter(user, 0, 10000, items, more), StoreStatus::Ok);
        EXPECT_FALSE(more);
        return items;
    }
};

TEST_F(Sync, aBatchSentTwiceChangesNothingAndEachAccountHasItsOwnItems)
{
    std::vector<std::string> applied;
    const std::vector<Change> batch = { change(Kind::Bookmark, 7, "", 0), change(Kind::Note, 7, "Яхши ҳадис", 0),
        change(Kind::Place, 0, "12:0", 0) };
    ASSERT_EQ(m_storage->applySyncChanges(1, batch, applied), StoreStatus::Ok);
    EXPECT_EQ(applied.size(), 3u);
    const std::vector<Item> first = all(1);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first.back().seq, 3);
    // The connection was cut after the server applied it: the computer sends it again.
    ASSERT_EQ(m_storage->applySyncChanges(1, batch, applied), StoreStatus::Ok);
    EXPECT_EQ(applied.size(), 3u) << "acknowledged again";
    const std::vector<Item> again = all(1);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again.back().seq, 3) << "nothing renumbered";
    EXPECT_TRUE(all(2).empty());
}

TEST_F(Sync, notesEditedOnTwoComputersKeepBothTextsAndRemovalsStay)
{
    std::vector<std::string> applied;
    ASSERT_EQ(m_storage->applySyncChanges(1, { change(Kind::Note, 7, "биринчи", 0) }, applied), StoreStatus::Ok);
    // Both computers saw seq 1, then edited while offline.
    ASSERT_EQ(m_storage->applySyncChanges(1, { change(Kind::Note, 7, "уйда", 1) }, applied), StoreStatus::Ok);
    ASSERT_EQ(m_storage->applySyncChanges(1, { change(Kind::Note, 7, "ишда", 1) }, applied), StoreStatus::Ok);
    std::vector<Item> items = all(1);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].value, std::string("ишда") + accountsync::noteSeparator + "уйда");
    // A removal from a computer that saw everything, then an old bookmark change: the tombstone is later.
    ASSERT_EQ(m_storage->applySyncChanges(1, { change(Kind::Note, 7, "", 3, true) }, applied), StoreStatus::Ok);
    items = all(1);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].removed);
    EXPECT_EQ(items[0].seq, 4);
}

TEST_F(Sync, itemsComeInPagesAfterTheCursor)
{
    std::vector<Change> batch;
    for (int64_t hadith = 1; hadith <= 25; ++hadith)
        batch.push_back(change(Kind::Bookmark, hadith, "", 0));
    std::vector<std::string> applied;
    ASSERT_EQ(m_storage->applySyncChanges(1, batch, applied), StoreStatus::Ok);
    int64_t cursor = 0;
    int pages = 0;
    size_t seen = 0;
    bool more = true;
    while (more) {
        std::vector<Item> page;
        ASSERT_EQ(m_storage->syncItemsAfter(1, cursor, 10, page, more), StoreStatus::Ok);
        ASSERT_FALSE(page.empty());
        EXPECT_GT(page.front().seq, cursor);
        cursor = page.back().seq;
        seen += page.size();
        ++pages;
    }
    EXPECT_EQ(seen, 25u);
    EXPECT_EQ(pages, 3);
}

// 1,000 operations from three computers, each sending its queue in random
// batches, some sent twice (the answer lost), some held back (offline) for
// later. The server ends in the state of a simple model: the rules applied to
// each change once, in the order the server received them.
TEST_F(Sync, aRandomRunEndsInTheStateOfASimpleModel)
{
    std::mt19937 random(20261213);
    struct Computer
    {
        std::vector<Change> queue;
        std::map<std::string, int64_t> seen; // item key → seq
    };
    Computer computers[3];
    std::set<std::string> modelApplied;
    std::map<std::string, Item> model;
    int64_t modelSeq = 0;
    const auto send = [&](const std::vector<Change>& batch) {
        std::vector<std::string> applied;
        ASSERT_EQ(m_storage->applySyncChanges(1, batch, applied), StoreStatus::Ok);
        ASSERT_EQ(applied.size(), batch.size());
        for (const Change& c : batch) {
            if (!modelApplied.insert(c.id).second)
                continue;
            const std::string key = accountsync::itemKey(c.kind, c.bookId, c.hadithId);
            const auto stored = model.find(key);
            model[key] = accountsync::apply(
                stored == model.end() ? std::nullopt : std::optional<Item>(stored->second), c, ++modelSeq);
        }
    };
    for (int op = 0; op < 1000; ++op) {
        Computer& c = computers[random() % 3];
        const Kind kind = static_cast<Kind>(random() % 3);
        const int64_t hadith = 1 + random() % 12;
        const std::string key = accountsync::itemKey(kind, 3, hadith);
        const bool removed = random() % 5 == 0;
        const std::string value = kind == Kind::Note ? "n" + std::to_string(op)
            : kind == Kind::Place                    ? std::to_string(1 + hadith) + ":0"
                                                     : "";
        c.queue.push_back(change(kind, hadith, value, c.seen[key], removed));
        if (random() % 4 != 0)
            continue; // offline for now
        const size_t sent = 1 + random() % c.queue.size();
        const std::vector<Change> batch(c.queue.begin(), c.queue.begin() + long(sent));
        send(batch);
        if (random() % 3 == 0)
            send(batch); // the answer was lost: sent again
        c.queue.erase(c.queue.begin(), c.queue.begin() + long(sent));
        for (const Item& item : all(1))
            c.seen[accountsync::itemKey(item.kind, item.bookId, item.hadithId)] = item.seq;
    }
    for (Computer& c : computers)
        send(c.queue); // everyone comes online
    const std::vector<Item> items = all(1);
    ASSERT_EQ(items.size(), model.size());
    for (const Item& item : items) {
        const Item& expected = model.at(accountsync::itemKey(item.kind, item.bookId, item.hadithId));
        EXPECT_EQ(item.value, expected.value);
        EXPECT_EQ(item.removed, expected.removed);
        EXPECT_EQ(item.seq, expected.seq);
    }
    EXPECT_EQ(items.back().seq, modelSeq) << "one number per change applied, none for a change sent again";
}

} // namespace

namespace {

std::string percentEncoded(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.')
            out += char(c);
        else
            out += std::string("%") + hex[c >> 4] + hex[c & 15];
    }
    return out;
}

class SyncExchange : public ServerTest
{
protected:
    nlohmann::json exchange(const std::string& session, int64_t cursor, const std::string& changes, int status = 200)
    {
        const auto answer = post("/newapi/sync/exchange",
            "sessionID=" + session + "&cursor=" + std::to_string(cursor) + "&changes=" + percentEncoded(changes));
        EXPECT_EQ(answer->status, status) << answer->body;
        return json(answer);
    }
};

// Two computers of one account: what one adds the other sees, what one
// removes is gone on the other, and each gets only what is new to it.
TEST_F(SyncExchange, twoComputersOfOneAccountSeeEachOthersChanges)
{
    const std::string home = registerEmail("ali@example.uz", "secret1");
    const std::string office = login("ali@example.uz", "secret1");
    auto a = exchange(home, 0,
        R"([{"id":"home-0001","kind":"bookmark","book":3,"hadith":7},)"
        R"({"id":"home-0002","kind":"note","book":3,"hadith":7,"value":"Яхши"}])");
    EXPECT_EQ(a["data"]["applied"].size(), 2u);
    auto b = exchange(office, 0, "[]");
    ASSERT_EQ(b["data"]["items"].size(), 2u);
    EXPECT_EQ(b["data"]["items"][1]["value"], "Яхши");
    const int64_t cursor = b["data"]["cursor"];
    b = exchange(
        office, cursor, R"([{"id":"office-0001","kind":"bookmark","book":3,"hadith":7,"removed":true,"base":1}])");
    a = exchange(home, 2, "[]");
    ASSERT_EQ(a["data"]["items"].size(), 1u);
    EXPECT_EQ(a["data"]["items"][0]["removed"], true);
    EXPECT_EQ(exchange(home, a["data"]["cursor"], "[]")["data"]["items"].size(), 0u) << "nothing new";
    // Another account sees none of it.
    const std::string other = registerEmail("vali@example.uz", "secret1");
    EXPECT_EQ(exchange(other, 0, "[]")["data"]["items"].size(), 0u);
}

TEST_F(SyncExchange, badRequestsAreRefusedClearly)
{
    const std::string session = registerEmail("ali@example.uz", "secret1");
    EXPECT_TRUE(exchange("nope", 0, "[]", 401).contains("error"));
    EXPECT_TRUE(exchange(session, 0, "[{", 400).contains("error"));
    EXPECT_TRUE(exchange(session, 0, R"([{"id":"x","kind":"bookmark","book":3,"hadith":7}])", 400).contains("error"));
    const auto badCursor = post("/newapi/sync/exchange", "sessionID=" + session + "&cursor=-1&changes=%5B%5D");
    EXPECT_EQ(badCursor->status, 400);
    EXPECT_EQ(exchange(session, 0, "[]")["data"]["items"].size(), 0u) << "nothing was half applied";
}

} // namespace

namespace {

// An account keeps at most its quota: an exchange past it changes nothing and says why, while
// one that keeps less is taken. Each account has its own.
TEST_F(SyncExchange, anExchangePastTheAccountsQuotaIsRefusedWhole)
{
    stopServer();
    m_options.syncQuota = { 3, 200 };
    startServer();
    const std::string session = registerEmail("ali@example.uz", "secret1");
    exchange(session, 0,
        R"([{"id":"change-0001","kind":"bookmark","book":3,"hadith":1},)"
        R"({"id":"change-0002","kind":"note","book":3,"hadith":1,"value":"Яхши"}])");
    const auto full = exchange(session, 0,
        R"([{"id":"change-0003","kind":"bookmark","book":3,"hadith":2},)"
        R"({"id":"change-0004","kind":"bookmark","book":3,"hadith":3}])",
        403);
    EXPECT_EQ(full["error"], "Hisobingizda xatcho'plar va izohlar uchun joy qolmadi");
    EXPECT_EQ(exchange(session, 0, "[]")["data"]["items"].size(), 2u) << "nothing of the refused exchange";
    // Bytes: a note that would pass 200 bytes is refused; a shorter text is taken.
    exchange(session, 2,
        R"([{"id":"change-0005","kind":"note","book":3,"hadith":1,"value":")" + std::string(190, 'x')
            + R"(","base":2}])",
        403);
    exchange(session, 2, R"([{"id":"change-0006","kind":"note","book":3,"hadith":1,"value":"Қисқа","base":2}])");
    // The change refused before is sent again once there is room: the same id is not taken as done.
    exchange(session, 3, R"([{"id":"change-0003","kind":"bookmark","book":3,"hadith":2}])");
    EXPECT_EQ(exchange(session, 0, "[]")["data"]["items"].size(), 3u);
    const std::string other = registerEmail("vali@example.uz", "secret1");
    exchange(other, 0, R"([{"id":"change-0007","kind":"bookmark","book":3,"hadith":9}])");
}

// An account that sends faster than its pace is asked to wait, with the seconds to wait; other
// accounts are not held back, and after the wait it goes on.
TEST_F(SyncExchange, anAccountSendingTooFastIsAskedToWait)
{
    stopServer();
    m_options.syncRate = { 8 * 1024, 1024 };
    startServer();
    const std::string session = registerEmail("ali@example.uz", "secret1");
    const std::string other = registerEmail("vali@example.uz", "secret1");
    const auto note = [](int n) {
        return R"([{"id":"change-)" + std::to_string(1000 + n) + R"(","kind":"note","book":3,"hadith":)"
            + std::to_string(n) + R"(,"value":")" + std::string(2500, 'x') + R"("}])";
    };
    exchange(session, 0, note(1));
    exchange(session, 0, note(2));
    const auto send = [&](int n) {
        return post("/newapi/sync/exchange", "sessionID=" + session + "&cursor=0&changes=" + percentEncoded(note(n)));
    };
    const auto wait = send(3);
    ASSERT_EQ(wait->status, 429);
    // About 3.5 KiB an exchange against 1 KiB a second: a few seconds, said in both places.
    const int seconds = std::stoi(wait->get_header_value("Retry-After"));
    EXPECT_EQ(json(wait)["retry_after"], seconds);
    EXPECT_GE(seconds, 1);
    EXPECT_LE(seconds, 4);
    exchange(other, 0, note(4));
    m_clock.advance(seconds - 1);
    EXPECT_EQ(send(3)->status, 429) << "a second too early";
    m_clock.advance(1);
    exchange(session, 0, note(3));
    // Even an exchange that sends nothing counts: the budget is spent until it refills.
    exchange(session, 0, "[]", 429);
    m_clock.advance(1);
    EXPECT_EQ(exchange(session, 0, "[]")["data"]["items"].size(), 3u);
}

} // namespace
