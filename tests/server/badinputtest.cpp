// Hostile and broken requests to every endpoint: missing fields, wrong types, huge bodies,
// malformed form encoding, invalid UTF-8, unknown ids and SQL metacharacters. Each gets a
// clear answer, the server keeps running, and nothing stored changes.
#include "serverfixture.h"

namespace {

// One route under test: the method picks how send delivers a body, fields names every parameter
// that the SQL and invalid UTF-8 bodies fill in, and html marks routes whose answer may be an HTML
// page instead of JSON.
struct Endpoint
{
    const char* method;
    const char* path;
    std::vector<const char*> fields;
    bool html;
};

// Each entry gets every case below; the GET entries receive their body as a query string.
const Endpoint endpoints[] = {
    { "POST", "/newapi/site/login", { "username", "password", "os", "ver", "type" }, false },
    { "POST", "/newapi/site/register",
        { "username", "password", "confirm_password", "first_name", "last_name", "city", "phone" }, false },
    { "POST", "/newapi/site/registerphone",
        { "username", "password", "confirm_password", "first_name", "last_name", "city", "type" }, false },
    { "POST", "/newapi/site/confirm", { "username", "code", "os", "type" }, false },
    { "POST", "/newapi/site/forgotpassword", { "email" }, false },
    { "POST", "/newapi/site/forgotpassphone", { "username", "type" }, false },
    { "POST", "/newapi/site/confirmation", { "username", "code" }, false },
    { "POST", "/newapi/site/resetpassonphone", { "username", "password", "confirm_password" }, false },
    { "POST", "/newapi/site/resendcode", { "username", "type", "purpose" }, false },
    { "POST", "/newapi/site/checklogin", { "username" }, false },
    { "POST", "/newapi/site/logout", { "sessionID" }, false },
    { "POST", "/newapi/site/purchasecode", { "sessionID", "id" }, false },
    { "POST", "/newapi/site/profile", { "sessionID" }, false },
    { "POST", "/newapi/sync/exchange", { "sessionID", "cursor", "changes" }, false },
    { "POST", "/newapi/site/downloadmedia", { "sessionID", "id", "dbVersion" }, false },
    { "GET", "/newapi/ravsal", { "sessionID" }, false },
    { "GET", "/newapi/news/latest", { "sessionID", "app" }, false },
    { "POST", "/tarmix/newapi/checkstate", { "state", "os", "ver", "type" }, false },
    { "GET", "/newapi/site/payment", { "id", "sessionID", "code", "lang" }, true },
    { "POST", "/newapi/site/payment", { "id", "sessionID", "code", "lang" }, true },
    { "POST", "/newapi/site/resetpassword", { "login", "token", "password", "confirm_password" }, true },
};

// Percent-encoded into every field of every endpoint, so quotes, semicolons and comment dashes
// reach each parameter.
const char* sqlText = "' OR '1'='1'; DROP TABLE users; --";

class BadInput : public ServerTest
{
protected:
    // One book, one email user whose session is kept, and one phone user give the bad requests
    // real rows to miss or hit.
    void SetUp() override
    {
        ServerTest::SetUp();
        m_book = addBook("Kitob", 5000);
        m_session = registerEmail("ali@example.uz", "secret1");
        registerPhone("998901234567", "secret1");
    }

    // Every stored row except the throttling counters, which failed sign-ins add to by design.
    std::string snapshot() const
    {
        // The tables' rows joined in one string; the tests compare it whole, so any added, removed
        // or altered row in these tables fails them.
        std::string rows;
        for (const char* table : { "users", "identities", "sessions", "codes", "books", "news", "releases", "purchases",
                 "purchase_codes", "social_states", "outbox", "settings" })
            rows += tableRows(table);
        return rows;
    }

    // For GET the body becomes the query after "?"; an empty body still yields "path?", which the
    // server must accept.
    httplib::Result send(const Endpoint& endpoint, const std::string& body)
    {
        if (std::string(endpoint.method) == "GET")
            return get(std::string(endpoint.path) + "?" + body);
        return post(endpoint.path, body);
    }

    int64_t m_book = 0;
    std::string m_session;
};

TEST_F(BadInput, everyEndpointAnswersClearlyAndChangesNothing)
{
    const std::string before = snapshot();
    for (const Endpoint& endpoint : endpoints) {
        // Both bodies use each field of this endpoint; for logout they are "sessionID=<encoded
        // SQL>&" and "sessionID=%C3%28%FF&".
        std::string sqlEverywhere, utf8Everywhere;
        for (const char* field : endpoint.fields) {
            sqlEverywhere += std::string(field) + "=" + httplib::detail::encode_query_param(sqlText) + "&";
            // %C3 opens a two-byte sequence that %28 cannot continue, and %FF is never valid in
            // UTF-8.
            utf8Everywhere += std::string(field) + "=%C3%28%FF&";
        }
        const struct
        {
            const char* name;
            std::string body;
            int status; // 0: any answer below 500
        } cases[] = {
            { "empty", "", 0 },
            { "missing fields", "os=x&ver=1.0.1", 0 },
            { "wrong types", "username[]=1&password[]=2&id=abc&dbVersion=-1&code=abcdef&state[x]=1&app=%00", 0 },
            { "malformed encoding", "username=%zz%&password=%&=&&&==&id=%%%&code=%4", 0 },
            { "unknown ids", "id=99999999999999999999&sessionID=0000&state=zzzzzzzzzzzzzzzz&code=00000", 0 },
            { "SQL metacharacters", sqlEverywhere, 0 },
            { "invalid UTF-8", utf8Everywhere, 400 },
            { "huge body", std::string(std::string(endpoint.method) == "GET" ? 0 : 70 * 1024, 'a'), 0 },
        };
        // Every case on every endpoint must get a response; only invalid UTF-8 demands an exact
        // 400, the rest need only stay below 500.
        for (const auto& c : cases) {
            const auto result = send(endpoint, c.body);
            const std::string where = std::string(endpoint.path) + ": " + c.name;
            ASSERT_TRUE(result) << where << ": no answer";
            if (c.status)
                EXPECT_EQ(result->status, c.status) << where;
            else
                EXPECT_LT(result->status, 500) << where << " " << result->body;
            // Pages answer with a page; what the server refuses before a page is reached is JSON.
            const bool page = endpoint.html && result->body.find("<h1>") != std::string::npos;
            // With exceptions off, parse returns a discarded value on bad JSON instead of
            // throwing, so the check reads as a plain boolean.
            EXPECT_TRUE(page || !nlohmann::json::parse(result->body, nullptr, false).is_discarded())
                << where << " " << result->body;
        }
        // Only POST routes take a form body, so the 70 KiB username check runs on them alone.
        if (std::string(endpoint.method) == "POST") {
            // The sync exchange reads up to 1 MiB of changes (past the general limit, so this one
            // reaches its session check); every other form is refused far sooner.
            const bool sync = std::string(endpoint.path) == "/newapi/sync/exchange";
            // 70 KiB is also the huge-body size above, where any answer below 500 passes; here the
            // status must be exactly 413, or 401 for sync.
            const auto huge = post(endpoint.path, "username=" + std::string(70 * 1024, 'a'));
            ASSERT_TRUE(huge);
            EXPECT_EQ(huge->status, sync ? 401 : 413) << endpoint.path;
        }
    }
    // Compared after all endpoints and cases, so any row changed by any of them fails here.
    EXPECT_EQ(snapshot(), before);
    // The test expects one entry in the data array after all the bad requests, proving the server
    // still answers normally.
    EXPECT_EQ(json(get("/newapi/ravsal"))["data"].size(), 1u) << "the server still serves";
}

// Bad values sit in the path itself, in the URL part before any query, which the endpoint table
// never reaches.
TEST_F(BadInput, pathsWithBadValuesAreRefused)
{
    const std::string before = snapshot();
    for (const char* path : { "/update/checks=1%27%3B--", "/update/gets=-1", "/update/versions=%C3%28",
             "/update/checkp=99999999999999999999", "/newapi/cover/0", "/newapi/cover/%27", "/newapi/nothing",
             "/tarmix/newapi/unknownprovider?code=a&state=b" }) {
        const auto result = client()->Get(path);
        ASSERT_TRUE(result) << path;
        // Each must be a client error: below 400 would mean it was served, 500 or above that it
        // failed inside the server.
        EXPECT_GE(result->status, 400) << path;
        EXPECT_LT(result->status, 500) << path;
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(BadInput, metacharactersAreStoredAsTheyCame)
{
    const std::string name = "Robert'); DROP TABLE users;--";
    // An errcode of 0 means the registration was taken, metacharacters and all.
    ASSERT_EQ(errcode(post("/newapi/site/register",
                  httplib::Params { { "username", "bobby@example.uz" }, { "password", "secret1" },
                      { "first_name", name }, { "city", "%' AND 1=1 --" } })),
        0);
    UserRecord user;
    // Read back through storage, not the API, so the comparison sees exactly what was stored.
    ASSERT_EQ(openStorage()->findUserByLogin("bobby@example.uz", user), StoreStatus::Ok);
    EXPECT_EQ(user.firstName, name);
    EXPECT_EQ(user.city, "%' AND 1=1 --");
    // The other user's sign-in still works, so the stored name touched no other row.
    EXPECT_FALSE(login("ali@example.uz", "secret1").empty()) << "the other users are still there";
}

} // namespace
