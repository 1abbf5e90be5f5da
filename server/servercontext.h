// What every route needs: the storage, accounts, providers and the data folder; and the
// few helpers that read fields and write answers.
#pragma once

#include "datadir.h"
#include "social.h"

#include <functional>
#include <httplib.h>
#include <memory>
#include <string>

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
    std::string publicUrl; // "https://host:port" for addresses in answers; empty = from the Host header
    std::string fallbackHost; // the listening address, when a request carries no usable Host header
};

namespace http {

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
// Registers a handler that first refuses (400) requests whose path or fields are not UTF-8.
void get(httplib::Server& server, const char* pattern, Handler handler);
void post(httplib::Server& server, const char* pattern, Handler handler);

// A form or query field; empty when absent.
std::string field(const httplib::Request& request, const char* name);
void json(httplib::Response& response, int status, const std::string& body);
void html(httplib::Response& response, int status, const std::string& body);
void text(httplib::Response& response, int status, const std::string& body);
// "https://host:port" as the client reached us.
std::string origin(const ServerContext& context, const httplib::Request& request);
// Streams a file from disk in blocks; false when it cannot be opened.
bool streamFile(httplib::Response& response, const std::string& path, const char* contentType);

} // namespace http
