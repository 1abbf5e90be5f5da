#include "apiroutes.h"

#include "accounts.h"
#include "clock.h"
#include "envelopes.h"
#include "servercontext.h"
#include "serverlog.h"
#include "storage.h"
#include "text.h"

#include <cstdint>

namespace {

using httplib::Request;
using httplib::Response;

using http::Failure;

const char* signInFirst = "Avval tizimga kiring";

Registration registrationForm(const Request& request)
{
    Registration form;
    form.username = http::field(request, "username");
    form.password = http::field(request, "password");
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
    if (outcome.storageFailed)
        throw http::StorageFailed();
    http::json(response, 200, envelope::statusList(outcome.errcode, outcome.msg));
}

void login(ServerContext& context, const Request& request, Response& response)
{
    const SignIn result = context.accounts.login(
        http::field(request, "username"), http::field(request, "password"), request.remote_addr);
    switch (result.result) {
    case LoginResult::Ok:
        http::json(response, 200, envelope::login(result.sessionId, result.userId));
        return;
    case LoginResult::WrongCredentials:
        // 401 lets the reader show "Login yoki parol xato"; the body still says why.
        http::json(response, 401, envelope::error("Login yoki parol xato"));
        return;
    case LoginResult::Throttled:
        response.set_header("Retry-After", std::to_string(context.accounts.policy().throttleWindow));
        http::json(response, 403, envelope::error("Juda ko'p urinish. Keyinroq qayta urinib ko'ring"));
        return;
    case LoginResult::Failed:
        http::serverError(response, Failure::Error);
        return;
    }
}

void bookList(ServerContext& context, const Request& request, Response& response)
{
    std::vector<BookRecord> books;
    http::required(context.storage.listBooks(books));
    // Without a live session the shelf still shows every book, none of them bought.
    std::set<int64_t> bought;
    if (const std::optional<int64_t> userId = http::sessionUser(context, request))
        http::required(context.storage.purchasedBooks(*userId, bought));
    const std::string origin = http::origin(context, request);
    nlohmann::json items = nlohmann::json::array();
    for (const BookRecord& book : books) {
        const bool purchased = book.price == 0 || bought.count(book.id) > 0;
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

void download(ServerContext& context, const Request& request, Response& response)
{
    const std::optional<int64_t> userId
        = http::requireSession(context, request, response, [](Response& r) { refuseDownload(r, 401, signInFirst); });
    if (!userId)
        return;
    int64_t bookId = 0;
    BookRecord book;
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
    if (book.price > 0) {
        http::required(context.storage.purchasedBooks(*userId, bought));
        if (!bought.count(bookId)) {
            refuseDownload(response, 402, "Kitob sotib olinmagan");
            return;
        }
    }
    if (!http::streamFile(response, context.dir.books() + "/" + book.fileName, "application/octet-stream")) {
        serverlog::error("api", "book file missing: " + book.fileName);
        http::serverError(response, Failure::Error);
        return;
    }
    response.set_header("DBToken", book.key);
    response.set_header("Content-Disposition", "attachment; filename=\"" + std::to_string(bookId) + ".db\"");
}

void cover(ServerContext& context, const Request& request, Response& response)
{
    int64_t bookId = 0;
    BookRecord book;
    if (!text::parseInteger(request.matches[1], 1, INT64_MAX, bookId)
        || context.storage.findBook(bookId, book) != StoreStatus::Ok || book.coverFile.empty()
        || !http::streamFile(response, context.dir.covers() + "/" + book.coverFile, "image/png")) {
        http::json(response, 404, envelope::error("Rasm topilmadi"));
    }
}

void news(ServerContext& context, const Request& request, Response& response)
{
    const auto signInFirstAnswer
        = [](Response& r) { http::json(r, 200, envelope::flag(false, signInFirst, nlohmann::json::object())); };
    if (!http::requireSession(context, request, response, signInFirstAnswer))
        return;
    std::vector<NewsRecord> items;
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

} // namespace

void addApiRoutes(httplib::Server& server, ServerContext& context)
{
    ServerContext* c = &context;
    http::post(server, "/newapi/site/login", Failure::Error, [c](const Request& q, Response& r) { login(*c, q, r); });
    http::post(server, "/newapi/site/register", Failure::StatusList,
        [c](const Request& q, Response& r) { answerOutcome(r, c->accounts.registerByEmail(registrationForm(q))); });
    http::post(server, "/newapi/site/registerphone", Failure::StatusList,
        [c](const Request& q, Response& r) { answerOutcome(r, c->accounts.registerByPhone(registrationForm(q))); });
    http::post(server, "/newapi/site/confirm", Failure::StatusList, [c](const Request& q, Response& r) {
        answerOutcome(r, c->accounts.confirmRegistration(http::field(q, "username"), http::field(q, "code")));
    });
    http::post(server, "/newapi/site/forgotpassword", Failure::StatusListFlag, [c](const Request& q, Response& r) {
        const Outcome outcome
            = c->accounts.recoverByEmail(http::field(q, "email"), http::origin(*c, q) + "/newapi/site/resetpassword");
        if (outcome.storageFailed)
            throw http::StorageFailed();
        http::json(r, 200, envelope::statusListFlag(outcome.errcode, outcome.msg, outcome.errcode == errcode::ok));
    });
    http::post(server, "/newapi/site/forgotpassphone", Failure::StatusList, [c](const Request& q, Response& r) {
        answerOutcome(r, c->accounts.recoverByPhone(http::field(q, "username")));
    });
    http::post(server, "/newapi/site/confirmation", Failure::StatusList, [c](const Request& q, Response& r) {
        answerOutcome(r, c->accounts.confirmRecovery(http::field(q, "username"), http::field(q, "code")));
    });
    http::post(server, "/newapi/site/resetpassonphone", Failure::StatusList, [c](const Request& q, Response& r) {
        answerOutcome(r,
            c->accounts.resetByPhone(
                http::field(q, "username"), http::field(q, "password"), http::field(q, "confirm_password")));
    });
    http::get(server, "/newapi/ravsal", Failure::Error, [c](const Request& q, Response& r) { bookList(*c, q, r); });
    http::post(server, "/newapi/site/downloadmedia", Failure::Error,
        [c](const Request& q, Response& r) { download(*c, q, r); });
    http::get(server, R"(/newapi/cover/([^/]+))", [c](const Request& q, Response& r) { cover(*c, q, r); });
    http::get(server, "/newapi/news/latest", Failure::Flag, [c](const Request& q, Response& r) { news(*c, q, r); });
}
