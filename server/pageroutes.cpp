#include "pageroutes.h"

#include "accounts.h"
#include "clock.h"
#include "pages.h"
#include "payments.h"
#include "purchasecodes.h"
#include "servercontext.h"
#include "serverlog.h"
#include "storage.h"
#include "text.h"

#include <cstdint>

namespace {

using http::Failure;
using httplib::Request;
using httplib::Response;

struct PurchaseSubject
{
    BookRecord book;
    int64_t userId = 0;
    bool bought = false;
    // Reached with a one-time code instead of a session; a paying request has taken it.
    std::optional<PurchaseCodeRecord> code;
};

enum class CodeUse { Look, Take };

// The book and the buyer of a purchase request, named by a one-time code ("code") or, for older
// readers, by a session ("sessionID"); empty when an error page has been written. A code that is
// wrong, expired or another book's gets the same page as a missing session.
std::optional<PurchaseSubject> purchaseSubject(
    ServerContext& context, const Request& request, Response& response, CodeUse use)
{
    const pages::Alphabet alphabet = pages::alphabet(http::field(request, "lang"));
    PurchaseSubject subject;
    BookRecord& book = subject.book;
    int64_t bookId = 0;
    const StoreStatus found = text::parseInteger(http::field(request, "id"), 1, INT64_MAX, bookId)
        ? http::checked(context.storage.findBook(bookId, book))
        : StoreStatus::NotFound;
    if (found == StoreStatus::NotFound) {
        http::html(response, 404,
            pages::message("Китоб топилмади", "Бундай китоб йўқ. Дастурдаги рўйхатдан танланг.", alphabet));
        return std::nullopt;
    }
    const auto refuse = [alphabet](Response& r) {
        http::html(r, 401,
            pages::message("Сессия топилмади", "Дастурда тизимга қайта киринг ва харидни яна бошланг.", alphabet));
    };
    const std::string code = http::field(request, "code");
    if (!code.empty()) {
        const std::string hash = purchasecodes::hash(code);
        PurchaseCodeRecord record;
        const int64_t now = context.clock.now();
        const StoreStatus live = hash.empty() ? StoreStatus::NotFound
            : use == CodeUse::Take ? http::checked(context.storage.takePurchaseCode(hash, bookId, now, record))
                                   : http::checked(context.storage.findPurchaseCode(hash, bookId, now, record));
        if (live != StoreStatus::Ok) {
            refuse(response);
            return std::nullopt;
        }
        subject.userId = record.userId;
        subject.code = record;
    } else {
        const std::optional<int64_t> userId = http::requireSession(context, request, response, refuse);
        if (!userId)
            return std::nullopt;
        subject.userId = *userId;
    }
    std::set<int64_t> purchased;
    http::required(context.storage.purchasedBooks(subject.userId, purchased));
    subject.bought = book.price == 0 || purchased.count(book.id) > 0;
    return subject;
}

void showPurchase(ServerContext& context, const Request& request, Response& response)
{
    const std::optional<PurchaseSubject> subject = purchaseSubject(context, request, response, CodeUse::Look);
    if (!subject)
        return;
    const BookRecord& book = subject->book;
    pages::Purchase page { book.id, book.title, book.description, book.price, std::string(), subject->bought,
        std::string(), pages::alphabet(http::field(request, "lang")) };
    // A page opened with a code shows only the code: the session never appears in it.
    if (subject->code)
        page.code = http::field(request, "code");
    else
        page.sessionId = http::field(request, "sessionID");
    http::html(response, 200, pages::purchase(page));
}

void pay(ServerContext& context, const Request& request, Response& response)
{
    const std::optional<PurchaseSubject> subject = purchaseSubject(context, request, response, CodeUse::Take);
    if (!subject)
        return;
    const pages::Alphabet alphabet = pages::alphabet(http::field(request, "lang"));
    const BookRecord& book = subject->book;
    const int64_t userId = subject->userId;
    const std::string alreadyBought = pages::message("Китоб сотиб олинган", "Бу китоб аллақачон сизники.", alphabet);
    if (subject->bought) {
        http::html(response, 200, alreadyBought);
        return;
    }
    const PaymentResult payment = context.payments.charge({ userId, book.id, book.price });
    if (!payment.paid) {
        // Nothing was paid: the code works again for another try from the same page.
        if (subject->code && context.storage.insertPurchaseCode(*subject->code) != StoreStatus::Ok)
            serverlog::warning("payments", "a purchase code could not be put back after a refused payment");
        http::html(response, 402, pages::message("Тўлов амалга ошмади", payment.error, alphabet));
        return;
    }
    const StoreStatus stored = context.storage.insertPurchase(
        { userId, book.id, book.price, context.payments.name(), payment.reference, context.clock.now() });
    if (stored == StoreStatus::Conflict) {
        http::html(response, 200, alreadyBought);
        return;
    }
    if (stored != StoreStatus::Ok) {
        serverlog::error("payments", "payment " + payment.reference + " taken but not recorded");
        http::serverError(response, Failure::Page);
        return;
    }
    serverlog::info("payments",
        "user " + std::to_string(userId) + " bought book " + std::to_string(book.id) + " (" + payment.reference + ")");
    http::html(response, 200, pages::paid(book.title, book.price, payment.reference, alphabet));
}

void resetPage(ServerContext&, const Request& request, Response& response)
{
    http::html(response, 200, pages::passwordReset(http::field(request, "login"), http::field(request, "token"), ""));
}

void resetPassword(ServerContext& context, const Request& request, Response& response)
{
    const std::string login = http::field(request, "login");
    const std::string token = http::field(request, "token");
    const Outcome outcome = context.accounts.resetByEmailToken(
        login, token, http::field(request, "password"), http::field(request, "confirm_password"));
    if (outcome.storageFailed)
        throw http::StorageFailed();
    if (outcome.errcode != errcode::ok) {
        http::html(response, 400, pages::passwordReset(login, token, outcome.msg));
        return;
    }
    http::html(response, 200, pages::message("Парол ўзгартирилди", "Энди дастурда янги парол билан киринг."));
}

} // namespace

void addPageRoutes(httplib::Server& server, ServerContext& context)
{
    ServerContext* c = &context;
    // Pages whose forms a browser submits: standard form decoding ("+" is a blank).
    const http::Fields form = http::Fields::Form;
    http::get(server, "/newapi/site/payment", form, Failure::Page,
        [c](const Request& q, Response& r) { showPurchase(*c, q, r); });
    http::post(
        server, "/newapi/site/payment", form, Failure::Page, [c](const Request& q, Response& r) { pay(*c, q, r); });
    http::get(
        server, "/newapi/site/terms", form, [](const Request&, Response& r) { http::html(r, 200, pages::terms()); });
    http::get(server, "/newapi/site/resetpassword", form, [c](const Request& q, Response& r) { resetPage(*c, q, r); });
    http::post(server, "/newapi/site/resetpassword", form, Failure::Page,
        [c](const Request& q, Response& r) { resetPassword(*c, q, r); });
}
