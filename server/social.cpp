/*
 * Turns a provider's callback code into an Identity. A configured provider posts the code to its
 * token URL, reads the access token and fetches the user from the user-info URL, mapping its
 * configured fields onto subject, name and e-mail. The demo provider keeps short-lived codes in
 * Storage: grantCode() makes one and exchange() redeems and deletes it. loadOAuthProviders() fills
 * the map, one OAuthProvider per key.
 */
#include "social.h"

#include "clock.h"
#include "httpsclient.h"
#include "random.h"
#include "storage.h"
#include "text.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

// Demo codes are stored under this purpose, apart from codes of other purposes, and last 300
// seconds from grantCode().
const char* demoPurpose = "demo-signin";
constexpr int64_t demoCodeLifetime = 5 * 60;

// Reads a string or an integer field as text, so a numeric id 12345 becomes "12345"; a missing
// field, a float, a boolean or null gives an empty string.
std::string fieldText(const nlohmann::json& object, const std::string& name)
{
    const auto found = object.find(name);
    if (found == object.end())
        return {};
    if (found->is_string())
        return found->get<std::string>();
    if (found->is_number_integer())
        return std::to_string(found->get<int64_t>());
    return {};
}

} // namespace

OAuthProvider::OAuthProvider(std::string name, OAuthSettings settings)
    : m_name(std::move(name))
    , m_settings(std::move(settings))
{
}

bool OAuthProvider::exchange(const std::string& code, const std::string& redirectUri, Identity& out, std::string& error)
{
    // The client secret is only sent once this check has passed, that is, only to an https token
    // address.
    if (m_settings.tokenUrl.rfind("https://", 0) != 0) {
        error = "token_url must be an https address";
        return false;
    }
    // A form as browsers send one, its fields in name order.
    const std::multimap<std::string, std::string> fields { { "grant_type", "authorization_code" }, { "code", code },
        { "redirect_uri", redirectUri }, { "client_id", m_settings.clientId },
        { "client_secret", m_settings.clientSecret } };
    http::ClientRequest tokenRequest;
    tokenRequest.method = "POST";
    tokenRequest.url = m_settings.tokenUrl;
    tokenRequest.headers.emplace("Content-Type", "application/x-www-form-urlencoded");
    // Values are URL-encoded and joined with "&" in multimap key order: client_id, client_secret,
    // code, grant_type, redirect_uri.
    for (const auto& field : fields)
        tokenRequest.body += (tokenRequest.body.empty() ? "" : "&") + field.first + "=" + text::urlEncode(field.second);
    http::ClientAnswer tokenAnswer;
    std::string failure;
    // A transport failure and any status other than 200 give the same error; the fetch's own
    // failure text is not passed on.
    if (!http::fetch(tokenRequest, tokenAnswer, failure) || tokenAnswer.status != 200) {
        error = "the provider refused the code";
        return false;
    }
    // Parsing without exceptions yields a discarded value for bad JSON, which fails is_object(),
    // so a broken body counts as a missing token.
    const auto token = nlohmann::json::parse(tokenAnswer.body, nullptr, false);
    const std::string accessToken = token.is_object() ? fieldText(token, "access_token") : std::string();
    if (accessToken.empty()) {
        error = "the provider's answer holds no access token";
        return false;
    }
    if (m_settings.userInfoUrl.rfind("https://", 0) != 0) {
        error = "userinfo_url must be an https address";
        return false;
    }
    http::ClientRequest infoRequest;
    infoRequest.url = m_settings.userInfoUrl;
    infoRequest.headers.emplace("Authorization", "Bearer " + accessToken);
    http::ClientAnswer infoAnswer;
    if (!http::fetch(infoRequest, infoAnswer, failure) || infoAnswer.status != 200) {
        error = "the provider did not tell who signed in";
        return false;
    }
    const auto info = nlohmann::json::parse(infoAnswer.body, nullptr, false);
    if (!info.is_object()) {
        error = "the provider's user is not JSON";
        return false;
    }
    out.subject = fieldText(info, m_settings.subjectField);
    out.name = fieldText(info, m_settings.nameField);
    out.email = fieldText(info, m_settings.emailField);
    // Only the subject is required; the name and e-mail may come back empty.
    if (out.subject.empty()) {
        error = "the provider's user has no id";
        return false;
    }
    return true;
}

DemoSocialProvider::DemoSocialProvider(Storage& storage, const Clock& clock)
    : m_storage(storage)
    , m_clock(clock)
{
}

bool DemoSocialProvider::grantCode(const std::string& userName, std::string& code)
{
    const int64_t now = m_clock.now();
    // 16 random bytes give a 32-digit hex code, well inside exchange()'s 64-character limit.
    code = secrets::hexToken(16);
    return m_storage.putCode({ code, demoPurpose, code, userName, now + demoCodeLifetime, 0, false, now, 1 })
        == StoreStatus::Ok;
}

bool DemoSocialProvider::exchange(const std::string& code, const std::string&, Identity& out, std::string& error)
{
    CodeRecord record;
    if (code.empty() || code.size() > 64 || m_storage.findCode(code, demoPurpose, record) != StoreStatus::Ok
        || record.expiresAt <= m_clock.now()) {
        error = "unknown or expired sign-in code";
        return false;
    }
    // Deleting the code after a successful lookup lets each one be redeemed only once; the
    // redirect address is not used.
    m_storage.deleteCode(code, demoPurpose);
    // The typed name is only a display name: each demo sign-in is an account of its own, so that
    // typing somebody else's name never opens their account.
    out.subject = "demo-" + secrets::hexToken(16);
    out.name = record.payload;
    out.email.clear();
    return true;
}

bool loadOAuthProviders(const std::string& path, SocialProviders& providers, std::string& error)
{
    std::ifstream file(path);
    // A missing or unreadable file leaves providers as it was and succeeds.
    if (!file)
        return true;
    std::stringstream content;
    content << file.rdbuf();
    const auto config = nlohmann::json::parse(content.str(), nullptr, false);
    if (!config.is_object()) {
        error = path + " is not a JSON object";
        return false;
    }
    // Entries are added in place, so an error on a later key leaves the earlier ones in providers;
    // a key that is already there, such as "demo", is replaced.
    for (const auto& entry : config.items()) {
        const auto& value = entry.value();
        if (!value.is_object()) {
            error = path + ": " + entry.key() + " is not an object";
            return false;
        }
        OAuthSettings settings;
        settings.clientId = value.value("client_id", "");
        settings.clientSecret = value.value("client_secret", "");
        settings.tokenUrl = value.value("token_url", "");
        settings.userInfoUrl = value.value("userinfo_url", "");
        settings.subjectField = value.value("subject_field", "id");
        settings.nameField = value.value("name_field", "name");
        settings.emailField = value.value("email_field", "email");
        if (settings.clientId.empty() || settings.tokenUrl.empty() || settings.userInfoUrl.empty()) {
            error = path + ": " + entry.key() + " needs client_id, token_url and userinfo_url";
            return false;
        }
        providers[entry.key()] = std::make_shared<OAuthProvider>(entry.key(), settings);
    }
    return true;
}
