// The purchase page: a plain HTML form; paying through the demo provider makes the next
// book list show the book as bought and lets it download.
#include "serverfixture.h"

namespace {

class Purchase : public ServerTest
{
};

TEST_F(Purchase, pageShowsTitlePriceAndAFormThatPays)
{
    const int64_t id = addBook("Odob haqida", 25000);
    const std::string session = registerEmail("ali@example.uz", "secret1");
    const std::string query = "id=" + std::to_string(id) + "&sessionID=" + session;
    const auto page = client()->Get(("/newapi/site/payment?" + query).c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page->body.find("Odob haqida"), std::string::npos);
    EXPECT_NE(page->body.find("25 000 сўм"), std::string::npos);
    EXPECT_NE(page->body.find("<form method=\"post\" action=\"payment\">"), std::string::npos);
    EXPECT_EQ(page->body.find("<script"), std::string::npos);

    EXPECT_EQ(json(get("/newapi/ravsal?sessionID=" + session))["data"][0]["purchased"], 0);
    const auto paid = post("/newapi/site/payment", query);
    ASSERT_EQ(paid->status, 200);
    EXPECT_NE(paid->body.find("Тўлов қабул қилинди"), std::string::npos);
    EXPECT_EQ(json(get("/newapi/ravsal?sessionID=" + session))["data"][0]["purchased"], 1);

    // Paying again neither fails nor charges twice.
    EXPECT_EQ(post("/newapi/site/payment", query)->status, 200);
    std::set<int64_t> bought;
    int64_t userId = 0;
    login("ali@example.uz", "secret1", &userId);
    openStorage()->purchasedBooks(userId, bought);
    EXPECT_EQ(bought, std::set<int64_t>({ id }));
}

TEST_F(Purchase, unknownBookOrSessionShowsAnErrorPage)
{
    const int64_t id = addBook("Kitob", 1000);
    const std::string session = registerEmail("ali@example.uz", "secret1");
    struct Case
    {
        std::string query;
        int status;
    } cases[] = { { "id=999&sessionID=" + session, 404 }, { "id=abc&sessionID=" + session, 404 },
        { "id=" + std::to_string(id) + "&sessionID=nope", 401 }, { "id=" + std::to_string(id), 401 } };
    for (const auto& c : cases) {
        const auto page = client()->Get(("/newapi/site/payment?" + c.query).c_str());
        EXPECT_EQ(page->status, c.status) << c.query;
        EXPECT_NE(page->body.find("<h1>"), std::string::npos);
        EXPECT_EQ(post("/newapi/site/payment", c.query)->status, c.status) << c.query;
    }
    std::set<int64_t> bought;
    openStorage()->purchasedBooks(1, bought);
    EXPECT_TRUE(bought.empty());
}

TEST_F(Purchase, termsPageIsUzbekHtml)
{
    const auto page = client()->Get("/newapi/site/terms");
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("Хизмат кўрсатиш тартиб ва шартлари"), std::string::npos);
}

TEST_F(Purchase, socialProvidersWithoutConfigurationAreNotServed)
{
    // This fixture's folder has no demo setting: no local provider page, no callbacks.
    EXPECT_EQ(client()->Get("/tarmix/newapi/demo/authorize?state=abc")->status, 404);
    EXPECT_EQ(client()->Get("/tarmix/newapi/google?code=x&state=abc")->status, 404);
}

} // namespace
