/*
 * Implements the request and response types, the router and the framing checks the engine applies
 * to requests as read. Header lookups go through a multimap ordered case-insensitively, so every
 * spelling of a field name falls into one run of equal keys, and nth walks that run. set_content
 * and set_file each clear what the other set, so an answer carries either a body or a file.
 * Router::find fills request.matches on the route it returns, so it must run before a handler
 * reads them.
 */
#include "httpmessage.h"

#include "text.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace http {

// Compares after lower-casing each byte as unsigned char, so "Content-Type" and "content-type" are
// one key; a string that is a prefix of the other sorts first.
bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
        [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
}

namespace {

    // Steps index places into the run of equal keys and stops at its end, so a missing name or an
    // index past the last value gives an empty string.
    std::string nth(const Headers& headers, const std::string& name, size_t index)
    {
        const auto range = headers.equal_range(name);
        auto it = range.first;
        for (size_t i = 0; it != range.second && i < index; ++i)
            ++it;
        return it == range.second ? std::string() : it->second;
    }

} // namespace

bool Request::has_header(const std::string& name) const
{
    return headers.find(name) != headers.end();
}

std::string Request::get_header_value(const std::string& name, size_t index) const
{
    return nth(headers, name, index);
}

// Counts every spelling of the name, since the keys compare case-insensitively.
size_t Request::get_header_value_count(const std::string& name) const
{
    return headers.count(name);
}

bool Request::has_param(const std::string& name) const
{
    return params.find(name) != params.end();
}

// The same walk as nth, but params compare exactly, so "Name" and "name" are different fields.
std::string Request::get_param_value(const std::string& name, size_t index) const
{
    const auto range = params.equal_range(name);
    auto it = range.first;
    for (size_t i = 0; it != range.second && i < index; ++i)
        ++it;
    return it == range.second ? std::string() : it->second;
}

FileSource::FileSource(int fd, uint64_t size)
    : m_fd(fd)
    , m_size(size)
{
}

// A negative descriptor is never closed; copying is deleted, so one object owns each descriptor.
FileSource::~FileSource()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool Response::has_header(const std::string& name) const
{
    return headers.find(name) != headers.end();
}

std::string Response::get_header_value(const std::string& name) const
{
    return nth(headers, name, 0);
}

// Erasing first removes the values under every spelling, so the field ends with exactly one value,
// in the caller's spelling.
void Response::set_header(const std::string& name, const std::string& value)
{
    headers.erase(name);
    headers.emplace(name, value);
}

void Response::set_content(const std::string& content, const std::string& contentType)
{
    body = content;
    // Dropping the file makes the body the answer; otherwise a file set earlier would take its
    // place.
    file.reset();
    set_header("Content-Type", contentType);
}

void Response::set_redirect(const std::string& url, int redirectStatus)
{
    set_header("Location", url);
    // Only a 3xx status is kept: 301 stays 301, while 200 or 404 becomes 302.
    status = redirectStatus >= 300 && redirectStatus < 400 ? redirectStatus : 302;
}

bool Response::set_file(const std::string& path, const std::string& contentType)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    // Directories and other non-regular files are refused and their descriptor closed, so the size
    // always comes from a regular file's st_size.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    file = std::make_shared<FileSource>(fd, uint64_t(info.st_size));
    body.clear();
    set_header("Content-Type", contentType);
    return true;
}

void Router::add(
    const std::string& method, const std::string& pattern, Handler handler, size_t bodyLimit, Admission admitLargeBody)
{
    auto route = std::make_unique<Route>();
    route->method = method;
    route->pattern = pattern;
    // The pattern is compiled once here; an invalid pattern throws std::regex_error from add,
    // before any request is served.
    route->expression = std::regex(pattern);
    route->handler = std::move(handler);
    route->bodyLimit = bodyLimit;
    route->admitLargeBody = std::move(admitLargeBody);
    m_routes.push_back(std::move(route));
}

const Route* Router::find(Request& request) const
{
    // HEAD is looked up as GET; the conditional yields a temporary whose lifetime the reference
    // extends.
    const std::string& method = request.method == "HEAD" ? std::string("GET") : request.method;
    for (const auto& route : m_routes) {
        if (route->method != method)
            continue;
        std::smatch match;
        // The whole path must match: "/book/(\\d+)" matches "/book/7" but not "/book/7/x", and
        // matches then holds "/book/7" and "7".
        if (!std::regex_match(request.path, match, route->expression))
            continue;
        request.matches.clear();
        for (const auto& group : match)
            request.matches.push_back(group.str());
        return route.get();
    }
    return nullptr;
}

bool knownMethod(const std::string& method)
{
    for (const char* known : { "GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH" }) {
        if (method == known)
            return true;
    }
    return false;
}

std::vector<std::string> headerList(const Request& request, const std::string& name)
{
    std::vector<std::string> elements;
    for (size_t i = 0; i < request.get_header_value_count(name); ++i) {
        const std::string value = request.get_header_value(name, i);
        size_t begin = 0;
        // Running while begin <= size keeps a trailing empty element: "a, b," gives "a", "b" and
        // "", and an empty value gives one empty element.
        while (begin <= value.size()) {
            const size_t comma = std::min(value.find(',', begin), value.size());
            std::string element = value.substr(begin, comma - begin);
            element.erase(0, std::min(element.find_first_not_of(" \t"), element.size()));
            // For an all-blank element find_last_not_of is npos, and npos + 1 wraps to 0, erasing
            // it all.
            element.erase(element.find_last_not_of(" \t") + 1);
            elements.push_back(element);
            begin = comma + 1;
        }
    }
    return elements;
}

int transferEncodingRefusal(const Request& request, int httpVersion)
{
    if (!request.has_header("Transfer-Encoding"))
        return 0;
    std::vector<std::string> codings;
    for (std::string coding : headerList(request, "Transfer-Encoding")) {
        std::transform(
            coding.begin(), coding.end(), coding.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (!coding.empty()) // an empty element of a list means nothing
            codings.push_back(coding);
    }
    // Without a final chunked (once) the body's length cannot be told reliably.
    const bool chunkedLast = !codings.empty() && codings.back() == "chunked";
    // Traces: "chunked" gives 0, "chunked, gzip" gives 400, "gzip, chunked" gives 501, and a field
    // whose elements are all empty leaves no codings and gives 400.
    if (httpVersion < 11 || request.has_header("Content-Length") || !chunkedLast
        || std::count(codings.begin(), codings.end(), std::string("chunked")) > 1)
        return 400;
    return codings.size() == 1 ? 0 : 501;
}

bool splitTarget(const std::string& target, std::string& path, std::string& query)
{
    // The parts between "?"s, empty ones left out: the first is the path, the second the query.
    std::vector<std::string> parts;
    size_t begin = 0;
    while (begin <= target.size()) {
        const size_t end = std::min(target.find('?', begin), target.size());
        if (end > begin)
            parts.push_back(target.substr(begin, end - begin));
        begin = end + 1;
    }
    if (parts.size() > 2)
        return false;
    // Only the path is percent-decoded; the query stays as sent.
    path = parts.empty() ? std::string() : text::percentDecode(parts[0], false);
    query = parts.size() > 1 ? parts[1] : std::string();
    return true;
}

} // namespace http
