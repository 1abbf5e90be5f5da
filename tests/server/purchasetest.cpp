// The purchase page: a plain HTML form; paying through the demo provider makes the next
// book list show the book as bought and lets it download.
#include "random.h"
#include "serverfixture.h"

#include <algorithm>
#include <cctype>

namespace {

class Purchase : public ServerTest
{
};

// The GET renders the book's title, its price and a form that posts back to the same path, with no
// script element. The POST then turns the shelf entry's purchased flag from 0 to 1. For example, a
// price of 25000 is expected to appear as "25 000" followed by the currency word.
TEST_F(Purchase, pageShowsTitlePriceAndAFormThatPays)
{
    const int64_t id = addBook("Odob haqida", 25000);
    const std::string session = registerEmail("ali@example.uz", "secret1");
    // One query string serves as both the GET's query and the POST's form body, so both requests
    // carry the same book id and session.
    const std::string query = "id=" + std::to_string(id) + "&sessionID=" + session;
    const auto page = client()->Get(("/newapi/site/payment?" + query).c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page->body.find("Odob haqida"), std::string::npos);
    EXPECT_NE(page->body.find("25 000 сўм"), std::string::npos);
    EXPECT_NE(page->body.find("<form method=\"post\" action=\"payment\">"), std::string::npos);
    // No script may appear on the page, so paying has to work through the plain form alone.
    EXPECT_EQ(page->body.find("<script"), std::string::npos);

    // Only one book has been added, so the first shelf entry is that book.
    EXPECT_EQ(json(get("/newapi/ravsal?sessionID=" + session))["data"][0]["purchased"], 0);
    const auto paid = post("/newapi/site/payment", query);
    ASSERT_EQ(paid->status, 200);
    EXPECT_NE(paid->body.find("Тўлов қабул қилинди"), std::string::npos);
    EXPECT_EQ(json(get("/newapi/ravsal?sessionID=" + session))["data"][0]["purchased"], 1);

    // Paying again neither fails nor charges twice.
    EXPECT_EQ(post("/newapi/site/payment", query)->status, 200);
    // The purchases are read straight from storage rather than through a route, so the check does
    // not depend on how the shelf presents them.
    std::set<int64_t> bought;
    int64_t userId = 0;
    // login is used here only to fill userId; the session it opens is not needed.
    login("ali@example.uz", "secret1", &userId);
    openStorage()->purchasedBooks(userId, bought);
    EXPECT_EQ(bought, std::set<int64_t>({ id }));
}

// Each case is sent as both GET and POST. An unknown or non-numeric id answers 404, and a wrong or
// missing session answers 401. Every refusal is still a full HTML page with a heading.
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
        // An h1 heading marks each refusal as a rendered page rather than a bare status.
        EXPECT_NE(page->body.find("<h1>"), std::string::npos);
        EXPECT_EQ(post("/newapi/site/payment", c.query)->status, c.status) << c.query;
    }
    std::set<int64_t> bought;
    // None of the refused POSTs may leave a purchase recorded for user id 1.
    openStorage()->purchasedBooks(1, bought);
    EXPECT_TRUE(bought.empty());
}

// Only the status and one heading string in Cyrillic are checked.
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
    // Both the demo provider's own authorize page and another provider's callback path answer 404
    // in this fixture.
    EXPECT_EQ(client()->Get("/tarmix/newapi/google?code=x&state=abc")->status, 404);
}

// ---------------------------------------------------------------- the one-time purchase code ---

class PurchaseCode : public ServerTest
{
protected:
    // askCode posts the session and book id to the purchase-code route and checks the status,
    // which is 200 unless the caller says otherwise. It returns the parsed JSON body.
    nlohmann::json askCode(const std::string& session, int64_t book, int status = 200)
    {
        const auto result = post("/newapi/site/purchasecode", "sessionID=" + session + "&id=" + std::to_string(book));
        EXPECT_TRUE(result);
        // When there is no response there is nothing to parse, so the failure has been recorded
        // and a null JSON value is returned.
        if (!result)
            return nullptr;
        EXPECT_EQ(result->status, status) << result->body;
        return json(result);
    }
    std::string code(const std::string& session, int64_t book)
    {
        // If the answer lacks data.code, this yields an empty string instead of throwing.
        return askCode(session, book)["data"].value("code", std::string());
    }
    httplib::Result page(int64_t book, const std::string& credential)
    {
        // The credential is appended as given, such as "code=..." or an empty string. This lets
        // tests add extra parameters after it.
        return client()->Get(("/newapi/site/payment?id=" + std::to_string(book) + "&" + credential).c_str());
    }
};

TEST_F(PurchaseCode, isRandomUrlSafeAndStoredOnlyAsItsHash)
{
    const int64_t book = addBook("Kitob", 1000);
    const std::string session = registerEmail("ali@example.uz", "secret1");
    const auto answer = askCode(session, book);
    ASSERT_TRUE(answer.is_object());
    // The reported lifetime of a code is 600 seconds.
    EXPECT_EQ(answer["data"]["expires_in"], 600);
    const std::string first = answer["data"]["code"];
    // Each character of the URL-safe alphabet carries 6 bits, so 22 characters give 132 bits. That
    // is the shortest length reaching 128 bits, since 21 × 6 = 126.
    EXPECT_GE(first.size(), 22u) << "at least 128 bits";
    for (unsigned char c : first)
        EXPECT_TRUE(std::isalnum(c) || c == '-' || c == '_') << first;
    // A second request for the same user and book yields a different code, so codes are not
    // derived from those inputs alone.
    EXPECT_NE(code(session, book), first);
    const std::string rows = tableRows("purchase_codes");
    // The table dump must not contain the raw code but must contain its SHA-256 hex digest. This
    // shows that only the hash is stored.
    EXPECT_EQ(rows.find(first), std::string::npos) << rows;
    EXPECT_NE(rows.find(secrets::sha256Hex(first)), std::string::npos) << rows;
}

TEST_F(PurchaseCode, isRefusedWithoutALiveSessionOrAKnownBook)
{
    const int64_t book = addBook("Kitob", 1000);
    const std::string session = registerEmail("ali@example.uz", "secret1");
    const std::string expired = R"({"error":"Sessiya muddati tugagan, qayta kiring"})";
    const std::string unknown = R"({"error":"Kitob topilmadi"})";
    // Missing or unknown sessions answer 401 with one fixed body. With a valid session, an
    // unknown, non-numeric or absent id answers 404 with another.
    const struct
    {
        std::string body;
        int status;
        std::string answer;
    } cases[] = {
        { "id=" + std::to_string(book), 401, expired },
        { "id=" + std::to_string(book) + "&sessionID=nope", 401, expired },
        { "id=999&sessionID=" + session, 404, unknown },
        { "id=abc&sessionID=" + session, 404, unknown },
        { "sessionID=" + session, 404, unknown },
    };
    for (const auto& c : cases) {
        const auto result = post("/newapi/site/purchasecode", c.body);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status) << c.body;
        EXPECT_EQ(result->body, c.answer) << c.body;
    }
    // An empty dump means that no refused request left a row behind.
    EXPECT_EQ(tableRows("purchase_codes"), "");
}

TEST_F(PurchaseCode, opensThePageOfItsBookAndPaysOnce)
{
    const int64_t book = addBook("Odob haqida", 25000);
    const std::string session = registerEmail("ali@example.uz", "secret1");
    const std::string purchase = code(session, book);
    const auto shown = page(book, "code=" + purchase);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->status, 200);
    EXPECT_NE(shown->body.find("25 000 сўм"), std::string::npos);
    // The code travels in a form field, so the POST can present it again without a session.
    EXPECT_NE(shown->body.find("name=\"code\" value=\"" + purchase + "\""), std::string::npos) << shown->body;
    // Neither the session value nor the parameter name may reach the page, so the page cannot leak
    // the session.
    EXPECT_EQ(shown->body.find(session), std::string::npos) << "the session appears nowhere in the page";
    EXPECT_EQ(shown->body.find("sessionID"), std::string::npos);
    // A second GET with the same code still succeeds, which shows that viewing only checks the
    // code.
    EXPECT_EQ(page(book, "code=" + purchase)->status, 200) << "looking does not use the code up";

    const std::string form = "id=" + std::to_string(book) + "&code=" + purchase;
    const auto paid = post("/newapi/site/payment", form);
    ASSERT_TRUE(paid);
    EXPECT_EQ(paid->status, 200);
    EXPECT_NE(paid->body.find("Тўлов қабул қилинди"), std::string::npos);
    EXPECT_EQ(json(get("/newapi/ravsal?sessionID=" + session))["data"][0]["purchased"], 1);
    // Paying deletes the code's row. After that, both a repeat POST and a GET with the code get
    // the no-session refusal.
    EXPECT_EQ(tableRows("purchase_codes"), "") << "paying takes the code";
    const auto again = post("/newapi/site/payment", form);
    EXPECT_EQ(again->status, 401) << "a code pays once";
    EXPECT_NE(again->body.find("Сессия топилмади"), std::string::npos);
    EXPECT_EQ(page(book, "code=" + purchase)->status, 401);
}

TEST_F(PurchaseCode, aWrongExpiredOrOtherBooksCodeGetsTheNoSessionPage)
{
    const int64_t book = addBook("Kitob", 1000);
    const int64_t other = addBook("Boshqa kitob", 2000);
    const std::string session = registerEmail("ali@example.uz", "secret1");
    const std::string expiring = code(session, book);
    // The first code is checked exactly 600 seconds after it was issued and must already count as
    // expired. The two later codes are issued after the advance and remain live.
    m_clock.advance(600);
    const std::string otherBooks = code(session, other);
    const std::string live = code(session, book);
    // The page shown with no credential at all is the reference that every wrong code must
    // reproduce byte for byte.
    const std::string noSession = page(book, "")->body;
    ASSERT_NE(noSession.find("Сессия топилмади"), std::string::npos);
    // Only the last character is changed, to 'A' unless it already is 'A', in which case it
    // becomes 'B'. The forged code keeps a valid length and alphabet but matches no stored hash.
    const std::string forged = live.substr(0, live.size() - 1) + (live.back() == 'A' ? 'B' : 'A');
    // The list adds a code that is too short, 43 characters outside the alphabet, and a
    // well-formed but unknown code followed by a live sessionID. That live session must not stand
    // in for the bad code.
    for (const std::string& wrong : { otherBooks, expiring, forged, std::string("short"), std::string(43, '%'),
             std::string(43, 'a') + "&sessionID=" + session }) {
        const auto shown = page(book, "code=" + wrong);
        EXPECT_EQ(shown->status, 401) << wrong;
        EXPECT_EQ(shown->body, noSession) << wrong;
        EXPECT_EQ(post("/newapi/site/payment", "id=" + std::to_string(book) + "&code=" + wrong)->status, 401) << wrong;
    }
    // The refused attempts neither consumed nor invalidated the real codes, and each code still
    // opens the page of its own book.
    EXPECT_EQ(page(book, "code=" + live)->status, 200);
    EXPECT_EQ(page(other, "code=" + otherBooks)->status, 200) << "the other book's code still opens its own page";
    std::set<int64_t> bought;
    int64_t userId = 0;
    login("ali@example.uz", "secret1", &userId);
    openStorage()->purchasedBooks(userId, bought);
    // No refused POST recorded a purchase.
    EXPECT_TRUE(bought.empty());
}

// A code paid for by the buyer marks the book as bought only on the buyer's shelf, while the other
// account still sees it as not purchased.
TEST_F(PurchaseCode, isBoundToTheUserItWasGivenTo)
{
    const int64_t book = addBook("Kitob", 1000);
    const std::string buyer = registerEmail("ali@example.uz", "secret1");
    const std::string other = registerEmail("vali@example.uz", "secret1");
    ASSERT_EQ(post("/newapi/site/payment", "id=" + std::to_string(book) + "&code=" + code(buyer, book))->status, 200);
    EXPECT_EQ(json(get("/newapi/ravsal?sessionID=" + buyer))["data"][0]["purchased"], 1);
    EXPECT_EQ(json(get("/newapi/ravsal?sessionID=" + other))["data"][0]["purchased"], 0);
}

// ---------------------------------------------------------------- the page in the reader's alphabet ---

TEST_F(Purchase, pagesFollowTheReadersAlphabet)
{
    // The title is stored in Cyrillic. The "lat" case expects it rendered as "Odob haqida", so the
    // server itself converts the title to Latin letters.
    const int64_t id = addBook("Одоб ҳақида", 25000);
    const std::string session = registerEmail("ali@example.uz", "secret1");
    const std::string query = "id=" + std::to_string(id) + "&sessionID=" + session;
    // Cyrillic letters in UTF-8 start with the bytes D0 to D3.
    const auto cyrillic = [](const std::string& page) {
        // Bytes D0 to D3 are the UTF-8 lead bytes for U+0400 to U+04FF. Any one of them marks the
        // text as containing Cyrillic.
        return std::any_of(
            page.begin(), page.end(), [](char c) { return (unsigned char)c >= 0xD0 && (unsigned char)c <= 0xD3; });
    };
    // Only "lat" gives a Latin page, with the apostrophe escaped as &#39;. An explicit "cyr", no
    // lang at all and the unknown "xx" all fall back to Cyrillic.
    const struct
    {
        std::string lang;
        const char* title;
        const char* pay;
        bool latin;
    } cases[] = {
        { "&lang=lat", "<h1>Odob haqida</h1>", ">To&#39;lash</button>", true },
        { "&lang=cyr", "<h1>Одоб ҳақида</h1>", ">Тўлаш</button>", false },
        { "", "<h1>Одоб ҳақида</h1>", ">Тўлаш</button>", false },
        { "&lang=xx", "<h1>Одоб ҳақида</h1>", ">Тўлаш</button>", false },
    };
    for (const auto& c : cases) {
        const auto page = client()->Get(("/newapi/site/payment?" + query + c.lang).c_str());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
        EXPECT_NE(page->body.find(c.title), std::string::npos) << c.lang << page->body;
        EXPECT_NE(page->body.find(c.pay), std::string::npos) << c.lang;
        // A Latin page must contain no such byte at all, while a Cyrillic page needs only one.
        EXPECT_EQ(cyrillic(page->body), !c.latin) << c.lang;
        // The hidden lang field carries the alphabet that was resolved, not the one requested, so
        // "xx" and a missing lang both post back "cyr".
        const std::string carried = std::string("name=\"lang\" value=\"") + (c.latin ? "lat" : "cyr") + "\"";
        EXPECT_NE(page->body.find(carried), std::string::npos) << c.lang;
    }
    const auto paid = post("/newapi/site/payment", query + "&lang=lat");
    ASSERT_EQ(paid->status, 200);
    EXPECT_NE(paid->body.find("<h1>To&#39;lov qabul qilindi</h1>"), std::string::npos) << paid->body;
    EXPECT_FALSE(cyrillic(paid->body)) << paid->body;
    // Paying again for a bought book still answers in the requested alphabet.
    const auto again = post("/newapi/site/payment", query + "&lang=lat");
    EXPECT_FALSE(cyrillic(again->body)) << again->body;
    // The unknown id answers 404 even though the request has no session. This shows that the book
    // is checked before the session.
    const auto missing = client()->Get("/newapi/site/payment?id=999&lang=lat");
    EXPECT_EQ(missing->status, 404);
    EXPECT_FALSE(cyrillic(missing->body)) << missing->body;
}

} // namespace
