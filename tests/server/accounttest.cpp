// Accounts over HTTPS: registration by phone and e-mail, SMS codes with expiry and
// attempt limits, sign-in with throttling, recovery, sessions that expire.
#include "serverfixture.h"

namespace {

// The full international form without "+"; the tests also send it as "+998…", as "%2B998…" and as
// the nine local digits, and all must name this one login.
const char* phone = "998901234567";

// A registerphone form with fixed names and type "ravsal"; the profile test expects exactly these
// names back.
httplib::Params phoneForm(const std::string& username, const std::string& password, const std::string& confirm)
{
    return { { "username", username }, { "password", password }, { "confirm_password", confirm },
        { "first_name", "Ali" }, { "last_name", "Valiyev" }, { "type", "ravsal" } };
}

class Accounts : public ServerTest
{
protected:
    // Posts the shared phone and a code and returns the errcode. The default path confirms a
    // registration; recovery passes "/newapi/site/confirmation".
    int confirm(const std::string& code, const char* path = "/newapi/site/confirm")
    {
        return errcode(post(path, httplib::Params { { "username", phone }, { "code", code } }));
    }
    // A five-digit code sure to differ from right: "11111", or "22222" when right is "11111".
    std::string wrongCode(const std::string& right) { return right == "11111" ? "22222" : "11111"; }
};

TEST_F(Accounts, phoneInEveryFormNamesOneAccount)
{
    int64_t registered = 0;
    registerPhone(phone, "secret1");
    // login fills registered with the account's userID, which every form of the number below must
    // also return.
    ASSERT_FALSE(login(phone, "secret1", &registered).empty());
    // "+998…" plus-escaped as "%2B998…", a literal "+" (read as itself by the API), the local number.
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

// The code is five digits, and no account exists until it is confirmed. A wrong code gives 5 and
// the right one 0; the same code sent again gives 4 because it has been used.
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
    // m_clock is the server's clock under the test's control: 5*60+1 = 301 seconds puts the code
    // one second past its life.
    m_clock.advance(5 * 60 + 1);
    // An expired code gives 5, the same as a wrong one, and no account is created.
    EXPECT_EQ(confirm(code), 5);
    EXPECT_TRUE(login(phone, "secret1").empty());
}

TEST_F(Accounts, smsCodeAllowsFiveAttempts)
{
    ASSERT_EQ(errcode(post("/newapi/site/registerphone", phoneForm(phone, "secret1", "secret1"))), 0);
    const std::string code = lastCode(phone);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(confirm(wrongCode(code)), 5);
    // Five wrong attempts use the code up, so the right one is refused as if wrong.
    EXPECT_EQ(confirm(code), 5) << "the right code after five wrong ones is refused";
    // A new code (after the resend interval) works again.
    m_clock.advance(61);
    ASSERT_EQ(errcode(post("/newapi/site/registerphone", phoneForm(phone, "secret1", "secret1"))), 0);
    EXPECT_EQ(confirm(lastCode(phone)), 0);
}

// The first send succeeds and an immediate second one gets 8. Four more at 61-second gaps succeed,
// five in all; the sixth, at 305 seconds, is still within the hour and gets 8. The outbox holds
// exactly the five sent.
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
    // rfind with position 0 is a starts-with test for the argon2id prefix; the next check makes
    // sure no part of the plain password appears in the stored hash.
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
    // The same account then signs in with its address in other capitals.
    EXPECT_FALSE(login("ALI@example.uz", "secret1").empty()) << "e-mail logins ignore case";
}

// Five failures for one login lock it: even the right password gets 429 until 15*60+1 seconds have
// passed. Then 30 failed sign-ins with made-up logins from the same client lock that client, so a
// fresh account's correct sign-in also gets 429.
TEST_F(Accounts, loginIsThrottledPerLoginAndPerAddress)
{
    registerEmail("ali@example.uz", "secret1");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(post("/newapi/site/login", "username=ali%40example.uz&password=wrong")->status, 401);
    const auto locked = post("/newapi/site/login", "username=ali%40example.uz&password=secret1");
    EXPECT_EQ(locked->status, 429) << "even the right password waits";
    EXPECT_TRUE(json(locked).contains("error"));
    m_clock.advance(15 * 60 + 1);
    EXPECT_FALSE(login("ali@example.uz", "secret1").empty());

    // Many logins from one address: the address is throttled too.
    registerEmail("vali@example.uz", "secret1");
    // The answers are ignored; only the number of attempts from this address matters.
    for (int i = 0; i < 30; ++i)
        post("/newapi/site/login", "username=guess" + std::to_string(i) + "%40example.uz&password=x");
    EXPECT_EQ(post("/newapi/site/login", "username=vali%40example.uz&password=secret1")->status, 429);
}

// A session lives 30 days. 30*24*3600+1 = 2592001 seconds later the list with that session answers
// 401 with the exact error body, the list without a session shows the book unbought, and
// downloadmedia with the old session reports "fail".
TEST_F(Accounts, sessionsExpire)
{
    const int64_t book = addBook("Kitob", 1000);
    const std::string session = registerEmail("ali@example.uz", "secret1");
    buy(session, book);
    const std::string list = "/newapi/ravsal?sessionID=" + session;
    EXPECT_EQ(json(get(list))["data"][0]["purchased"], 1);
    m_clock.advance(30 * 24 * 3600 + 1);
    // An expired session is refused, never shown as an account without books.
    const auto expired = get(list);
    EXPECT_EQ(expired->status, 401);
    EXPECT_EQ(expired->body, R"({"error":"Sessiya muddati tugagan, qayta kiring"})");
    EXPECT_EQ(json(get("/newapi/ravsal"))["data"][0]["purchased"], 0) << "without a session: the plain shelf";
    const auto refused = post("/newapi/site/downloadmedia", "sessionID=" + session + "&id=1&dbVersion=1");
    EXPECT_EQ(json(refused)["data"]["status"][0]["status"], "fail");
}

// An unknown number gets 2, and a reset before any confirmed code gets 4. A code requested with an
// escaped "+" goes to the same phone and is checked at /confirmation. Mismatched new passwords get
// 2 and a matching pair 0, which replaces the old password; a second reset gets 4 because the
// confirmation is used up.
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

// An unknown address gets status false and errcode 2; a known one gets a mail whose link page
// answers 200. A forged token is refused with 400, and the link's own query sets a new password
// once, then 400.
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
    // Everything after the link's '?', sent back with the new password fields.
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

// ---------------------------------------------------------------- a literal "+" in the API's fields ---

TEST_F(Accounts, aLiteralPlusInTheApisFieldsIsAPlus)
{
    // Registration sends "+" unescaped; sign-in sends it as "%2B": both name the same password.
    ASSERT_EQ(errcode(post("/newapi/site/registerphone",
                  "username=998901234567&password=abc+def12&confirm_password=abc+def12&first_name=Ali")),
        0);
    // Confirming finishes the phone registration, so both accounts exist for the sign-in cases.
    ASSERT_EQ(errcode(post("/newapi/site/confirm", "username=998901234567&code=" + lastCode(phone))), 0);
    ASSERT_EQ(errcode(post("/newapi/site/register",
                  "username=user+tag@example.com&password=x+y+z+1&confirm_password=x+y+z+1&first_name=Vali")),
        0);
    // "+" and "%2B" both arrive as a plus, while "%20" is a blank, so those cases name another
    // password or login and get 401. The case with an empty body shows sign-in fields are read
    // from the URL's query as well.
    const struct
    {
        const char* path; // the query string, if any, is part of it
        std::string body;
        int status;
    } cases[] = {
        { "/newapi/site/login", "username=998901234567&password=abc%2Bdef12", 200 },
        { "/newapi/site/login", "username=998901234567&password=abc+def12", 200 },
        { "/newapi/site/login", "username=998901234567&password=abc%20def12", 401 },
        { "/newapi/site/login", "username=user%2Btag%40example.com&password=x%2By%2Bz%2B1", 200 },
        { "/newapi/site/login", "username=user+tag@example.com&password=x+y+z+1", 200 },
        { "/newapi/site/login?username=user+tag@example.com&password=x+y+z+1", "", 200 },
        { "/newapi/site/login", "username=user%20tag%40example.com&password=x%2By%2Bz%2B1", 401 },
    };
    for (const auto& c : cases) {
        const auto result = post(c.path, c.body);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status) << c.path << " " << c.body << " " << result->body;
    }
    UserRecord user;
    // The address account is stored with a literal plus in its login.
    ASSERT_EQ(openStorage()->findUserByLogin("user+tag@example.com", user), StoreStatus::Ok);
}

// /resetpassword is the exception: "new+pass1" there sets "new pass1", and the plus spelling no
// longer signs in.
TEST_F(Accounts, aPagesFormStillReadsPlusAsABlank)
{
    // The password-reset page is a browser's form: "+" there is a blank, as every browser encodes it.
    registerEmail("ali@example.uz", "secret1");
    ASSERT_EQ(errcode(post("/newapi/site/forgotpassword", "email=ali%40example.uz")), 0);
    const std::string mail = outbox().back().text;
    // Everything after the first '?' in the mail is taken as the link's query.
    const std::string query = mail.substr(mail.find('?') + 1);
    ASSERT_EQ(
        post("/newapi/site/resetpassword", query + "&password=new+pass1&confirm_password=new+pass1")->status, 200);
    EXPECT_FALSE(login("ali@example.uz", "new pass1").empty());
    EXPECT_TRUE(login("ali@example.uz", "new+pass1").empty());
}

// ------------------------------------------------------------------- throttling and "wait" answers ---

TEST_F(Accounts, throttledSignInAnswers429WithTheSecondsLeft)
{
    // Failures at 0, 60, 120, 180 and 240 seconds leave the clock at 300. The window ends 900
    // seconds after the oldest, so Retry-After is 600; at 899 it is 1, and at 900 the sign-in
    // succeeds.
    registerEmail("ali@example.uz", "secret1");
    // Five failures a minute apart; the window is 15 minutes from the oldest of them.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(post("/newapi/site/login", "username=ali%40example.uz&password=wrong")->status, 401);
        m_clock.advance(60);
    }
    const auto throttled = post("/newapi/site/login", "username=ali%40example.uz&password=secret1");
    ASSERT_TRUE(throttled);
    EXPECT_EQ(throttled->status, 429) << "a wait, not a blocked account (403)";
    EXPECT_EQ(throttled->get_header_value("Retry-After"), "600");
    EXPECT_EQ(throttled->body, R"({"error":"Juda ko'p urinish. Keyinroq qayta urinib ko'ring","retry_after":600})");
    m_clock.advance(599);
    const auto lastSecond = post("/newapi/site/login", "username=ali%40example.uz&password=secret1");
    EXPECT_EQ(lastSecond->status, 429);
    EXPECT_EQ(lastSecond->get_header_value("Retry-After"), "1");
    m_clock.advance(1);
    EXPECT_FALSE(login("ali@example.uz", "secret1").empty()) << "tried again when Retry-After said";
}

TEST_F(Accounts, everyWaitAnswerSaysHowLong)
{
    registerEmail("ali@example.uz", "secret1");
    // Gives retry_after only for errcode 8, -1 when 8 comes without one and -2 for any other
    // errcode, so a wrong kind of answer never matches an expected wait.
    const auto retryAfter = [](const nlohmann::json& answer) {
        const auto& element = answer["data"]["status"][0];
        return element.value("errcode", -1) == 8 ? element.value("retry_after", int64_t(-1)) : int64_t(-2);
    };
    ASSERT_EQ(errcode(post("/newapi/site/registerphone", phoneForm(phone, "secret1", "secret1"))), 0);
    m_clock.advance(20);
    // The resend interval is 60 seconds: 20 seconds in, 40 are left.
    EXPECT_EQ(retryAfter(json(post("/newapi/site/registerphone", phoneForm(phone, "secret1", "secret1")))), 40)
        << "an SMS resent too soon";
    for (int i = 0; i < 4; ++i) {
        m_clock.advance(61);
        ASSERT_EQ(errcode(post("/newapi/site/registerphone", phoneForm(phone, "secret1", "secret1"))), 0);
    }
    m_clock.advance(100);
    // Sends went out at 0, 81, 142, 203 and 264, and the clock is now at 364: 264 + 3600 - 364 =
    // 3500.
    EXPECT_EQ(retryAfter(json(post("/newapi/site/registerphone", phoneForm(phone, "secret1", "secret1")))), 3500)
        << "too many SMS: an hour after the last one";

    ASSERT_EQ(errcode(post("/newapi/site/forgotpassword", "email=ali%40example.uz")), 0);
    m_clock.advance(45);
    const auto mail = json(post("/newapi/site/forgotpassword", "email=ali%40example.uz"));
    // Mail has the same 60-second interval: 45 seconds in, 15 are left, and the status is false.
    EXPECT_EQ(retryAfter(mail), 15) << "an e-mail resent too soon";
    EXPECT_EQ(mail["data"]["status"][0]["status"], false);
    // Answers that are no wait carry no retry_after.
    EXPECT_FALSE(json(post("/newapi/site/register", "username=x"))["data"]["status"][0].contains("retry_after"));
}

// ----------------------------------------------------------------------------------- resending a code ---

TEST_F(Accounts, resendingGivesANewCodeAndKeepsTheRegistration)
{
    ASSERT_EQ(errcode(post("/newapi/site/registerphone", phoneForm(phone, "secret1", "secret1"))), 0);
    const std::string first = lastCode(phone);
    const auto resend = [&](const std::string& body) { return json(post("/newapi/site/resendcode", body)); };
    const auto tooSoon = resend("username=%2B998901234567&type=ravsal");
    EXPECT_EQ(tooSoon["data"]["status"][0]["errcode"], 8);
    // Resending at once is refused with the full 60 seconds.
    EXPECT_EQ(tooSoon["data"]["status"][0]["retry_after"], 60);
    // Wrong entries of the first code are not carried to the next one, and resending is no entry.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(confirm(wrongCode(first)), 5);
    m_clock.advance(60);
    const auto sent = resend("username=+998901234567&type=ravsal");
    // The whole answer is compared, so no extra field may appear.
    EXPECT_EQ(sent, nlohmann::json::parse(R"({"data":{"status":[{"errcode":0,"msg":"SMS yuborildi"}]}})"));
    EXPECT_EQ(outbox().size(), 2u);
    // The new code can equal the first by chance; the old-code check below is then skipped.
    const std::string second = lastCode(phone);
    // Four wrong entries of the new code (the old one among them) leave the fifth for the right one.
    int wrongEntries = 0;
    if (second != first) {
        EXPECT_EQ(confirm(first), 5) << "the old code is replaced";
        ++wrongEntries;
    }
    // Counting the old code as a wrong entry when it differs, the new code takes exactly four
    // wrong entries, and the right one on the fifth attempt still confirms.
    for (; wrongEntries < 4; ++wrongEntries)
        EXPECT_EQ(confirm(wrongCode(second)), 5);
    EXPECT_EQ(confirm(second), 0);
    // The password and names of the registration are the ones first sent.
    EXPECT_FALSE(login(phone, "secret1").empty());
    UserRecord user;
    ASSERT_EQ(openStorage()->findUserByLogin(phone, user), StoreStatus::Ok);
    EXPECT_EQ(user.firstName, "Ali");
    EXPECT_EQ(user.lastName, "Valiyev");
    m_clock.advance(61);
    // Once confirmed, nothing is pending, so a resend gets 4 even after the interval.
    EXPECT_EQ(errcode(post("/newapi/site/resendcode", "username=998901234567")), 4) << "confirmed: nothing pending";
}

// A missing username gives 1, and nothing pending for the asked purpose gives 4. Only the pending
// registration is resent (0), as its second SMS; three more at 61-second gaps make five, and the
// sixth gets 8.
TEST_F(Accounts, resendingAnswersWhatThereIsToResend)
{
    registerPhone("998901111111", "secret1"); // an account, no registration pending
    ASSERT_EQ(errcode(post("/newapi/site/registerphone", phoneForm(phone, "secret1", "secret1"))), 0);
    m_clock.advance(61);
    const struct
    {
        std::string body;
        int errcode;
    } cases[] = {
        { "", 1 },
        { "type=ravsal", 1 },
        { "username=998909999999", 4 }, // never registered
        { "username=998901111111", 4 }, // already confirmed
        { "username=ali%40example.uz", 4 },
        { "username=998901234567&purpose=recover", 4 }, // no recovery asked for
        { "username=998901111111&purpose=recover", 4 },
        { "username=998901234567&purpose=other", 4 },
        { "username=998901234567&type=ravsal", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(errcode(post("/newapi/site/resendcode", c.body)), c.errcode) << c.body;
    // Every SMS counts against the hourly limit, resent or not.
    for (int i = 0; i < 3; ++i) {
        m_clock.advance(61);
        EXPECT_EQ(errcode(post("/newapi/site/resendcode", "username=998901234567")), 0);
    }
    m_clock.advance(61);
    EXPECT_EQ(errcode(post("/newapi/site/resendcode", "username=998901234567")), 8) << "five SMS an hour";
}

// purpose=recover resends a pending recovery code, which /confirmation then accepts. After that,
// the recovery waits for its password: a further resend gets 4, but the reset still succeeds.
TEST_F(Accounts, resendingARecoveryCode)
{
    registerPhone(phone, "secret1");
    ASSERT_EQ(errcode(post("/newapi/site/forgotpassphone", "username=998901234567&type=ravsal")), 0);
    m_clock.advance(61);
    ASSERT_EQ(errcode(post("/newapi/site/resendcode", "username=998901234567&purpose=recover")), 0);
    EXPECT_EQ(confirm(lastCode(phone), "/newapi/site/confirmation"), 0);
    m_clock.advance(61);
    EXPECT_EQ(errcode(post("/newapi/site/resendcode", "username=998901234567&purpose=recover")), 4)
        << "a confirmed recovery waits for its password, not for a code";
    EXPECT_EQ(errcode(post("/newapi/site/resetpassonphone",
                  "username=998901234567&password=newpass1&confirm_password=newpass1")),
        0);
    EXPECT_FALSE(login(phone, "newpass1").empty());
}

// ------------------------------------------------------------------------------ checking a login ---

TEST_F(Accounts, checkingALoginTellsWhetherItIsFree)
{
    registerPhone(phone, "secret1");
    registerEmail("ali@example.uz", "secret1");
    const char* exists = "Bunday foydalanuvchi tarmoqda mavjud";
    const struct
    {
        std::string body;
        int errcode;
        const char* msg;
    } cases[] = {
        { "", 1, "Hamma maydonlarni to'ldiring" },
        { "username=", 1, "Hamma maydonlarni to'ldiring" },
        { "username=998901234567", 3, exists },
        { "username=+998 90 123-45-67", 3, exists },
        { "username=901234567", 3, exists },
        { "username=ALI%40Example.uz", 2, exists },
        { "username=998907777777", 0, "free" },
        { "username=user+tag@example.com", 0, "free" },
        { "username=12345", 4, "Login noto'g'ri" },
        { "username=not+an+address", 4, "Login noto'g'ri" },
    };
    // The whole answer, errcode and msg, must match. A phone number counts as taken in every form,
    // spaced, hyphenated or local (3); an address counts as taken in any capitals (2); a bad login
    // gets 4.
    for (const auto& c : cases) {
        const auto answer = json(post("/newapi/site/checklogin", c.body));
        EXPECT_EQ(answer,
            nlohmann::json({ { "data", { { "status", { { { "errcode", c.errcode }, { "msg", c.msg } } } } } } }))
            << c.body;
    }
}

// Thirty checks from one client, each for a free address, leave the 31st refused with 8 and a
// 900-second wait. A correct sign-in from that client then also gets 429, and 15 minutes later the
// check answers 2 because the address is taken.
TEST_F(Accounts, checkingLoginsCountsAgainstTheAddressLikeFailedSignIns)
{
    registerEmail("ali@example.uz", "secret1");
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(errcode(post("/newapi/site/checklogin", "username=u" + std::to_string(i) + "%40example.uz")), 0);
    const auto refused = json(post("/newapi/site/checklogin", "username=ali%40example.uz"));
    EXPECT_EQ(refused["data"]["status"][0]["errcode"], 8);
    EXPECT_EQ(refused["data"]["status"][0]["retry_after"], 15 * 60);
    EXPECT_EQ(post("/newapi/site/login", "username=ali%40example.uz&password=secret1")->status, 429)
        << "one bucket per address";
    m_clock.advance(15 * 60);
    EXPECT_EQ(errcode(post("/newapi/site/checklogin", "username=ali%40example.uz")), 2);
}

// The profile view reads what the account was registered with, only through a live session.
TEST_F(Accounts, profileAnswersTheRegisteredNameCityAndLogin)
{
    // registerPhone returns the new account's session.
    const std::string session = registerPhone(phone, "secret1");
    const auto answer = post("/newapi/site/profile", "sessionID=" + session);
    ASSERT_EQ(answer->status, 200);
    const auto data = json(answer)["data"];
    EXPECT_EQ(data["first_name"], "Ali");
    EXPECT_EQ(data["last_name"], "Valiyev");
    // The profile's login is the stored bare-digit form.
    EXPECT_EQ(data["login"], "998901234567");
    // An empty body, an unknown session and an empty session id each get 401 with no data.
    for (const std::string& body : { std::string(), std::string("sessionID=nope"), std::string("sessionID=") }) {
        const auto refused = post("/newapi/site/profile", body);
        EXPECT_EQ(refused->status, 401) << body;
        EXPECT_FALSE(json(refused).contains("data")) << body;
    }
}

} // namespace
