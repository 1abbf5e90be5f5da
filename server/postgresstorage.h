// Storage in PostgreSQL (libpq), so that several server instances share accounts,
// sessions, purchases and the catalogue. A small pool of connections, each with its
// statements prepared once.
#pragma once

#include "storage.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// Declared here only so the header needs no libpq include; the full type is needed where the pool
// is built and destroyed.
class PgConnection;

// The constructor is private, so open is the only way to obtain one; the object hands back its
// connections by reference, so each reference lasts only as long as the object.
class PostgresStorage : public Storage
{
public:
    // Declared here and defined out of line because destroying m_connections deletes PgConnection
    // objects, and unique_ptr needs the complete type at that point.
    ~PostgresStorage() override;
    // url: "postgresql://user@host:port/database"; creates the tables when they are missing.
    static std::unique_ptr<PostgresStorage> open(const std::string& url, std::string& error, int connections = 8);

    StoreStatus insertUser(UserRecord& user) override;
    StoreStatus findUserByLogin(const std::string& login, UserRecord& out) override;
    StoreStatus findUserById(int64_t id, UserRecord& out) override;
    StoreStatus setPasswordHash(int64_t userId, const std::string& hash) override;
    StoreStatus findIdentity(const std::string& provider, const std::string& subject, int64_t& userId) override;
    StoreStatus insertIdentity(const std::string& provider, const std::string& subject, int64_t userId) override;
    StoreStatus insertSession(const SessionRecord& session) override;
    StoreStatus findSession(const std::string& token, SessionRecord& out) override;
    StoreStatus deleteSession(const std::string& token) override;
    StoreStatus deleteUserSessions(int64_t userId) override;
    // PublisherServer::run passes the clock's current time. PublisherServer::open passes INT64_MAX
    // once when the "secrets" setting is missing, and stores "hashed" only if that call returns
    // Ok, so a failed wipe is tried again on the next open.
    StoreStatus deleteExpired(int64_t now) override;
    StoreStatus putCode(const CodeRecord& code) override;
    StoreStatus findCode(const std::string& login, const std::string& purpose, CodeRecord& out) override;
    StoreStatus deleteCode(const std::string& login, const std::string& purpose) override;
    StoreStatus recordFailure(const std::string& key, int64_t at) override;
    StoreStatus failureTime(const std::string& key, int64_t since, int rank, int64_t& at) override;
    StoreStatus clearFailures(const std::string& key) override;
    StoreStatus reserveFailure(const std::string& key, int64_t at, int64_t since, int limit) override;
    StoreStatus releaseFailure(const std::string& key, int64_t at) override;
    StoreStatus deleteFailuresBefore(int64_t before) override;
    StoreStatus putBook(const BookRecord& book) override;
    StoreStatus findBook(int64_t id, BookRecord& out) override;
    StoreStatus listBooks(std::vector<BookRecord>& out) override;
    StoreStatus insertNews(NewsRecord& news) override;
    StoreStatus listNews(int64_t now, std::vector<NewsRecord>& out) override;
    StoreStatus putRelease(const ReleaseRecord& release) override;
    StoreStatus latestRelease(ReleaseKind kind, ReleaseRecord& out) override;
    StoreStatus insertPurchase(const PurchaseRecord& purchase) override;
    StoreStatus purchasedBooks(int64_t userId, std::set<int64_t>& out) override;
    StoreStatus claimPurchase(const PurchaseRecord& purchase) override;
    StoreStatus completePurchase(int64_t userId, int64_t bookId, const std::string& reference, int64_t paidAt) override;
    StoreStatus releasePurchase(int64_t userId, int64_t bookId) override;
    StoreStatus findPurchase(int64_t userId, int64_t bookId, PurchaseRecord& out) override;
    StoreStatus findPurchaseByOrder(const std::string& orderId, PurchaseRecord& out) override;
    StoreStatus insertPurchaseCode(const PurchaseCodeRecord& code) override;
    StoreStatus findPurchaseCode(
        const std::string& codeHash, int64_t bookId, int64_t now, PurchaseCodeRecord& out) override;
    StoreStatus takePurchaseCode(
        const std::string& codeHash, int64_t bookId, int64_t now, PurchaseCodeRecord& out) override;
    StoreStatus putSocialState(const SocialStateRecord& state) override;
    StoreStatus takeSocialState(const std::string& state, int64_t now, SocialStateRecord& out) override;
    StoreStatus insertMessage(OutboxRecord& message) override;
    StoreStatus listMessages(std::vector<OutboxRecord>& out) override;
    using Storage::applySyncChanges;
    // Overriding one overload would hide the base class's other applySyncChanges overloads; the
    // using declaration just above keeps them callable on this type.
    StoreStatus applySyncChanges(int64_t userId, const std::vector<accountsync::Change>& changes,
        const accountsync::Quota& quota, std::vector<std::string>& applied) override;
    StoreStatus syncItemsAfter(
        int64_t userId, int64_t afterSeq, int limit, std::vector<accountsync::Item>& items, bool& more) override;
    // PublisherServer treats NotFound for "secrets" as the signal to wipe stored secrets, and Ok
    // with the value "1" for "demo" as the switch that registers the demo social provider.
    StoreStatus getSetting(const std::string& name, std::string& value) override;
    StoreStatus putSetting(const std::string& name, const std::string& value) override;

private:
    PostgresStorage() = default;
    // Returns one pooled connection by reference; it points into m_connections and is valid only
    // while this storage exists.
    PgConnection& connection();

    // Held through unique_ptr, so a PgConnection keeps its address even if the vector reallocates.
    std::vector<std::unique_ptr<PgConnection>> m_connections;
    // Atomic, so concurrent callers of connection() can advance it without a lock. Unsigned, so
    // wrapping past its maximum is defined rather than overflow.
    std::atomic<unsigned> m_next { 0 };
};
