// What each route answers when the storage fails under it and when a request has no live
// session: the status, the content type and the body, byte for byte, as the reader and the
// pages read them. The routes run on plain HTTP over a storage that fails the operations a
// case names.
#include "accounts.h"
#include "apiroutes.h"
#include "clock.h"
#include "httpengine.h"
#include "messages.h"
#include "openstorage.h"
#include "pageroutes.h"
#include "pages.h"
#include "payments.h"
#include "purchasecodes.h"
#include "random.h"
#include "servercontext.h"
#include "serverfixture.h"
#include "serverlog.h"
#include "social.h"
#include "socialroutes.h"
#include "updateroutes.h"

#include <chrono>
#include <mutex>

namespace {

// A storage that answers Failed for the operations in `failing` and passes the rest on.
class FailingStorage : public Storage
{
public:
    // The wrapped storage is held by reference, so it must outlive this object. The fixture
    // declares m_inner before m_storage, so m_inner is destroyed after it.
    explicit FailingStorage(Storage& inner)
        : m_inner(inner)
    {
    }

    // Only one operation can fail at a time, and each call replaces the previous one. Passing an
    // empty string matches no operation name, so it restores plain pass-through.
    void fail(const std::string& operation)
    {
        // The server thread reads m_failing while the test thread writes it, so both sides take
        // the lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failing = operation;
    }

// Each use defines an override that returns Failed when the stringized name equals m_failing and
// otherwise forwards its arguments to the inner storage. For example, findBook becomes "return
// fails("findBook") ? StoreStatus::Failed : m_inner.findBook(a, b);". On failure, the output
// parameters are left untouched.
#define RAVSAL_PASS_ON(name, parameters, arguments)                                                                    \
    StoreStatus name parameters override                                                                               \
    {                                                                                                                  \
        return fails(#name) ? StoreStatus::Failed : m_inner.name arguments;                                            \
    }

    // Because of the override keyword, any of these signatures that differs from the Storage
    // interface fails to compile.
    RAVSAL_PASS_ON(insertUser, (UserRecord & a), (a))
    RAVSAL_PASS_ON(findUserByLogin, (const std::string& a, UserRecord& b), (a, b))
    RAVSAL_PASS_ON(findUserById, (int64_t a, UserRecord& b), (a, b))
    RAVSAL_PASS_ON(setPasswordHash, (int64_t a, const std::string& b), (a, b))
    RAVSAL_PASS_ON(findIdentity, (const std::string& a, const std::string& b, int64_t& c), (a, b, c))
    RAVSAL_PASS_ON(insertIdentity, (const std::string& a, const std::string& b, int64_t c), (a, b, c))
    RAVSAL_PASS_ON(insertSession, (const SessionRecord& a), (a))
    RAVSAL_PASS_ON(findSession, (const std::string& a, SessionRecord& b), (a, b))
    RAVSAL_PASS_ON(deleteSession, (const std::string& a), (a))
    RAVSAL_PASS_ON(deleteUserSessions, (int64_t a), (a))
    RAVSAL_PASS_ON(deleteExpired, (int64_t a), (a))
    RAVSAL_PASS_ON(putCode, (const CodeRecord& a), (a))
    RAVSAL_PASS_ON(findCode, (const std::string& a, const std::string& b, CodeRecord& c), (a, b, c))
    RAVSAL_PASS_ON(deleteCode, (const std::string& a, const std::string& b), (a, b))
    RAVSAL_PASS_ON(recordFailure, (const std::string& a, int64_t b), (a, b))
    RAVSAL_PASS_ON(failureTime, (const std::string& a, int64_t b, int c, int64_t& d), (a, b, c, d))
    RAVSAL_PASS_ON(clearFailures, (const std::string& a), (a))
    RAVSAL_PASS_ON(reserveFailure, (const std::string& a, int64_t b, int64_t c, int d), (a, b, c, d))
    RAVSAL_PASS_ON(releaseFailure, (const std::string& a, int64_t b), (a, b))
    RAVSAL_PASS_ON(deleteFailuresBefore, (int64_t a), (a))
    RAVSAL_PASS_ON(putBook, (const BookRecord& a), (a))
    RAVSAL_PASS_ON(findBook, (int64_t a, BookRecord& b), (a, b))
    RAVSAL_PASS_ON(listBooks, (std::vector<BookRecord> & a), (a))
    RAVSAL_PASS_ON(insertNews, (NewsRecord & a), (a))
    RAVSAL_PASS_ON(listNews, (int64_t a, std::vector<NewsRecord>& b), (a, b))
    RAVSAL_PASS_ON(putRelease, (const ReleaseRecord& a), (a))
    RAVSAL_PASS_ON(latestRelease, (ReleaseKind a, ReleaseRecord& b), (a, b))
    RAVSAL_PASS_ON(insertPurchase, (const PurchaseRecord& a), (a))
    RAVSAL_PASS_ON(purchasedBooks, (int64_t a, std::set<int64_t>& b), (a, b))
    RAVSAL_PASS_ON(applySyncChanges,
        (int64_t a, const std::vector<accountsync::Change>& b, const accountsync::Quota& c,
            std::vector<std::string>& d),
        (a, b, c, d))
    RAVSAL_PASS_ON(
        syncItemsAfter, (int64_t a, int64_t b, int c, std::vector<accountsync::Item>& d, bool& e), (a, b, c, d, e))
    RAVSAL_PASS_ON(claimPurchase, (const PurchaseRecord& a), (a))
    RAVSAL_PASS_ON(completePurchase, (int64_t a, int64_t b, const std::string& c, int64_t d), (a, b, c, d))
    RAVSAL_PASS_ON(releasePurchase, (int64_t a, int64_t b), (a, b))
    RAVSAL_PASS_ON(findPurchase, (int64_t a, int64_t b, PurchaseRecord& c), (a, b, c))
    RAVSAL_PASS_ON(findPurchaseByOrder, (const std::string& a, PurchaseRecord& b), (a, b))
    RAVSAL_PASS_ON(insertPurchaseCode, (const PurchaseCodeRecord& a), (a))
    RAVSAL_PASS_ON(findPurchaseCode, (const std::string& a, int64_t b, int64_t c, PurchaseCodeRecord& d), (a, b, c, d))
    RAVSAL_PASS_ON(takePurchaseCode, (const std::string& a, int64_t b, int64_t c, PurchaseCodeRecord& d), (a, b, c, d))
    RAVSAL_PASS_ON(putSocialState, (const SocialStateRecord& a), (a))
    RAVSAL_PASS_ON(takeSocialState, (const std::string& a, int64_t b, SocialStateRecord& c), (a, b, c))
    RAVSAL_PASS_ON(insertMessage, (OutboxRecord & a), (a))
    RAVSAL_PASS_ON(listMessages, (std::vector<OutboxRecord> & a), (a))
    RAVSAL_PASS_ON(getSetting, (const std::string& a, std::string& b), (a, b))
    RAVSAL_PASS_ON(putSetting, (const std::string& a, const std::string& b), (a, b))
#undef RAVSAL_PASS_ON

private:
    // The comparison is exact and case-sensitive against the stringized method name. A case's
    // failing string must therefore spell the method exactly as declared.
    bool fails(const char* operation)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failing == operation;
    }

    Storage& m_inner;
    std::mutex m_mutex;
    std::string m_failing;
};

const char* jsonType = "application/json; charset=utf-8";
const char* htmlType = "text/html; charset=utf-8";
const char* textType = "text/plain; charset=utf-8";

// These are the 500 bodies in each client's shape: a plain error object, a flag object with status
// false, a status list carrying errcode 500, and a status list that also carries the flag.
const std::string serverError = R"({"error":"Serverda xatolik yuz berdi"})";
const std::string flagServerError = R"({"data":{},"msg":"Serverda xatolik yuz berdi","status":false})";
const std::string statusListServerError = R"({"data":{"status":[{"errcode":500,"msg":"Serverda xatolik yuz berdi"}]}})";
const std::string statusListFlagServerError
    = R"({"data":{"status":[{"errcode":500,"msg":"Serverda xatolik yuz berdi","status":false}]}})";
// The HTML error page is built by the same pages function the routes use, so the comparison is
// exact.
const std::string serverErrorPage = pages::message("Серверда хатолик", "Кейинроқ қайта уриниб кўринг.");

const char* login = "ali@example.uz";
const char* phone = "998901234567";
const char* password = "secret1";
// This 43-character code is stored only by its hash in SetUp. The payment cases present it as a
// live code for book 1.
const std::string purchaseCode(43, 'c');

// Two answers match only if status, content type and body are all identical. operator<< lets gtest
// print both sides when they differ.
struct Answer
{
    int status;
    std::string contentType;
    std::string body;
};

std::ostream& operator<<(std::ostream& out, const Answer& answer)
{
    return out << answer.status << " " << answer.contentType << " " << answer.body;
}

bool operator==(const Answer& a, const Answer& b)
{
    return a.status == b.status && a.contentType == b.contentType && a.body == b.body;
}

// With method "GET", the form is sent as the query string. Any other method posts it as a
// URL-encoded form body.
struct Call
{
    const char* method;
    std::string path;
    std::string form; // POST body; "{code}" stands for a fresh demo sign-in code
};

class RouteAnswers : public ::testing::Test
{
protected:
    // SetUp builds the real accounts, demo providers and route sets over an on-disk storage in a
    // temporary folder. FailingStorage sits in front of that storage, so every route goes through
    // the failing layer. The fixture's seeding calls go directly to m_inner.
    void SetUp() override
    {
        serverlog::setQuiet(true);
        m_dir = testing_support::makeTempDir();
        ASSERT_FALSE(m_dir.empty());
        const DataDir dir { m_dir };
        std::string error;
        // The books, covers and releases folders are created before the storage is opened and
        // before the book file is written into the books folder.
        for (const std::string& folder : { dir.books(), dir.covers(), dir.releases() })
            ASSERT_TRUE(files::makeDirectory(folder, error)) << error;
        m_inner = openStorage(dir, "", error);
        ASSERT_TRUE(m_inner) << error;
        m_storage = std::make_unique<FailingStorage>(*m_inner);
        m_gateway = std::make_unique<OutboxGateway>(*m_storage, m_clock);
        m_accounts
            = std::make_unique<Accounts>(*m_storage, m_clock, *m_gateway, PasswordCost::Minimum, AccountPolicy {});
        m_demo = std::make_unique<DemoSocialProvider>(*m_storage, m_clock);

        Registration user;
        user.username = login;
        user.password = password;
        user.confirmPassword = password;
        user.firstName = "Ali";
        const Outcome added = m_accounts->addUser(user);
        ASSERT_EQ(added.errcode, errcode::ok) << added.msg;
        // On success, addUser reports the new user's id as text in msg, which is parsed here.
        const int64_t userId = std::stoll(added.msg);
        // The database keeps the hashes of session ids.
        ASSERT_EQ(
            m_inner->insertSession({ secrets::sha256Hex("live"), userId, m_clock.now() + 3600 }), StoreStatus::Ok);
        // The "live" session is valid for 3600 seconds. The "expired" session ended one second
        // before now, so any check at the fixture's fixed time refuses it.
        ASSERT_EQ(
            m_inner->insertSession({ secrets::sha256Hex("expired"), userId, m_clock.now() - 1 }), StoreStatus::Ok);
        // The code is tied to the user and to book 1 and is valid for 600 seconds.
        ASSERT_EQ(m_inner->insertPurchaseCode({ purchasecodes::hash(purchaseCode), userId, 1, m_clock.now() + 600 }),
            StoreStatus::Ok);
        // Book 1 is priced 100 and ready, as the expected shelf JSON later shows. Its file "1.db"
        // is written next, so the download route has content to find.
        ASSERT_EQ(
            m_inner->putBook({ 1, "Kitob", "", "", 100, 1, true, "1.db", std::string(64, 'a'), "" }), StoreStatus::Ok);
        ASSERT_TRUE(files::writeFile(dir.books() + "/1.db", testing_support::fakeBook(1000, 1), error)) << error;

        SocialProviders providers;
        // The no-op deleter lets the provider map share the demo provider without owning it.
        // m_demo keeps ownership, so the provider is freed only once.
        providers.emplace("demo", std::shared_ptr<SocialProvider>(m_demo.get(), [](SocialProvider*) {}));
        // The context holds references to the fixture's members, so the server thread must be
        // stopped before those members are destroyed.
        m_context.reset(new ServerContext {
            *m_storage, *m_accounts, m_clock, m_payments, dir, providers, m_demo.get(), "", "127.0.0.1", {}, {}, {} });
        // All four route sets share one router and one context, so every case reaches the same
        // failing storage.
        addApiRoutes(m_router, *m_context);
        addPageRoutes(m_router, *m_context);
        addSocialRoutes(m_router, *m_context);
        addUpdateRoutes(m_router, *m_context);
        // Plain HTTP on the server's own engine.
        m_server = std::make_unique<http::Engine>(m_router, http::Limits {}, http::Hooks {});
        // Port 0 lets the system choose a free port. bind returns that port, or a value that is
        // not positive on failure.
        m_port = m_server->bind("127.0.0.1", 0, error);
        ASSERT_GT(m_port, 0) << error;
        m_thread = std::thread([this] { m_server->run(); });
    }

    // The server is stopped with a 10-second limit and joined before the folder is removed, so no
    // request is still using its files.
    void TearDown() override
    {
        if (m_thread.joinable()) {
            m_server->stop(std::chrono::seconds(10));
            m_thread.join();
        }
        testing_support::removeTree(m_dir);
    }

    // call replaces the first "{code}" with a code freshly granted by the demo provider; 6 is the
    // length of "{code}". Each call opens a new client to the fixture's port.
    Answer call(const Call& request)
    {
        std::string form = request.form;
        const auto placeholder = form.find("{code}");
        if (placeholder != std::string::npos) {
            std::string code;
            EXPECT_TRUE(m_demo->grantCode("Vali", code));
            form.replace(placeholder, 6, code);
        }
        httplib::Client client("127.0.0.1", m_port);
        const httplib::Result result = std::string(request.method) == "GET"
            ? client.Get((request.path + (form.empty() ? "" : "?" + form)).c_str())
            : client.Post(request.path.c_str(), form, "application/x-www-form-urlencoded");
        // A missing response becomes status 0 with the body "no answer", so the mismatch prints
        // clearly.
        if (!result)
            return { 0, "", "no answer" };
        return { result->status, result->get_header_value("Content-Type"), result->body };
    }

    std::string m_dir;
    // The clock starts at a fixed time and is never advanced here, which makes the session and
    // code expiries deterministic.
    ManualClock m_clock { 1900000000 };
    std::unique_ptr<Storage> m_inner;
    std::unique_ptr<FailingStorage> m_storage;
    std::unique_ptr<OutboxGateway> m_gateway;
    std::unique_ptr<Accounts> m_accounts;
    std::unique_ptr<DemoSocialProvider> m_demo;
    DemoPaymentProvider m_payments;
    std::unique_ptr<ServerContext> m_context;
    http::Router m_router;
    std::unique_ptr<http::Engine> m_server;
    std::thread m_thread;
    int m_port = 0;
};

} // namespace

// For each route, one named storage operation fails, and the 500 answer must take the exact shape
// its client parses. The routes use five shapes: JSON error, flag object, status list, HTML page
// and plain text.
TEST_F(RouteAnswers, aStorageFailureAnswers500InTheShapeEachClientReads)
{
    const Answer json { 500, jsonType, serverError };
    const Answer flag { 500, jsonType, flagServerError };
    const Answer statusList { 500, jsonType, statusListServerError };
    const Answer page { 500, htmlType, serverErrorPage };
    const Answer text { 500, textType, "server error\n" };
    // This form is shared by the phone confirmation routes that look up a code by phone number.
    const std::string phoneCode = "username=" + std::string(phone) + "&code=12345";
    const struct
    {
        Call call;
        const char* failing;
        Answer wanted;
    } cases[] = {
        { { "GET", "/newapi/ravsal", "" }, "listBooks", json },
        { { "GET", "/newapi/ravsal", "sessionID=live" }, "findSession", json },
        { { "GET", "/newapi/ravsal", "sessionID=live" }, "purchasedBooks", json },
        { { "POST", "/newapi/site/downloadmedia", "sessionID=live&id=1" }, "findSession", json },
        { { "POST", "/newapi/site/downloadmedia", "sessionID=live&id=1" }, "findBook", json },
        { { "POST", "/newapi/site/downloadmedia", "sessionID=live&id=1" }, "purchasedBooks", json },
        { { "GET", "/newapi/news/latest", "sessionID=live&app=4" }, "findSession", flag },
        { { "GET", "/newapi/news/latest", "sessionID=live&app=4" }, "listNews", flag },
        { { "POST", "/newapi/site/login", "username=" + std::string(login) + "&password=" + password },
            "findUserByLogin", json },
        { { "POST", "/newapi/site/login", "username=" + std::string(login) + "&password=" + password }, "insertSession",
            json },
        { { "POST", "/newapi/site/register", "username=new@example.uz&password=secret1&first_name=A" },
            "findUserByLogin", statusList },
        { { "POST", "/newapi/site/registerphone", "username=998907654321&password=secret1&first_name=A" }, "findCode",
            statusList },
        { { "POST", "/newapi/site/confirm", phoneCode }, "findCode", statusList },
        { { "POST", "/newapi/site/forgotpassword", "email=" + std::string(login) }, "findUserByLogin",
            { 500, jsonType, statusListFlagServerError } },
        { { "POST", "/newapi/site/forgotpassphone", "username=" + std::string(phone) }, "findUserByLogin", statusList },
        { { "POST", "/newapi/site/confirmation", phoneCode }, "findCode", statusList },
        { { "POST", "/newapi/site/resetpassonphone",
              "username=" + std::string(phone) + "&password=secret1&confirm_password=secret1" },
            "findCode", statusList },
        { { "GET", "/newapi/site/payment", "id=1&sessionID=live" }, "findBook", page },
        { { "GET", "/newapi/site/payment", "id=1&sessionID=live" }, "findSession", page },
        { { "GET", "/newapi/site/payment", "id=1&sessionID=live" }, "purchasedBooks", page },
        { { "POST", "/newapi/site/payment", "id=1&sessionID=live" }, "claimPurchase", page },
        { { "POST", "/newapi/site/payment", "id=1&sessionID=live&order=0123456789abcdef0123456789abcdef" },
            "findPurchaseByOrder", page },
        { { "GET", "/newapi/site/payment", "id=1&code=" + purchaseCode }, "findPurchaseCode", page },
        { { "POST", "/newapi/site/payment", "id=1&code=" + purchaseCode }, "takePurchaseCode", page },
        { { "POST", "/newapi/site/purchasecode", "sessionID=live&id=1" }, "findSession", json },
        { { "POST", "/newapi/site/purchasecode", "sessionID=live&id=1" }, "findBook", json },
        { { "POST", "/newapi/site/purchasecode", "sessionID=live&id=1" }, "insertPurchaseCode", json },
        { { "POST", "/newapi/site/resendcode", "username=" + std::string(phone) }, "findCode", statusList },
        { { "POST", "/newapi/site/checklogin", "username=" + std::string(login) }, "findUserByLogin", statusList },
        { { "POST", "/newapi/site/checklogin", "username=" + std::string(login) }, "reserveFailure", statusList },
        { { "POST", "/newapi/site/login", "username=" + std::string(login) + "&password=" + password },
            "reserveFailure", json },
        { { "POST", "/newapi/site/logout", "sessionID=live" }, "deleteSession", statusList },
        { { "POST", "/newapi/site/registerphone", "username=998907654321&password=secret1&first_name=A" },
            "reserveFailure", statusList },
        { { "POST", "/newapi/site/resetpassword",
              "login=" + std::string(login) + "&token=abc&password=secret1&confirm_password=secret1" },
            "findCode", page },
        { { "POST", "/tarmix/newapi/checkstate", "state=abcd" }, "takeSocialState", flag },
        { { "GET", "/tarmix/newapi/checkstate", "state=abcd" }, "takeSocialState", flag },
        { { "GET", "/tarmix/newapi/demo", "state=abcd&code={code}" }, "findIdentity", page },
        { { "GET", "/tarmix/newapi/demo", "state=abcd&code={code}" }, "putSocialState", page },
        { { "POST", "/tarmix/newapi/demo/authorize", "state=abcd&name=Vali" }, "putCode", page },
        { { "GET", "/update/checks=100001", "" }, "latestRelease", text },
        { { "GET", "/update/gets=100001", "" }, "latestRelease", text },
        { { "GET", "/update/versions=100001", "" }, "latestRelease", text },
        { { "GET", "/update/checkp=1", "" }, "latestRelease", text },
        { { "GET", "/update/versionp=1", "" }, "latestRelease", text },
    };
    for (const auto& c : cases) {
        // The failure is cleared right after the call and before the next case. EXPECT_EQ does not
        // return early, so the reset always happens.
        m_storage->fail(c.failing);
        const Answer got = call(c.call);
        m_storage->fail("");
        EXPECT_EQ(got, c.wanted) << c.call.method << " " << c.call.path << "?" << c.call.form << " with " << c.failing
                                 << " failing";
    }
}

// Each route is called five ways: with no session, an unknown one, an expired one, a 129-character
// one and the live one. Only the live session counts as signed in, and the three others share one
// refusal per route.
TEST_F(RouteAnswers, aRequestWithoutALiveSessionGetsEachRoutesOwnRefusal)
{
    // The shelf is compared byte for byte, so key order and field values must match the book
    // stored in SetUp exactly.
    const std::string shelf = R"({"data":[{"ID":1,"contents":"","db_version":1,"description":"","image":"",)"
                              R"("isready":1,"price":100,"purchased":0,"title":"Kitob"}]})";
    const Answer notSignedInPage { 401, htmlType,
        pages::message("Сессия топилмади", "Дастурда тизимга қайта киринг ва харидни яна бошланг.") };
    const Answer sessionExpired { 401, jsonType, R"({"error":"Sessiya muddati tugagan, qayta kiring"})" };
    const Answer signInFirst { 200, jsonType, R"({"data":{},"msg":"Avval tizimga kiring","status":false})" };
    const Answer downloadRefused { 200, jsonType,
        R"({"data":{"status":[{"errcode":401,"msg":"Avval tizimga kiring","status":"fail"}]}})" };
    // This is the page the payment route should render for the live session. Its order field is
    // filled from each response below.
    pages::Purchase purchasePage;
    purchasePage.bookId = 1;
    purchasePage.title = "Kitob";
    purchasePage.price = 100;
    purchasePage.sessionId = "live";
    const struct
    {
        Call call;
        Answer withoutSession; // no sessionID at all
        Answer deadSession; // a sessionID that names no live session
        Answer signedIn; // with a live one, the book not bought
    } cases[] = {
        // The shelf and the news refuse a dead session (401) but keep their answers without one.
        { { "GET", "/newapi/ravsal", "" }, { 200, jsonType, shelf }, sessionExpired, { 200, jsonType, shelf } },
        { { "POST", "/newapi/site/downloadmedia", "id=1" }, downloadRefused, downloadRefused,
            { 200, jsonType,
                R"({"data":{"status":[{"errcode":402,"msg":"Kitob sotib olinmagan","status":"fail"}]}})" } },
        { { "GET", "/newapi/news/latest", "app=4" }, signInFirst, sessionExpired,
            { 200, jsonType, R"({"data":{"news":[]},"msg":"","status":true})" } },
        { { "POST", "/newapi/site/purchasecode", "id=1" }, sessionExpired, sessionExpired,
            { 200, jsonType, "" } }, // a fresh code; its answer is checked by the purchase tests
        { { "GET", "/newapi/site/payment", "id=1" }, notSignedInPage, notSignedInPage,
            { 200, htmlType, pages::purchase(purchasePage) } },
        { { "POST", "/newapi/site/payment", "id=1" }, notSignedInPage, notSignedInPage,
            { 200, htmlType, "" } }, // the demo payment goes through; its page is checked by the purchase tests
    };
    for (const auto& c : cases) {
        for (const std::string& session : { std::string(), std::string("nope"), std::string("expired"),
                 std::string(129, 'a'), std::string("live") }) {
            Call request = c.call;
            if (!session.empty())
                request.form += "&sessionID=" + session;
            const Answer got = call(request);
            // No session selects withoutSession, "live" selects signedIn, and every other session
            // selects deadSession.
            Answer wanted = session.empty() ? c.withoutSession : session == "live" ? c.signedIn : c.deadSession;
            const std::string orderField = "name=\"order\" value=\"";
            const auto order = got.body.find(orderField);
            // When a purchase page is expected, the 32 characters after value=" are taken as this
            // response's order number. They must be lowercase hex, and the expected page is
            // rebuilt with them before comparing.
            if (wanted.body == pages::purchase(purchasePage) && order != std::string::npos) {
                // Each page view carries an order number of its own: 32 hexadecimal digits.
                pages::Purchase withOrder = purchasePage;
                withOrder.order = got.body.substr(order + orderField.size(), 32);
                EXPECT_EQ(withOrder.order.find_first_not_of("0123456789abcdef"), std::string::npos);
                wanted.body = pages::purchase(withOrder);
            }
            const std::string where = request.path + "?" + request.form;
            // An empty expected body marks answers checked elsewhere, so only the status and
            // content type are compared here.
            if (wanted.body.empty()) {
                EXPECT_EQ(got.status, wanted.status) << where;
                EXPECT_EQ(got.contentType, wanted.contentType) << where;
            } else {
                EXPECT_EQ(got, wanted) << where;
            }
        }
    }
}
