// The server against an attacker: forged Host headers, raced sign-in limits, sessions that
// outlive a new password, signing out. Each case is the attack that once got through.
#include "serverfixture.h"

#include "datadir.h"
#include "payments.h"
#include "random.h"

#include <atomic>
#include <chrono>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace {

// Drives the server over HTTP through a Security fixture built on ServerTest, and checks several
// guarantees: links in mail and JSON come from the server's own or configured address and never
// from the Host header, sign-in and SMS limits hold under parallel and spread-out requests,
// password resets and sign-out end sessions, one purchase is charged once, and secrets reach
// neither the database nor the log in clear. The tests rely on the fixture's fake clock m_clock to
// move through rate windows and on outbox() to read the SMS and e-mails sent. Every change to
// m_options is made with the server stopped, and most are followed by startServer(). Helpers in
// the anonymous namespaces build the phone registration form and distinct phone numbers shared by
// several tests.
const char* phone = "998901234567";

// Fixture helpers only; it adds no fields and uses the port, options and clients inherited from
// ServerTest.
class Security : public ServerTest
{
protected:
    // The arguments that serve the test's database from a program of its own.
    std::vector<std::string> servedDatabase() const
    {
        // With no databaseUrl the served program gets no --database flag at all, rather than an
        // empty one.
        if (m_options.databaseUrl.empty())
            return {};
        return { "--database", m_options.databaseUrl };
    }
    // Built only from the loopback address and m_port, so it can never carry anything a request's
    // Host header supplied.
    std::string self() const { return "https://127.0.0.1:" + std::to_string(m_port); }
    int shelfStatus(const std::string& session) const
    {
        // Returns 200 for a live session and 401 for an ended one, as the tests below expect; 0
        // means no response arrived.
        const auto answer = get("/newapi/ravsal?sessionID=" + session);
        return answer ? answer->status : 0;
    }
    // 40 wrong passwords for one login at once, each from its own connection: the answers by status.
    std::map<int, int> parallelWrongPasswords(const std::string& username)
    {
        std::vector<std::thread> threads;
        // Each thread writes only its own slot, so the vector needs no lock, and it outlives every
        // thread because all are joined before it is read.
        std::vector<int> statuses(40, 0);
        for (size_t i = 0; i < statuses.size(); ++i) {
            // username and i are captured by value so each thread keeps its own copy; the password
            // differs per attempt so none can be a repeat.
            threads.emplace_back([this, i, &statuses, username] {
                const auto answer = client()->Post("/newapi/site/login",
                    httplib::Params { { "username", username }, { "password", "wrong" + std::to_string(i) } });
                // A lost connection records 0, which then shows up as its own key in the counts.
                statuses[i] = answer ? answer->status : 0;
            });
        }
        for (auto& thread : threads)
            thread.join();
        // For example {401: 5, 429: 35} when the limit of five tries holds across all 40.
        std::map<int, int> counts;
        for (int status : statuses)
            ++counts[status];
        return counts;
    }
};

// ---------------------------------------------------------------------- links never from Host ---

TEST_F(Security, aForgedHostHeaderNeverEntersALink)
{
    // The registered address receives the reset mails, and the book gives the shelf one image link
    // to inspect.
    registerEmail("ali@example.uz", "secret1");
    addBook("Kitob", 0);
    // The four values cover a bare foreign name, one with a port, one that starts with the
    // loopback address, and one carrying the server's real port.
    for (const std::string& host : std::vector<std::string> { "attacker.example", "attacker.example:443",
             "127.0.0.1.attacker.example", "evil.example:" + std::to_string(m_port) }) {
        // Advancing 61 s before each of the four requests keeps the per-minute mail limit from
        // refusing the later ones.
        m_clock.advance(61); // one reset e-mail a minute
        const auto reset = client()->Post("/newapi/site/forgotpassword", { { "Host", host } }, "email=ali%40example.uz",
            "application/x-www-form-urlencoded");
        ASSERT_TRUE(reset);
        ASSERT_EQ(errcode(reset), 0) << reset->body;
        // back() is the mail this request just caused.
        const std::string mail = outbox().back().text;
        // Both the required prefix and the absence of the foreign names are checked, so a Host
        // value appended after a correct address would still fail.
        EXPECT_NE(mail.find(self() + "/newapi/site/resetpassword?"), std::string::npos) << host << ": " << mail;
        EXPECT_EQ(mail.find("attacker"), std::string::npos) << mail;
        EXPECT_EQ(mail.find("evil"), std::string::npos) << mail;

        const auto shelf = client()->Get("/newapi/ravsal", { { "Host", host } });
        ASSERT_TRUE(shelf);
        const std::string image = json(shelf)["data"][0]["image"];
        // rfind with position 0 tests for a prefix: the cover URL must start with self().
        EXPECT_EQ(image.rfind(self() + "/newapi/cover/", 0), 0u) << host << ": " << image;
    }
}

TEST_F(Security, aConfiguredPublicAddressNamesEveryLink)
{
    // The server is stopped before publicUrl changes and restarted afterwards, so the new address
    // is in effect for the request below.
    stopServer();
    m_options.publicUrl = "https://kitob.example.uz";
    startServer();
    registerEmail("ali@example.uz", "secret1");
    const auto reset = client()->Post("/newapi/site/forgotpassword", { { "Host", "attacker.example" } },
        "email=ali%40example.uz", "application/x-www-form-urlencoded");
    ASSERT_EQ(errcode(reset), 0);
    // The configured address wins over a foreign Host header.
    EXPECT_NE(outbox().back().text.find("https://kitob.example.uz/newapi/site/resetpassword?"), std::string::npos)
        << outbox().back().text;
}

// ------------------------------------------------------------------ the sign-in limit under a race ---

TEST_F(Security, parallelWrongPasswordsAreTriedNoMoreThanTheLimit)
{
    // The production hash (about 0.1 s a try): the time between the check of the limit and the record
    // of a failure that parallel attempts once slipped through.
    stopServer();
    m_options.passwordCost = PasswordCost::Interactive;
    startServer();
    registerEmail("ali@example.uz", "secret1");
    const std::map<int, int> counts = parallelWrongPasswords("ali@example.uz");
    // 5 + 35 = 40: exactly five attempts may reach the password check and answer 401, and every
    // other one must get 429; count() guards the case where a status never appeared, which at()
    // would throw on.
    EXPECT_EQ(counts.count(401) ? counts.at(401) : 0, 5) << "five tries per login in the window";
    EXPECT_EQ(counts.count(429) ? counts.at(429) : 0, 35);
    // Once the limit is reached, even the correct password is refused with 429, so a correct guess
    // cannot slip through inside the window.
    EXPECT_EQ(post("/newapi/site/login", "username=ali%40example.uz&password=secret1")->status, 429)
        << "the right password waits too";
}

TEST_F(Security, aSuccessfulSignInGivesBackItsAddressReservation)
{
    // 30 sign-ins from one address are no failures: the address is never throttled by them.
    registerEmail("ali@example.uz", "secret1");
    // 31 sign-ins, one past the 30 named above; an empty session means the server refused one.
    for (int i = 0; i < 31; ++i)
        ASSERT_FALSE(login("ali@example.uz", "secret1").empty()) << "sign-in " << i;
}

// --------------------------------------------------------------- sessions end with a new password ---

TEST_F(Security, aPasswordResetEndsEverySessionOfTheAccount)
{
    // Both reset paths run the same checks, and each case registers its own account, by phone or
    // by e-mail.
    const struct
    {
        const char* name;
        bool byPhone;
    } cases[] = { { "by phone", true }, { "by e-mail link", false } };
    for (const auto& c : cases) {
        const std::string user = c.byPhone ? std::string(phone) : "ali@example.uz";
        // victim comes from registration and intruder from a second sign-in; both must be live
        // before the reset.
        const std::string victim = c.byPhone ? registerPhone(phone, "secret1") : registerEmail(user, "secret1");
        const std::string intruder = login(user, "secret1");
        ASSERT_EQ(shelfStatus(victim), 200) << c.name;
        ASSERT_EQ(shelfStatus(intruder), 200) << c.name;
        if (c.byPhone) {
            // The phone path takes three steps: request a code, confirm it with the last SMS, then
            // set the new password; each must answer errcode 0.
            ASSERT_EQ(errcode(post("/newapi/site/forgotpassphone", httplib::Params { { "username", phone } })), 0);
            ASSERT_EQ(errcode(post("/newapi/site/confirmation",
                          httplib::Params { { "username", phone }, { "code", lastCode(phone) } })),
                0);
            ASSERT_EQ(errcode(post("/newapi/site/resetpassonphone",
                          httplib::Params {
                              { "username", phone }, { "password", "newpass1" }, { "confirm_password", "newpass1" } })),
                0);
        } else {
            ASSERT_EQ(errcode(post("/newapi/site/forgotpassword", "email=ali%40example.uz")), 0);
            const std::string mail = outbox().back().text;
            // Everything after the first '?' in the mail is taken as the link's query and posted
            // back with the new password.
            const std::string query = mail.substr(mail.find('?') + 1);
            ASSERT_EQ(
                post("/newapi/site/resetpassword", query + "&password=newpass1&confirm_password=newpass1")->status,
                200);
        }
        // Every session opened before the reset answers 401 afterwards, while a fresh sign-in with
        // the new password answers 200.
        EXPECT_EQ(shelfStatus(victim), 401) << c.name;
        EXPECT_EQ(shelfStatus(intruder), 401) << c.name;
        EXPECT_EQ(shelfStatus(login(user, "newpass1")), 200) << c.name << ": the new password signs in";
    }
}

TEST_F(Security, signingOutEndsThatSessionAndAnswersAlikeForEveryName)
{
    // Two sessions of one account: only the one signed out may end.
    const std::string first = registerEmail("ali@example.uz", "secret1");
    const std::string second = login("ali@example.uz", "secret1");
    // The exact body every logout request must get back, byte for byte.
    const std::string signedOut = R"({"data":{"status":[{"errcode":0,"msg":"Tizimdan chiqildi"}]}})";
    // A live session, the same again (no longer live), an unknown one, none at all: one answer.
    for (const std::string& session : { first, first, std::string(64, 'f'), std::string(), std::string(500, 'a') }) {
        // The list holds a live id, the same id again, an unknown 64-character id, an empty one
        // and a 500-character one; identical 200 answers reveal nothing about whether an id
        // existed.
        const auto answer = post("/newapi/site/logout", httplib::Params { { "sessionID", session } });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(answer->body, signedOut) << session;
    }
    // Only the signed-out session ended; the second one answers 200.
    EXPECT_EQ(shelfStatus(first), 401);
    EXPECT_EQ(shelfStatus(second), 200) << "another device stays signed in";
}

} // namespace

// ------------------------------------------------------------- a pending registration is no one else's ---

namespace {

// Registers the shared phone number; password and confirm_password match, so two registrations
// differ only in the password passed in.
httplib::Params registration(const std::string& password)
{
    return { { "username", phone }, { "password", password }, { "confirm_password", password }, { "first_name", "Ali" },
        { "type", "ravsal" } };
}

} // namespace

TEST_F(Security, aPendingRegistrationCannotBeTakenOverWhileItsCodeIsValid)
{
    // The first registration starts at time 0; the expected retry_after values below put its
    // code's expiry at 300 s.
    ASSERT_EQ(errcode(post("/newapi/site/registerphone", registration("victim1"))), 0);
    const struct
    {
        int64_t after; // seconds since the registration
        const char* how;
    } attempts[] = { { 61, "a minute later" }, { 200, "later" }, { 299, "in the code's last second" } };
    // elapsed holds the time already advanced, so each step moves the clock only by the
    // difference: 61, then 139, then 99 s.
    int64_t elapsed = 0;
    for (const auto& attempt : attempts) {
        m_clock.advance(attempt.after - elapsed);
        elapsed = attempt.after;
        const auto answer = json(post("/newapi/site/registerphone", registration("attacker1")));
        const auto& element = answer["data"]["status"][0];
        // Each competing registration with a different password is refused with errcode 8 while
        // the first code is valid.
        EXPECT_EQ(element["errcode"], 8) << attempt.how << ": " << answer.dump();
        // retry_after counts down to the code's expiry: 300 − 61 = 239, 300 − 200 = 100, 300 − 299
        // = 1.
        EXPECT_EQ(element["retry_after"], 300 - attempt.after) << attempt.how << ": until the pending code expires";
    }
    // Only the first registration's SMS was ever sent.
    EXPECT_EQ(outbox().size(), 1u) << "no SMS for the attacker's registration";
    // The victim types the newest code: the account has the victim's password.
    ASSERT_EQ(
        errcode(post("/newapi/site/confirm", httplib::Params { { "username", phone }, { "code", lastCode(phone) } })),
        0);
    EXPECT_FALSE(login(phone, "victim1").empty());
    // Confirming the code gives the account the first password, and the second password does not
    // sign in.
    EXPECT_TRUE(login(phone, "attacker1").empty());
}

TEST_F(Security, theSamePersonRegisteringAgainGetsANewCodeForTheSameRegistration)
{
    ASSERT_EQ(errcode(post("/newapi/site/registerphone", registration("victim1"))), 0);
    // After 61 s the same person repeats the registration with the same password and gets errcode
    // 0 and a second SMS.
    m_clock.advance(61);
    ASSERT_EQ(errcode(post("/newapi/site/registerphone", registration("victim1"))), 0);
    ASSERT_EQ(outbox().size(), 2u);
    ASSERT_EQ(
        errcode(post("/newapi/site/confirm", httplib::Params { { "username", phone }, { "code", lastCode(phone) } })),
        0);
    EXPECT_FALSE(login(phone, "victim1").empty());
}

// ------------------------------------------------------------------------------------ SMS pumping ---

namespace {

std::string numberOf(int i)
{
    // For i below 1000000, 1000000 + i has seven digits and dropping the leading 1 leaves i
    // zero-padded to six; one more '0' makes seven, e.g. i = 42 gives "998900000042".
    const std::string digits = std::to_string(1000000 + i).substr(1);
    return "99890" + std::string(7 - digits.size(), '0') + digits;
}

} // namespace

TEST_F(Security, smsSendsAreLimitedPerAddressAndOverallPerMinuteAndPerDay)
{
    const struct
    {
        const char* name;
        AccountPolicy policy;
        // With the default policy, 10 of the 40 requests in one minute are expected to send, since
        // every request comes from the test's single address.
        int firstMinute; // SMS sent of 40 registrations in the first minute
        int secondMinute; // and of 40 more a minute later
        int64_t minWait; // the smallest retry_after of a refused one in the second minute
    } cases[] = {
        { "per address and minute", [] { return AccountPolicy {}; }(), 10, 10, 1 },
        { "overall per minute",
            [] {
                AccountPolicy p;
                // The per-address limit is raised so that only the overall limit of 7 a minute
                // binds.
                p.smsPerAddressPerMinute = 1000;
                p.smsPerMinute = 7;
                return p;
            }(),
            7, 7, 1 },
        { "per address and day",
            [] {
                AccountPolicy p;
                // 12 a day: 10 go out in the first minute because of the per-minute limit and 2 in
                // the second; the rest wait until the day ends, at least 86400 − 61 = 86339 s.
                p.smsPerAddressPerDay = 12;
                return p;
            }(),
            10, 2, 24 * 3600 - 61 },
        { "overall per day",
            [] {
                AccountPolicy p;
                p.smsPerAddressPerMinute = 1000;
                // The overall 15 a day is used up in the first minute, so the second minute sends
                // nothing.
                p.smsPerDay = 15;
                return p;
            }(),
            15, 0, 24 * 3600 - 61 },
    };
    // next keeps rising across all cases, so no number is ever reused and no number's own limits
    // affect the counts.
    int next = 0;
    for (const auto& c : cases) {
        stopServer();
        m_options.policy = c.policy;
        // Two days forward clears both the minute and the day windows of the previous case.
        m_clock.advance(2 * 24 * 3600); // every counter of the case before has run out
        startServer();
        // Only mail sent within this case is counted at the end.
        const size_t before = outbox().size();
        int64_t smallestWait = INT64_MAX;
        // Sends 40 registrations with fresh numbers and returns how many were accepted; each
        // refusal must be errcode 8 with retry_after of at least 1, and the smallest one is kept.
        const auto attack = [&] {
            int sent = 0;
            for (int i = 0; i < 40; ++i) {
                const std::string number = numberOf(next++);
                const auto answer = json(post("/newapi/site/registerphone",
                    httplib::Params { { "username", number }, { "password", "secret1" }, { "first_name", "A" } }));
                const auto& element = answer["data"]["status"][0];
                if (element["errcode"] == 0) {
                    ++sent;
                    continue;
                }
                EXPECT_EQ(element["errcode"], 8) << c.name << ": " << answer.dump();
                EXPECT_GE(element.value("retry_after", int64_t(0)), 1) << c.name;
                smallestWait = std::min(smallestWait, element.value("retry_after", int64_t(0)));
            }
            return sent;
        };
        EXPECT_EQ(attack(), c.firstMinute) << c.name;
        m_clock.advance(61);
        // Reset so that minWait is compared only against refusals from the second minute.
        smallestWait = INT64_MAX;
        EXPECT_EQ(attack(), c.secondMinute) << c.name;
        EXPECT_GE(smallestWait, c.minWait) << c.name;
        // Each accepted registration sent exactly one SMS, and no refused one sent any.
        EXPECT_EQ(outbox().size() - before, size_t(c.firstMinute + c.secondMinute)) << c.name;
    }
}

TEST_F(Security, recoveryAndResendCountAsSmsOfTheAddress)
{
    stopServer();
    // Two SMS a minute per address, so the two registrations below use up the first minute.
    m_options.policy.smsPerAddressPerMinute = 2;
    startServer();
    ASSERT_EQ(errcode(post("/newapi/site/registerphone",
                  httplib::Params { { "username", phone }, { "password", "secret1" }, { "first_name", "A" } })),
        0);
    ASSERT_EQ(errcode(post("/newapi/site/registerphone",
                  httplib::Params { { "username", numberOf(1) }, { "password", "secret1" }, { "first_name", "A" } })),
        0);
    m_clock.advance(30); // within the minute of the address, after no number's own interval
    // A resend for a number with nothing pending answers errcode 4.
    EXPECT_EQ(errcode(post("/newapi/site/resendcode", httplib::Params { { "username", numberOf(2) } })), 4)
        << "nothing pending: no SMS, nothing counted";
    // 30 + 31 = 61 s after the registrations, a new minute starts for the address, and the two
    // resends below take both of its sends.
    m_clock.advance(31);
    ASSERT_EQ(errcode(post("/newapi/site/resendcode", httplib::Params { { "username", phone } })), 0);
    ASSERT_EQ(errcode(post("/newapi/site/resendcode", httplib::Params { { "username", numberOf(1) } })), 0);
    const auto third = json(post("/newapi/site/forgotpassphone", httplib::Params { { "username", numberOf(3) } }));
    // forgotpassphone for an unregistered number answers errcode 2.
    EXPECT_EQ(third["data"]["status"][0]["errcode"], 2) << "an unknown number sends nothing";
    const auto limited = json(post("/newapi/site/resendcode", httplib::Params { { "username", phone } }));
    // A third SMS-sending request in the minute is refused with errcode 8, so resends count
    // against the same address budget as registrations.
    EXPECT_EQ(limited["data"]["status"][0]["errcode"], 8) << limited.dump();
}

// ------------------------------------------------------------------ client addresses behind a proxy ---

TEST_F(Security, forwardedAddressesCountOnlyFromATrustedProxy)
{
    // The real account belongs to the victim; the failing requests below use invented guessN
    // addresses.
    registerEmail("ali@example.uz", "secret1");
    const struct
    {
        const char* name;
        std::vector<std::string> trusted;
        std::string attacker; // X-Forwarded-For of the attacker's requests; "{n}" differs in each
        std::string victim;
        int victimStatus; // the victim's sign-in after 30 failures of the attacker
    } cases[] = {
        { "through a trusted proxy", { "127.0.0.1" }, "10.0.0.1", "10.0.0.2", 200 },
        { "a forged chain's left part is the attacker's own", { "127.0.0.1" }, "10.9.{n}.1, 10.0.0.1", "10.0.0.2",
            200 },
        { "two trusted proxies", { "127.0.0.1", "10.0.0.9" }, "10.0.0.1, 10.0.0.9", "10.0.0.2, 10.0.0.9", 200 },
        { "from an untrusted peer the header is ignored", {}, "10.0.{n}.1", "10.0.0.2", 429 },
    };
    for (const auto& c : cases) {
        stopServer();
        m_options.trustedProxies = c.trusted;
        // 16 minutes clears the failure window of the case before, and the restart applies the new
        // trusted list.
        m_clock.advance(16 * 60); // the failures of the case before have left the window
        startServer();
        // Sends the given X-Forwarded-For header and returns the status, or 0 when no answer
        // arrived.
        const auto signIn = [&](const std::string& forwarded, const std::string& username, const char* password) {
            const auto answer = client()->Post("/newapi/site/login", { { "X-Forwarded-For", forwarded } },
                "username=" + username + "&password=" + password, "application/x-www-form-urlencoded");
            return answer ? answer->status : 0;
        };
        // 30 failures, each for a different username, so no per-login limit can be what throttles;
        // where the pattern holds {n}, each request also claims a different forwarded address.
        for (int i = 0; i < 30; ++i) {
            std::string forwarded = c.attacker;
            const auto n = forwarded.find("{n}");
            if (n != std::string::npos)
                forwarded.replace(n, 3, std::to_string(i));
            EXPECT_EQ(signIn(forwarded, "guess" + std::to_string(i) + "%40example.uz", "x"), 401) << c.name;
        }
        // A 31st failure, with 99 for {n}, must get 429, so throttling follows the address the
        // server chose to believe and not the varying left part of the chain.
        std::string again = c.attacker;
        if (again.find("{n}") != std::string::npos)
            again.replace(again.find("{n}"), 3, "99");
        EXPECT_EQ(signIn(again, "guess%40example.uz", "x"), 429) << c.name << ": the attacker is throttled";
        // The victim's forwarded address differs, so it signs in with 200; with no trusted proxy
        // every request counts as the same peer, and the victim is throttled too (429).
        EXPECT_EQ(signIn(c.victim, "ali%40example.uz", "secret1"), c.victimStatus) << c.name;
    }
}

// --------------------------------------------------------------------------- one charge per purchase ---

// A provider that counts its charges and takes a moment for each, as an acquirer does.
class CountingPayments : public PaymentProvider
{
public:
    std::string name() const override { return "demo"; }
    // Each charge is counted, and the 50 ms pause widens the overlap between concurrent
    // submissions; the test's regex expects 16 hex digits after "demo-".
    PaymentResult charge(const PaymentRequest&) override
    {
        ++charges;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return { true, "demo-" + secrets::hexToken(8), "" };
    }
    // Atomic because charge can run on several server threads at once; exchange(0) reads and
    // resets it between cases.
    std::atomic<int> charges { 0 };
};

TEST_F(Security, parallelSubmissionsOfOnePurchaseChargeOnce)
{
    // Lives on the test's stack while the server holds its address, hence the stop before the end.
    CountingPayments payments;
    stopServer();
    m_options.payments = &payments;
    startServer();
    // Filled by login with the account's id, which findPurchase needs below.
    int64_t userId = 0;
    registerEmail("ali@example.uz", "secret1");
    const std::string session = login("ali@example.uz", "secret1", &userId);
    const struct
    {
        const char* name;
        bool byPage; // the purchase page's form (one-time code and order number), or an older reader's session
    } cases[] = { { "the page's form", true }, { "a session", false } };
    for (const auto& c : cases) {
        // A fresh book per case, priced 45000, so the second case is not already a finished
        // purchase.
        const int64_t book = addBook(std::string("Kitob ") + c.name, 45000);
        httplib::Params form { { "id", std::to_string(book) }, { "lang", "cyr" } };
        if (c.byPage) {
            // The page path gets a one-time code, loads the payment page with it, and copies the
            // hidden order field into the form.
            const auto code = json(post("/newapi/site/purchasecode",
                httplib::Params { { "sessionID", session }, { "id", std::to_string(book) } }))["data"]["code"];
            ASSERT_TRUE(code.is_string());
            const auto page
                = get("/newapi/site/payment?id=" + std::to_string(book) + "&code=" + code.get<std::string>());
            ASSERT_TRUE(page);
            const std::string field = "name=\"order\" value=\"";
            const auto at = page->body.find(field);
            ASSERT_NE(at, std::string::npos) << page->body;
            form.emplace("code", code.get<std::string>());
            // Takes the 32 characters after value=" as the order number.
            form.emplace("order", page->body.substr(at + field.size(), 32));
        } else {
            form.emplace("sessionID", session);
        }
        // A double click, many times over: 20 submissions of one form at once.
        std::vector<std::string> bodies(20);
        // Zero marks a thread that got no answer.
        std::vector<int> statuses(20, 0);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < bodies.size(); ++i) {
            // All threads read the same form through the reference capture and write only their
            // own index.
            threads.emplace_back([&, i] {
                const auto answer = client()->Post("/newapi/site/payment", form);
                statuses[i] = answer ? answer->status : 0;
                bodies[i] = answer ? answer->body : std::string();
            });
        }
        for (auto& thread : threads)
            thread.join();
        // Exactly one charge reached the provider across all 20 concurrent submissions.
        EXPECT_EQ(payments.charges.exchange(0), 1) << c.name << ": one charge";
        std::set<std::string> references;
        // References are collected from all 20 bodies; a single distinct value shows that every
        // answer reports the same charge.
        const std::regex reference("demo-[0-9a-f]{16}");
        for (size_t i = 0; i < bodies.size(); ++i) {
            EXPECT_EQ(statuses[i], 200) << c.name << ": " << bodies[i];
            for (std::sregex_iterator it(bodies[i].begin(), bodies[i].end(), reference), end; it != end; ++it)
                references.insert(it->str());
        }
        EXPECT_EQ(references.size(), 1u) << c.name << ": one charge";
        PurchaseRecord purchase;
        ASSERT_EQ(openStorage()->findPurchase(userId, book, purchase), StoreStatus::Ok);
        EXPECT_GT(purchase.paidAt, 0);
        EXPECT_EQ(references.count(purchase.reference), 1u) << c.name << ": the charge is the purchase's";
        // The page path stores the scraped order number, and the session path stores none.
        EXPECT_EQ(purchase.orderId, c.byPage ? form.find("order")->second : std::string());
        if (c.byPage) {
            // Submitting the same form after completion answers 200 with the finished purchase's
            // reference.
            const auto again = client()->Post("/newapi/site/payment", form);
            ASSERT_TRUE(again);
            EXPECT_EQ(again->status, 200);
            EXPECT_NE(again->body.find(purchase.reference), std::string::npos)
                << "a repeated submission shows the finished purchase";
        }
    }
    stopServer(); // before the provider goes
    m_options.payments = nullptr;
}

// ---------------------------------------------------------------------------------- secrets at rest ---

TEST_F(Security, sessionsCodesAndResetTokensAreKeptOnlyAsHashes)
{
    // Three secrets come into play: the session from registration, the SMS code, and the reset
    // token from the mail.
    const std::string session = registerEmail("ali@example.uz", "secret1");
    ASSERT_EQ(errcode(post("/newapi/site/registerphone",
                  httplib::Params { { "username", phone }, { "password", "secret1" }, { "first_name", "A" } })),
        0);
    const std::string code = lastCode(phone);
    ASSERT_EQ(errcode(post("/newapi/site/forgotpassword", "email=ali%40example.uz")), 0);
    const std::string mail = outbox().back().text;
    // The token is everything after "token=", so it must close the mail; its 32-character length
    // confirms that nothing trails it.
    const std::string token = mail.substr(mail.find("token=") + 6);
    ASSERT_EQ(token.size(), 32u) << mail;

    // tableRows gives each table's rows as text, so a plain substring search finds any value
    // stored in clear.
    const std::string sessions = tableRows("sessions");
    const std::string codes = tableRows("codes");
    EXPECT_EQ(sessions.find(session), std::string::npos) << "no session id in clear";
    EXPECT_NE(sessions.find(secrets::sha256Hex(session)), std::string::npos) << sessions;
    EXPECT_EQ(codes.find(token), std::string::npos) << "no reset token in clear";
    EXPECT_NE(codes.find(secrets::sha256Hex(token)), std::string::npos) << codes;
    EXPECT_NE(codes.find(secrets::sha256Hex(code)), std::string::npos) << codes;
    // The code is searched with '|' on both sides, so digits that happen to occur inside a hex
    // hash do not count as a match.
    EXPECT_EQ(codes.find("|" + code + "|"), std::string::npos) << "no SMS code in clear";
    // And they still work.
    EXPECT_EQ(get("/newapi/ravsal?sessionID=" + session)->status, 200);
    // Storing only hashes still lets the clear code confirm the registration.
    EXPECT_EQ(errcode(post("/newapi/site/confirm", httplib::Params { { "username", phone }, { "code", code } })), 0);
}

TEST_F(Security, theDatabaseAndTheDataFolderAreTheOwnersAlone)
{
    if (!m_options.databaseUrl.empty())
        return; // PostgreSQL keeps its own files
    // The modes are loosened to 0755 and 0644 while the server is stopped, so the check below
    // shows they were tightened after the restart and a write.
    stopServer();
    ::chmod(m_dir.c_str(), 0755);
    ::chmod(DataDir { m_dir }.database().c_str(), 0644);
    startServer();
    registerEmail("ali@example.uz", "secret1");
    for (const std::string& path : { m_dir, DataDir { m_dir }.database(), DataDir { m_dir }.database() + "-wal" }) {
        struct stat info;
        ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
        // Masking with 077 keeps the group and other bits: 0700 or 0600 pass, while 0644 leaves
        // 044 and fails.
        EXPECT_EQ(info.st_mode & 077, 0u) << path;
    }
}

TEST_F(Security, theLogNamesRecipientsButNeverCodesOrLinks)
{
    const std::string log = m_dir + "/served.log";
    // Runs the server as a program of its own that writes to this log, using the test's database
    // when one is configured.
    testing_support::ServedFolder served(m_dir, false, servedDatabase(), log);
    ASSERT_EQ(errcode(served.post("/newapi/site/registerphone",
                  { { "username", phone }, { "password", "secret1" }, { "first_name", "A" } })),
        0);
    ASSERT_EQ(errcode(served.post("/newapi/site/register",
                  { { "username", "ali@example.uz" }, { "password", "secret1" }, { "first_name", "A" } })),
        0);
    ASSERT_EQ(errcode(served.post("/newapi/site/forgotpassword", { { "email", "ali@example.uz" } })), 0);
    // A clean exit of 0 also means the log is complete before it is read.
    EXPECT_EQ(served.stop(), 0);
    const std::string code = lastCode(phone);
    const std::string mail = outbox().back().text;
    const std::string token = mail.substr(mail.find("token=") + 6);
    const std::string written = testing_support::readFile(log);
    // The log must name both recipients but contain neither the SMS code, nor the reset token, nor
    // any reset link.
    EXPECT_NE(written.find("sms to " + std::string(phone)), std::string::npos) << written;
    EXPECT_NE(written.find("email to ali@example.uz"), std::string::npos) << written;
    EXPECT_EQ(written.find("kodi: " + code), std::string::npos) << written;
    EXPECT_EQ(written.find(token), std::string::npos) << written;
    EXPECT_EQ(written.find("resetpassword?"), std::string::npos) << written;
}

// ------------------------------------------------------------------------------- log lines and pages ---

TEST_F(Security, aRequestCannotForgeALogLine)
{
    const std::string log = m_dir + "/forged.log";
    testing_support::ServedFolder served(m_dir, false, servedDatabase(), log);
    // The three paths carry an encoded line feed, a carriage return with a line feed, and an
    // escape byte, each followed by text that imitates a log line or a screen-clearing sequence.
    for (const char* path : { "/newapi/x%0A2001-01-01%2000:00:00%20[I]%20[http]%20forged",
             "/newapi/x%0D%0A2001-01-01%20[I]%20[http]%20forged", "/newapi/x%1B[2Jcleared" })
        ASSERT_TRUE(served.client()->Get(path)) << path;
    EXPECT_EQ(served.stop(), 0);
    const std::string written = testing_support::readFile(log);
    std::istringstream lines(written);
    std::string line;
    int logged = 0;
    while (std::getline(lines, line)) {
        // No line may start with the date written into the paths, which shows the line breaks were
        // not written raw.
        EXPECT_NE(line.rfind("2001-01-01", 0), 0u) << "a forged line: " << line;
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << "a terminal sequence: " << line;
        // A bool added to an int counts each line that shows the path with its control byte
        // written as text; "\\x0" matches the line-feed and carriage-return forms alike.
        logged += line.find("/newapi/x\\x0") != std::string::npos || line.find("/newapi/x\\x1b") != std::string::npos;
    }
    // Each of the three requests is logged on exactly one line.
    EXPECT_EQ(logged, 3) << written;
}

TEST_F(Security, pagesWithSessionsAndCodesAreNeitherCachedNorFramedNorReferred)
{
    const std::string session = registerEmail("ali@example.uz", "secret1");
    const int64_t book = addBook("Kitob", 45000);
    ASSERT_EQ(errcode(post("/newapi/site/forgotpassword", "email=ali%40example.uz")), 0);
    const std::string mail = outbox().back().text;
    const std::string reset = mail.substr(mail.find("/newapi/site/resetpassword?"));
    const auto code = json(post("/newapi/site/purchasecode",
        httplib::Params { { "sessionID", session }, { "id", std::to_string(book) } }))["data"]["code"];
    ASSERT_TRUE(code.is_string());
    // Four pages: payment by session, payment by one-time code, the reset link, and a payment page
    // with id 999 and session x, which must carry the same headers.
    for (const std::string& path : { "/newapi/site/payment?id=" + std::to_string(book) + "&sessionID=" + session,
             "/newapi/site/payment?id=" + std::to_string(book) + "&code=" + code.get<std::string>(), reset,
             std::string("/newapi/site/payment?id=999&sessionID=x") }) {
        const auto page = client()->Get(path.c_str());
        ASSERT_TRUE(page) << path;
        // no-store keeps session ids and codes out of caches, and no-referrer keeps them out of
        // Referer headers.
        EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store") << path;
        EXPECT_EQ(page->get_header_value("Referrer-Policy"), "no-referrer") << path;
        EXPECT_EQ(page->get_header_value("X-Frame-Options"), "DENY") << path;
        const std::string policy = page->get_header_value("Content-Security-Policy");
        // Both directives must be present within the policy; other directives may appear around
        // them.
        EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << path;
        EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << path;
    }
}

TEST_F(Security, expiredFailureCountersArePurged)
{
    // Three failures for three different logins, each answering 401, create rows in the failures
    // table.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(
            post("/newapi/site/login", "username=x" + std::to_string(i) + "%40example.uz&password=x")->status, 401);
    EXPECT_NE(tableRows("failures"), "");
    // A day and 61 s later, the old rows are past any window, and the next failure must remove
    // them.
    m_clock.advance(24 * 3600 + 61);
    EXPECT_EQ(post("/newapi/site/login", "username=y%40example.uz&password=x")->status, 401);
    const std::string rows = tableRows("failures");
    EXPECT_EQ(rows.find("x0@"), std::string::npos) << rows;
    // The x0 row is gone while the new y row remains, so expired counters are removed and the new
    // failure is still recorded.
    EXPECT_NE(rows.find("y@example.uz"), std::string::npos) << rows;
}
