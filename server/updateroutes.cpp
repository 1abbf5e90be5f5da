/*
 * Serves the update client's GET routes under /update/, answering with the newest release of the
 * program or of the updater: its version, a "version-sha256" checksum line, its package bytes, or
 * its notes text. Every route captures the client's version from the path. newest() parses that
 * version, writing a 400 and stopping on bad input, then loads the latest release of the requested
 * kind from storage. A NotFound answer leaves an empty record, whose version 0 each handler reads
 * as "no release". The route lambdas hold the ServerContext by pointer, so the context has to
 * outlive the router.
 */
#include "updateroutes.h"

#include "servercontext.h"
#include "storage.h"
#include "text.h"

#include <cstdint>
#include <fstream>
#include <iterator>

namespace {

using http::Failure;
using http::Request;
using http::Response;

// The version the client sent in the path ("/update/checks=100001").
bool clientVersion(const Request& request, int64_t& version)
{
    // matches[1] is the route's "([^/]*)" capture, accepted only in the range 0 to 0xFFFFFFFF;
    // "/update/checks=100001" yields 100001.
    return text::parseInteger(request.matches[1], 0, 0xFFFFFFFFLL, version);
}

// Answers with the newest release; false when the answer has been written already.
bool newest(ServerContext& context, ReleaseKind kind, const Request& request, Response& response,
    ReleaseRecord& release, int64_t& asked)
{
    if (!clientVersion(request, asked)) {
        http::text(response, 400, "bad version\n");
        return false;
    }
    // Resetting the record makes its version read 0, the sign every handler below uses for
    // "nothing released yet".
    if (http::checked(context.storage.latestRelease(kind, release)) == StoreStatus::NotFound)
        release = {};
    return true;
}

// Example: a client at 100001 with 100005 stored gets "100005"; with nothing stored it gets
// "100001" back, so it sees no newer version.
void check(ServerContext& context, ReleaseKind kind, const Request& request, Response& response)
{
    ReleaseRecord release;
    int64_t asked = 0;
    if (!newest(context, kind, request, response, release, asked))
        return;
    // With no release at all the client's own version is the newest there is.
    const int64_t version = release.version > 0 ? release.version : asked;
    http::text(response, 200, std::to_string(version));
}

void checksum(ServerContext& context, const Request& request, Response& response)
{
    ReleaseRecord release;
    int64_t asked = 0;
    if (!newest(context, ReleaseKind::Program, request, response, release, asked))
        return;
    if (release.version == 0) {
        http::text(response, 404, "no release\n");
        return;
    }
    // The body is the version, a dash, then the stored checksum text, for example "100005-"
    // followed by the hash.
    http::text(response, 200, std::to_string(release.version) + "-" + release.sha256);
}

void package(ServerContext& context, ReleaseKind kind, const Request& request, Response& response)
{
    ReleaseRecord release;
    int64_t asked = 0;
    if (!newest(context, kind, request, response, release, asked))
        return;
    if (release.version == 0) {
        http::text(response, 404, "no release\n");
        return;
    }
    // The package is read from the releases directory under the record's file name; a record with
    // no file behind it answers 500 rather than an empty body.
    if (!http::streamFile(response, context.dir.releases() + "/" + release.fileName, "application/octet-stream"))
        http::text(response, 500, "release file missing\n");
}

// What the newest program release says about itself, as plain text; 404 when it says nothing.
void notes(ServerContext& context, const Request& request, Response& response)
{
    ReleaseRecord release;
    int64_t asked = 0;
    if (!newest(context, ReleaseKind::Program, request, response, release, asked))
        return;
    // The notes sit beside the package with a ".notes" suffix and are read whole in binary, so
    // their UTF-8 bytes pass through unchanged.
    std::ifstream in(context.dir.releases() + "/" + release.fileName + ".notes", std::ios::binary);
    std::string text;
    // A version-0 record is no release, so nothing is read for it even if the path happens to
    // open.
    if (release.version > 0 && in)
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (text.empty()) {
        http::text(response, 404, "no notes\n");
        return;
    }
    response.set_content(text, "text/plain; charset=utf-8");
}

} // namespace

void addUpdateRoutes(http::Router& router, ServerContext& context)
{
    // Each lambda captures this pointer, not a copy, so all routes act on the one shared context.
    ServerContext* c = &context;
    // "checks=", "gets=", "versions=", "checkp=", "versionp=": kept as written: logs/callers depend on it
    http::get(router, R"(/update/checks=([^/]*))", http::Fields::Form, Failure::Text,
        [c](const Request& q, Response& r) { check(*c, ReleaseKind::Program, q, r); });
    // Only program releases have checksum and notes routes; the updater has version and package
    // routes only.
    http::get(router, R"(/update/gets=([^/]*))", http::Fields::Form, Failure::Text,
        [c](const Request& q, Response& r) { checksum(*c, q, r); });
    http::get(router, R"(/update/versions=([^/]*))", http::Fields::Form, Failure::Text,
        [c](const Request& q, Response& r) { package(*c, ReleaseKind::Program, q, r); });
    http::get(router, R"(/update/notes=([^/]*))", http::Fields::Form, Failure::Text,
        [c](const Request& q, Response& r) { notes(*c, q, r); });
    http::get(router, R"(/update/checkp=([^/]*))", http::Fields::Form, Failure::Text,
        [c](const Request& q, Response& r) { check(*c, ReleaseKind::Updater, q, r); });
    http::get(router, R"(/update/versionp=([^/]*))", http::Fields::Form, Failure::Text,
        [c](const Request& q, Response& r) { package(*c, ReleaseKind::Updater, q, r); });
}
