// What the server keeps, behind one small interface: SQLite in the data folder by
// default, PostgreSQL when several instances share their state.
#pragma once

#include "syncrules.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

enum class StoreStatus { Ok, NotFound, Conflict, Failed };

struct UserRecord
{
    int64_t id = 0;
    std::string login; // normalised: digits of a phone number or a lower-case e-mail address
    std::string passwordHash; // Argon2id string; empty for accounts made by social sign-in
    std::string firstName;
    std::string lastName;
    std::string city;
    std::string phone;
    int64_t createdAt = 0;
};

struct SessionRecord
{
    std::string token;
    int64_t userId = 0;
    int64_t expiresAt = 0;
};

// A one-time code: SMS codes of registration and recovery, and the demo provider's
// sign-in codes. "payload" carries what the code unlocks (a pending registration).
struct CodeRecord
{
    std::string login;
    std::string purpose;
    std::string code;
    std::string payload;
    int64_t expiresAt = 0;
    int attempts = 0;
    bool confirmed = false;
    int64_t sentAt = 0;
    int sendCount = 0;
};

struct BookRecord
{
    int64_t id = 0;
    std::string title;
    std::string description;
    std::string contents;
    int64_t price = 0; // so'm; 0 = free
    int64_t version = 1;
    bool ready = true;
    std::string fileName; // under DIR/books
    std::string key; // 64 hexadecimal digits
    std::string coverFile; // under DIR/covers, may be empty
};

struct NewsRecord
{
    int64_t id = 0;
    std::string title;
    std::string content;
    int64_t addedOn = 0;
    int64_t expireOn = 0; // 0 = never
};

enum class ReleaseKind { Program = 0, Updater = 1 };

struct ReleaseRecord
{
    ReleaseKind kind = ReleaseKind::Program;
    int64_t version = 0;
    std::string fileName; // under DIR/releases
    std::string sha256;
    int64_t size = 0;
};

struct PurchaseRecord
{
    int64_t userId = 0;
    int64_t bookId = 0;
    int64_t amount = 0;
    std::string provider;
    std::string reference;
    int64_t paidAt = 0; // 0: claimed by a submission whose charge is still running
    std::string orderId; // the order number of the purchase page's form; empty for a direct submission
};

struct SocialStateRecord
{
    std::string state;
    int64_t userId = 0;
    std::string sessionId;
    std::string userName;
    int64_t expiresAt = 0;
};

// A one-time code that opens the purchase page of one book for one user. Only a hash of the
// code is kept; the code itself travels once, to the reader.
struct PurchaseCodeRecord
{
    std::string codeHash; // SHA-256 of the code, lower-case hexadecimal
    int64_t userId = 0;
    int64_t bookId = 0;
    int64_t expiresAt = 0;
};

struct OutboxRecord
{
    int64_t id = 0;
    std::string channel; // "sms" or "email"
    std::string recipient;
    std::string text;
    int64_t createdAt = 0;
};

class Storage
{
public:
    virtual ~Storage() = default;

    // Accounts
    virtual StoreStatus insertUser(UserRecord& user) = 0; // Conflict when the login is taken; sets id
    virtual StoreStatus findUserByLogin(const std::string& login, UserRecord& out) = 0;
    virtual StoreStatus findUserById(int64_t id, UserRecord& out) = 0;
    virtual StoreStatus setPasswordHash(int64_t userId, const std::string& hash) = 0;
    virtual StoreStatus findIdentity(const std::string& provider, const std::string& subject, int64_t& userId) = 0;
    virtual StoreStatus insertIdentity(const std::string& provider, const std::string& subject, int64_t userId) = 0;

    virtual StoreStatus insertSession(const SessionRecord& session) = 0;
    virtual StoreStatus findSession(const std::string& token, SessionRecord& out) = 0;
    // Ends one session; Ok whether or not it was there.
    virtual StoreStatus deleteSession(const std::string& token) = 0;
    // Ends every session of a user (a new password).
    virtual StoreStatus deleteUserSessions(int64_t userId) = 0;
    virtual StoreStatus deleteExpired(int64_t now) = 0;

    virtual StoreStatus putCode(const CodeRecord& code) = 0; // replaces the code of (login, purpose)
    virtual StoreStatus findCode(const std::string& login, const std::string& purpose, CodeRecord& out) = 0;
    virtual StoreStatus deleteCode(const std::string& login, const std::string& purpose) = 0;

    // Throttling: failures per key (a login or an address) in a time window.
    virtual StoreStatus recordFailure(const std::string& key, int64_t at) = 0;
    // The time of the rank-th newest failure (1: the newest) after `since`; NotFound when there are fewer.
    virtual StoreStatus failureTime(const std::string& key, int64_t since, int rank, int64_t& at) = 0;
    virtual StoreStatus clearFailures(const std::string& key) = 0;
    // Records a failure of `key` at `at` only while fewer than `limit` lie after `since`, counted and
    // recorded in one step that holds across threads and instances: an attempt reserves its failure
    // before it is tried. Conflict, with nothing recorded, when the limit is reached.
    virtual StoreStatus reserveFailure(const std::string& key, int64_t at, int64_t since, int limit) = 0;
    // Gives back one failure of `key` recorded at `at` (the reservation of an attempt that succeeded).
    virtual StoreStatus releaseFailure(const std::string& key, int64_t at) = 0;
    // Removes the failures at or before `before`: they no longer count.
    virtual StoreStatus deleteFailuresBefore(int64_t before) = 0;

    // Catalogue
    virtual StoreStatus putBook(const BookRecord& book) = 0; // insert or replace by id
    virtual StoreStatus findBook(int64_t id, BookRecord& out) = 0;
    virtual StoreStatus listBooks(std::vector<BookRecord>& out) = 0;
    virtual StoreStatus insertNews(NewsRecord& news) = 0; // sets id
    virtual StoreStatus listNews(int64_t now, std::vector<NewsRecord>& out) = 0;
    virtual StoreStatus putRelease(const ReleaseRecord& release) = 0;
    virtual StoreStatus latestRelease(ReleaseKind kind, ReleaseRecord& out) = 0;

    // Purchases
    virtual StoreStatus insertPurchase(const PurchaseRecord& purchase) = 0; // Conflict when already bought
    virtual StoreStatus purchasedBooks(int64_t userId, std::set<int64_t>& out) = 0; // paid ones only
    // Claims the purchase of (user, book) before it is charged: its row without a payment (paidAt 0).
    // Conflict when the book has a row already, paid or claimed by a submission in flight.
    virtual StoreStatus claimPurchase(const PurchaseRecord& purchase) = 0;
    // Records the charge of a claimed purchase.
    virtual StoreStatus completePurchase(int64_t userId, int64_t bookId, const std::string& reference, int64_t paidAt)
        = 0;
    // Gives up a claim whose charge was refused; a paid purchase stays.
    virtual StoreStatus releasePurchase(int64_t userId, int64_t bookId) = 0;
    virtual StoreStatus findPurchase(int64_t userId, int64_t bookId, PurchaseRecord& out) = 0;
    virtual StoreStatus findPurchaseByOrder(const std::string& orderId, PurchaseRecord& out) = 0;
    virtual StoreStatus insertPurchaseCode(const PurchaseCodeRecord& code) = 0; // Conflict when the hash is taken
    // The live code with this hash for this book; NotFound for another book's and expired ones.
    virtual StoreStatus findPurchaseCode(
        const std::string& codeHash, int64_t bookId, int64_t now, PurchaseCodeRecord& out)
        = 0;
    // The same, removed in the same step: a code is taken once.
    virtual StoreStatus takePurchaseCode(
        const std::string& codeHash, int64_t bookId, int64_t now, PurchaseCodeRecord& out)
        = 0;

    // Social sign-in states completed by a provider's callback
    virtual StoreStatus putSocialState(const SocialStateRecord& state) = 0;
    virtual StoreStatus takeSocialState(const std::string& state, int64_t now, SocialStateRecord& out) = 0;

    // Messages that a gateway would send
    virtual StoreStatus insertMessage(OutboxRecord& message) = 0;
    virtual StoreStatus listMessages(std::vector<OutboxRecord>& out) = 0;

    // Synced bookmarks, notes and places of an account (see syncrules.h). Applies the changes in
    // one step, each under the next sequence number of the account; a change whose id was applied
    // before is skipped. `applied` lists the ids now known to the server, in the order given.
    // Conflict, with nothing applied, when the account would keep more than its quota allows
    // (accountsync::overQuota).
    virtual StoreStatus applySyncChanges(int64_t userId, const std::vector<accountsync::Change>& changes,
        const accountsync::Quota& quota, std::vector<std::string>& applied)
        = 0;
    StoreStatus applySyncChanges(
        int64_t userId, const std::vector<accountsync::Change>& changes, std::vector<std::string>& applied)
    {
        return applySyncChanges(userId, changes, accountsync::Quota(), applied);
    }
    // The account's items with a sequence number above afterSeq, in order, at most limit of them;
    // more tells whether others follow.
    virtual StoreStatus syncItemsAfter(
        int64_t userId, int64_t afterSeq, int limit, std::vector<accountsync::Item>& items, bool& more)
        = 0;

    // Small settings of the installation ("demo-initialised", ...)
    virtual StoreStatus getSetting(const std::string& name, std::string& value) = 0;
    virtual StoreStatus putSetting(const std::string& name, const std::string& value) = 0;
};
