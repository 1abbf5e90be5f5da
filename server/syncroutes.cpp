#include "syncroutes.h"

#include "clock.h"
#include "envelopes.h"
#include "servercontext.h"
#include "storage.h"
#include "syncrules.h"
#include "text.h"

#include <memory>
#include <nlohmann/json.hpp>

namespace {

using http::Failure;
using http::Request;
using http::Response;

// Items a computer gets in one answer; "more" says that others follow.
constexpr int pageSize = 500;
// Past the general request limit: a computer sends up to 512 KiB of changes at once.
constexpr size_t bodyLimit = 1024 * 1024;

nlohmann::json itemJson(const accountsync::Item& item)
{
    nlohmann::json json = { { "kind", accountsync::kindName(item.kind) }, { "book", item.bookId }, { "seq", item.seq },
        { "removed", item.removed }, { "value", item.value } };
    if (item.kind != accountsync::Kind::Place)
        json["hadith"] = item.hadithId;
    return json;
}

const char* const sessionExpired = "Sessiya muddati tugagan, qayta kiring";
const char* const quotaFull = "Hisobingizda xatcho'plar va izohlar uchun joy qolmadi";
const char* const tooFast = "Juda ko'p o'zgarish yuborildi, birozdan keyin yana urinib ko'riladi";

// A body past the general limit is read only for a live session, named in the body's first
// field (the reader sends "sessionID" first) or in the query.
bool admitLargeExchange(ServerContext& context, const Request& head, Response& response)
{
    Request probe;
    probe.target = head.target;
    const auto query = head.target.find('?');
    if (query != std::string::npos)
        probe.params = text::formFields(head.target.substr(query + 1), false);
    const std::string firstField = head.body.substr(0, head.body.find('&'));
    if (firstField.rfind("sessionID=", 0) == 0)
        probe.params.merge(text::formFields(firstField, false));
    try {
        if (http::sessionUser(context, probe))
            return true;
        http::json(response, 401, envelope::error(sessionExpired));
    } catch (const http::StorageFailed&) {
        http::serverError(response, Failure::Error);
    }
    return false;
}

// POST /newapi/sync/exchange: sessionID, cursor (the last seq the computer has), changes
// (a JSON list, see accountsync::parseChanges). Applies the changes, then answers the ids
// now known to the server and the items after the cursor, one page at a time. An account
// sends at the pace of its SyncRate and keeps at most its quota.
void exchange(ServerContext& context, SyncRate& rate, const Request& request, Response& response)
{
    const std::optional<int64_t> userId = http::requireSession(
        context, request, response, [](Response& r) { http::json(r, 401, envelope::error(sessionExpired)); });
    if (!userId)
        return;
    int64_t retryAfter = 0;
    const std::string changesField = http::field(request, "changes");
    if (!rate.take(*userId, SyncRate::cost(changesField.size()), context.clock.now(), retryAfter)) {
        response.set_header("Retry-After", std::to_string(retryAfter));
        http::json(response, 429, envelope::errorRetryAfter(tooFast, retryAfter));
        return;
    }
    int64_t cursor = 0;
    const std::string cursorField = http::field(request, "cursor");
    if (!cursorField.empty() && !text::parseInteger(cursorField, 0, INT64_MAX, cursor)) {
        http::json(response, 400, envelope::error("the cursor is not a number"));
        return;
    }
    std::vector<accountsync::Change> changes;
    std::string error;
    if (!changesField.empty() && !accountsync::parseChanges(changesField, changes, error)) {
        http::json(response, 400, envelope::error(error));
        return;
    }
    std::vector<std::string> applied;
    if (!changes.empty()
        && http::checked(context.storage.applySyncChanges(*userId, changes, context.syncQuota, applied))
            != StoreStatus::Ok) {
        http::json(response, 403, envelope::error(quotaFull));
        return;
    }
    std::vector<accountsync::Item> items;
    bool more = false;
    http::required(context.storage.syncItemsAfter(*userId, cursor, pageSize, items, more));
    nlohmann::json list = nlohmann::json::array();
    for (const accountsync::Item& item : items)
        list.push_back(itemJson(item));
    const int64_t next = items.empty() ? cursor : items.back().seq;
    http::json(response, 200,
        envelope::dump(
            { { "data", { { "applied", applied }, { "items", list }, { "cursor", next }, { "more", more } } } }));
}

} // namespace

void addSyncRoutes(http::Router& router, ServerContext& context)
{
    ServerContext* c = &context;
    auto rate = std::make_shared<SyncRate>(context.syncRate);
    http::post(
        router, "/newapi/sync/exchange", http::Fields::Literal, Failure::Error, bodyLimit,
        [c, rate](const Request& q, Response& r) { exchange(*c, *rate, q, r); },
        [c](const Request& head, Response& r) { return admitLargeExchange(*c, head, r); });
}
