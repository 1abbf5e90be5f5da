// Accounts: registration by e-mail or phone (with an SMS code), sign-in with throttling,
// recovery by e-mail or phone, sessions and sign-in through a social provider.
// The answers carry the error codes the reader maps to its messages.
#pragma once

#include "logins.h"
#include "passwords.h"
#include "storage.h"

#include <atomic>
#include <cstdint>
#include <string>

class Clock;
class MessageGateway;

struct AccountPolicy
{
    int64_t sessionLifetime = 30 * 24 * 3600;
    int64_t codeLifetime = 5 * 60; // an SMS code is good for five minutes
    int codeAttempts = 5; // wrong entries before the code is spent
    int64_t resendInterval = 60; // a new SMS to the same number at most once a minute
    int maxSendsPerHour = 5;
    int64_t throttleWindow = 15 * 60;
    int maxFailuresPerLogin = 5;
    int maxFailuresPerAddress = 30;
    // SMS sent at the request of one client address, and by the whole server, per minute and per day.
    int smsPerAddressPerMinute = 10;
    int smsPerAddressPerDay = 50;
    int smsPerMinute = 200;
    int smsPerDay = 10000;
    int64_t resetWindow = 10 * 60; // after a confirmed recovery code, time to set the new password
    int64_t emailResetLifetime = 60 * 60;
    int64_t socialStateLifetime = 10 * 60;
    size_t minPasswordLength = 6;
    size_t maxFieldLength = 256;
};

// Error codes, per request, as the reader reads them.
namespace errcode {
constexpr int ok = 0;
constexpr int missingFields = 1;
// e-mail registration
constexpr int emailUserExists = 2;
constexpr int emailPasswordsDiffer = 3;
// phone registration
constexpr int phonePasswordsDiffer = 2;
constexpr int phoneUserExists = 3;
// shared
constexpr int unknownUser = 2;
constexpr int badLogin = 4;
constexpr int nothingToConfirm = 4;
constexpr int wrongCode = 5;
constexpr int weakPassword = 6;
constexpr int tooManyMessages = 8;
constexpr int passwordsDiffer = 2;
} // namespace errcode

struct Registration
{
    std::string username;
    std::string password;
    std::string confirmPassword;
    std::string firstName;
    std::string lastName;
    std::string city;
    std::string phone;
    std::string address; // the client's address, for the limits of SMS
};

// The answer of a status-list request; storageFailed means "answer 500".
struct Outcome
{
    int errcode = errcode::ok;
    std::string msg;
    bool storageFailed = false;
    int64_t retryAfter = 0; // a "wait" answer (tooManyMessages): whole seconds until the next try
};

enum class LoginResult { Ok, WrongCredentials, Throttled, Failed };

struct SignIn
{
    LoginResult result = LoginResult::Failed;
    std::string sessionId;
    int64_t userId = 0;
    std::string userName;
    int64_t retryAfter = 0; // Throttled: whole seconds until a sign-in will be tried again
};

class Accounts
{
public:
    Accounts(Storage& storage, const Clock& clock, MessageGateway& gateway, PasswordCost cost, AccountPolicy policy);

    Outcome registerByEmail(const Registration& form);
    Outcome registerByPhone(const Registration& form);
    Outcome confirmRegistration(const std::string& username, const std::string& code);
    Outcome recoverByEmail(const std::string& email, const std::string& resetPageUrl);
    Outcome recoverByPhone(const std::string& username, const std::string& address);
    Outcome confirmRecovery(const std::string& username, const std::string& code);
    // A new SMS code for a pending phone registration ("register") or recovery ("recover"): the
    // pending request stays as it was, only its code is new.
    Outcome resendCode(const std::string& username, const std::string& purpose, const std::string& address);
    // Whether a login is free to register. Each lookup counts as a failed sign-in from `address`.
    Outcome checkLogin(const std::string& username, const std::string& address);
    Outcome resetByPhone(const std::string& username, const std::string& password, const std::string& confirm);
    // The page that an e-mail's link opens sets the new password with the token of the e-mail.
    Outcome resetByEmailToken(
        const std::string& email, const std::string& token, const std::string& password, const std::string& confirm);

    SignIn login(const std::string& username, const std::string& password, const std::string& address);
    // Finds or creates the account of a provider's user and opens a session for it.
    SignIn signInWithIdentity(
        const std::string& provider, const std::string& subject, const std::string& name, const std::string& email);
    // The user of a live session; NotFound for unknown and expired sessions.
    StoreStatus sessionUser(const std::string& sessionId, int64_t& userId);
    // Ends a session (signing out); Ok whether or not it was live.
    StoreStatus endSession(const std::string& sessionId);
    // Creates a user directly (the admin command); errcode as for e-mail registration.
    Outcome addUser(const Registration& form);

    const AccountPolicy& policy() const { return m_policy; }

private:
    Outcome checkNewAccount(const Registration& form, logins::Kind expected, int existsCode, int differCode,
        logins::Login& login, std::string& hash);
    Outcome sendCode(
        const std::string& phone, const std::string& purpose, const std::string& payload, const std::string& address);
    // Reserves one SMS in the counters of the client's address and of the server; a "wait" answer
    // when one of them is full.
    Outcome reserveSms(const std::string& address, int64_t now);
    Outcome checkCode(
        const std::string& login, const std::string& purpose, const std::string& code, CodeRecord& record);
    bool openSession(int64_t userId, std::string& sessionId);
    // Whole seconds until `key` is below its limit of failures again; 0 when it is already.
    int64_t throttledFor(const std::string& key, int limit);
    int64_t throttledFor(const std::string& key, int limit, int64_t window);
    void purgeFailures(int64_t now);

    Storage& m_storage;
    const Clock& m_clock;
    MessageGateway& m_gateway;
    PasswordHasher m_hasher;
    AccountPolicy m_policy;
    std::atomic<int64_t> m_lastPurge { 0 };
};
