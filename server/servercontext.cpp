#include "servercontext.h"

#include "accounts.h"
#include "envelopes.h"
#include "pages.h"
#include "text.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace http {

namespace {

    bool validText(const httplib::Request& request)
    {
        if (!text::isValidUtf8(request.path))
            return false;
        for (const auto& param : request.params) {
            if (!text::isValidUtf8(param.first) || !text::isValidUtf8(param.second))
                return false;
        }
        return true;
    }

    // The fields of the query string and of a form body, "+" read as itself.
    httplib::Params literalFields(const httplib::Request& request)
    {
        httplib::Params params;
        const auto query = request.target.find('?');
        if (query != std::string::npos)
            params = text::formFields(request.target.substr(query + 1), false);
        // The body is a form exactly when the library read it as one.
        if (request.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
            params.merge(text::formFields(request.body, false));
        return params;
    }

    Handler guarded(Fields fields, Handler handler)
    {
        const auto checked = [handler](const httplib::Request& request, httplib::Response& response) {
            if (validText(request))
                handler(request, response);
            else
                json(response, 400, envelope::error("So'rovda noto'g'ri UTF-8 matn bor"));
        };
        if (fields == Fields::Form)
            return checked; // as the library decoded them
        return [checked](const httplib::Request& request, httplib::Response& response) {
            // A copy with the fields read again; its `matches` still point into the original's
            // path, which outlives the call.
            httplib::Request literal = request;
            literal.params = literalFields(request);
            checked(literal, response);
        };
    }

    Handler guarded(Fields fields, Failure failure, Handler handler)
    {
        return guarded(fields, [failure, handler](const httplib::Request& request, httplib::Response& response) {
            try {
                handler(request, response);
            } catch (const StorageFailed&) {
                serverError(response, failure);
            }
        });
    }

} // namespace

void serverError(httplib::Response& response, Failure failure)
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

void get(httplib::Server& server, const char* pattern, Fields fields, Failure failure, Handler handler)
{
    server.Get(pattern, guarded(fields, failure, std::move(handler)));
}

void post(httplib::Server& server, const char* pattern, Fields fields, Failure failure, Handler handler)
{
    server.Post(pattern, guarded(fields, failure, std::move(handler)));
}

void get(httplib::Server& server, const char* pattern, Fields fields, Handler handler)
{
    server.Get(pattern, guarded(fields, std::move(handler)));
}

void post(httplib::Server& server, const char* pattern, Fields fields, Handler handler)
{
    server.Post(pattern, guarded(fields, std::move(handler)));
}

std::optional<int64_t> sessionUser(ServerContext& context, const httplib::Request& request)
{
    int64_t userId = 0;
    if (checked(context.accounts.sessionUser(field(request, "sessionID"), userId)) != StoreStatus::Ok)
        return std::nullopt;
    return userId;
}

bool namesSession(const httplib::Request& request)
{
    return !field(request, "sessionID").empty();
}

std::optional<int64_t> requireSession(
    ServerContext& context, const httplib::Request& request, httplib::Response& response, const Answer& refuse)
{
    const std::optional<int64_t> userId = sessionUser(context, request);
    if (!userId)
        refuse(response);
    return userId;
}

std::string field(const httplib::Request& request, const char* name)
{
    return request.has_param(name) ? request.get_param_value(name) : std::string();
}

void json(httplib::Response& response, int status, const std::string& body)
{
    response.status = status;
    response.set_content(body, "application/json; charset=utf-8");
}

void html(httplib::Response& response, int status, const std::string& body)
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

void text(httplib::Response& response, int status, const std::string& body)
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

std::string clientAddress(const ServerContext& context, const httplib::Request& request)
{
    if (!trusted(context, request.remote_addr) || !request.has_header("X-Forwarded-For"))
        return request.remote_addr;
    // Each proxy appends the address it was reached from: the right-most one that is no proxy of ours
    // is the client; what lies left of it the client may have written itself.
    std::vector<std::string> chain;
    for (size_t i = 0; i < request.get_header_value_count("X-Forwarded-For"); ++i) {
        const std::string value = request.get_header_value("X-Forwarded-For", i);
        size_t begin = 0;
        while (begin <= value.size()) {
            const size_t comma = std::min(value.find(',', begin), value.size());
            std::string address = value.substr(begin, comma - begin);
            address.erase(0, std::min(address.find_first_not_of(" \t"), address.size()));
            address.erase(address.find_last_not_of(" \t") + 1);
            chain.push_back(address);
            begin = comma + 1;
        }
    }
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

// Large enough that a download costs few calls, small enough that many downloads at once
// keep the server's memory flat.
constexpr size_t blockSize = 64 * 1024;

bool streamFile(httplib::Response& response, const std::string& path, const char* contentType)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return false;
    }
    // The descriptor and one block buffer per answer, shared by the provider and its release
    // callback; pread keeps concurrent downloads of one file independent.
    struct Source
    {
        int fd;
        std::vector<char> block;
    };
    auto source = std::make_shared<Source>(Source { fd, std::vector<char>(blockSize) });
    response.set_content_provider(
        size_t(info.st_size), contentType,
        [source](size_t offset, size_t length, httplib::DataSink& sink) {
            const size_t wanted = std::min(length, source->block.size());
            const ssize_t got = ::pread(source->fd, source->block.data(), wanted, off_t(offset));
            if (got <= 0)
                return false;
            return sink.write(source->block.data(), size_t(got));
        },
        [source](bool) {
            if (source->fd >= 0) {
                ::close(source->fd);
                source->fd = -1;
            }
        });
    return true;
}

} // namespace http
