#include "servercontext.h"

#include "envelopes.h"
#include "text.h"

#include <cctype>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

    Handler guarded(Handler handler)
    {
        return [handler](const httplib::Request& request, httplib::Response& response) {
            if (validText(request))
                handler(request, response);
            else
                json(response, 400, envelope::error("So'rovda noto'g'ri UTF-8 matn bor"));
        };
    }

} // namespace

void get(httplib::Server& server, const char* pattern, Handler handler)
{
    server.Get(pattern, guarded(std::move(handler)));
}

void post(httplib::Server& server, const char* pattern, Handler handler)
{
    server.Post(pattern, guarded(std::move(handler)));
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
    response.status = status;
    response.set_content(body, "text/html; charset=utf-8");
}

void text(httplib::Response& response, int status, const std::string& body)
{
    response.status = status;
    response.set_content(body, "text/plain; charset=utf-8");
}

std::string origin(const ServerContext& context, const httplib::Request& request)
{
    if (!context.publicUrl.empty())
        return context.publicUrl;
    const std::string host = request.get_header_value("Host");
    // Only a plain host[:port] goes into addresses we hand out.
    bool plain = !host.empty() && host.size() < 256;
    for (unsigned char c : host)
        plain = plain && (std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']');
    return "https://" + (plain ? host : context.fallbackHost);
}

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
    // The descriptor is shared by the provider and its release callback; pread keeps
    // concurrent downloads of one file independent.
    auto handle = std::make_shared<int>(fd);
    response.set_content_provider(
        size_t(info.st_size), contentType,
        [handle](size_t offset, size_t length, httplib::DataSink& sink) {
            char buffer[64 * 1024];
            const size_t wanted = length < sizeof buffer ? length : sizeof buffer;
            const ssize_t got = ::pread(*handle, buffer, wanted, off_t(offset));
            if (got <= 0)
                return false;
            return sink.write(buffer, size_t(got));
        },
        [handle](bool) {
            if (*handle >= 0) {
                ::close(*handle);
                *handle = -1;
            }
        });
    return true;
}

} // namespace http
