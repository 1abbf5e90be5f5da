#include "servercontext.h"

#include "accounts.h"
#include "envelopes.h"
#include "pages.h"
#include "text.h"

#include <algorithm>
#include <vector>

namespace http {

namespace {

    bool validText(const Request& request)
    {
        if (!text::isValidUtf8(request.path))
            return false;
        for (const auto& param : request.params) {
            if (!text::isValidUtf8(param.first) || !text::isValidUtf8(param.second))
                return false;
        }
        return true;
    }

    // The fields of the query string and of a form body, "+" read as itself (Literal) or as a
    // blank (Form).
    Params readFields(const Request& request, bool plusIsBlank)
    {
        Params params;
        const auto query = request.target.find('?');
        if (query != std::string::npos)
            params = text::formFields(request.target.substr(query + 1), plusIsBlank);
        // The body holds fields when it says it is a form.
        if (request.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
            params.merge(text::formFields(request.body, plusIsBlank));
        return params;
    }

    Handler guarded(Fields fields, Handler handler)
    {
        return [fields, handler = std::move(handler)](const Request& request, Response& response) {
            // A copy with its fields read; it lives as long as the call.
            Request withFields = request;
            withFields.params = readFields(request, fields == Fields::Form);
            if (validText(withFields))
                handler(withFields, response);
            else
                json(response, 400, envelope::error("So'rovda noto'g'ri UTF-8 matn bor"));
        };
    }

    Handler guarded(Fields fields, Failure failure, Handler handler)
    {
        return guarded(fields, [failure, handler = std::move(handler)](const Request& request, Response& response) {
            try {
                handler(request, response);
            } catch (const StorageFailed&) {
                serverError(response, failure);
            }
        });
    }

} // namespace

void serverError(Response& response, Failure failure)
{
    const char* message = "Serverda xatolik yuz berdi";
    switch (failure) {
    case Failure::Error:
        json(response, 500, envelope::error(message));
        return;
    case Failure::Flag:
        json(response, 500, envelope::flag(false, message, nlohmann::json::object()));
        return;
    case Failure::StatusList:
        json(response, 500, envelope::statusList(500, message));
        return;
    case Failure::StatusListFlag:
        json(response, 500, envelope::statusListFlag(500, message, false));
        return;
    case Failure::Page:
        html(response, 500, pages::message("Серверда хатолик", "Кейинроқ қайта уриниб кўринг."));
        return;
    case Failure::Text:
        text(response, 500, "server error\n");
        return;
    }
}

StoreStatus checked(StoreStatus status)
{
    if (status == StoreStatus::Failed)
        throw StorageFailed();
    return status;
}

void required(StoreStatus status)
{
    if (status != StoreStatus::Ok)
        throw StorageFailed();
}

void get(Router& router, const char* pattern, Fields fields, Failure failure, Handler handler)
{
    router.add("GET", pattern, guarded(fields, failure, std::move(handler)));
}

void post(Router& router, const char* pattern, Fields fields, Failure failure, Handler handler)
{
    router.add("POST", pattern, guarded(fields, failure, std::move(handler)));
}

void post(Router& router, const char* pattern, Fields fields, Failure failure, size_t bodyLimit, Handler handler,
    Admission admit)
{
    router.add("POST", pattern, guarded(fields, failure, std::move(handler)), bodyLimit, std::move(admit));
}

void get(Router& router, const char* pattern, Fields fields, Handler handler)
{
    router.add("GET", pattern, guarded(fields, std::move(handler)));
}

void post(Router& router, const char* pattern, Fields fields, Handler handler)
{
    router.add("POST", pattern, guarded(fields, std::move(handler)));
}

std::optional<int64_t> sessionUser(ServerContext& context, const Request& request)
{
    int64_t userId = 0;
    if (checked(context.accounts.sessionUser(field(request, "sessionID"), userId)) != StoreStatus::Ok)
        return std::nullopt;
    return userId;
}

bool namesSession(const Request& request)
{
    return !field(request, "sessionID").empty();
}

std::optional<int64_t> requireSession(
    ServerContext& context, const Request& request, Response& response, const Answer& refuse)
{
    const std::optional<int64_t> userId = sessionUser(context, request);
    if (!userId)
        refuse(response);
    return userId;
}

std::string field(const Request& request, const char* name)
{
    return request.has_param(name) ? request.get_param_value(name) : std::string();
}

void json(Response& response, int status, const std::string& body)
{
    response.status = status;
    response.set_content(body, "application/json; charset=utf-8");
}

void html(Response& response, int status, const std::string& body)
{
    // Pages carry sessions, one-time codes and reset tokens (in their forms and addresses): nothing
    // of them is cached, sent on as a referrer or shown inside another site's frame, and a page runs
    // nothing but its own markup and style.
    response.set_header("Cache-Control", "no-store");
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_header("X-Frame-Options", "DENY");
    response.set_header("Content-Security-Policy",
        "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'; form-action 'self'; "
        "frame-ancestors 'none'; base-uri 'none'");
    response.status = status;
    response.set_content(body, "text/html; charset=utf-8");
}

void text(Response& response, int status, const std::string& body)
{
    response.status = status;
    response.set_content(body, "text/plain; charset=utf-8");
}

std::string origin(const ServerContext& context)
{
    // Never from the request's Host header: a forged one would put an attacker's host into a
    // password reset link or a cover address.
    return context.publicUrl.empty() ? "https://" + context.listenAddress : context.publicUrl;
}

namespace {

    bool trusted(const ServerContext& context, const std::string& address)
    {
        return std::find(context.trustedProxies.begin(), context.trustedProxies.end(), address)
            != context.trustedProxies.end();
    }

    // An IPv4 or IPv6 address as text, nothing else.
    bool plainAddress(const std::string& address)
    {
        if (address.empty() || address.size() > 45)
            return false;
        return std::all_of(address.begin(), address.end(), [](unsigned char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.' || c == ':';
        });
    }

} // namespace

std::string clientAddress(const ServerContext& context, const Request& request)
{
    if (!trusted(context, request.remote_addr) || !request.has_header("X-Forwarded-For"))
        return request.remote_addr;
    // Each proxy appends the address it was reached from: the right-most one that is no proxy of ours
    // is the client; what lies left of it the client may have written itself.
    const std::vector<std::string> chain = headerList(request, "X-Forwarded-For");
    std::string client = request.remote_addr;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!plainAddress(*it))
            return client; // a broken entry: the last address we can vouch for
        client = *it;
        if (!trusted(context, *it))
            break;
    }
    return client;
}

bool streamFile(Response& response, const std::string& path, const char* contentType)
{
    return response.set_file(path, contentType);
}

} // namespace http
