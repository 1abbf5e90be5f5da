// What a route sees of HTTP: the request as read, the answer it writes, and the router that
// picks a route by method and path. No I/O here: the engine (httpengine.h) reads requests into
// these types and writes the answers. The member names the routes use (has_param, set_header,
// set_redirect, matches) are the ones the routes were written against.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace http {

struct CaseInsensitiveLess
{
    bool operator()(const std::string& a, const std::string& b) const;
};

// Header fields by name, any letter case; answers list them in this order.
using Headers = std::multimap<std::string, std::string, CaseInsensitiveLess>;
// Decoded query and form fields, in the order they came.
using Params = std::multimap<std::string, std::string>;

struct Request
{
    std::string method;
    std::string target; // as sent: the path with its query string
    std::string path; // percent-decoded, without the query string
    Headers headers;
    Params params; // filled by the route's field reading (servercontext.h, Fields)
    std::string body;
    std::string remote_addr; // the peer's address
    std::vector<std::string> matches; // the whole path, then the groups of the route's pattern

    bool has_header(const std::string& name) const;
    // The index-th value of a field; empty when there is none.
    std::string get_header_value(const std::string& name, size_t index = 0) const;
    size_t get_header_value_count(const std::string& name) const;
    bool has_param(const std::string& name) const;
    std::string get_param_value(const std::string& name, size_t index = 0) const;
};

// A file the answer streams from disk: the open descriptor is closed with the last reference.
class FileSource
{
public:
    FileSource(int fd, uint64_t size);
    ~FileSource();
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    int fd() const { return m_fd; }
    uint64_t size() const { return m_size; }

private:
    int m_fd;
    uint64_t m_size;
};

struct Response
{
    int status = 200;
    Headers headers;
    std::string body;
    // Set instead of body: the answer is this file (Content-Length its size; a single byte range
    // of it when the request asks for one).
    std::shared_ptr<FileSource> file;

    bool has_header(const std::string& name) const;
    std::string get_header_value(const std::string& name) const;
    // Replaces every earlier value of the field.
    void set_header(const std::string& name, const std::string& value);
    void set_content(const std::string& content, const std::string& contentType);
    // 3xx with Location; another status counts as 302.
    void set_redirect(const std::string& url, int redirectStatus = 302);
    // Opens the file for the answer; false when it cannot be opened.
    bool set_file(const std::string& path, const std::string& contentType);
};

using Handler = std::function<void(const Request&, Response&)>;

// Whether a body longer than the engine's general limit may be read at all. It sees the head and
// the first form field of the body (request.body holds the body's first bytes, up to
// Limits::admissionBytes, cut after the first "&"), on a worker thread, before any more of the
// body is read. False: the answer it wrote goes out and the connection closes unread.
using Admission = std::function<bool(const Request&, Response&)>;

struct Route
{
    std::string method; // GET also answers HEAD
    std::string pattern;
    std::regex expression;
    Handler handler;
    size_t bodyLimit = 0; // the largest body it reads; 0: the engine's limit for its kind (a form or not)
    Admission admitLargeBody; // for a bodyLimit past the general limit; none: every such body is read
};

// The routes in the order they were added; the first whose method and whole path match answers.
// Handlers may block (storage, password hashing, a provider's answer): the engine runs them on
// its worker pool, never on the threads that read and write connections.
class Router
{
public:
    void add(const std::string& method, const std::string& pattern, Handler handler, size_t bodyLimit = 0,
        Admission admitLargeBody = {});
    // The route for a request, with request.matches filled; nullptr when none matches.
    const Route* find(Request& request) const;
    const std::vector<std::unique_ptr<Route>>& routes() const { return m_routes; }

private:
    std::vector<std::unique_ptr<Route>> m_routes;
};

// The methods a request may name; any other is answered 400.
bool knownMethod(const std::string& method);

// The elements of every field `name` of the request, in order: each value split at its commas, blanks
// and tabs around an element taken away; empty elements stay (callers tell what they mean).
std::vector<std::string> headerList(const Request& request, const std::string& name);

// How a request's Transfer-Encoding frames its body: 0 when there is none or it is "chunked" alone
// (in any letter case, once); 400 when chunked is not the last coding, is named twice or comes with a
// Content-Length, or the request is HTTP/1.0 (a front end may read such a body differently); 501 for
// any other coding (gzip, identity, ...), which the server does not decode.
int transferEncodingRefusal(const Request& request, int httpVersion);

// Splits a request target into its decoded path and its query string as the server always has:
// false (answered 400) when it holds more than one query part.
bool splitTarget(const std::string& target, std::string& path, std::string& query);

} // namespace http
