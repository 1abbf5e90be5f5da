// Social sign-in: a provider turns the code of its callback into the identity of its
// user. Real providers are OAuth 2.0 code flows configured with a client id and secret
// (DIR/providers.json); the demo provider is a page of this server ("Sign in as …").
#pragma once

#include <map>
#include <memory>
#include <string>

class Storage;
class Clock;

struct Identity
{
    std::string subject; // the provider's id of the user
    std::string name;
    std::string email;
};

class SocialProvider
{
public:
    virtual ~SocialProvider() = default;
    virtual std::string name() const = 0;
    virtual bool exchange(const std::string& code, const std::string& redirectUri, Identity& out, std::string& error)
        = 0;
};

struct OAuthSettings
{
    std::string clientId;
    std::string clientSecret;
    std::string tokenUrl; // https://host/path
    std::string userInfoUrl;
    std::string subjectField = "id";
    std::string nameField = "name";
    std::string emailField = "email";
};

class OAuthProvider : public SocialProvider
{
public:
    OAuthProvider(std::string name, OAuthSettings settings);
    std::string name() const override { return m_name; }
    bool exchange(const std::string& code, const std::string& redirectUri, Identity& out, std::string& error) override;

private:
    std::string m_name;
    OAuthSettings m_settings;
};

// Codes of the local sign-in page live in the storage, so any instance can redeem them.
class DemoSocialProvider : public SocialProvider
{
public:
    DemoSocialProvider(Storage& storage, const Clock& clock);
    std::string name() const override { return "demo"; }
    bool exchange(const std::string& code, const std::string& redirectUri, Identity& out, std::string& error) override;
    // The page's "Sign in as NAME" button: a code that exchange() accepts once.
    bool grantCode(const std::string& userName, std::string& code);

private:
    Storage& m_storage;
    const Clock& m_clock;
};

// Providers by the name in the callback path ("facebook", "google", "yandex", "demo").
using SocialProviders = std::map<std::string, std::shared_ptr<SocialProvider>>;

// Reads DIR/providers.json: {"google": {"client_id": …, "client_secret": …, "token_url": …,
// "userinfo_url": …}, …}. A missing file is no error.
bool loadOAuthProviders(const std::string& path, SocialProviders& providers, std::string& error);
