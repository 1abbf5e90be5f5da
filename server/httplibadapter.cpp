/*
 * Mounts every route of a Router on a cpp-httplib server by wrapping each in a handler that
 * translates between the two. The handler copies the library's request into the route's Request,
 * runs the route, and copies status, headers and either the body or a file back out.
 */
#include "httplibadapter.h"

#include <unistd.h>

namespace http {

void mountOnHttplib(const Router& router, httplib::Server& server)
{
    for (const auto& route : router.routes()) {
        const Route* r = route.get();
        // The handler keeps a raw pointer to the route, so the router must outlive the server.
        const auto handler = [r](const httplib::Request& in, httplib::Response& out) {
            Request request;
            request.method = in.method;
            request.target = in.target;
            request.path = in.path;
            for (const auto& header : in.headers)
                request.headers.emplace(header.first, header.second);
            request.body = in.body;
            request.remote_addr = in.remote_addr;
            for (const auto& match : in.matches)
                request.matches.push_back(match.str());
            Response response;
            r->handler(request, response);
            out.status = response.status;
            const std::string contentType = response.get_header_value("Content-Type");
            for (const auto& header : response.headers) {
                // Both comparisons failing means case-insensitive equality; Content-Type is
                // skipped because the set_content calls below supply it.
                if (!CaseInsensitiveLess()(header.first, "Content-Type")
                    && !CaseInsensitiveLess()("Content-Type", header.first))
                    continue;
                out.headers.emplace(header.first, header.second);
            }
            if (response.file) {
                std::shared_ptr<FileSource> file = response.file;
                // One 64 KiB buffer is shared by all provider calls, so a longer requested length
                // is sent over several calls.
                auto block = std::make_shared<std::vector<char>>(64 * 1024);
                out.set_content_provider(file->size(), contentType.c_str(),
                    [file, block](size_t offset, size_t length, httplib::DataSink& sink) {
                        const size_t wanted = std::min(length, block->size());
                        const ssize_t got = ::pread(file->fd(), block->data(), wanted, off_t(offset));
                        // A read error or early end of file stops the stream.
                        if (got <= 0)
                            return false;
                        return sink.write(block->data(), size_t(got));
                    });
            } else if (!contentType.empty()) {
                out.set_content(response.body, contentType.c_str());
            } else {
                out.body = response.body;
            }
        };
        // Any method other than GET is mounted as POST.
        if (r->method == "GET")
            server.Get(r->pattern.c_str(), handler);
        else
            server.Post(r->pattern.c_str(), handler);
    }
}

} // namespace http
