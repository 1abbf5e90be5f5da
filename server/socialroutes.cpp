/*
 * Wires the social sign-in routes into the router. The reader polls checkstate with its own state
 * token while the user signs in in a browser. The provider sends the browser to callback(), which
 * exchanges the code, signs the identity in and stores the session under that state, and the next
 * poll takes it. The demo routes exist only with a demo provider and play the provider's part: a
 * page asks for a name and redirects to callback() with a fresh code and the same state.
 */
#include "socialroutes.h"

#include "accounts.h"
#include "clock.h"
#include "envelopes.h"
#include "pages.h"
#include "servercontext.h"
#include "serverlog.h"
#include "storage.h"
#include "text.h"

#include <cctype>

namespace {

using http::Failure;
using http::Request;
using http::Response;

const char* callbackPrefix = "/tarmix/newapi/"; // kept as written: logs/callers depend on it

// The reader makes 16 characters from a UUID; anything plain and short is accepted.
bool plainToken(const std::string& token)
{
    // Accepts 1 to 64 letters, digits, "-" and "_", so a 16-character token passes; anything else
    // is refused before it reaches storage.
    if (token.empty() || token.size() > 64)
        return false;
    for (unsigned char c : token) {
        if (!std::isalnum(c) && c != '-' && c != '_')
            return false;
    }
    return true;
}

void checkState(ServerContext& context, const Request& request, Response& response)
{
    const std::string state = http::field(request, "state");
    // A malformed state is answered with 200 and a false flag, the same shape as a pending
    // sign-in, not with an error status.
    if (!plainToken(state)) {
        http::json(response, 200, envelope::flag(false, "state noto'g'ri", nlohmann::json::object()));
        return;
    }
    SocialStateRecord record;
    // checked() turns a storage failure into StorageFailed, which the route answers with the
    // Flag-shaped 500.
    if (http::checked(context.storage.takeSocialState(state, context.clock.now(), record)) == StoreStatus::NotFound) {
        // Not signed in yet: the reader asks again in two seconds.
        http::json(response, 200, envelope::flag(false, "kutilmoqda", nlohmann::json::object()));
        return;
    }
    // "userid" and "sessid": kept as written: logs/callers depend on it
    http::json(response, 200,
        envelope::flag(true, "",
            { { "userid", record.userId }, { "username", record.userName }, { "sessid", record.sessionId } }));
}

void callback(ServerContext& context, const std::string& providerName, const Request& request, Response& response)
{
    const auto provider = context.providers.find(providerName);
    const std::string state = http::field(request, "state");
    const std::string code = http::field(request, "code");
    // The provider is looked up first, so an unconfigured name gets 404 even when the state or
    // code is missing.
    if (provider == context.providers.end()) {
        http::html(response, 404, pages::message("Хизмат уланмаган", "Бу кириш хизмати серверда созланмаган."));
        return;
    }
    if (!plainToken(state) || code.empty()) {
        http::html(response, 400, pages::message("Кириш амалга ошмади", "Хизматдан нотўғри жавоб келди."));
        return;
    }
    Identity identity;
    std::string error;
    const std::string redirectUri = http::origin(context) + callbackPrefix + providerName;
    if (!provider->second->exchange(code, redirectUri, identity, error)) {
        // The provider's detailed error goes only to the log; the page stays generic.
        serverlog::warning("social", providerName + ": " + error);
        http::html(response, 400, pages::message("Кириш амалга ошмади", "Хизмат фойдаланувчини тасдиқламади."));
        return;
    }
    const SignIn signIn
        = context.accounts.signInWithIdentity(providerName, identity.subject, identity.name, identity.email);
    const int64_t expires = context.clock.now() + context.accounts.policy().socialStateLifetime;
    if (signIn.result != LoginResult::Ok) {
        http::serverError(response, Failure::Page);
        return;
    }
    const StoreStatus stored
        = context.storage.putSocialState({ state, signIn.userId, signIn.sessionId, signIn.userName, expires });
    // Conflict means this state already holds a finished sign-in, so a second callback with the
    // same state gets 409.
    if (stored == StoreStatus::Conflict) {
        http::html(response, 409, pages::message("Кириш амалга ошмади", "Бу кириш аллақачон якунланган."));
        return;
    }
    // Any status other than Ok throws here and ends in the route's 500 page.
    http::required(stored);
    http::html(response, 200, pages::signedIn(identity.name.empty() ? signIn.userName : identity.name));
}

// The callback a demo sign-in returns to: one of ours, never another site.
std::string demoRedirect(const Request& request)
{
    std::string target = http::field(request, "redirect_uri");
    const auto path = target.find(callbackPrefix);
    if (path == std::string::npos)
        return std::string(callbackPrefix) + "demo";
    target = target.substr(path);
    for (unsigned char c : target) {
        if (!std::isalnum(c) && c != '/' && c != '_' && c != '-')
            return std::string(callbackPrefix) + "demo";
    }
    return target;
}

void demoPage(ServerContext&, const Request& request, Response& response)
{
    const std::string state = http::field(request, "state");
    if (!plainToken(state)) {
        http::html(response, 400, pages::message("Кириш амалга ошмади", "Сўровда state йўқ."));
        return;
    }
    http::html(response, 200, pages::demoSignIn(state, demoRedirect(request)));
}

void demoSignIn(ServerContext& context, const Request& request, Response& response)
{
    const std::string state = http::field(request, "state");
    std::string name = http::field(request, "name");
    // The name must be 1 to 100 bytes, and it becomes only a display name.
    if (!plainToken(state) || name.empty() || name.size() > 100) {
        http::html(response, 400, pages::message("Кириш амалга ошмади", "Исм ва state керак."));
        return;
    }
    std::string code;
    // demoProvider is not null here, because these routes are registered only when it was set.
    if (!context.demoProvider->grantCode(name, code)) {
        http::serverError(response, Failure::Page);
        return;
    }
    // As a real provider does: back to the callback with a code and the state.
    response.set_redirect(
        demoRedirect(request) + "?code=" + text::urlEncode(code) + "&state=" + text::urlEncode(state), 303);
}

} // namespace

void addSocialRoutes(http::Router& router, ServerContext& context)
{
    // The handlers keep a raw pointer, so the context has to outlive the router.
    ServerContext* c = &context;
    // checkstate answers both POST and GET and reads "+" literally, like the rest of the JSON API.
    http::post(router, "/tarmix/newapi/checkstate", http::Fields::Literal, Failure::Flag,
        [c](const Request& q, Response& r) { checkState(*c, q, r); });
    http::get(router, "/tarmix/newapi/checkstate", http::Fields::Literal, Failure::Flag,
        [c](const Request& q, Response& r) { checkState(*c, q, r); });
    if (c->demoProvider) {
        http::get(router, "/tarmix/newapi/demo/authorize", http::Fields::Form,
            [c](const Request& q, Response& r) { demoPage(*c, q, r); });
        http::post(router, "/tarmix/newapi/demo/authorize", http::Fields::Form,
            [c](const Request& q, Response& r) { demoSignIn(*c, q, r); });
        // The reader's own sign-in addresses, when the demo points them at this server.
        for (const char* path : { "/v2.10/dialog/oauth", "/o/oauth2/auth", "/authorize" })
            http::get(router, path, http::Fields::Form, [c](const Request& q, Response& r) { demoPage(*c, q, r); });
    }
    // The capture matches[1] is the provider name; a name the pattern allows but the map lacks
    // gets 404 from callback().
    http::get(router, R"(/tarmix/newapi/(facebook|google|yandex|demo))", http::Fields::Form, Failure::Page,
        [c](const Request& q, Response& r) { callback(*c, q.matches[1], q, r); });
}
