// Pure logic of the server: logins, untrusted text, the answer envelopes and the pages.
#include "envelopes.h"
#include "httpmessage.h"
#include "logins.h"
#include "pages.h"
#include "serverlog.h"
#include "syncrate.h"
#include "syncrules.h"
#include "text.h"
#include "uzbekscript.h"

#include <gtest/gtest.h>

namespace {

// One row of the login table: the raw text as typed, the kind normalise must report and the value
// it must keep. The Invalid rows expect an empty value.
struct LoginCase
{
    const char* raw;
    logins::Kind kind;
    const char* value;
};

// Parameterised fixture. Each LoginCase in the list below runs as its own test instance.
class LoginNormalisation : public ::testing::TestWithParam<LoginCase>
{
};

TEST_P(LoginNormalisation, namesOneAccount)
{
    // Kind and value are checked separately, so a wrong row reports both mismatches. The raw text
    // is streamed after each check, so a failure names its row.
    const auto login = logins::normalise(GetParam().raw);
    EXPECT_EQ(login.kind, GetParam().kind) << GetParam().raw;
    EXPECT_EQ(login.value, GetParam().value) << GetParam().raw;
}

// The table expects three things for phones: an optional "+", blanks and dashes dropped, and a
// nine-digit local number prefixed, e.g. "901234567" becomes "998901234567". E-mails lose
// surrounding blanks and are lowercased. Too few digits, empty text, a missing or dotless domain,
// a blank, quotes or a doubled "@" give Invalid with an empty value.
INSTANTIATE_TEST_SUITE_P(Logins, LoginNormalisation,
    ::testing::Values(LoginCase { "998901234567", logins::Kind::Phone, "998901234567" },
        LoginCase { "+998901234567", logins::Kind::Phone, "998901234567" },
        // a literal "+" in a form body decodes as a blank
        LoginCase { " 998901234567", logins::Kind::Phone, "998901234567" },
        LoginCase { "901234567", logins::Kind::Phone, "998901234567" },
        LoginCase { "+998 90 123-45-67", logins::Kind::Phone, "998901234567" },
        LoginCase { "Ali.Valiyev@Example.UZ", logins::Kind::Email, "ali.valiyev@example.uz" },
        LoginCase { "  ali@example.uz ", logins::Kind::Email, "ali@example.uz" },
        LoginCase { "12345", logins::Kind::Invalid, "" }, LoginCase { "", logins::Kind::Invalid, "" },
        LoginCase { "ali@", logins::Kind::Invalid, "" }, LoginCase { "ali@example", logins::Kind::Invalid, "" },
        LoginCase { "a b@example.uz", logins::Kind::Invalid, "" },
        LoginCase { "' OR 1=1 --@x.uz", logins::Kind::Invalid, "" },
        LoginCase { "ali@@example.uz", logins::Kind::Invalid, "" }));

TEST(Utf8, acceptsUnicodeAndRejectsBrokenSequences)
{
    EXPECT_TRUE(text::isValidUtf8("Ҳадислар тўплами"));
    // A four-byte sequence must pass, so the check is not limited to two- and three-byte
    // characters.
    EXPECT_TRUE(text::isValidUtf8("\xF0\x9F\x93\x96"));
    EXPECT_TRUE(text::isValidUtf8(""));
    // Every entry here must be refused, whether it is a sequence cut short at the end or bytes
    // that cannot form a character. PrintToString shows the bytes escaped in a failure message.
    const char* broken[] = { "\xC3", "\xC3\x28", "\xE2\x82", "\xF0\x9F\x93", "\xC0\xAF", "\xED\xA0\x80",
        "\xF4\x90\x80\x80", "\xFF", "abc\x80" };
    for (const char* bytes : broken)
        EXPECT_FALSE(text::isValidUtf8(bytes)) << testing::PrintToString(std::string(bytes));
}

TEST(Integers, acceptOnlyWholeNumbersInRange)
{
    int64_t value = 0;
    // parseInteger writes the number through its last argument only when it returns true. Here the
    // range is 0..1000000 inclusive, and 100001 lies within it.
    EXPECT_TRUE(text::parseInteger("100001", 0, 1000000, value));
    EXPECT_EQ(value, 100001);
    // Each of these must be refused even with the widest range, 0..INT64_MAX. That covers empty
    // text, trailing letters, surrounding blanks, a hex prefix, more digits than fit in int64, a
    // lone sign, an exponent and a negative number below the lower bound.
    for (const char* bad : { "", "12a", " 1", "1 ", "0x10", "99999999999999999999", "-", "1e3", "-5" })
        EXPECT_FALSE(text::parseInteger(bad, 0, INT64_MAX, value)) << bad;
}

TEST(Envelopes, haveTheShapesTheReaderReads)
{
    // Each envelope is parsed back as JSON, so the test checks where each field sits rather than
    // the exact text. statusList puts errcode and msg in the first element of data.status.
    const auto status = nlohmann::json::parse(envelope::statusList(3, "bor"));
    EXPECT_EQ(status["data"]["status"][0]["errcode"], 3);
    EXPECT_EQ(status["data"]["status"][0]["msg"], "bor");
    const auto refusal = nlohmann::json::parse(envelope::downloadRefusal(402, "x"));
    EXPECT_EQ(refusal["data"]["status"][0]["status"], "fail");
    // The third argument of statusListFlag comes out as a boolean "status" beside errcode and msg.
    const auto recovery = nlohmann::json::parse(envelope::statusListFlag(0, "", true));
    EXPECT_EQ(recovery["data"]["status"][0]["status"], true);
    // flag puts status at the top level and passes the given object through as data.
    const auto flag = nlohmann::json::parse(envelope::flag(false, "m", nlohmann::json::object()));
    EXPECT_EQ(flag["status"], false);
    EXPECT_TRUE(flag["data"].is_object());
    const auto login = nlohmann::json::parse(envelope::login("abc", 42));
    EXPECT_EQ(login["data"]["sessionID"], "abc");
    EXPECT_EQ(login["data"]["userID"], 42);
}

TEST(Envelopes, neverThrowOnBrokenStoredText)
{
    // The lone lead byte makes the message invalid UTF-8. The answer must still come out as valid
    // UTF-8.
    const std::string answer = envelope::error("bad \xC3 text");
    EXPECT_TRUE(text::isValidUtf8(answer));
    // Parsing with exceptions off yields a discarded value on bad JSON, so is_object fails the
    // test instead of throwing.
    EXPECT_TRUE(nlohmann::json::parse(answer, nullptr, false).is_object());
}

TEST(Pages, escapeWhatTheyShow)
{
    // The aggregate carries markup in the title, an ampersand, and a field holding a quote and
    // angle brackets, which must come out escaped inside an attribute.
    pages::Purchase book { 7, "<script>alert(1)</script>", "a & b", 45000, "\"><b>", false, "",
        pages::Alphabet::Cyrillic, "" };
    const std::string page = pages::purchase(book);
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;"), std::string::npos);
    // The price is written with a blank between thousands: 45000 becomes "45 000 сўм".
    EXPECT_NE(page.find("45 000 сўм"), std::string::npos);
    EXPECT_NE(page.find("value=\"&quot;&gt;&lt;b&gt;\""), std::string::npos);
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
}

TEST(FormFields, plusIsItselfOrABlankAsTheRouteReadsIt)
{
    const struct
    {
        const char* encoded;
        const char* name;
        const char* literal; // "+" as itself: the JSON API
        const char* form; // "+" as a blank: pages' forms
    } cases[] = {
        { "p=abc+def12", "p", "abc+def12", "abc def12" },
        { "p=abc%2Bdef12", "p", "abc+def12", "abc+def12" },
        { "p=abc%20def12", "p", "abc def12", "abc def12" },
        { "u=user+tag@example.com", "u", "user+tag@example.com", "user tag@example.com" },
        { "a+b=1", "a+b", "1", "1" },
        { "p=%zz%4%", "p", "%zz%4%", "%zz%4%" },
        { "p=a=b", "p", "a=b", "a=b" },
        { "p=%D0%B0", "p", "\xD0\xB0", "\xD0\xB0" },
        { "&&p&", "p", "", "" },
    };
    for (const auto& c : cases) {
        // The same encoded text is split twice: once keeping "+" and once reading it as a blank.
        const auto literal = text::formFields(c.encoded, false);
        const auto form = text::formFields(c.encoded, true);
        // Each name must occur exactly once. A piece is split at its first "=" only, so "p=a=b"
        // gives the value "a=b". A malformed percent escape is kept as written.
        ASSERT_EQ(literal.count(c.name), 1u) << c.encoded;
        EXPECT_EQ(literal.find(c.name)->second, c.literal) << c.encoded;
        // Decoded as a form, "a+b" is the field "a b".
        const std::string formName = text::percentDecode(c.name, true);
        ASSERT_EQ(form.count(formName), 1u) << c.encoded;
        EXPECT_EQ(form.find(formName)->second, c.form) << c.encoded;
    }
    // Neither "=x" nor "=" has a name, and the empty pieces between "&&" are skipped, so nothing
    // is left.
    EXPECT_TRUE(text::formFields("=x&&=", false).empty()) << "pieces without a name are left out";
    const auto repeated = text::formFields("a=1&a=2", false);
    // A count of two shows a repeated name keeps both values rather than the last overwriting the
    // first.
    ASSERT_EQ(repeated.count("a"), 2u);
    EXPECT_EQ(repeated.find("a")->second, "1") << "the first one first, as the routes read it";
}

TEST(Envelopes, aWaitAnswerCarriesItsSeconds)
{
    // Compared as exact text, so key order, the lack of blanks and the absence of retry_after when
    // no seconds are given are all part of the contract.
    EXPECT_EQ(envelope::statusList(8, "kuting", 40),
        R"({"data":{"status":[{"errcode":8,"msg":"kuting","retry_after":40}]}})");
    EXPECT_EQ(envelope::statusList(8, "kuting"), R"({"data":{"status":[{"errcode":8,"msg":"kuting"}]}})");
    // With both a flag and seconds, retry_after comes before status in the output.
    EXPECT_EQ(envelope::statusListFlag(8, "x", false, 15),
        R"({"data":{"status":[{"errcode":8,"msg":"x","retry_after":15,"status":false}]}})");
    EXPECT_EQ(envelope::errorRetryAfter("x", 3), R"({"error":"x","retry_after":3})");
}

TEST(UzbekScript, pagesTextsInLatin)
{
    const struct
    {
        const char* cyrillic;
        const char* latin;
    } cases[] = {
        { "Ҳадислар тўплами", "Hadislar to'plami" },
        { "Тўлов қабул қилинди", "To'lov qabul qilindi" },
        { "Одоб ҳақида ҳадислар", "Odob haqida hadislar" },
        { "Ravsal 25 000", "Ravsal 25 000" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(uzbekscript::toLatin(c.cyrillic), c.latin) << c.cyrillic;
    // Built field by field from a default Purchase. The alphabet set to Latin makes the whole page
    // transliterated, the Cyrillic title included.
    pages::Purchase book;
    book.bookId = 3;
    book.title = "Илм фазилати";
    book.price = 30000;
    book.code = "abc";
    book.alphabet = pages::Alphabet::Latin;
    const std::string page = pages::purchase(book);
    EXPECT_NE(page.find("<h1>Ilm fazilati</h1>"), std::string::npos) << page;
    // The apostrophe of the Latin currency name is escaped as "&#39;" in the page.
    EXPECT_NE(page.find("30 000 so&#39;m"), std::string::npos) << page;
    EXPECT_NE(page.find("<html lang=\"uz-Latn\">"), std::string::npos);
    EXPECT_NE(page.find("name=\"code\" value=\"abc\""), std::string::npos);
    // The purchase page must not carry a session id.
    EXPECT_EQ(page.find("sessionID"), std::string::npos);
    // Without a cover the page names none; with one it shows that book's.
    EXPECT_EQ(page.find("<img"), std::string::npos);
    book.hasCover = true;
    // The cover path is relative and uses the book's id, 3.
    EXPECT_NE(pages::purchase(book).find("<img class=\"cover\" src=\"../cover/3\" alt=\"\">"), std::string::npos);
}

} // namespace

// escaped writes each control character, DEL and the backslash as a lowercase "\xNN" escape, and
// passes everything else, non-ASCII UTF-8 included, unchanged. A CR LF in a request therefore
// cannot start a forged log line.
TEST(ServerLog, controlCharactersAndBackslashesAreEscaped)
{
    const struct
    {
        std::string text;
        std::string logged;
    } cases[] = {
        { "GET /newapi/ravsal 200", "GET /newapi/ravsal 200" },
        { "a\nb", "a\\x0ab" },
        { "a\r\n2001-01-01 [I] forged", "a\\x0d\\x0a2001-01-01 [I] forged" },
        { "\x1b[2J\x7f", "\\x1b[2J\\x7f" },
        { "a\\x0ab", "a\\x5cx0ab" }, // a written "\x0a" stays apart from an escaped line break
        { "Сўз", "Сўз" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(serverlog::escaped(c.text), c.logged) << c.text;
}

namespace {

// transferEncodingRefusal returns 0 when the body may be read, 501 for a coding the server cannot
// undo, and 400 when the body's end is uncertain. The version number is written as in the message,
// 11 for HTTP/1.1.
TEST(TransferEncoding, onlyChunkedAloneFramesABody)
{
    const struct
    {
        std::vector<const char*> fields;
        bool contentLength;
        int httpVersion;
        int refusal;
    } cases[] = {
        { {}, true, 11, 0 },
        { { "chunked" }, false, 11, 0 },
        { { " Chunked " }, false, 11, 0 },
        { { ", chunked," }, false, 11, 0 }, // empty elements of a list mean nothing
        // Another coding before it: the server decodes none.
        { { "gzip, chunked" }, false, 11, 501 },
        { { "gzip", "chunked" }, false, 11, 501 },
        { { "identity, chunked" }, false, 11, 501 },
        // chunked not last, twice, or beside a length: the body's end is not certain.
        { { "chunked, identity" }, false, 11, 400 },
        { { "gzip" }, false, 11, 400 },
        { { "identity" }, false, 11, 400 },
        { { "chunked", "chunked" }, false, 11, 400 },
        { { "chunked;ext=1" }, false, 11, 400 },
        { { "chunked" }, true, 11, 400 },
        { { "chunked" }, false, 10, 400 },
        { { "" }, false, 11, 400 },
    };
    for (const auto& c : cases) {
        http::Request request;
        std::string shown;
        for (const char* field : c.fields) {
            // Each element becomes a separate Transfer-Encoding header, so several header lines
            // are tested as well as a list in one line.
            request.headers.emplace("Transfer-Encoding", field);
            shown += std::string("[") + field + "]";
        }
        if (c.contentLength)
            request.headers.emplace("Content-Length", "5");
        EXPECT_EQ(http::transferEncodingRefusal(request, c.httpVersion), c.refusal)
            << shown << (c.contentLength ? " with a length" : "") << " HTTP " << c.httpVersion;
    }
}

TEST(SyncRate, aBurstFitsThenTheAccountWaitsAtTheSteadyRate)
{
    // A budget of 10000 units that refills at 1000 per second; the arithmetic below follows from
    // those two numbers.
    SyncRate rate({ 10000, 1000 });
    // Set to -1 so the check after a success shows take wrote 0.
    int64_t retryAfter = -1;
    const int64_t now = 1900000000;
    // A first sync's burst goes through at once; each account has its own budget.
    EXPECT_TRUE(rate.take(1, 6000, now, retryAfter));
    EXPECT_TRUE(rate.take(1, 4000, now, retryAfter));
    EXPECT_EQ(retryAfter, 0);
    EXPECT_TRUE(rate.take(2, 10000, now, retryAfter)) << "another account";
    // Spent: the next exchange waits for what it needs to refill, and nothing is spent meanwhile.
    EXPECT_FALSE(rate.take(1, 2500, now, retryAfter));
    EXPECT_EQ(retryAfter, 3);
    // Two seconds later 2000 has refilled and 500 is missing, which is half a second, rounded up
    // to 1. The refused take spent nothing.
    EXPECT_FALSE(rate.take(1, 2500, now + 2, retryAfter));
    EXPECT_EQ(retryAfter, 1);
    // After 3000 has refilled, 2500 is taken and 500 stays.
    EXPECT_TRUE(rate.take(1, 2500, now + 3, retryAfter));
    // A clock that goes back refills nothing; a long pause refills only up to the burst.
    EXPECT_FALSE(rate.take(1, 1000, now - 100, retryAfter));
    EXPECT_TRUE(rate.take(1, 10000, now + 1000000, retryAfter));
    EXPECT_FALSE(rate.take(1, 1, now + 1000000, retryAfter));
    // An exchange larger than the whole burst is taken from a full budget, not refused for ever.
    EXPECT_TRUE(rate.take(3, 50000, now, retryAfter));
    EXPECT_FALSE(rate.take(3, 1, now, retryAfter));
}

TEST(SyncQuota, anExchangeIsRefusedOnlyWhenItGrowsWhatPassesABound)
{
    // The bound is 10 items and 1000 bytes.
    const accountsync::Quota quota { 10, 1000 };
    const struct
    {
        accountsync::Usage after, growth;
        bool refused;
    } cases[] = {
        { { 10, 1000 }, { 10, 1000 }, false }, // exactly full
        { { 11, 500 }, { 1, 10 }, true },
        { { 5, 1001 }, { 0, 1 }, true },
        // Over a lowered quota, an exchange that keeps less (a removal, a shorter note) is taken.
        { { 50, 5000 }, { 0, -300 }, false },
        { { 50, 5000 }, { 0, 0 }, false },
        { { 50, 500 }, { 1, -10 }, true },
    };
    for (const auto& c : cases) {
        // The cases show a refusal only when a usage over its bound also grows in that same
        // measure. With 50 items over a bound of 10, a growth of one item is refused, while a fall
        // in bytes alone is taken.
        EXPECT_EQ(accountsync::overQuota(c.after, c.growth, quota), c.refused)
            << c.after.items << " items, " << c.after.bytes << " bytes after growing by " << c.growth.items << ", "
            << c.growth.bytes;
    }
}

} // namespace
