#include "pageroutes.h"

#include "accounts.h"
#include "clock.h"
#include "pages.h"
#include "payments.h"
#include "purchasecodes.h"
#include "random.h"
#include "servercontext.h"
#include "serverlog.h"
#include "storage.h"
#include "text.h"

#include <cstdint>

namespace {

using http::Failure;
using http::Request;
using http::Response;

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
        std::string(), pages::alphabet(http::field(request, "lang")),
        secrets::hexToken(16) }; // each page view gets its own order number: its form pays once
    page.hasCover = !book.coverFile.empty();
    // A page opened with a code shows only the code: the session never appears in it.
    if (subject->code)
        page.code = http::field(request, "code");
    else
        page.sessionId = http::field(request, "sessionID");
    http::html(response, 200, pages::purchase(page));
}

// An order number as the purchase page makes it; anything else counts as none.
std::string orderNumber(const Request& request)
{
    const std::string order = http::field(request, "order");
    const bool plain = order.size() == 32 && order.find_first_not_of("0123456789abcdef") == std::string::npos;
    return plain ? order : std::string();
}

// The page of a purchase that a submission already made: paid, or still being charged.
void showFinished(ServerContext& context, const PurchaseRecord& purchase, pages::Alphabet alphabet, Response& response)
{
    if (purchase.paidAt == 0) {
        http::html(response, 200,
            pages::message("Тўлов бажарилмоқда",
                "Бу харид учун тўлов қабул қилинмоқда. Бир оздан сўнг дастурда китоблар рўйхатини янгиланг.",
                alphabet));
        return;
    }
    BookRecord book;
    http::required(context.storage.findBook(purchase.bookId, book));
    http::html(response, 200, pages::paid(book.title, purchase.amount, purchase.reference, alphabet));
}

// A repeated submission of one page's form: the purchase its first submission made.
bool showOrder(ServerContext& context, const std::string& order, pages::Alphabet alphabet, Response& response)
{
    PurchaseRecord purchase;
    if (order.empty() || http::checked(context.storage.findPurchaseByOrder(order, purchase)) != StoreStatus::Ok)
        return false;
    showFinished(context, purchase, alphabet, response);
    return true;
}

void pay(ServerContext& context, const Request& request, Response& response)
{
    const pages::Alphabet alphabet = pages::alphabet(http::field(request, "lang"));
    const std::string order = orderNumber(request);
    if (showOrder(context, order, alphabet, response))
        return;
    const std::optional<PurchaseSubject> subject = purchaseSubject(context, request, response, CodeUse::Look);
    if (!subject) {
        // The first submission of this form may have spent the code since the look above; its claim
        // came before, so the purchase it made is found now.
        showOrder(context, order, alphabet, response);
        return;
    }
    const BookRecord& book = subject->book;
    const int64_t userId = subject->userId;
    const std::string alreadyBought = pages::message("Китоб сотиб олинган", "Бу китоб аллақачон сизники.", alphabet);
    if (subject->bought) {
        http::html(response, 200, alreadyBought);
        return;
    }
    // One charge per purchase: the purchase row is claimed before the charge, in the database, so
    // that a double click, a second tab or another instance finds it taken and charges nothing.
    const StoreStatus claimed = http::checked(
        context.storage.claimPurchase({ userId, book.id, book.price, context.payments.name(), "", 0, order }));
    if (claimed != StoreStatus::Ok) {
        PurchaseRecord existing;
        if (http::checked(context.storage.findPurchase(userId, book.id, existing)) == StoreStatus::Ok)
            showFinished(context, existing, alphabet, response);
        else
            http::html(response, 200, alreadyBought);
        return;
    }
    const auto release = [&] {
        if (context.storage.releasePurchase(userId, book.id) != StoreStatus::Ok)
            serverlog::error("payments", "a claimed purchase could not be released");
    };
    if (subject->code) {
        // The code is spent by the one submission that claimed the purchase.
        PurchaseCodeRecord taken;
        StoreStatus took = StoreStatus::Failed;
        try {
            took = http::checked(
                context.storage.takePurchaseCode(subject->code->codeHash, book.id, context.clock.now(), taken));
        } catch (const http::StorageFailed&) {
            release();
            throw;
        }
        if (took != StoreStatus::Ok) {
            release();
            http::html(response, 401,
                pages::message("Сессия топилмади", "Дастурда тизимга қайта киринг ва харидни яна бошланг.", alphabet));
            return;
        }
    }
    const PaymentResult payment = context.payments.charge({ userId, book.id, book.price, order });
    if (!payment.paid) {
        // Nothing was paid: the claim goes, and the code works again for another try from the same page.
        release();
        if (subject->code && context.storage.insertPurchaseCode(*subject->code) != StoreStatus::Ok)
            serverlog::warning("payments", "a purchase code could not be put back after a refused payment");
        http::html(response, 402, pages::message("Тўлов амалга ошмади", payment.error, alphabet));
        return;
    }
    if (context.storage.completePurchase(userId, book.id, payment.reference, context.clock.now()) != StoreStatus::Ok) {
        serverlog::error("payments", "payment " + payment.reference + " taken but not recorded");
        http::serverError(response, Failure::Page);
        return;
    }
    serverlog::info("payments",
        "user " + std::to_string(userId) + " bought book " + std::to_string(book.id) + " (" + payment.reference
            + (order.empty() ? std::string() : ", order " + order) + ")");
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

void addPageRoutes(http::Router& router, ServerContext& context)
{
    ServerContext* c = &context;
    // Pages whose forms a browser submits: standard form decoding ("+" is a blank).
    const http::Fields form = http::Fields::Form;
    http::get(router, "/newapi/site/payment", form, Failure::Page,
        [c](const Request& q, Response& r) { showPurchase(*c, q, r); });
    http::post(
        router, "/newapi/site/payment", form, Failure::Page, [c](const Request& q, Response& r) { pay(*c, q, r); });
    http::get(
        router, "/newapi/site/terms", form, [](const Request&, Response& r) { http::html(r, 200, pages::terms()); });
    http::get(router, "/newapi/site/resetpassword", form, [c](const Request& q, Response& r) { resetPage(*c, q, r); });
    http::post(router, "/newapi/site/resetpassword", form, Failure::Page,
        [c](const Request& q, Response& r) { resetPassword(*c, q, r); });
}
