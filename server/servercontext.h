// What every route needs: the storage, accounts, providers and the data folder; and the
// few helpers that read fields, look up the session and write answers.
#pragma once

#include "datadir.h"
#include "httpmessage.h"
#include "social.h"
#include "storage.h"
#include "syncrate.h"
#include "syncrules.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Accounts;
class Clock;
class PaymentProvider;
class Storage;
class DemoSocialProvider;

struct ServerContext
{
    Storage& storage;
    Accounts& accounts;
    const Clock& clock;
    PaymentProvider& payments;
    DataDir dir;
    SocialProviders providers;
    DemoSocialProvider* demoProvider = nullptr; // only in the demo configuration
    std::string publicUrl; // "https://host:port" for addresses in answers; empty = from the listening address
    std::string listenAddress; // "host:port" the server listens on
    // Peers whose X-Forwarded-For names the client (a load balancer in front).
    std::vector<std::string> trustedProxies;
    // What one account may keep of synced bookmarks, notes and places, and how fast it may send them.
    accountsync::Quota syncQuota;
    SyncRate::Settings syncRate;
};

namespace http {

// The shape of a route's 500 answer: each client reads its own.
enum class Failure {
    Error, // {"error":"Serverda xatolik yuz berdi"}
    Flag, // {"status":false,"msg":"Serverda xatolik yuz berdi","data":{}}
    StatusList, // {"data":{"status":[{"errcode":500,"msg":"Serverda xatolik yuz berdi"}]}}
    StatusListFlag, // the same with the element's "status":false (recovery by e-mail)
    Page, // the HTML page "Серверда хатолик"
    Text, // "server error\n"
};

// Writes the 500 answer of that shape.
void serverError(Response& response, Failure failure);

// Thrown where a route cannot go on because the storage failed; the handler registered with
// a Failure answers it with serverError().
struct StorageFailed
{
};
// The status, unless the storage failed.
StoreStatus checked(StoreStatus status);
// For an operation that has to succeed: anything but Ok counts as a failure.
void required(StoreStatus status);

// How a route reads a "+" in its query string and form body. The reader sends some form bodies
// without escaping "+" (a password "abc+def12", an e-mail "user+tag@…"), so the JSON API reads it
// as itself; the pages whose forms a browser submits use the standard form encoding, where it is
// a blank. "%2B" and "%20" decode as usual in both.
enum class Fields {
    Literal, // the JSON API under /newapi/ and /tarmix/newapi/checkstate
    Form, // HTML pages and their forms
};

using Answer = std::function<void(Response&)>;
// Registers a handler that reads its fields as `fields` says, first refuses (400) requests whose
// path or fields are not UTF-8, and answers a StorageFailed with the 500 of its Failure shape.
void get(Router& router, const char* pattern, Fields fields, Failure failure, Handler handler);
void post(Router& router, const char* pattern, Fields fields, Failure failure, Handler handler);
// The same for a route whose body may be larger than a form's: at most bodyLimit bytes, and a body
// past the general limit only once `admit` has let it in (httpmessage.h, Admission).
void post(Router& router, const char* pattern, Fields fields, Failure failure, size_t bodyLimit, Handler handler,
    Admission admit);
// The same for a handler that needs no 500 of its own shape.
void get(Router& router, const char* pattern, Fields fields, Handler handler);
void post(Router& router, const char* pattern, Fields fields, Handler handler);

// The user of the request's live session ("sessionID"); empty for a missing, unknown or
// expired one. Throws StorageFailed.
std::optional<int64_t> sessionUser(ServerContext& context, const Request& request);
// Whether the request names a session at all (a non-empty "sessionID"), live or not.
bool namesSession(const Request& request);
// The same for a route that needs a session: without one, `refuse` writes the route's answer.
std::optional<int64_t> requireSession(
    ServerContext& context, const Request& request, Response& response, const Answer& refuse);

// A form or query field; empty when absent.
std::string field(const Request& request, const char* name);
void json(Response& response, int status, const std::string& body);
void html(Response& response, int status, const std::string& body);
void text(Response& response, int status, const std::string& body);
// "https://host:port" of the addresses the server hands out: the configured public address, or
// else the listening one. Never taken from a request.
std::string origin(const ServerContext& context);
// The client's address: the peer's, or, when the peer is a trusted proxy, the right-most address of
// its X-Forwarded-For chain that is no trusted proxy.
std::string clientAddress(const ServerContext& context, const Request& request);
// Answers with a file streamed from disk; false when it cannot be opened.
bool streamFile(Response& response, const std::string& path, const char* contentType);

} // namespace http
