// Accounts over HTTPS: registration by phone and e-mail, SMS codes with expiry and
// attempt limits, sign-in with throttling, recovery, sessions that expire.
#include "serverfixture.h"

namespace {

const char* phone = "998901234567";

httplib::Params phoneForm(const std::string& username, const std::string& password, const std::string& confirm)
{
    return { { "username", username }, { "password", password }, { "confirm_password", confirm },
        { "first_name", "Ali" }, { "last_name", "Valiyev" }, { "type", "ravsal" } };
}

class Accounts : public ServerTest
{
protected:
    int confirm(const std::string& code, const char* path = "/newapi/site/confirm")
    {
        return errcode(post(path, httplib::Params { { "username", phone }, { "code", code } }));
    }
    std::string wrongCode(const std::string& right) { return right == "11111" ? "22222" : "11111"; }
};

TEST_F(Accounts, phoneInEveryFormNamesOneAccount)
{
    int64_t registered = 0;
    registerPhone(phone, "secret1");
    ASSERT_FALSE(login(phone, "secret1", &registered).empty());
    // "+998…" plus-escaped as "%2B998…", a literal "+" that decodes as a blank, the local number.
    for (const std::string body : { "username=%2B998901234567&password=secret1",
             "username=+998901234567&password=secret1", "username=901234567&password=secret1" }) {
        const auto answer = json(post("/newapi/site/login", body));
        ASSERT_TRUE(answer.contains("data")) << body << " " << answer.dump();
        EXPECT_EQ(answer["data"]["userID"], registered) << body;
        EXPECT_EQ(answer["data"]["sessionID"].get<std::string>().size(), 64u);
    }
    // Registering the number again in any form: errcode 3, the reader's "user exists".
    EXPECT_EQ(errcode(post("/newapi/site/registerphone", phoneForm("+998901234567", "secret2", "secret2"))), 3);
}

TEST_F(Accounts, smsCodeIsFiveDigitsAndOnlyTheRightOneConfirms)
{
    ASSERT_EQ(errcode(post("/newapi/site/registerphone", phoneForm(phone, "secret1", "secret1"))), 0);
    const std::string code = lastCode(phone);
    ASSERT_EQ(code.size(), 5u);
    EXPECT_TRUE(std::all_of(code.begin(), code.end(), ::isdigit));
    EXPECT_TRUE(login(phone, "secret1").empty()) << "no account before the code is confirmed";
    EXPECT_EQ(confirm(wrongCode(code)), 5);
    EXPECT_EQ(confirm(code), 0);
    EXPECT_FALSE(login(phone, "secret1").empty());
    EXPECT_EQ(confirm(code), 4) << "a code confirms once";
}

TEST_F(Accounts, smsCodeExpiresAfterFiveMinutes)
{
    ASSERT_EQ(errcode(post("/newapi/site/registerphone", phoneForm(phone, "secret1", "secret1"))), 0);
    const std::string code = lastCode(phone);
    m_clock.advance(5 * 60 + 1);
    EXPECT_EQ(confirm(code), 5);
    EXPECT_TRUE(login(phone, "secret1").empty());
}

TEST_F(Accounts, smsCodeAllowsFiveAttempts)
{
    ASSERT_EQ(errcode(post("/newapi/site/registerphone", phoneForm(phone, "secret1", "secret1"))), 0);
    const std::string code = lastCode(phone);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(confirm(wrongCode(code)), 5);
    EXPECT_EQ(confirm(code), 5) << "the right code after five wrong ones is refused";
    // A new code (after the resend interval) works again.
    m_clock.advance(61);
    ASSERT_EQ(errcode(post("/newapi/site/registerphone", phoneForm(phone, "secret1", "secret1"))), 0);
    EXPECT_EQ(confirm(lastCode(phone)), 0);
}

TEST_F(Accounts, smsSendingIsThrottled)
{
    ASSERT_EQ(errcode(post("/newapi/site/registerphone", phoneForm(phone, "secret1", "secret1"))), 0);
    EXPECT_EQ(errcode(post("/newapi/site/registerphone", phoneForm(phone, "secret1", "secret1"))), 8);
    for (int i = 0; i < 4; ++i) {
        m_clock.advance(61);
        EXPECT_EQ(errcode(post("/newapi/site/registerphone", phoneForm(phone, "secret1", "secret1"))), 0);
    }
    m_clock.advance(61);
    EXPECT_EQ(errcode(post("/newapi/site/registerphone", phoneForm(phone, "secret1", "secret1"))), 8)
        << "at most five SMS an hour";
    EXPECT_EQ(outbox().size(), 5u);
}

TEST_F(Accounts, registrationErrorCodesAreTheOnesTheReaderMaps)
{
    struct Case
    {
        const char* path;
        httplib::Params form;
        int errcode;
    } cases[] = {
        { "/newapi/site/register", { { "username", "a@example.uz" }, { "password", "secret1" } }, 1 },
        { "/newapi/site/register",
            { { "username", "a@example.uz" }, { "password", "secret1" }, { "confirm_password", "secret2" },
                { "first_name", "A" } },
            3 },
        { "/newapi/site/register",
            { { "username", "not-an-address" }, { "password", "secret1" }, { "first_name", "A" } }, 4 },
        { "/newapi/site/register", { { "username", "a@example.uz" }, { "password", "short" }, { "first_name", "A" } },
            6 },
        { "/newapi/site/register", { { "username", "a@example.uz" }, { "password", "secret1" }, { "first_name", "A" } },
            0 },
        { "/newapi/site/register", { { "username", "A@Example.UZ" }, { "password", "secret9" }, { "first_name", "B" } },
            2 },
        { "/newapi/site/registerphone", phoneForm(phone, "secret1", "other11"), 2 },
        { "/newapi/site/registerphone", phoneForm("a@example.uz", "secret1", "secret1"), 4 },
        { "/newapi/site/registerphone", { { "username", phone } }, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(errcode(post(c.path, c.form)), c.errcode) << c.path << " " << c.form.begin()->second;
}

TEST_F(Accounts, passwordsAreKeptOnlyAsArgon2idHashes)
{
    registerEmail("hash@example.uz", "very secret password");
    UserRecord user;
    ASSERT_EQ(openStorage()->findUserByLogin("hash@example.uz", user), StoreStatus::Ok);
    const std::string hash = user.passwordHash;
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    EXPECT_EQ(hash.find("very secret"), std::string::npos);
}

TEST_F(Accounts, wrongPasswordAnswers401WithError)
{
    registerEmail("ali@example.uz", "secret1");
    const auto result
        = post("/newapi/site/login", httplib::Params { { "username", "ali@example.uz" }, { "password", "nope" } });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 401);
    EXPECT_TRUE(json(result).contains("error"));
    EXPECT_FALSE(json(result).contains("data"));
    EXPECT_FALSE(login("ALI@example.uz", "secret1").empty()) << "e-mail logins ignore case";
}

TEST_F(Accounts, loginIsThrottledPerLoginAndPerAddress)
{
    registerEmail("ali@example.uz", "secret1");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(post("/newapi/site/login", "username=ali%40example.uz&password=wrong")->status, 401);
    const auto locked = post("/newapi/site/login", "username=ali%40example.uz&password=secret1");
    EXPECT_EQ(locked->status, 403) << "even the right password waits";
    EXPECT_TRUE(json(locked).contains("error"));
    m_clock.advance(15 * 60 + 1);
    EXPECT_FALSE(login("ali@example.uz", "secret1").empty());

    // Many logins from one address: the address is throttled too.
    registerEmail("vali@example.uz", "secret1");
    for (int i = 0; i < 30; ++i)
        post("/newapi/site/login", "username=guess" + std::to_string(i) + "%40example.uz&password=x");
    EXPECT_EQ(post("/newapi/site/login", "username=vali%40example.uz&password=secret1")->status, 403);
}

TEST_F(Accounts, sessionsExpire)
{
    const int64_t book = addBook("Kitob", 1000);
    const std::string session = registerEmail("ali@example.uz", "secret1");
    buy(session, book);
    const std::string list = "/newapi/ravsal?sessionID=" + session;
    EXPECT_EQ(json(get(list))["data"][0]["purchased"], 1);
    m_clock.advance(30 * 24 * 3600 + 1);
    EXPECT_EQ(json(get(list))["data"][0]["purchased"], 0);
    const auto refused = post("/newapi/site/downloadmedia", "sessionID=" + session + "&id=1&dbVersion=1");
    EXPECT_EQ(json(refused)["data"]["status"][0]["status"], "fail");
}

TEST_F(Accounts, recoveryByPhoneSetsANewPassword)
{
    registerPhone(phone, "secret1");
    EXPECT_EQ(errcode(post("/newapi/site/forgotpassphone", "username=998909999999&type=ravsal")), 2);
    EXPECT_EQ(
        errcode(post("/newapi/site/resetpassonphone",
            httplib::Params { { "username", phone }, { "password", "newpass1" }, { "confirm_password", "newpass1" } })),
        4)
        << "no new password before the code is confirmed";
    ASSERT_EQ(errcode(post("/newapi/site/forgotpassphone", "username=%2B998901234567&type=ravsal")), 0);
    const std::string code = lastCode(phone);
    EXPECT_EQ(confirm(wrongCode(code), "/newapi/site/confirmation"), 5);
    EXPECT_EQ(confirm(code, "/newapi/site/confirmation"), 0);
    EXPECT_EQ(errcode(post("/newapi/site/resetpassonphone",
                  httplib::Params { { "username", "+998901234567" }, { "password", "newpass1" },
                      { "confirm_password", "newpass2" } })),
        2);
    EXPECT_EQ(errcode(post("/newapi/site/resetpassonphone",
                  httplib::Params { { "username", "+998901234567" }, { "password", "newpass1" },
                      { "confirm_password", "newpass1" } })),
        0);
    EXPECT_TRUE(login(phone, "secret1").empty());
    EXPECT_FALSE(login(phone, "newpass1").empty());
    EXPECT_EQ(
        errcode(post("/newapi/site/resetpassonphone",
            httplib::Params { { "username", phone }, { "password", "again123" }, { "confirm_password", "again123" } })),
        4)
        << "one confirmation sets one password";
}

TEST_F(Accounts, recoveryByEmailSendsALinkToAResetPage)
{
    registerEmail("ali@example.uz", "secret1");
    const auto unknown = json(post("/newapi/site/forgotpassword", "email=nobody%40example.uz"));
    EXPECT_EQ(unknown["data"]["status"][0]["status"], false);
    EXPECT_EQ(unknown["data"]["status"][0]["errcode"], 2);
    const auto known = json(post("/newapi/site/forgotpassword", "email=ali%40example.uz"));
    EXPECT_EQ(known["data"]["status"][0]["status"], true);

    const auto mail = outbox().back();
    EXPECT_EQ(mail.recipient, "ali@example.uz");
    const auto at = mail.text.find("/newapi/site/resetpassword?");
    ASSERT_NE(at, std::string::npos) << mail.text;
    const std::string link = mail.text.substr(at);
    const auto page = get(link);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    const std::string query = link.substr(link.find('?') + 1);
    EXPECT_EQ(post("/newapi/site/resetpassword",
                  "login=ali%40example.uz&token=forged&password=newpass1&confirm_password=newpass1")
                  ->status,
        400);
    EXPECT_EQ(post("/newapi/site/resetpassword", query + "&password=newpass1&confirm_password=newpass1")->status, 200);
    EXPECT_FALSE(login("ali@example.uz", "newpass1").empty());
    EXPECT_EQ(post("/newapi/site/resetpassword", query + "&password=other123&confirm_password=other123")->status, 400)
        << "a link works once";
}

} // namespace
