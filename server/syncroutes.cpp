#include "syncroutes.h"

#include "envelopes.h"
#include "servercontext.h"
#include "storage.h"
#include "syncrules.h"
#include "text.h"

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

// POST /newapi/sync/exchange: sessionID, cursor (the last seq the computer has), changes
// (a JSON list, see accountsync::parseChanges). Applies the changes, then answers the ids
// now known to the server and the items after the cursor, one page at a time.
void exchange(ServerContext& context, const Request& request, Response& response)
{
    const std::optional<int64_t> userId = http::requireSession(context, request, response,
        [](Response& r) { http::json(r, 401, envelope::error("Sessiya muddati tugagan, qayta kiring")); });
    if (!userId)
        return;
    int64_t cursor = 0;
    const std::string cursorField = http::field(request, "cursor");
    if (!cursorField.empty() && !text::parseInteger(cursorField, 0, INT64_MAX, cursor)) {
        http::json(response, 400, envelope::error("the cursor is not a number"));
        return;
    }
    std::vector<accountsync::Change> changes;
    const std::string changesField = http::field(request, "changes");
    std::string error;
    if (!changesField.empty() && !accountsync::parseChanges(changesField, changes, error)) {
        http::json(response, 400, envelope::error(error));
        return;
    }
    std::vector<std::string> applied;
    if (!changes.empty())
        http::required(context.storage.applySyncChanges(*userId, changes, applied));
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
    http::post(router, "/newapi/sync/exchange", http::Fields::Literal, Failure::Error, bodyLimit,
        [c](const Request& q, Response& r) { exchange(*c, q, r); });
}
