// The server against an attacker: forged Host headers, raced sign-in limits, sessions that
// outlive a new password, signing out. Each case is the attack that once got through.
#include "serverfixture.h"

#include <atomic>
#include <map>

namespace {

const char* phone = "998901234567";

class Security : public ServerTest
{
protected:
    std::string self() const { return "https://127.0.0.1:" + std::to_string(m_port); }
    int shelfStatus(const std::string& session) const
    {
        const auto answer = get("/newapi/ravsal?sessionID=" + session);
        return answer ? answer->status : 0;
    }
    // 40 wrong passwords for one login at once, each from its own connection: the answers by status.
    std::map<int, int> parallelWrongPasswords(const std::string& username)
    {
        std::vector<std::thread> threads;
        std::vector<int> statuses(40, 0);
        for (size_t i = 0; i < statuses.size(); ++i) {
            threads.emplace_back([this, i, &statuses, username] {
                const auto answer = client()->Post("/newapi/site/login",
                    httplib::Params { { "username", username }, { "password", "wrong" + std::to_string(i) } });
                statuses[i] = answer ? answer->status : 0;
            });
        }
        for (auto& thread : threads)
            thread.join();
        std::map<int, int> counts;
        for (int status : statuses)
            ++counts[status];
        return counts;
    }
};

// ---------------------------------------------------------------------- links never from Host ---

TEST_F(Security, aForgedHostHeaderNeverEntersALink)
{
    registerEmail("ali@example.uz", "secret1");
    addBook("Kitob", 0);
    for (const std::string& host : std::vector<std::string> { "attacker.example", "attacker.example:443",
             "127.0.0.1.attacker.example", "evil.example:" + std::to_string(m_port) }) {
        m_clock.advance(61); // one reset e-mail a minute
        const auto reset = client()->Post("/newapi/site/forgotpassword", { { "Host", host } }, "email=ali%40example.uz",
            "application/x-www-form-urlencoded");
        ASSERT_TRUE(reset);
        ASSERT_EQ(errcode(reset), 0) << reset->body;
        const std::string mail = outbox().back().text;
        EXPECT_NE(mail.find(self() + "/newapi/site/resetpassword?"), std::string::npos) << host << ": " << mail;
        EXPECT_EQ(mail.find("attacker"), std::string::npos) << mail;
        EXPECT_EQ(mail.find("evil"), std::string::npos) << mail;

        const auto shelf = client()->Get("/newapi/ravsal", { { "Host", host } });
        ASSERT_TRUE(shelf);
        const std::string image = json(shelf)["data"][0]["image"];
        EXPECT_EQ(image.rfind(self() + "/newapi/cover/", 0), 0u) << host << ": " << image;
    }
}

TEST_F(Security, aConfiguredPublicAddressNamesEveryLink)
{
    stopServer();
    m_options.publicUrl = "https://kitob.example.uz";
    startServer();
    registerEmail("ali@example.uz", "secret1");
    const auto reset = client()->Post("/newapi/site/forgotpassword", { { "Host", "attacker.example" } },
        "email=ali%40example.uz", "application/x-www-form-urlencoded");
    ASSERT_EQ(errcode(reset), 0);
    EXPECT_NE(outbox().back().text.find("https://kitob.example.uz/newapi/site/resetpassword?"), std::string::npos)
        << outbox().back().text;
}

// ------------------------------------------------------------------ the sign-in limit under a race ---

TEST_F(Security, parallelWrongPasswordsAreTriedNoMoreThanTheLimit)
{
    registerEmail("ali@example.uz", "secret1");
    const std::map<int, int> counts = parallelWrongPasswords("ali@example.uz");
    EXPECT_EQ(counts.count(401) ? counts.at(401) : 0, 5) << "five tries per login in the window";
    EXPECT_EQ(counts.count(429) ? counts.at(429) : 0, 35);
    EXPECT_EQ(post("/newapi/site/login", "username=ali%40example.uz&password=secret1")->status, 429)
        << "the right password waits too";
}

TEST_F(Security, aSuccessfulSignInGivesBackItsAddressReservation)
{
    // 30 sign-ins from one address are no failures: the address is never throttled by them.
    registerEmail("ali@example.uz", "secret1");
    for (int i = 0; i < 31; ++i)
        ASSERT_FALSE(login("ali@example.uz", "secret1").empty()) << "sign-in " << i;
}

// --------------------------------------------------------------- sessions end with a new password ---

TEST_F(Security, aPasswordResetEndsEverySessionOfTheAccount)
{
    const struct
    {
        const char* name;
        bool byPhone;
    } cases[] = { { "by phone", true }, { "by e-mail link", false } };
    for (const auto& c : cases) {
        const std::string user = c.byPhone ? std::string(phone) : "ali@example.uz";
        const std::string victim = c.byPhone ? registerPhone(phone, "secret1") : registerEmail(user, "secret1");
        const std::string intruder = login(user, "secret1");
        ASSERT_EQ(shelfStatus(victim), 200) << c.name;
        ASSERT_EQ(shelfStatus(intruder), 200) << c.name;
        if (c.byPhone) {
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
            const std::string query = mail.substr(mail.find('?') + 1);
            ASSERT_EQ(
                post("/newapi/site/resetpassword", query + "&password=newpass1&confirm_password=newpass1")->status,
                200);
        }
        EXPECT_EQ(shelfStatus(victim), 401) << c.name;
        EXPECT_EQ(shelfStatus(intruder), 401) << c.name;
        EXPECT_EQ(shelfStatus(login(user, "newpass1")), 200) << c.name << ": the new password signs in";
    }
}

TEST_F(Security, signingOutEndsThatSessionAndAnswersAlikeForEveryName)
{
    const std::string first = registerEmail("ali@example.uz", "secret1");
    const std::string second = login("ali@example.uz", "secret1");
    const std::string signedOut = R"({"data":{"status":[{"errcode":0,"msg":"Tizimdan chiqildi"}]}})";
    // A live session, the same again (no longer live), an unknown one, none at all: one answer.
    for (const std::string& session : { first, first, std::string(64, 'f'), std::string(), std::string(500, 'a') }) {
        const auto answer = post("/newapi/site/logout", httplib::Params { { "sessionID", session } });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(answer->body, signedOut) << session;
    }
    EXPECT_EQ(shelfStatus(first), 401);
    EXPECT_EQ(shelfStatus(second), 200) << "another device stays signed in";
}

} // namespace

// ------------------------------------------------------------- a pending registration is no one else's ---

namespace {

httplib::Params registration(const std::string& password)
{
    return { { "username", phone }, { "password", password }, { "confirm_password", password }, { "first_name", "Ali" },
        { "type", "ravsal" } };
}

} // namespace

TEST_F(Security, aPendingRegistrationCannotBeTakenOverWhileItsCodeIsValid)
{
    ASSERT_EQ(errcode(post("/newapi/site/registerphone", registration("victim1"))), 0);
    const struct
    {
        int64_t after; // seconds since the registration
        const char* how;
    } attempts[] = { { 61, "a minute later" }, { 200, "later" }, { 299, "in the code's last second" } };
    int64_t elapsed = 0;
    for (const auto& attempt : attempts) {
        m_clock.advance(attempt.after - elapsed);
        elapsed = attempt.after;
        const auto answer = json(post("/newapi/site/registerphone", registration("attacker1")));
        const auto& element = answer["data"]["status"][0];
        EXPECT_EQ(element["errcode"], 8) << attempt.how << ": " << answer.dump();
        EXPECT_EQ(element["retry_after"], 300 - attempt.after) << attempt.how << ": until the pending code expires";
    }
    EXPECT_EQ(outbox().size(), 1u) << "no SMS for the attacker's registration";
    // The victim types the newest code: the account has the victim's password.
    ASSERT_EQ(
        errcode(post("/newapi/site/confirm", httplib::Params { { "username", phone }, { "code", lastCode(phone) } })),
        0);
    EXPECT_FALSE(login(phone, "victim1").empty());
    EXPECT_TRUE(login(phone, "attacker1").empty());
}

TEST_F(Security, theSamePersonRegisteringAgainGetsANewCodeForTheSameRegistration)
{
    ASSERT_EQ(errcode(post("/newapi/site/registerphone", registration("victim1"))), 0);
    m_clock.advance(61);
    ASSERT_EQ(errcode(post("/newapi/site/registerphone", registration("victim1"))), 0);
    ASSERT_EQ(outbox().size(), 2u);
    ASSERT_EQ(
        errcode(post("/newapi/site/confirm", httplib::Params { { "username", phone }, { "code", lastCode(phone) } })),
        0);
    EXPECT_FALSE(login(phone, "victim1").empty());
}
