/*
 * Runs the account workflows on top of a Storage, a Clock, a MessageGateway and a password hasher.
 * E-mail accounts are created at once, while phone accounts wait as a pending code record until
 * the SMS code is confirmed. Recovery works by e-mail link token or by SMS code, and there is also
 * throttled sign-in, provider sign-in and hashed session tokens. registerByPhone, recoverByPhone
 * and resendCode all go through sendCode, which applies the per-number limits, reserves SMS
 * counters in reserveSms, stores a hashed code and sends it; the confirm methods then go through
 * checkCode. Failures are counted per key ("login:", "address:", "sms-…") with reserveFailure, and
 * wait times come from throttledFor.
 */
#include "accounts.h"

#include "clock.h"
#include "messages.h"
#include "random.h"
#include "text.h"

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sodium.h>

namespace {

// Code records are looked up by login and one of these purposes, so a registration, a recovery and
// an e-mail reset for the same login are stored apart.
const char* registrationPurpose = "register";
const char* recoveryPurpose = "recover";
const char* emailResetPurpose = "email-reset";

// A client-facing answer: storageFailed stays false and retryAfter 0, so callers can pass it on
// unchanged; errcode::ok with a message is a success.
Outcome answer(int code, std::string msg)
{
    return { code, std::move(msg), false };
}

// errcode stays ok here, so callers must check storageFailed as well as errcode before going on;
// that is why every call site tests both.
Outcome storageFailure()
{
    return { errcode::ok, "Serverda xatolik yuz berdi", true };
}

// A "wait" answer: try again once `until` has come (at least a second from now).
Outcome wait(std::string msg, int64_t until, int64_t now)
{
    // Example: until 1000 and now 998 give retryAfter 2; an until already past, with now 1005,
    // still gives 1.
    return { errcode::tooManyMessages, std::move(msg), false, std::max<int64_t>(1, until - now) };
}

bool sameSecret(const std::string& a, const std::string& b)
{
    // sodium_memcmp takes time independent of where the bytes differ and needs equal lengths, so
    // the size check comes first and a length mismatch is simply false.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

// Storage, clock and gateway are held by reference and must outlive this object; the policy is
// copied.
Accounts::Accounts(
    Storage& storage, const Clock& clock, MessageGateway& gateway, PasswordCost cost, AccountPolicy policy)
    : m_storage(storage)
    , m_clock(clock)
    , m_gateway(gateway)
    , m_hasher(cost)
    , m_policy(policy)
{
}

// Validation shared by e-mail, phone and admin registration; existsCode and differCode let each
// caller report its own request's numbers. Cheap checks run first and the storage lookup and slow
// hash run last, so bad input never reaches them. Only on an ok answer do login and hash hold the
// normalised login and the password hash.
Outcome Accounts::checkNewAccount(const Registration& form, logins::Kind expected, int existsCode, int differCode,
    logins::Login& login, std::string& hash)
{
    if (form.username.empty() || form.password.empty() || form.firstName.empty())
        return answer(errcode::missingFields, "Hamma maydonlarni to'ldiring");
    // Optional fields may be empty but are still bounded by maxFieldLength; address is not in this
    // list.
    for (const std::string* field : { &form.username, &form.password, &form.confirmPassword, &form.firstName,
             &form.lastName, &form.city, &form.phone }) {
        if (field->size() > m_policy.maxFieldLength)
            return answer(errcode::missingFields, "Maydon juda uzun");
    }
    login = logins::normalise(form.username);
    if (login.kind != expected)
        return answer(errcode::badLogin, "Login noto'g'ri");
    if (form.password != form.confirmPassword)
        return answer(differCode, "Parollar mos emas");
    if (form.password.size() < m_policy.minPasswordLength)
        return answer(errcode::weakPassword, "Parol kamida 6 ta belgidan iborat bo'lishi kerak");
    UserRecord existing;
    // Only NotFound lets registration go on; Failed or any other status is a server error, not a
    // free login.
    const StoreStatus found = m_storage.findUserByLogin(login.value, existing);
    if (found == StoreStatus::Ok)
        return answer(existsCode, "Bunday foydalanuvchi tarmoqda mavjud");
    if (found != StoreStatus::NotFound)
        return storageFailure();
    // Hashing happens only once the login is known to be free.
    if (!m_hasher.hash(form.password, hash))
        return storageFailure();
    return answer(errcode::ok, "");
}

Outcome Accounts::registerByEmail(const Registration& form)
{
    logins::Login login;
    std::string hash;
    Outcome checked = checkNewAccount(
        form, logins::Kind::Email, errcode::emailUserExists, errcode::emailPasswordsDiffer, login, hash);
    if (checked.errcode != errcode::ok || checked.storageFailed)
        return checked;
    // The optional phone is kept only when it normalises as a phone login; anything else is stored
    // as empty instead of being rejected.
    const logins::Login phone = logins::normalise(form.phone);
    UserRecord user { 0, login.value, hash, form.firstName, form.lastName, form.city,
        phone.kind == logins::Kind::Phone ? phone.value : std::string(), m_clock.now() };
    const StoreStatus inserted = m_storage.insertUser(user);
    // Conflict here means the login was taken after the lookup in checkNewAccount, and it gets the
    // same answer that lookup would give.
    if (inserted == StoreStatus::Conflict)
        return answer(errcode::emailUserExists, "Bunday foydalanuvchi tarmoqda mavjud");
    if (inserted != StoreStatus::Ok)
        return storageFailure();
    // The result of sendEmail is not checked: the account already exists, so the registration
    // succeeds either way.
    m_gateway.sendEmail(login.value, "Ravsal: ro'yxatdan o'tdingiz. Login: " + login.value);
    return answer(errcode::ok, "Ro'yxatdan o'tdingiz");
}

Outcome Accounts::registerByPhone(const Registration& form)
{
    logins::Login login;
    std::string hash;
    Outcome checked = checkNewAccount(
        form, logins::Kind::Phone, errcode::phoneUserExists, errcode::phonePasswordsDiffer, login, hash);
    if (checked.errcode != errcode::ok || checked.storageFailed)
        return checked;
    // While a pending registration's code is valid, nobody else takes the number over: a new
    // registration with another password waits until that code has expired. The same person again
    // (the same password) gets a new code for the registration as it is, as a resend would.
    const int64_t now = m_clock.now();
    CodeRecord held;
    const StoreStatus found = m_storage.findCode(login.value, registrationPurpose, held);
    if (found == StoreStatus::Failed)
        return storageFailure();
    // An expired code no longer holds the number; the flow falls through and the new pending
    // registration replaces it.
    if (found == StoreStatus::Ok && held.expiresAt > now) {
        // Parsing without exceptions gives a discarded value on bad JSON, and is_object is false
        // for it; a missing or empty hash counts as a different person.
        const nlohmann::json heldPayload = nlohmann::json::parse(held.payload, nullptr, false);
        const std::string heldHash = heldPayload.is_object() ? heldPayload.value("hash", "") : std::string();
        if (!heldHash.empty() && m_hasher.verify(heldHash, form.password))
            return sendCode(login.value, registrationPurpose, held.payload, form.address);
        return wait(
            "Bu raqamga tasdiqlash kodi yuborilgan: kodni kiriting yoki keyinroq urinib ko'ring", held.expiresAt, now);
    }
    // The account exists only once the code is confirmed; until then it waits with the code.
    const nlohmann::json pending
        = { { "hash", hash }, { "first_name", form.firstName }, { "last_name", form.lastName }, { "city", form.city } };
    // The replace handler swaps invalid UTF-8 in the names for a replacement character instead of
    // throwing.
    return sendCode(login.value, registrationPurpose,
        pending.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), form.address);
}

Outcome Accounts::reserveSms(const std::string& address, int64_t now)
{
    // Reserved in order, address counters first; each is a bucket of at most limit entries within
    // window seconds.
    const struct
    {
        std::string key;
        int limit;
        int64_t window;
    } counters[] = {
        { "sms-minute:address:" + address, m_policy.smsPerAddressPerMinute, 60 },
        { "sms-day:address:" + address, m_policy.smsPerAddressPerDay, 24 * 3600 },
        { "sms-minute:all", m_policy.smsPerMinute, 60 },
        { "sms-day:all", m_policy.smsPerDay, 24 * 3600 },
    };
    // Trims stale failure entries (at most once a minute) before counting.
    purgeFailures(now);
    size_t reserved = 0;
    for (; reserved < std::size(counters); ++reserved) {
        const auto& counter = counters[reserved];
        // Ok records one entry at now; Conflict means the bucket already holds limit entries after
        // now - window.
        const StoreStatus status = m_storage.reserveFailure(counter.key, now, now - counter.window, counter.limit);
        if (status == StoreStatus::Ok)
            continue;
        // Nothing is sent: the counters already taken are given back.
        for (size_t i = 0; i < reserved; ++i)
            m_storage.releaseFailure(counters[i].key, now);
        // Example: both address counters pass but the server-wide minute counter is full. The two
        // address entries are released and the client waits until the oldest counted entry of that
        // minute leaves it.
        if (status != StoreStatus::Conflict)
            return storageFailure();
        // throttledFor gives 0 when it cannot read the entry time, hence the floor of 1.
        const int64_t seconds = std::max<int64_t>(1, throttledFor(counter.key, counter.limit, counter.window));
        return wait("Juda ko'p SMS so'raldi, keyinroq urinib ko'ring", now + seconds, now);
    }
    return answer(errcode::ok, "");
}

// Checks run in order: the last send of this number and purpose less than resendInterval ago, then
// the hourly count, then the address and server counters. Example with defaults: sends at 0, 60,
// 120, 180 and 240 count 1 to 5. A sixth at 300 counts 6 > 5 and waits until 240 + 3600 = 3840. At
// 3840 the record still says 240, and the count starts again at 1.
Outcome Accounts::sendCode(
    const std::string& phone, const std::string& purpose, const std::string& payload, const std::string& address)
{
    const int64_t now = m_clock.now();
    CodeRecord previous;
    const StoreStatus found = m_storage.findCode(phone, purpose, previous);
    if (found == StoreStatus::Failed)
        return storageFailure();
    // No earlier record: the hourly count starts at 1.
    int sends = 1;
    if (found == StoreStatus::Ok) {
        if (now - previous.sentAt < m_policy.resendInterval) {
            return wait("SMS yaqinda yuborilgan, bir daqiqadan so'ng urinib ko'ring",
                previous.sentAt + m_policy.resendInterval, now);
        }
        // The count starts again once an hour has passed since the last SMS.
        const bool sameHour = now - previous.sentAt < 3600;
        sends = sameHour ? previous.sendCount + 1 : 1;
        if (sends > m_policy.maxSendsPerHour)
            return wait("Juda ko'p SMS so'raldi, keyinroq urinib ko'ring", previous.sentAt + 3600, now);
    }
    // Counters are reserved only after the per-number checks, so a request refused for the number
    // uses none of them.
    Outcome reserved = reserveSms(address, now);
    if (reserved.errcode != errcode::ok || reserved.storageFailed)
        return reserved;
    // Only a hash of the code is kept; the code itself goes out in the SMS.
    const std::string code = secrets::smsCode();
    // Each new record starts with attempts 0, confirmed false and expiresAt now + codeLifetime;
    // putting it replaces the record for this number and purpose, so the old code stops working.
    CodeRecord record { phone, purpose, secrets::sha256Hex(code), payload, now + m_policy.codeLifetime, 0, false, now,
        sends };
    if (m_storage.putCode(record) != StoreStatus::Ok)
        return storageFailure();
    // A delivery failure is answered as a server error; the stored record and the reserved
    // counters are kept.
    if (!m_gateway.sendSms(phone, "Ravsal tasdiqlash kodi: " + code))
        return storageFailure();
    return answer(errcode::ok, "SMS yuborildi");
}

// Expiry and the attempt limit are checked before the comparison, so a spent or expired code is
// refused without counting another try. Only a wrong guess on a live code raises attempts and is
// saved. Example with codeAttempts 5: after five wrong entries even the right code is refused. On
// ok, record holds the stored record for the caller to update.
Outcome Accounts::checkCode(
    const std::string& login, const std::string& purpose, const std::string& code, CodeRecord& record)
{
    const StoreStatus found = m_storage.findCode(login, purpose, record);
    if (found == StoreStatus::NotFound)
        return answer(errcode::nothingToConfirm, "Tasdiqlanadigan so'rov yo'q");
    if (found != StoreStatus::Ok)
        return storageFailure();
    if (record.expiresAt <= m_clock.now())
        return answer(errcode::wrongCode, "SMS kodning muddati o'tgan");
    if (record.attempts >= m_policy.codeAttempts)
        return answer(errcode::wrongCode, "Urinishlar soni tugadi, yangi kod so'rang");
    // The entered code is hashed as sendCode stored it, and the hex hashes are compared.
    if (!sameSecret(record.code, secrets::sha256Hex(code))) {
        ++record.attempts;
        if (m_storage.putCode(record) != StoreStatus::Ok)
            return storageFailure();
        return answer(errcode::wrongCode, "SMS kod xato");
    }
    return answer(errcode::ok, "");
}

Outcome Accounts::confirmRegistration(const std::string& username, const std::string& code)
{
    if (username.empty() || code.empty())
        return answer(errcode::missingFields, "Hamma maydonlarni to'ldiring");
    const logins::Login login = logins::normalise(username);
    if (login.kind != logins::Kind::Phone)
        return answer(errcode::badLogin, "Login noto'g'ri");
    CodeRecord record;
    Outcome checked = checkCode(login.value, registrationPurpose, code, record);
    if (checked.errcode != errcode::ok || checked.storageFailed)
        return checked;
    // The payload is the JSON that registerByPhone built; if it cannot be read, that is a server
    // error.
    const nlohmann::json pending = nlohmann::json::parse(record.payload, nullptr, false);
    if (!pending.is_object())
        return storageFailure();
    // Missing keys become empty strings; the phone login is also stored as the user's phone.
    UserRecord user { 0, login.value, pending.value("hash", ""), pending.value("first_name", ""),
        pending.value("last_name", ""), pending.value("city", ""), login.value, m_clock.now() };
    const StoreStatus inserted = m_storage.insertUser(user);
    if (inserted == StoreStatus::Conflict)
        return answer(errcode::phoneUserExists, "Bunday foydalanuvchi tarmoqda mavjud");
    if (inserted != StoreStatus::Ok)
        return storageFailure();
    // The delete's result is ignored: if the record is left behind, a second confirmation fails at
    // insertUser with Conflict.
    m_storage.deleteCode(login.value, registrationPurpose);
    return answer(errcode::ok, "Telefon raqami tasdiqlandi");
}

Outcome Accounts::recoverByEmail(const std::string& email, const std::string& resetPageUrl)
{
    if (email.empty())
        return answer(errcode::missingFields, "Hamma maydonlarni to'ldiring");
    const logins::Login login = logins::normalise(email);
    UserRecord user;
    // Input that is not an e-mail is answered like an unknown e-mail.
    const StoreStatus found
        = login.kind == logins::Kind::Email ? m_storage.findUserByLogin(login.value, user) : StoreStatus::NotFound;
    if (found == StoreStatus::NotFound)
        return answer(errcode::unknownUser, "Bunday emailli foydalanuvchi topilmadi");
    if (found != StoreStatus::Ok)
        return storageFailure();
    const int64_t now = m_clock.now();
    CodeRecord previous;
    // Only the resend interval limits e-mail resets; any lookup status but Ok lets the reset go
    // ahead.
    if (m_storage.findCode(login.value, emailResetPurpose, previous) == StoreStatus::Ok
        && now - previous.sentAt < m_policy.resendInterval) {
        return wait("Xat yaqinda yuborilgan, bir daqiqadan so'ng urinib ko'ring",
            previous.sentAt + m_policy.resendInterval, now);
    }
    // The token travels only in the link; the record keeps its SHA-256 hex, which
    // resetByEmailToken checks.
    const std::string token = secrets::hexToken(16);
    // Putting this record replaces any earlier reset record for the login, so only the latest link
    // works.
    CodeRecord record { login.value, emailResetPurpose, secrets::sha256Hex(token), "",
        now + m_policy.emailResetLifetime, 0, false, now, 1 };
    if (m_storage.putCode(record) != StoreStatus::Ok)
        return storageFailure();
    const std::string link
        = resetPageUrl + "?login=" + text::urlEncode(login.value) + "&token=" + text::urlEncode(token);
    if (!m_gateway.sendEmail(login.value, "Ravsal: parolni tiklash uchun havola: " + link))
        return storageFailure();
    return answer(errcode::ok, "Parolni tiklash haqidagi ma'lumot emailingizga yuborildi");
}

Outcome Accounts::recoverByPhone(const std::string& username, const std::string& address)
{
    if (username.empty())
        return answer(errcode::missingFields, "Hamma maydonlarni to'ldiring");
    const logins::Login login = logins::normalise(username);
    if (login.kind != logins::Kind::Phone)
        return answer(errcode::badLogin, "Login noto'g'ri");
    UserRecord user;
    const StoreStatus found = m_storage.findUserByLogin(login.value, user);
    if (found == StoreStatus::NotFound)
        return answer(errcode::unknownUser, "Bunday foydalanuvchi topilmadi");
    if (found != StoreStatus::Ok)
        return storageFailure();
    // Recovery carries no payload; the number itself is all that the confirmation needs.
    return sendCode(login.value, recoveryPurpose, "", address);
}

Outcome Accounts::resendCode(const std::string& username, const std::string& purpose, const std::string& address)
{
    if (username.empty())
        return answer(errcode::missingFields, "Hamma maydonlarni to'ldiring");
    Outcome nothing = answer(errcode::nothingToConfirm, "Tasdiqlanadigan so'rov yo'q");
    // An empty purpose means registration.
    const std::string kind = purpose.empty() ? registrationPurpose : purpose;
    // Every other purpose, the e-mail reset included, gets the same "nothing to confirm" answer.
    if (kind != registrationPurpose && kind != recoveryPurpose)
        return nothing;
    const logins::Login login = logins::normalise(username);
    if (login.kind != logins::Kind::Phone)
        return nothing;
    CodeRecord pending;
    const StoreStatus found = m_storage.findCode(login.value, kind, pending);
    if (found == StoreStatus::Failed)
        return storageFailure();
    // A confirmed recovery waits for its new password, not for a code.
    if (found == StoreStatus::NotFound || pending.confirmed)
        return nothing;
    UserRecord user;
    const StoreStatus account = m_storage.findUserByLogin(login.value, user);
    if (account == StoreStatus::Failed)
        return storageFailure();
    // A registration is pending only while the account does not exist; a recovery needs the account.
    if ((account == StoreStatus::Ok) != (kind == recoveryPurpose))
        return nothing;
    // The resent code replaces the old one, with the pending registration's password and names, under
    // the limits of every SMS (one a minute, five an hour). Its wrong-entry count starts again at zero,
    // as after registering again: each code allows codeAttempts guesses, so guessing stays bounded by
    // maxSendsPerHour * codeAttempts entries an hour, each against a fresh code; the resend itself is
    // never counted as an entry.
    return sendCode(login.value, kind, pending.payload, address);
}

Outcome Accounts::checkLogin(const std::string& username, const std::string& address)
{
    if (username.empty())
        return answer(errcode::missingFields, "Hamma maydonlarni to'ldiring");
    // Overlong input is never normalised.
    const logins::Login login
        = username.size() > m_policy.maxFieldLength ? logins::Login() : logins::normalise(username);
    if (login.kind == logins::Kind::Invalid)
        return answer(errcode::badLogin, "Login noto'g'ri");
    // A lookup tells whether an account exists, as a sign-in does: both share one bucket per address.
    const std::string addressKey = "address:" + address;
    const int64_t now = m_clock.now();
    // The reserved entry is never released, so "free" and "taken" answers alike count against the
    // address; with the default policy, 30 lookups within 15 minutes fill the bucket and also
    // block sign-in from that address.
    const StoreStatus reserved
        = m_storage.reserveFailure(addressKey, now, now - m_policy.throttleWindow, m_policy.maxFailuresPerAddress);
    if (reserved == StoreStatus::Conflict) {
        const int64_t seconds = std::max<int64_t>(1, throttledFor(addressKey, m_policy.maxFailuresPerAddress));
        return wait("Juda ko'p urinish. Keyinroq qayta urinib ko'ring", now + seconds, now);
    }
    if (reserved != StoreStatus::Ok)
        return storageFailure();
    UserRecord user;
    const StoreStatus found = m_storage.findUserByLogin(login.value, user);
    if (found == StoreStatus::Failed)
        return storageFailure();
    // errcode ok with the message "free" means the login can be registered.
    if (found == StoreStatus::NotFound)
        return answer(errcode::ok, "free");
    // A taken login answers with the exists code of its own kind.
    return answer(login.kind == logins::Kind::Phone ? errcode::phoneUserExists : errcode::emailUserExists,
        "Bunday foydalanuvchi tarmoqda mavjud");
}

Outcome Accounts::confirmRecovery(const std::string& username, const std::string& code)
{
    if (username.empty() || code.empty())
        return answer(errcode::missingFields, "Hamma maydonlarni to'ldiring");
    const logins::Login login = logins::normalise(username);
    CodeRecord record;
    Outcome checked = checkCode(login.value, recoveryPurpose, code, record);
    if (checked.errcode != errcode::ok || checked.storageFailed)
        return checked;
    // The next request sets the password without the code: remember that this number proved itself.
    record.confirmed = true;
    // The expiry moves from the code lifetime to resetWindow from now; resetByPhone checks both
    // this expiry and confirmed.
    record.expiresAt = m_clock.now() + m_policy.resetWindow;
    if (m_storage.putCode(record) != StoreStatus::Ok)
        return storageFailure();
    return answer(errcode::ok, "Kod tasdiqlandi");
}

Outcome Accounts::resetByPhone(const std::string& username, const std::string& password, const std::string& confirm)
{
    if (username.empty() || password.empty())
        return answer(errcode::missingFields, "Hamma maydonlarni to'ldiring");
    if (password.size() > m_policy.maxFieldLength)
        return answer(errcode::missingFields, "Maydon juda uzun");
    if (password != confirm)
        return answer(errcode::passwordsDiffer, "Parollar mos emas");
    if (password.size() < m_policy.minPasswordLength)
        return answer(errcode::weakPassword, "Parol kamida 6 ta belgidan iborat bo'lishi kerak");
    const logins::Login login = logins::normalise(username);
    CodeRecord record;
    const StoreStatus found = m_storage.findCode(login.value, recoveryPurpose, record);
    if (found == StoreStatus::Failed)
        return storageFailure();
    // The record must exist, must have been confirmed by confirmRecovery and must still be inside
    // resetWindow.
    if (found == StoreStatus::NotFound || !record.confirmed || record.expiresAt <= m_clock.now())
        return answer(errcode::nothingToConfirm, "Avval SMS kodni tasdiqlang");
    UserRecord user;
    const StoreStatus userFound = m_storage.findUserByLogin(login.value, user);
    if (userFound != StoreStatus::Ok)
        return userFound == StoreStatus::NotFound ? answer(errcode::unknownUser, "Bunday foydalanuvchi topilmadi")
                                                  : storageFailure();
    std::string hash;
    // The new password ends every session of the account, an intruder's too.
    if (!m_hasher.hash(password, hash) || m_storage.setPasswordHash(user.id, hash) != StoreStatus::Ok
        || m_storage.deleteUserSessions(user.id) != StoreStatus::Ok)
        return storageFailure();
    // Deleting the record makes the confirmation single-use, and clearing the login's failures
    // lets the new password sign in at once.
    m_storage.deleteCode(login.value, recoveryPurpose);
    m_storage.clearFailures("login:" + login.value);
    return answer(errcode::ok, "Parol o'zgartirildi");
}

Outcome Accounts::resetByEmailToken(
    const std::string& email, const std::string& token, const std::string& password, const std::string& confirm)
{
    if (password != confirm)
        return answer(errcode::passwordsDiffer, "Parollar mos emas");
    // A password that is too short or too long gets the same weakPassword answer.
    if (password.size() < m_policy.minPasswordLength || password.size() > m_policy.maxFieldLength)
        return answer(errcode::weakPassword, "Parol kamida 6 ta belgidan iborat bo'lishi kerak");
    const logins::Login login = logins::normalise(email);
    CodeRecord record;
    const StoreStatus found = m_storage.findCode(login.value, emailResetPurpose, record);
    if (found == StoreStatus::Failed)
        return storageFailure();
    // A missing record, an expired one and a wrong token share one answer, so the response does
    // not tell them apart.
    if (found == StoreStatus::NotFound || record.expiresAt <= m_clock.now()
        || !sameSecret(record.code, secrets::sha256Hex(token)))
        return answer(errcode::nothingToConfirm, "Havola eskirgan yoki noto'g'ri");
    UserRecord user;
    // The account existed when the link was sent, so a failed lookup now is treated as a server
    // error.
    if (m_storage.findUserByLogin(login.value, user) != StoreStatus::Ok)
        return storageFailure();
    std::string hash;
    if (!m_hasher.hash(password, hash) || m_storage.setPasswordHash(user.id, hash) != StoreStatus::Ok
        || m_storage.deleteUserSessions(user.id) != StoreStatus::Ok)
        return storageFailure();
    // Deleting the record makes the link single-use.
    m_storage.deleteCode(login.value, emailResetPurpose);
    m_storage.clearFailures("login:" + login.value);
    return answer(errcode::ok, "Parol o'zgartirildi");
}

int64_t Accounts::throttledFor(const std::string& key, int limit)
{
    // Uses the sign-in window.
    return throttledFor(key, limit, m_policy.throttleWindow);
}

int64_t Accounts::throttledFor(const std::string& key, int limit, int64_t window)
{
    // Throttled while `limit` failures lie in the window: until the limit-th newest leaves it.
    const int64_t now = m_clock.now();
    int64_t at = 0;
    // at receives the time of the limit-th newest entry after now - window; any status but Ok
    // returns 0.
    if (m_storage.failureTime(key, now - window, limit, at) != StoreStatus::Ok)
        return 0;
    // Example: window 900, now 1000 and that entry at 400 give 400 + 900 - 1000 = 300 seconds,
    // clamped into 1..window.
    return std::clamp<int64_t>(at + window - now, 1, window);
}

bool Accounts::openSession(int64_t userId, std::string& sessionId)
{
    // The database keeps only a hash of the session id: a copy of it opens no session.
    const std::string token = secrets::hexToken(32);
    // sessionUser hashes the presented id the same way to find this record.
    SessionRecord session { secrets::sha256Hex(token), userId, m_clock.now() + m_policy.sessionLifetime };
    if (m_storage.insertSession(session) != StoreStatus::Ok)
        return false;
    // sessionId is set only after the insert succeeds, so a false return leaves it untouched.
    sessionId = token;
    return true;
}

void Accounts::purgeFailures(int64_t now)
{
    // Failures older than the window count for nothing: cleared about once a minute.
    int64_t last = m_lastPurge.load();
    // compare_exchange_strong lets only one of several concurrent callers claim the purge; the
    // others return. Example: last 100 and now 159 return; now 160 purges unless another thread
    // claimed it first.
    if (now - last < 60 || !m_lastPurge.compare_exchange_strong(last, now))
        return;
    // The SMS counters look back a day.
    m_storage.deleteFailuresBefore(now - std::max<int64_t>(m_policy.throttleWindow, 24 * 3600));
}

SignIn Accounts::login(const std::string& username, const std::string& password, const std::string& address)
{
    SignIn result;
    const logins::Login login = logins::normalise(username);
    // An invalid username skips the per-login counter but still counts against the address.
    const bool named = login.kind != logins::Kind::Invalid;
    const std::string loginKey = "login:" + login.value;
    const std::string addressKey = "address:" + address;
    const int64_t now = m_clock.now();
    const int64_t since = now - m_policy.throttleWindow;
    purgeFailures(now);
    // Each attempt reserves its failure before the password is tried, counted and recorded in one
    // step: parallel attempts cannot all pass the limit. A failure that cannot be recorded refuses
    // the sign-in (Failed), so that throttling never stops on a full disk.
    const StoreStatus loginReserved
        = named ? m_storage.reserveFailure(loginKey, now, since, m_policy.maxFailuresPerLogin) : StoreStatus::Ok;
    // The address is tried only when the login reservation succeeded; NotFound here just marks
    // "not tried".
    const StoreStatus addressReserved = loginReserved == StoreStatus::Ok
        ? m_storage.reserveFailure(addressKey, now, since, m_policy.maxFailuresPerAddress)
        : StoreStatus::NotFound;
    if (loginReserved != StoreStatus::Ok || addressReserved != StoreStatus::Ok) {
        // A login entry that was taken is given back when the address is full, so that refusal
        // does not count as a login failure.
        if (named && loginReserved == StoreStatus::Ok)
            m_storage.releaseFailure(loginKey, now);
        // A storage failure returns the SignIn default, LoginResult::Failed.
        if (loginReserved == StoreStatus::Failed || addressReserved == StoreStatus::Failed)
            return result;
        result.result = LoginResult::Throttled;
        // retryAfter is the longer of the two waits, at least 1.
        result.retryAfter = std::max<int64_t>({ 1, named ? throttledFor(loginKey, m_policy.maxFailuresPerLogin) : 0,
            throttledFor(addressKey, m_policy.maxFailuresPerAddress) });
        return result;
    }
    UserRecord user;
    // An overlong password skips the lookup and is handled like an unknown login.
    const StoreStatus found = !named || password.size() > m_policy.maxFieldLength
        ? StoreStatus::NotFound
        : m_storage.findUserByLogin(login.value, user);
    if (found == StoreStatus::Failed)
        return result;
    bool good = false;
    // With no account, the password still goes to the hasher through verifyNothing.
    if (found == StoreStatus::Ok)
        good = m_hasher.verify(user.passwordHash, password);
    else
        m_hasher.verifyNothing(password);
    if (!good) {
        // The reservations stay: they are this attempt's failures.
        result.result = LoginResult::WrongCredentials;
        return result;
    }
    // Success clears every failure of the login but releases only this attempt's address entry;
    // other failures from that address still count.
    m_storage.clearFailures(loginKey);
    m_storage.releaseFailure(addressKey, now);
    // If the session cannot be stored, the result stays Failed even though the failures were
    // already cleared.
    if (!openSession(user.id, result.sessionId))
        return result;
    result.result = LoginResult::Ok;
    result.userId = user.id;
    result.userName = user.login;
    return result;
}

SignIn Accounts::signInWithIdentity(
    const std::string& provider, const std::string& subject, const std::string& name, const std::string& email)
{
    SignIn result;
    int64_t userId = 0;
    // An existing link between provider and subject leads straight to its user.
    const StoreStatus known = m_storage.findIdentity(provider, subject, userId);
    if (known == StoreStatus::Failed)
        return result;
    UserRecord user;
    if (known == StoreStatus::NotFound) {
        // A provider's user becomes an account of ours; an e-mail address that is not taken becomes its login.
        const logins::Login mail = logins::normalise(email);
        // A taken e-mail, one that is not an e-mail or a failed lookup makes the login
        // provider:subject, so a provider sign-in never lands on an existing e-mail account.
        const bool mailFree
            = mail.kind == logins::Kind::Email && m_storage.findUserByLogin(mail.value, user) == StoreStatus::NotFound;
        // The name is split at the first space: "A B C" gives first name "A" and last name "B C";
        // with no space, substr(0, npos) makes the whole name the first name.
        const auto space = name.find(' ');
        // The account is stored with an empty password hash.
        user = UserRecord { 0, mailFree ? mail.value : provider + ":" + subject, "", name.substr(0, space),
            space == std::string::npos ? std::string() : name.substr(space + 1), "", "", m_clock.now() };
        if (m_storage.insertUser(user) != StoreStatus::Ok
            || m_storage.insertIdentity(provider, subject, user.id) != StoreStatus::Ok)
            return result;
        // user.id is read back after insertUser.
        userId = user.id;
    } else if (m_storage.findUserById(userId, user) != StoreStatus::Ok) {
        return result;
    }
    if (!openSession(userId, result.sessionId))
        return result;
    result.result = LoginResult::Ok;
    result.userId = userId;
    result.userName = user.login;
    return result;
}

StoreStatus Accounts::sessionUser(const std::string& sessionId, int64_t& userId)
{
    // Empty ids and ids over 128 characters are refused as unknown before any hashing.
    if (sessionId.empty() || sessionId.size() > 128)
        return StoreStatus::NotFound;
    SessionRecord session;
    const StoreStatus found = m_storage.findSession(secrets::sha256Hex(sessionId), session);
    if (found != StoreStatus::Ok)
        return found;
    // An expired session answers NotFound like a missing one; it is not deleted here.
    if (session.expiresAt <= m_clock.now())
        return StoreStatus::NotFound;
    userId = session.userId;
    return StoreStatus::Ok;
}

StoreStatus Accounts::endSession(const std::string& sessionId)
{
    // An id that could never be valid is Ok: signing out of nothing succeeds.
    if (sessionId.empty() || sessionId.size() > 128)
        return StoreStatus::Ok;
    return m_storage.deleteSession(secrets::sha256Hex(sessionId));
}

Outcome Accounts::addUser(const Registration& form)
{
    const logins::Login probe = logins::normalise(form.username);
    logins::Login login;
    std::string hash;
    // The kind comes from the form's login: phone if it normalises as one, otherwise e-mail, so an
    // invalid login fails with badLogin. Both kinds use the e-mail registration codes.
    Outcome checked
        = checkNewAccount(form, probe.kind == logins::Kind::Phone ? logins::Kind::Phone : logins::Kind::Email,
            errcode::emailUserExists, errcode::emailPasswordsDiffer, login, hash);
    if (checked.errcode != errcode::ok || checked.storageFailed)
        return checked;
    // A phone login is also stored as the phone; for an e-mail login the form's phone is kept as
    // typed.
    UserRecord user { 0, login.value, hash, form.firstName, form.lastName, form.city,
        login.kind == logins::Kind::Phone ? login.value : form.phone, m_clock.now() };
    const StoreStatus inserted = m_storage.insertUser(user);
    if (inserted == StoreStatus::Conflict)
        return answer(errcode::emailUserExists, "Bunday foydalanuvchi tarmoqda mavjud");
    if (inserted != StoreStatus::Ok)
        return storageFailure();
    // On success the message carries the new user's id.
    return answer(errcode::ok, std::to_string(user.id));
}
