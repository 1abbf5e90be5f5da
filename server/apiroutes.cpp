/*
 * Registers the reader's JSON API routes and implements their handlers. The account flows hand off
 * to Accounts, while the shelf, downloads, covers, purchase codes, profile and news read the
 * catalogue and user records through Storage. Each handler receives the shared ServerContext,
 * which the route lambdas capture by pointer, so the context must outlive the router. A handler
 * that needs an account calls http::requireSession first and returns at once when that call has
 * already written a refusal. Storage failures are thrown through http::required or
 * http::StorageFailed, and the Failure value given at registration picks the shape of the 500
 * answer.
 */
#include "apiroutes.h"

#include "accounts.h"
#include "clock.h"
#include "envelopes.h"
#include "purchasecodes.h"
#include "servercontext.h"
#include "serverlog.h"
#include "storage.h"
#include "text.h"

#include <cstdint>

namespace {

using http::Request;
using http::Response;

using http::Failure;

// Used by the download refusal and by the news answer to a request that names no session.
const char* signInFirst = "Avval tizimga kiring";

// A request that names a session which is not live (unknown, expired, malformed): the reader
// signs in again instead of showing an empty account.
void sessionExpired(Response& response)
{
    http::json(response, 401, envelope::error("Sessiya muddati tugagan, qayta kiring"));
}

// Reads the registration fields shared by the e-mail and phone sign-up routes.
Registration registrationForm(const ServerContext& context, const Request& request)
{
    Registration form;
    form.address = http::clientAddress(context, request);
    form.username = http::field(request, "username");
    form.password = http::field(request, "password");
    // A form without confirm_password gets a copy of the password, so that form compares as
    // confirmed.
    form.confirmPassword
        = request.has_param("confirm_password") ? http::field(request, "confirm_password") : form.password;
    form.firstName = http::field(request, "first_name");
    form.lastName = http::field(request, "last_name");
    form.city = http::field(request, "city");
    form.phone = http::field(request, "phone");
    return form;
}

// A status-list answer; a storage failure answers 500 in the route's shape.
void answerOutcome(Response& response, const Outcome& outcome)
{
    // Throwing lets the route's registered Failure shape answer the 500, instead of a 200 that
    // would read as an ordinary error code.
    if (outcome.storageFailed)
        throw http::StorageFailed();
    http::json(response, 200, envelope::statusList(outcome.errcode, outcome.msg, outcome.retryAfter));
}

void login(ServerContext& context, const Request& request, Response& response)
{
    // Passes the client address along with the credentials.
    const SignIn result = context.accounts.login(
        http::field(request, "username"), http::field(request, "password"), http::clientAddress(context, request));
    // Each of the four results writes its own answer and returns.
    switch (result.result) {
    case LoginResult::Ok:
        // Only this case hands out a session, together with the user's id.
        http::json(response, 200, envelope::login(result.sessionId, result.userId));
        return;
    case LoginResult::WrongCredentials:
        // 401 lets the reader show "Login yoki parol xato"; the body still says why.
        http::json(response, 401, envelope::error("Login yoki parol xato"));
        return;
    // Retry-After is sent both as a header and inside the body.
    case LoginResult::Throttled:
        // 429, not 403: the reader tells "wait" apart from a blocked account.
        response.set_header("Retry-After", std::to_string(result.retryAfter));
        http::json(response, 429,
            envelope::errorRetryAfter("Juda ko'p urinish. Keyinroq qayta urinib ko'ring", result.retryAfter));
        return;
    // A storage or internal failure answers 500 in the Error shape.
    case LoginResult::Failed:
        http::serverError(response, Failure::Error);
        return;
    }
}

void bookList(ServerContext& context, const Request& request, Response& response)
{
    // Without a session the shelf still shows every book, none of them bought; a session that is
    // named but not live is refused, so that it never reads as an account without books.
    std::set<int64_t> bought;
    // namesSession only tells whether the request names a session. requireSession then checks that
    // it is live and writes the 401 itself when it is not.
    if (http::namesSession(request)) {
        const std::optional<int64_t> userId = http::requireSession(context, request, response, sessionExpired);
        if (!userId)
            return;
        http::required(context.storage.purchasedBooks(*userId, bought));
    }
    std::vector<BookRecord> books;
    http::required(context.storage.listBooks(books));
    const std::string origin = http::origin(context);
    nlohmann::json items = nlohmann::json::array();
    for (const BookRecord& book : books) {
        // A free book, price 0, reads as bought for every reader, signed in or not.
        const bool purchased = book.price == 0 || bought.count(book.id) > 0;
        // The flags go out as the numbers 1 and 0 rather than JSON booleans.
        items.push_back({ { "ID", book.id }, { "title", book.title }, { "purchased", purchased ? 1 : 0 },
            { "description", book.description }, { "price", book.price }, { "isready", book.ready ? 1 : 0 },
            { "contents", book.contents }, { "db_version", book.version },
            { "image",
                book.coverFile.empty() ? std::string() : origin + "/newapi/cover/" + std::to_string(book.id) } });
    }
    http::json(response, 200, envelope::list(items));
}

void refuseDownload(Response& response, int errcode, const std::string& msg)
{
    // 200: the reader reads the refusal's "msg" only from an answer without an HTTP error.
    http::json(response, 200, envelope::downloadRefusal(errcode, msg));
}

// Checks in order: a live session, an id naming a listed book, readiness, and a purchase when the
// book has a price. Each refusal carries its own errcode inside a 200 answer.
void download(ServerContext& context, const Request& request, Response& response)
{
    const std::optional<int64_t> userId
        = http::requireSession(context, request, response, [](Response& r) { refuseDownload(r, 401, signInFirst); });
    if (!userId)
        return;
    int64_t bookId = 0;
    BookRecord book;
    // A malformed, zero or negative id and an id with no listed book get the same refusal.
    if (!text::parseInteger(http::field(request, "id"), 1, INT64_MAX, bookId)
        || http::checked(context.storage.findBook(bookId, book)) != StoreStatus::Ok) {
        refuseDownload(response, 404, "Kitob topilmadi");
        return;
    }
    if (!book.ready) {
        refuseDownload(response, 409, "Kitob hali tayyor emas");
        return;
    }
    std::set<int64_t> bought;
    // Free books skip the purchase lookup.
    if (book.price > 0) {
        http::required(context.storage.purchasedBooks(*userId, bought));
        if (!bought.count(bookId)) {
            refuseDownload(response, 402, "Kitob sotib olinmagan");
            return;
        }
    }
    // A listed book whose file cannot be streamed is logged by file name and answered with 500.
    if (!http::streamFile(response, context.dir.books() + "/" + book.fileName, "application/octet-stream")) {
        serverlog::error("api", "book file missing: " + book.fileName);
        http::serverError(response, Failure::Error);
        return;
    }
    // Headers are added only after streamFile has accepted the file. DBToken carries the book's
    // stored hex key.
    response.set_header("DBToken", book.key);
    // The download is named by id, so book 5 becomes 5.db, not the stored versioned name.
    response.set_header("Content-Disposition", "attachment; filename=\"" + std::to_string(bookId) + ".db\"");
}

void cover(ServerContext& context, const Request& request, Response& response)
{
    int64_t bookId = 0;
    BookRecord book;
    // Every failure gets the same 404: a bad id in the path, an unknown book, no cover, or an
    // unreadable file. No session is asked for, so covers also load for readers who are not signed
    // in.
    if (!text::parseInteger(request.matches[1], 1, INT64_MAX, bookId)
        || context.storage.findBook(bookId, book) != StoreStatus::Ok || book.coverFile.empty()
        || !http::streamFile(response, context.dir.covers() + "/" + book.coverFile, "image/png")) {
        http::json(response, 404, envelope::error("Rasm topilmadi"));
    }
}

void news(ServerContext& context, const Request& request, Response& response)
{
    // No session at all: the answer older readers know; a dead one: 401 as for the shelf.
    const auto signInFirstAnswer
        = [](Response& r) { http::json(r, 200, envelope::flag(false, signInFirst, nlohmann::json::object())); };
    // The refusal is picked before the check: a named session that is not live gets 401, and a
    // request naming none gets the flag answer.
    if (!http::requireSession(
            context, request, response, http::namesSession(request) ? sessionExpired : signInFirstAnswer))
        return;
    std::vector<NewsRecord> items;
    // The current time is passed along with the request for the list.
    http::required(context.storage.listNews(context.clock.now(), items));
    // The reader counts news dates in whole hours since 1970 (0: no end); stored are seconds.
    const auto hours = [](int64_t seconds) { return seconds / 3600; };
    nlohmann::json list = nlohmann::json::array();
    for (const NewsRecord& item : items) {
        list.push_back({ { "id", item.id }, { "title", item.title }, { "content", item.content },
            { "added_on", hours(item.addedOn) }, { "expire_on", hours(item.expireOn) } });
    }
    http::json(response, 200, envelope::flag(true, "", { { "news", list } }));
}

// Needs a live session and the id of a listed book.
void purchaseCode(ServerContext& context, const Request& request, Response& response)
{
    const std::optional<int64_t> userId = http::requireSession(context, request, response, sessionExpired);
    if (!userId)
        return;
    int64_t bookId = 0;
    BookRecord book;
    if (!text::parseInteger(http::field(request, "id"), 1, INT64_MAX, bookId)
        || http::checked(context.storage.findBook(bookId, book)) != StoreStatus::Ok) {
        http::json(response, 404, envelope::error("Kitob topilmadi"));
        return;
    }
    std::string code;
    // issue fills code for this user and book at the current time. expires_in reports
    // purchasecodes::lifetime.
    http::required(purchasecodes::issue(context.storage, context.clock.now(), *userId, bookId, code));
    http::json(
        response, 200, envelope::dump({ { "data", { { "code", code }, { "expires_in", purchasecodes::lifetime } } } }));
}

// What the account was registered with, for the reader's profile view.
void profile(ServerContext& context, const Request& request, Response& response)
{
    const std::optional<int64_t> userId = http::requireSession(context, request, response, sessionExpired);
    if (!userId)
        return;
    UserRecord user;
    // A live session whose user record cannot be found is answered like an expired session.
    if (http::checked(context.storage.findUserById(*userId, user)) != StoreStatus::Ok) {
        sessionExpired(response);
        return;
    }
    http::json(response, 200,
        envelope::dump({ { "data",
            { { "first_name", user.firstName }, { "last_name", user.lastName }, { "city", user.city },
                { "login", user.login }, { "phone", user.phone } } } }));
}

} // namespace

// Each route states how its fields are decoded and which Failure shape a thrown storage failure
// takes.
void addApiRoutes(http::Router& router, ServerContext& context)
{
    // The lambdas hold this pointer, not a copy, so they all share the one context.
    ServerContext* c = &context;
    // The reader's JSON API: it sends some fields with a literal "+".
    const http::Fields literal = http::Fields::Literal;
    http::post(
        router, "/newapi/site/login", literal, Failure::Error, [c](const Request& q, Response& r) { login(*c, q, r); });
    // Both register routes read the same form and differ only in the Accounts call.
    http::post(router, "/newapi/site/register", literal, Failure::StatusList,
        [c](const Request& q, Response& r) { answerOutcome(r, c->accounts.registerByEmail(registrationForm(*c, q))); });
    http::post(router, "/newapi/site/registerphone", literal, Failure::StatusList,
        [c](const Request& q, Response& r) { answerOutcome(r, c->accounts.registerByPhone(registrationForm(*c, q))); });
    http::post(router, "/newapi/site/confirm", literal, Failure::StatusList, [c](const Request& q, Response& r) {
        answerOutcome(r, c->accounts.confirmRegistration(http::field(q, "username"), http::field(q, "code")));
    });
    http::post(router, "/newapi/site/resendcode", literal, Failure::StatusList, [c](const Request& q, Response& r) {
        answerOutcome(r,
            c->accounts.resendCode(http::field(q, "username"), http::field(q, "purpose"), http::clientAddress(*c, q)));
    });
    http::post(router, "/newapi/site/checklogin", literal, Failure::StatusList, [c](const Request& q, Response& r) {
        answerOutcome(r, c->accounts.checkLogin(http::field(q, "username"), http::clientAddress(*c, q)));
    });
    // This route alone uses StatusListFlag. Its flag is true only when errcode is ok.
    http::post(
        router, "/newapi/site/forgotpassword", literal, Failure::StatusListFlag, [c](const Request& q, Response& r) {
            const Outcome outcome
                = c->accounts.recoverByEmail(http::field(q, "email"), http::origin(*c) + "/newapi/site/resetpassword");
            if (outcome.storageFailed)
                throw http::StorageFailed();
            http::json(r, 200,
                envelope::statusListFlag(
                    outcome.errcode, outcome.msg, outcome.errcode == errcode::ok, outcome.retryAfter));
        });
    http::post(
        router, "/newapi/site/forgotpassphone", literal, Failure::StatusList, [c](const Request& q, Response& r) {
            answerOutcome(r, c->accounts.recoverByPhone(http::field(q, "username"), http::clientAddress(*c, q)));
        });
    http::post(router, "/newapi/site/confirmation", literal, Failure::StatusList, [c](const Request& q, Response& r) {
        answerOutcome(r, c->accounts.confirmRecovery(http::field(q, "username"), http::field(q, "code")));
    });
    http::post(
        router, "/newapi/site/resetpassonphone", literal, Failure::StatusList, [c](const Request& q, Response& r) {
            answerOutcome(r,
                c->accounts.resetByPhone(
                    http::field(q, "username"), http::field(q, "password"), http::field(q, "confirm_password")));
        });
    // Signing out ends the session on the server; the answer is the same whether or not it was live.
    http::post(router, "/newapi/site/logout", literal, Failure::StatusList, [c](const Request& q, Response& r) {
        // A storage failure throws here, so the 200 below is written only after endSession has
        // reported success.
        http::required(c->accounts.endSession(http::field(q, "sessionID")));
        http::json(r, 200, envelope::statusList(errcode::ok, "Tizimdan chiqildi"));
    });
    http::get(
        router, "/newapi/ravsal", literal, Failure::Error, [c](const Request& q, Response& r) { bookList(*c, q, r); });
    http::post(router, "/newapi/site/downloadmedia", literal, Failure::Error,
        [c](const Request& q, Response& r) { download(*c, q, r); });
    http::post(router, "/newapi/site/purchasecode", literal, Failure::Error,
        [c](const Request& q, Response& r) { purchaseCode(*c, q, r); });
    http::post(router, "/newapi/site/profile", literal, Failure::Error,
        [c](const Request& q, Response& r) { profile(*c, q, r); });
    // A picture by its path: no fields to read.
    http::get(router, R"(/newapi/cover/([^/]+))", http::Fields::Form,
        [c](const Request& q, Response& r) { cover(*c, q, r); });
    // The news route uses the Flag failure shape, in line with its flag-style answers.
    http::get(
        router, "/newapi/news/latest", literal, Failure::Flag, [c](const Request& q, Response& r) { news(*c, q, r); });
}
