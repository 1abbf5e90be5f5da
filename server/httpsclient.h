// One HTTPS request from the server to another service (a social provider's token and user
// addresses). Blocking: it runs on a worker thread, within its own deadlines.
#pragma once

#include <chrono>
#include <map>
#include <string>

namespace http {

struct ClientAnswer
{
    int status = 0;
    std::string body;
};

struct ClientRequest
{
    std::string method = "GET";
    std::string url; // https://host[:port]/path?query
    std::multimap<std::string, std::string> headers;
    std::string body;
    std::chrono::seconds connectTimeout { 10 }; // name lookup, connection and TLS handshake
    std::chrono::seconds readTimeout { 20 }; // sending the request and reading the answer
};

// The server's certificate is checked against the system's authorities and the host's name.
// False, with the reason, when no answer came.
bool fetch(const ClientRequest& request, ClientAnswer& answer, std::string& error);

} // namespace http
