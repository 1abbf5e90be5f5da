// Social sign-in with the local demo provider: the state check answers without user data
// until the provider's callback has completed that state.
#include "serverfixture.h"

namespace {

class SocialSignIn : public ServerTest
{
protected:
    // The setting is written while no server runs. The restarted server then opens with the demo
    // provider in place.
    void SetUp() override
    {
        ServerTest::SetUp();
        stopServer();
        // The demo configuration is a setting of the data folder, as init-demo writes it.
        openStorage()->putSetting("demo", "1");
        startServer();
    }
    nlohmann::json checkState(const std::string& state)
    {
        // Asks whether a sign-in with this state has completed. A true status carries userid,
        // username and sessid.
        return json(post("/tarmix/newapi/checkstate",
            httplib::Params { { "state", state }, { "os", "t" }, { "ver", "1.0.1" }, { "type", "ravsal" } }));
    }
    // The browser's part: the provider page, its form, the redirect back to our callback.
    httplib::Result signInAs(const std::string& name, const std::string& state, std::string* callback = nullptr)
    {
        // The provider page must embed the state as a hidden form field, so the form post carries
        // it back.
        const auto page = client()->Get(("/tarmix/newapi/demo/authorize?state=" + state).c_str());
        EXPECT_EQ(page->status, 200);
        EXPECT_NE(page->body.find("name=\"state\" value=\"" + state + "\""), std::string::npos);
        const auto redirect = post("/tarmix/newapi/demo/authorize",
            httplib::Params { { "state", state }, { "name", name }, { "redirect_uri", "/tarmix/newapi/demo" } });
        // 303 sends the browser to the callback with a code. Following the Location header is what
        // completes the state.
        EXPECT_EQ(redirect->status, 303);
        const std::string location = redirect->get_header_value("Location");
        EXPECT_EQ(location.rfind("/tarmix/newapi/demo?code=", 0), 0u) << location;
        // Hands back the callback address so a test can replay it.
        if (callback)
            *callback = location;
        return client()->Get(location.c_str());
    }
};

TEST_F(SocialSignIn, stateCompletesOnlyThroughTheProvidersCallback)
{
    const std::string state = "0123456789abcdef";
    // Before the provider's callback has run, the state reports false and carries no session.
    const auto waiting = checkState(state);
    EXPECT_EQ(waiting["status"], false);
    EXPECT_FALSE(waiting["data"].contains("sessid"));

    const auto done = signInAs("Demo Foydalanuvchi", state);
    EXPECT_EQ(done->status, 200);
    EXPECT_NE(done->body.find("Demo Foydalanuvchi"), std::string::npos);

    const auto answer = checkState(state);
    ASSERT_EQ(answer["status"], true) << answer.dump();
    EXPECT_TRUE(answer["data"]["userid"].is_number_integer());
    EXPECT_GT(answer["data"]["userid"].get<int64_t>(), 0);
    EXPECT_FALSE(answer["data"]["username"].get<std::string>().empty());
    // The session from the finished state must work for ordinary API calls. A second check of the
    // same state then reports false.
    const std::string session = answer["data"]["sessid"];
    EXPECT_EQ(json(get("/newapi/news/latest?sessionID=" + session + "&app=4"))["status"], true)
        << "the session works for the other requests";
    EXPECT_EQ(checkState(state)["status"], false) << "a state hands out its session once";
}

TEST_F(SocialSignIn, theSameNameIsNotTheSameAccount)
{
    // Same display name, two separate sign-ins.
    signInAs("Ali", "aaaaaaaaaaaaaaaa");
    signInAs("Ali", "bbbbbbbbbbbbbbbb");
    EXPECT_NE(checkState("aaaaaaaaaaaaaaaa")["data"]["userid"], checkState("bbbbbbbbbbbbbbbb")["data"]["userid"])
        << "the typed name is a display name: typing somebody's name never opens their account";
}

TEST_F(SocialSignIn, codesAndStatesAreSingleUseAndExpire)
{
    std::string callback;
    signInAs("Ali", "cccccccccccccccc", &callback);
    // Replaying a callback that has already been redeemed is refused.
    EXPECT_EQ(client()->Get(callback.c_str())->status, 400) << "a code is redeemed once";
    // A code the provider never issued is refused and does not complete its state.
    EXPECT_EQ(client()->Get("/tarmix/newapi/demo?code=forged&state=dddddddddddddddd")->status, 400);
    EXPECT_EQ(checkState("dddddddddddddddd")["status"], false);

    signInAs("Ali", "eeeeeeeeeeeeeeee");
    // 10 * 60 + 1 = 601 seconds, one second past ten minutes: a finished but unclaimed sign-in
    // must then read as false.
    m_clock.advance(10 * 60 + 1);
    EXPECT_EQ(checkState("eeeeeeeeeeeeeeee")["status"], false) << "an unclaimed sign-in expires";
}

TEST_F(SocialSignIn, badStatesAndUnconfiguredProvidersAreRefused)
{
    // An empty state and one with quotes and SQL text are both refused.
    EXPECT_EQ(checkState("")["status"], false);
    EXPECT_EQ(checkState("'; DROP TABLE users; --")["status"], false);
    // The provider page without a state is a bad request.
    EXPECT_EQ(client()->Get("/tarmix/newapi/demo/authorize")->status, 400);
    // A redirect never leaves this server.
    const auto redirect = post("/tarmix/newapi/demo/authorize",
        httplib::Params {
            { "state", "ffffffffffffffff" }, { "name", "A" }, { "redirect_uri", "https://evil.example/x" } });
    // Even with an outside redirect_uri, the Location still begins with this server's own callback
    // path.
    EXPECT_EQ(redirect->get_header_value("Location").rfind("/tarmix/newapi/demo?", 0), 0u);
}

} // namespace
