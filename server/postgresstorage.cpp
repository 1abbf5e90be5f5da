/*
 * Keeps the server's data in PostgreSQL through libpq. PostgresStorage::open makes a fixed pool of
 * PgConnections and creates the schema once under an advisory lock. Each data method then begins
 * with the DB macro, which takes the next connection round-robin and holds its mutex for the whole
 * call. Statements are prepared on first use and their results come back in a Rows wrapper that
 * frees them. The helpers changed and found turn a result into Ok, NotFound for a missing row,
 * Conflict for a unique violation, or Failed with a log entry. Multi-statement work is wrapped in
 * BEGIN and COMMIT on that one locked connection.
 */
#include "postgresstorage.h"

#include "serverlog.h"

#include <cstdlib>
#include <libpq-fe.h>
#include <mutex>
#include <unordered_set>

namespace {

// Every statement is IF NOT EXISTS, so the whole text can run at each start against an existing
// database. The ALTER adds order_id with default '' to a purchases table that lacks it. failures
// has no key, so identical (key, at) rows can coexist.
const char* schema = R"sql(
CREATE TABLE IF NOT EXISTS users(id BIGSERIAL PRIMARY KEY, login TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL, first_name TEXT NOT NULL, last_name TEXT NOT NULL, city TEXT NOT NULL,
    phone TEXT NOT NULL, created_at BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS identities(provider TEXT NOT NULL, subject TEXT NOT NULL, user_id BIGINT NOT NULL,
    PRIMARY KEY(provider, subject));
CREATE TABLE IF NOT EXISTS sessions(token TEXT PRIMARY KEY, user_id BIGINT NOT NULL, expires_at BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS codes(login TEXT NOT NULL, purpose TEXT NOT NULL, code TEXT NOT NULL,
    payload TEXT NOT NULL, expires_at BIGINT NOT NULL, attempts INTEGER NOT NULL, confirmed INTEGER NOT NULL,
    sent_at BIGINT NOT NULL, send_count INTEGER NOT NULL, PRIMARY KEY(login, purpose));
CREATE TABLE IF NOT EXISTS failures(key TEXT NOT NULL, at BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS failures_by_key ON failures(key, at);
CREATE TABLE IF NOT EXISTS books(id BIGINT PRIMARY KEY, title TEXT NOT NULL, description TEXT NOT NULL,
    contents TEXT NOT NULL, price BIGINT NOT NULL, version BIGINT NOT NULL, ready INTEGER NOT NULL,
    file_name TEXT NOT NULL, book_key TEXT NOT NULL, cover_file TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS news(id BIGSERIAL PRIMARY KEY, title TEXT NOT NULL, content TEXT NOT NULL,
    added_on BIGINT NOT NULL, expire_on BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS releases(kind INTEGER NOT NULL, version BIGINT NOT NULL, file_name TEXT NOT NULL,
    sha256 TEXT NOT NULL, size BIGINT NOT NULL, PRIMARY KEY(kind, version));
CREATE TABLE IF NOT EXISTS purchases(user_id BIGINT NOT NULL, book_id BIGINT NOT NULL, amount BIGINT NOT NULL,
    provider TEXT NOT NULL, reference TEXT NOT NULL, paid_at BIGINT NOT NULL, PRIMARY KEY(user_id, book_id));
CREATE TABLE IF NOT EXISTS purchase_codes(code_hash TEXT PRIMARY KEY, user_id BIGINT NOT NULL,
    book_id BIGINT NOT NULL, expires_at BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS social_states(state TEXT PRIMARY KEY, user_id BIGINT NOT NULL, session_id TEXT NOT NULL,
    user_name TEXT NOT NULL, expires_at BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS outbox(id BIGSERIAL PRIMARY KEY, channel TEXT NOT NULL,
    recipient TEXT NOT NULL, text TEXT NOT NULL, created_at BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS settings(name TEXT PRIMARY KEY, value TEXT NOT NULL);
ALTER TABLE purchases ADD COLUMN IF NOT EXISTS order_id TEXT NOT NULL DEFAULT '';
CREATE INDEX IF NOT EXISTS purchases_by_order ON purchases(order_id);
CREATE TABLE IF NOT EXISTS sync_items(user_id BIGINT NOT NULL, item_key TEXT NOT NULL, kind TEXT NOT NULL,
    book_id BIGINT NOT NULL, hadith_id BIGINT NOT NULL, value TEXT NOT NULL, removed INTEGER NOT NULL,
    seq BIGINT NOT NULL, PRIMARY KEY(user_id, item_key));
CREATE INDEX IF NOT EXISTS sync_items_by_seq ON sync_items(user_id, seq);
CREATE TABLE IF NOT EXISTS sync_changes(user_id BIGINT NOT NULL, change_id TEXT NOT NULL,
    PRIMARY KEY(user_id, change_id));
CREATE TABLE IF NOT EXISTS sync_counters(user_id BIGINT PRIMARY KEY, last_seq BIGINT NOT NULL);
)sql";

// Instances that start together create the tables one after the other.
constexpr const char* schemaLock = "SELECT pg_advisory_lock(726172), 1";
constexpr const char* schemaUnlock = "SELECT pg_advisory_unlock(726172), 1";

// Every parameter goes to libpq as text, so numbers travel as decimal strings such as "42" or
// "-5".
std::string text(int64_t value)
{
    return std::to_string(value);
}

// The rows of one statement; empty and failed when the statement failed.
class Rows
{
public:
    // Owns the result: the destructor frees it, copying is forbidden, and a move leaves the source
    // null so only one owner clears it.
    explicit Rows(PGresult* result)
        : m_result(result)
    {
    }
    // PQclear ignores a null pointer, which is what a moved-from Rows holds.
    ~Rows() { PQclear(m_result); }
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;
    // Lets run() return a Rows by value, including the failed prepare result.
    Rows(Rows&& other) noexcept
        : m_result(other.m_result)
    {
        other.m_result = nullptr;
    }

    bool ok() const
    {
        const auto status = PQresultStatus(m_result);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }
    // SQLSTATE 23505 is PostgreSQL's unique violation, for example a second insertUser with a
    // login already taken. changed() maps it to Conflict.
    bool conflict() const
    {
        const char* state = m_result ? PQresultErrorField(m_result, PG_DIAG_SQLSTATE) : nullptr;
        return state && std::string(state) == "23505";
    }
    // Zero on a failed result, so loops bounded by count() do nothing.
    int count() const { return ok() ? PQntuples(m_result) : 0; }
    std::string text(int row, int column) const { return PQgetvalue(m_result, row, column); }
    // Parsed with base-10 strtoll; text that is not a number yields 0.
    int64_t integer(int row, int column) const { return std::strtoll(PQgetvalue(m_result, row, column), nullptr, 10); }
    std::string error() const { return m_result ? PQresultErrorMessage(m_result) : "no result"; }

private:
    PGresult* m_result;
};

} // namespace

// One libpq connection, the set of statements prepared on it, and the mutex that the DB macro
// locks for a whole storage call.
class PgConnection
{
public:
    // libpq requires PQfinish even after a failed connection attempt, so this also runs when
    // open() fails.
    ~PgConnection() { PQfinish(m_conn); }

    bool open(const std::string& url, std::string& error)
    {
        m_url = url;
        m_conn = PQconnectdb(url.c_str());
        // On failure the message comes from the connection object, which this instance keeps and
        // finishes in its destructor.
        if (PQstatus(m_conn) != CONNECTION_OK) {
            error = PQerrorMessage(m_conn);
            return false;
        }
        return true;
    }

    // Runs statements without parameters through PQexec: BEGIN, COMMIT, ROLLBACK, SET and the
    // multi-statement schema text.
    bool execute(const char* sql, std::string& error)
    {
        Rows rows(PQexec(m_conn, sql));
        if (!rows.ok())
            error = rows.error();
        return rows.ok();
    }

    // Prepares the statement on first use (named after its text's address) and runs it.
    Rows run(const char* sql, const std::vector<std::string>& parameters)
    {
        // A connection lost (a restarted database) is made again, with its statements.
        if (PQstatus(m_conn) != CONNECTION_OK) {
            // PQreset reconnects with the same parameters. The prepared set is cleared because
            // prepared statements belong to the server session and are gone after a reconnect.
            PQreset(m_conn);
            m_prepared.clear();
        }
        // The name comes from the SQL text's address, so each call site's string literal gets its
        // own stable name: "s" followed by the pointer's decimal value. This needs sql to stay
        // alive and unchanged at that address for the connection's life.
        const std::string name = "s" + std::to_string(reinterpret_cast<uintptr_t>(sql));
        if (!m_prepared.count(sql)) {
            // Prepared with no parameter types, so the server infers them from context. Statements
            // where that would be ambiguous cast their parameters, as in $1::text.
            Rows prepared(PQprepare(m_conn, name.c_str(), sql, int(parameters.size()), nullptr));
            if (!prepared.ok()) {
                serverlog::error("storage", "cannot prepare: " + prepared.error() + sql);
                // The failed prepare result is handed back so the caller's changed() or found()
                // reports it as Failed.
                return prepared;
            }
            m_prepared.insert(sql);
        }
        std::vector<const char*> values;
        values.reserve(parameters.size());
        for (const auto& parameter : parameters)
            values.push_back(parameter.c_str());
        // The pointers into parameters stay valid for the call, which sends them as text and asks
        // for text results (the final 0).
        return Rows(PQexecPrepared(m_conn, name.c_str(), int(values.size()), values.data(), nullptr, nullptr, 0));
    }

    std::mutex mutex;

private:
    PGconn* m_conn = nullptr;
    std::string m_url;
    // Keyed by the SQL pointer, matching the name derived from it in run().
    std::unordered_set<const char*> m_prepared;
};

namespace {

// Logs the statement's error under the calling method's label and yields Failed.
StoreStatus failed(const Rows& rows, const char* what)
{
    serverlog::error("storage", std::string(what) + ": " + rows.error());
    return StoreStatus::Failed;
}

// A statement that changes data.
StoreStatus changed(const Rows& rows, const char* what)
{
    // A statement that matched no rows still counts as Ok, for example deleteSession of an unknown
    // token. Methods that must tell that case apart add RETURNING and check count().
    if (rows.ok())
        return StoreStatus::Ok;
    return rows.conflict() ? StoreStatus::Conflict : failed(rows, what);
}

// A statement that reads one row.
StoreStatus found(const Rows& rows, const char* what)
{
    // Failure comes first, then presence: one or more rows is Ok and none is NotFound. Readers
    // take row 0.
    if (!rows.ok())
        return failed(rows, what);
    return rows.count() > 0 ? StoreStatus::Ok : StoreStatus::NotFound;
}

void readUser(const Rows& r, UserRecord& out)
{
    // Aggregate initialization follows the fields' declaration order, so the SELECT column order
    // of the user queries must match UserRecord.
    out = { r.integer(0, 0), r.text(0, 1), r.text(0, 2), r.text(0, 3), r.text(0, 4), r.text(0, 5), r.text(0, 6),
        r.integer(0, 7) };
}

BookRecord readBook(const Rows& r, int row)
{
    // ready is stored as 0 or 1 and read back as a bool. The columns must follow BookRecord's
    // field order, as in every books SELECT here.
    return { r.integer(row, 0), r.text(row, 1), r.text(row, 2), r.text(row, 3), r.integer(row, 4), r.integer(row, 5),
        r.integer(row, 6) != 0, r.text(row, 7), r.text(row, 8), r.text(row, 9) };
}

} // namespace

// Picks the next connection and holds its mutex until the method returns. A BEGIN ... COMMIT
// sequence inside one method is therefore never interleaved with another call's statements on that
// connection.
#define DB                                                                                                             \
    PgConnection& db = connection();                                                                                   \
    std::lock_guard<std::mutex> lock(db.mutex)

PostgresStorage::~PostgresStorage() = default;

// Opens the given number of connections up front. The first failure returns nullptr with libpq's
// message in error, and the unique_ptr frees those already open.
std::unique_ptr<PostgresStorage> PostgresStorage::open(const std::string& url, std::string& error, int connections)
{
    std::unique_ptr<PostgresStorage> storage(new PostgresStorage);
    for (int i = 0; i < connections; ++i) {
        auto connection = std::make_unique<PgConnection>();
        if (!connection->open(url, error))
            return nullptr;
        storage->m_connections.push_back(std::move(connection));
    }
    PgConnection& first = *storage->m_connections.front();
    std::string ignored;
    // The && chain stops at the first failing step and leaves its message in error. Raising
    // client_min_messages to warning silences the notices that IF NOT EXISTS statements raise for
    // existing objects.
    const bool ok = first.execute(schemaLock, error) && first.execute("SET client_min_messages = warning", error)
        && first.execute(schema, error);
    // Unlocks whether or not the schema ran, writing into a separate string so the first error
    // survives.
    first.execute(schemaUnlock, ignored);
    return ok ? std::move(storage) : nullptr;
}

PgConnection& PostgresStorage::connection()
{
    // Round robin over the pool: with three connections, successive calls get 0, 1, 2, 0 and so
    // on.
    return *m_connections[m_next++ % m_connections.size()];
}

StoreStatus PostgresStorage::insertUser(UserRecord& user)
{
    DB;
    // RETURNING id yields the BIGSERIAL value, which is written back into user.id on success. A
    // login already present violates UNIQUE, giving Conflict.
    const Rows r = db.run("INSERT INTO users(login, password_hash, first_name, last_name, city, phone, created_at) "
                          "VALUES($1, $2, $3, $4, $5, $6, $7) RETURNING id",
        { user.login, user.passwordHash, user.firstName, user.lastName, user.city, user.phone, text(user.createdAt) });
    const StoreStatus status = changed(r, "insertUser");
    if (status == StoreStatus::Ok)
        user.id = r.integer(0, 0);
    return status;
}

StoreStatus PostgresStorage::findUserByLogin(const std::string& login, UserRecord& out)
{
    DB;
    const Rows r = db.run("SELECT id, login, password_hash, first_name, last_name, city, phone, created_at FROM users "
                          "WHERE login = $1",
        { login });
    const StoreStatus status = found(r, "findUserByLogin");
    if (status == StoreStatus::Ok)
        readUser(r, out);
    return status;
}

StoreStatus PostgresStorage::findUserById(int64_t id, UserRecord& out)
{
    DB;
    const Rows r = db.run("SELECT id, login, password_hash, first_name, last_name, city, phone, created_at FROM users "
                          "WHERE id = $1",
        { text(id) });
    const StoreStatus status = found(r, "findUserById");
    if (status == StoreStatus::Ok)
        readUser(r, out);
    return status;
}

StoreStatus PostgresStorage::setPasswordHash(int64_t userId, const std::string& hash)
{
    DB;
    const Rows r = db.run("UPDATE users SET password_hash = $1 WHERE id = $2 RETURNING id", { hash, text(userId) });
    const StoreStatus status = changed(r, "setPasswordHash");
    // RETURNING id is what reveals a missing user: the UPDATE then succeeds with zero rows, which
    // becomes NotFound.
    return status == StoreStatus::Ok && r.count() == 0 ? StoreStatus::NotFound : status;
}

StoreStatus PostgresStorage::findIdentity(const std::string& provider, const std::string& subject, int64_t& userId)
{
    DB;
    // (provider, subject) is the primary key, so at most one user id comes back.
    const Rows r = db.run("SELECT user_id FROM identities WHERE provider = $1 AND subject = $2", { provider, subject });
    const StoreStatus status = found(r, "findIdentity");
    if (status == StoreStatus::Ok)
        userId = r.integer(0, 0);
    return status;
}

StoreStatus PostgresStorage::insertIdentity(const std::string& provider, const std::string& subject, int64_t userId)
{
    DB;
    // Linking the same provider and subject twice violates the primary key and returns Conflict.
    return changed(db.run("INSERT INTO identities(provider, subject, user_id) VALUES($1, $2, $3)",
                       { provider, subject, text(userId) }),
        "insertIdentity");
}

StoreStatus PostgresStorage::insertSession(const SessionRecord& session)
{
    DB;
    // The token is the primary key, so a repeated token is a Conflict.
    return changed(db.run("INSERT INTO sessions(token, user_id, expires_at) VALUES($1, $2, $3)",
                       { session.token, text(session.userId), text(session.expiresAt) }),
        "insertSession");
}

StoreStatus PostgresStorage::findSession(const std::string& token, SessionRecord& out)
{
    DB;
    // expires_at is returned but not compared here, so an expired session is still found until
    // deleteExpired removes it.
    const Rows r = db.run("SELECT token, user_id, expires_at FROM sessions WHERE token = $1", { token });
    const StoreStatus status = found(r, "findSession");
    if (status == StoreStatus::Ok)
        out = { r.text(0, 0), r.integer(0, 1), r.integer(0, 2) };
    return status;
}

StoreStatus PostgresStorage::deleteSession(const std::string& token)
{
    DB;
    return changed(db.run("DELETE FROM sessions WHERE token = $1", { token }), "deleteSession");
}

StoreStatus PostgresStorage::deleteUserSessions(int64_t userId)
{
    DB;
    // Removes every session the user has, whatever their expiry.
    return changed(db.run("DELETE FROM sessions WHERE user_id = $1", { text(userId) }), "deleteUserSessions");
}

StoreStatus PostgresStorage::deleteExpired(int64_t now)
{
    DB;
    // Each table's rows with expires_at at or before now are removed in turn, and the first
    // failure stops the rest. The lookups in this file use expires_at > now, so both agree on
    // which rows are expired.
    for (const char* sql :
        { "DELETE FROM sessions WHERE expires_at <= $1", "DELETE FROM codes WHERE expires_at <= $1",
            "DELETE FROM social_states WHERE expires_at <= $1", "DELETE FROM purchase_codes WHERE expires_at <= $1" }) {
        if (changed(db.run(sql, { text(now) }), "deleteExpired") != StoreStatus::Ok)
            return StoreStatus::Failed;
    }
    return StoreStatus::Ok;
}

StoreStatus PostgresStorage::putCode(const CodeRecord& code)
{
    DB;
    // One code per login and purpose: a new code replaces every column of the old row, so
    // attempts, confirmed and send_count become whatever the caller passes.
    return changed(db.run("INSERT INTO codes(login, purpose, code, payload, expires_at, attempts, confirmed, sent_at, "
                          "send_count) VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9) ON CONFLICT(login, purpose) DO "
                          "UPDATE SET code = excluded.code, payload = excluded.payload, expires_at = "
                          "excluded.expires_at, attempts = excluded.attempts, confirmed = excluded.confirmed, "
                          "sent_at = excluded.sent_at, send_count = excluded.send_count",
                       { code.login, code.purpose, code.code, code.payload, text(code.expiresAt), text(code.attempts),
                           text(code.confirmed ? 1 : 0), text(code.sentAt), text(code.sendCount) }),
        "putCode");
}

StoreStatus PostgresStorage::findCode(const std::string& login, const std::string& purpose, CodeRecord& out)
{
    DB;
    const Rows r = db.run("SELECT login, purpose, code, payload, expires_at, attempts, confirmed, sent_at, send_count "
                          "FROM codes WHERE login = $1 AND purpose = $2",
        { login, purpose });
    const StoreStatus status = found(r, "findCode");
    // attempts and send_count are narrowed to int, and confirmed, stored as 0 or 1, becomes a
    // bool.
    if (status == StoreStatus::Ok)
        out = { r.text(0, 0), r.text(0, 1), r.text(0, 2), r.text(0, 3), r.integer(0, 4), int(r.integer(0, 5)),
            r.integer(0, 6) != 0, r.integer(0, 7), int(r.integer(0, 8)) };
    return status;
}

StoreStatus PostgresStorage::deleteCode(const std::string& login, const std::string& purpose)
{
    DB;
    return changed(db.run("DELETE FROM codes WHERE login = $1 AND purpose = $2", { login, purpose }), "deleteCode");
}

StoreStatus PostgresStorage::recordFailure(const std::string& key, int64_t at)
{
    DB;
    // No uniqueness: each call adds a row, so failures per key are counted by rows.
    return changed(db.run("INSERT INTO failures(key, at) VALUES($1, $2)", { key, text(at) }), "recordFailure");
}

StoreStatus PostgresStorage::failureTime(const std::string& key, int64_t since, int rank, int64_t& at)
{
    DB;
    // Newest first, so OFFSET rank-1 picks the rank-th newest failure after since; rank 3 gives
    // OFFSET 2. Fewer than rank such failures gives NotFound.
    const Rows r = db.run("SELECT at FROM failures WHERE key = $1 AND at > $2 ORDER BY at DESC LIMIT 1 OFFSET $3",
        { key, text(since), text(int64_t(rank - 1)) });
    const StoreStatus status = found(r, "failureTime");
    if (status == StoreStatus::Ok)
        at = r.integer(0, 0);
    return status;
}

StoreStatus PostgresStorage::clearFailures(const std::string& key)
{
    DB;
    // Drops every failure of the key, whatever its time.
    return changed(db.run("DELETE FROM failures WHERE key = $1", { key }), "clearFailures");
}

// Records a failure only while fewer than limit failures of the key lie after since, as one
// check-and-insert step.
StoreStatus PostgresStorage::reserveFailure(const std::string& key, int64_t at, int64_t since, int limit)
{
    DB;
    // Instances count and record one key one after the other: a lock on the key for the
    // transaction, then a count that sees every failure committed before it.
    std::string error;
    if (!db.execute("BEGIN", error)) {
        serverlog::error("storage", "reserveFailure: " + error);
        return StoreStatus::Failed;
    }
    // hashtext maps the key to the lock number. The transaction-level lock waits for any other
    // holder and is released by the COMMIT or ROLLBACK below.
    const Rows locked = db.run("SELECT pg_advisory_xact_lock(hashtext($1::text)), 1", { key });
    if (!locked.ok()) {
        db.execute("ROLLBACK", error);
        return failed(locked, "reserveFailure");
    }
    // Inserts only when the count is below limit. With limit 5, four earlier failures admit a
    // fifth row, and five admit none. The casts fix parameter types because $1 appears twice.
    const Rows r = db.run("INSERT INTO failures(key, at) SELECT $1::text, $2::bigint WHERE (SELECT count(*) FROM "
                          "failures WHERE key = $1::text AND at > $3::bigint) < $4::bigint RETURNING at",
        { key, text(at), text(since), text(int64_t(limit)) });
    if (!r.ok()) {
        db.execute("ROLLBACK", error);
        return failed(r, "reserveFailure");
    }
    if (!db.execute("COMMIT", error)) {
        serverlog::error("storage", "reserveFailure: " + error);
        return StoreStatus::Failed;
    }
    // RETURNING at yields a row only when the insert happened. Ok means the failure was reserved;
    // Conflict means the limit was already reached and nothing was written.
    return r.count() > 0 ? StoreStatus::Ok : StoreStatus::Conflict;
}

StoreStatus PostgresStorage::releaseFailure(const std::string& key, int64_t at)
{
    DB;
    // failures has no key, so ctid deletes just one of possibly several identical (key, at) rows,
    // undoing one reservation.
    return changed(db.run("DELETE FROM failures WHERE ctid = (SELECT ctid FROM failures WHERE key = $1 AND at = $2 "
                          "LIMIT 1)",
                       { key, text(at) }),
        "releaseFailure");
}

StoreStatus PostgresStorage::deleteFailuresBefore(int64_t before)
{
    DB;
    // Inclusive: a failure at exactly before is deleted.
    return changed(db.run("DELETE FROM failures WHERE at <= $1", { text(before) }), "deleteFailuresBefore");
}

StoreStatus PostgresStorage::putBook(const BookRecord& book)
{
    DB;
    // The id comes from the caller, not a sequence. Putting an existing id replaces every other
    // column.
    return changed(db.run("INSERT INTO books(id, title, description, contents, price, version, ready, file_name, "
                          "book_key, cover_file) VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) ON CONFLICT(id) DO "
                          "UPDATE SET title = excluded.title, description = excluded.description, contents = "
                          "excluded.contents, price = excluded.price, version = excluded.version, ready = "
                          "excluded.ready, file_name = excluded.file_name, book_key = excluded.book_key, cover_file = "
                          "excluded.cover_file",
                       { text(book.id), book.title, book.description, book.contents, text(book.price),
                           text(book.version), text(book.ready ? 1 : 0), book.fileName, book.key, book.coverFile }),
        "putBook");
}

StoreStatus PostgresStorage::findBook(int64_t id, BookRecord& out)
{
    DB;
    const Rows r = db.run("SELECT id, title, description, contents, price, version, ready, file_name, book_key, "
                          "cover_file FROM books WHERE id = $1",
        { text(id) });
    const StoreStatus status = found(r, "findBook");
    if (status == StoreStatus::Ok)
        out = readBook(r, 0);
    return status;
}

StoreStatus PostgresStorage::listBooks(std::vector<BookRecord>& out)
{
    DB;
    // Appends to out without clearing it, in id order.
    const Rows r = db.run("SELECT id, title, description, contents, price, version, ready, file_name, book_key, "
                          "cover_file FROM books ORDER BY id",
        {});
    if (!r.ok())
        return failed(r, "listBooks");
    for (int row = 0; row < r.count(); ++row)
        out.push_back(readBook(r, row));
    return StoreStatus::Ok;
}

StoreStatus PostgresStorage::insertNews(NewsRecord& news)
{
    DB;
    // RETURNING id fills news.id with the new BIGSERIAL value.
    const Rows r = db.run("INSERT INTO news(title, content, added_on, expire_on) VALUES($1, $2, $3, $4) RETURNING id",
        { news.title, news.content, text(news.addedOn), text(news.expireOn) });
    const StoreStatus status = changed(r, "insertNews");
    if (status == StoreStatus::Ok)
        news.id = r.integer(0, 0);
    return status;
}

StoreStatus PostgresStorage::listNews(int64_t now, std::vector<NewsRecord>& out)
{
    DB;
    // expire_on 0 means the item never expires. Items come newest first by added_on, with the
    // higher id first on ties.
    const Rows r = db.run("SELECT id, title, content, added_on, expire_on FROM news WHERE expire_on = 0 OR expire_on > "
                          "$1 ORDER BY added_on DESC, id DESC",
        { text(now) });
    if (!r.ok())
        return failed(r, "listNews");
    for (int row = 0; row < r.count(); ++row)
        out.push_back({ r.integer(row, 0), r.text(row, 1), r.text(row, 2), r.integer(row, 3), r.integer(row, 4) });
    return StoreStatus::Ok;
}

StoreStatus PostgresStorage::putRelease(const ReleaseRecord& release)
{
    DB;
    // One row per kind and version: putting the same pair again replaces the file name, hash and
    // size.
    return changed(db.run("INSERT INTO releases(kind, version, file_name, sha256, size) VALUES($1, $2, $3, $4, $5) ON "
                          "CONFLICT(kind, version) DO UPDATE SET file_name = excluded.file_name, sha256 = "
                          "excluded.sha256, size = excluded.size",
                       { text(int64_t(release.kind)), text(release.version), release.fileName, release.sha256,
                           text(release.size) }),
        "putRelease");
}

StoreStatus PostgresStorage::latestRelease(ReleaseKind kind, ReleaseRecord& out)
{
    DB;
    // The highest version of the kind, or NotFound if the kind has no release.
    const Rows r = db.run(
        "SELECT kind, version, file_name, sha256, size FROM releases WHERE kind = $1 ORDER BY version DESC LIMIT 1",
        { text(int64_t(kind)) });
    const StoreStatus status = found(r, "latestRelease");
    if (status == StoreStatus::Ok)
        out = { ReleaseKind(r.integer(0, 0)), r.integer(0, 1), r.text(0, 2), r.text(0, 3), r.integer(0, 4) };
    return status;
}

StoreStatus PostgresStorage::insertPurchase(const PurchaseRecord& p)
{
    DB;
    // A purchase recorded as already paid, with no order_id, so the column default '' applies. The
    // (user_id, book_id) key makes a second purchase of the same book a Conflict.
    return changed(db.run("INSERT INTO purchases(user_id, book_id, amount, provider, reference, paid_at) VALUES($1, "
                          "$2, $3, $4, $5, $6)",
                       { text(p.userId), text(p.bookId), text(p.amount), p.provider, p.reference, text(p.paidAt) }),
        "insertPurchase");
}

StoreStatus PostgresStorage::purchasedBooks(int64_t userId, std::set<int64_t>& out)
{
    DB;
    // paid_at > 0 leaves out claims still waiting for payment.
    const Rows r = db.run("SELECT book_id FROM purchases WHERE user_id = $1 AND paid_at > 0", { text(userId) });
    if (!r.ok())
        return failed(r, "purchasedBooks");
    for (int row = 0; row < r.count(); ++row)
        out.insert(r.integer(row, 0));
    return StoreStatus::Ok;
}

StoreStatus PostgresStorage::claimPurchase(const PurchaseRecord& p)
{
    DB;
    // A claim reserves the (user, book) pair before charging: paid_at 0 and an empty reference
    // mark it unpaid. The primary key turns a second claim for the same pair into Conflict.
    return changed(db.run("INSERT INTO purchases(user_id, book_id, amount, provider, reference, paid_at, order_id) "
                          "VALUES($1, $2, $3, $4, '', 0, $5)",
                       { text(p.userId), text(p.bookId), text(p.amount), p.provider, p.orderId }),
        "claimPurchase");
}

StoreStatus PostgresStorage::completePurchase(
    int64_t userId, int64_t bookId, const std::string& reference, int64_t paidAt)
{
    DB;
    // Only an unpaid claim is completed. paid_at = 0 in the WHERE makes a repeated completion, or
    // one without a claim, match nothing; RETURNING lets that become NotFound.
    const Rows r = db.run("UPDATE purchases SET reference = $1, paid_at = $2 WHERE user_id = $3 AND book_id = $4 AND "
                          "paid_at = 0 RETURNING book_id",
        { reference, text(paidAt), text(userId), text(bookId) });
    const StoreStatus status = changed(r, "completePurchase");
    return status == StoreStatus::Ok && r.count() == 0 ? StoreStatus::NotFound : status;
}

StoreStatus PostgresStorage::releasePurchase(int64_t userId, int64_t bookId)
{
    DB;
    // Deletes only an unpaid claim, so a completed purchase survives a release.
    return changed(db.run("DELETE FROM purchases WHERE user_id = $1 AND book_id = $2 AND paid_at = 0",
                       { text(userId), text(bookId) }),
        "releasePurchase");
}

namespace {

StoreStatus readPurchase(const Rows& r, const char* what, PurchaseRecord& out)
{
    const StoreStatus status = found(r, what);
    // Columns follow PurchaseRecord's field order, with order_id last.
    if (status == StoreStatus::Ok)
        out = { r.integer(0, 0), r.integer(0, 1), r.integer(0, 2), r.text(0, 3), r.text(0, 4), r.integer(0, 5),
            r.text(0, 6) };
    return status;
}

} // namespace

StoreStatus PostgresStorage::findPurchase(int64_t userId, int64_t bookId, PurchaseRecord& out)
{
    DB;
    return readPurchase(db.run("SELECT user_id, book_id, amount, provider, reference, paid_at, order_id FROM purchases "
                               "WHERE user_id = $1 AND book_id = $2",
                            { text(userId), text(bookId) }),
        "findPurchase", out);
}

StoreStatus PostgresStorage::findPurchaseByOrder(const std::string& orderId, PurchaseRecord& out)
{
    DB;
    // order_id <> '' stops an empty orderId from matching purchases recorded without an order.
    return readPurchase(db.run("SELECT user_id, book_id, amount, provider, reference, paid_at, order_id FROM purchases "
                               "WHERE order_id = $1 AND order_id <> ''",
                            { orderId }),
        "findPurchaseByOrder", out);
}

StoreStatus PostgresStorage::insertPurchaseCode(const PurchaseCodeRecord& code)
{
    DB;
    // code_hash is the primary key, so storing the same hash twice is a Conflict.
    return changed(db.run("INSERT INTO purchase_codes(code_hash, user_id, book_id, expires_at) VALUES($1, $2, $3, $4)",
                       { code.codeHash, text(code.userId), text(code.bookId), text(code.expiresAt) }),
        "insertPurchaseCode");
}

StoreStatus PostgresStorage::findPurchaseCode(
    const std::string& codeHash, int64_t bookId, int64_t now, PurchaseCodeRecord& out)
{
    DB;
    // Reads without consuming. Expired codes and codes issued for another book are NotFound.
    const Rows r = db.run("SELECT code_hash, user_id, book_id, expires_at FROM purchase_codes WHERE code_hash = $1 "
                          "AND book_id = $2 AND expires_at > $3",
        { codeHash, text(bookId), text(now) });
    const StoreStatus status = found(r, "findPurchaseCode");
    if (status == StoreStatus::Ok)
        out = { r.text(0, 0), r.integer(0, 1), r.integer(0, 2), r.integer(0, 3) };
    return status;
}

StoreStatus PostgresStorage::takePurchaseCode(
    const std::string& codeHash, int64_t bookId, int64_t now, PurchaseCodeRecord& out)
{
    DB;
    // DELETE … RETURNING consumes the code in the same statement that reads it. Of two concurrent
    // takers, only one gets the row; the other sees NotFound.
    const Rows r = db.run("DELETE FROM purchase_codes WHERE code_hash = $1 AND book_id = $2 AND expires_at > $3 "
                          "RETURNING code_hash, user_id, book_id, expires_at",
        { codeHash, text(bookId), text(now) });
    const StoreStatus status = found(r, "takePurchaseCode");
    if (status == StoreStatus::Ok)
        out = { r.text(0, 0), r.integer(0, 1), r.integer(0, 2), r.integer(0, 3) };
    return status;
}

StoreStatus PostgresStorage::putSocialState(const SocialStateRecord& s)
{
    DB;
    return changed(db.run("INSERT INTO social_states(state, user_id, session_id, user_name, expires_at) VALUES($1, "
                          "$2, $3, $4, $5)",
                       { s.state, text(s.userId), s.sessionId, s.userName, text(s.expiresAt) }),
        "putSocialState");
}

StoreStatus PostgresStorage::takeSocialState(const std::string& state, int64_t now, SocialStateRecord& out)
{
    DB;
    // The same one-shot pattern: a state can be taken once, and only before its expires_at.
    const Rows r = db.run("DELETE FROM social_states WHERE state = $1 AND expires_at > $2 RETURNING state, user_id, "
                          "session_id, user_name, expires_at",
        { state, text(now) });
    const StoreStatus status = found(r, "takeSocialState");
    if (status == StoreStatus::Ok)
        out = { r.text(0, 0), r.integer(0, 1), r.text(0, 2), r.text(0, 3), r.integer(0, 4) };
    return status;
}

StoreStatus PostgresStorage::insertMessage(OutboxRecord& message)
{
    DB;
    // RETURNING id fills message.id with the new BIGSERIAL value.
    const Rows r
        = db.run("INSERT INTO outbox(channel, recipient, text, created_at) VALUES($1, $2, $3, $4) RETURNING id",
            { message.channel, message.recipient, message.text, text(message.createdAt) });
    const StoreStatus status = changed(r, "insertMessage");
    if (status == StoreStatus::Ok)
        message.id = r.integer(0, 0);
    return status;
}

StoreStatus PostgresStorage::listMessages(std::vector<OutboxRecord>& out)
{
    DB;
    // Oldest first by id, appended to out.
    const Rows r = db.run("SELECT id, channel, recipient, text, created_at FROM outbox ORDER BY id", {});
    if (!r.ok())
        return failed(r, "listMessages");
    for (int row = 0; row < r.count(); ++row)
        out.push_back({ r.integer(row, 0), r.text(row, 1), r.text(row, 2), r.text(row, 3), r.integer(row, 4) });
    return StoreStatus::Ok;
}

// All or nothing: the whole batch runs in one transaction. Any failed statement or an exceeded
// quota rolls every change back and leaves applied untouched.
StoreStatus PostgresStorage::applySyncChanges(int64_t userId, const std::vector<accountsync::Change>& changes,
    const accountsync::Quota& quota, std::vector<std::string>& applied)
{
    DB;
    std::string error;
    if (!db.execute("BEGIN", error)) {
        serverlog::error("storage", "applySyncChanges: " + error);
        return StoreStatus::Failed;
    }
    // Rolls back, then logs the failed statement and returns Failed.
    const auto rollback = [&](const Rows& rows) {
        std::string ignored;
        db.execute("ROLLBACK", ignored);
        return failed(rows, "applySyncChanges");
    };
    // Instances apply one account's changes one after the other: its sequence numbers are
    // the order of the commits, so a reader's cursor never skips a change committed later.
    const Rows locked = db.run("SELECT pg_advisory_xact_lock(hashtext('sync:' || $1::text)), 1", { text(userId) });
    if (!locked.ok())
        return rollback(locked);
    const Rows counter = db.run("SELECT last_seq FROM sync_counters WHERE user_id = $1", { text(userId) });
    if (!counter.ok())
        return rollback(counter);
    // An account with no counter row starts from 0, so its first change gets seq 1.
    int64_t seq = counter.count() > 0 ? counter.integer(0, 0) : 0;
    std::vector<std::string> done;
    accountsync::Usage growth;
    for (const accountsync::Change& change : changes) {
        // sync_changes remembers change ids per account, and RETURNING 1 yields a row only for an
        // id not seen before.
        const Rows fresh = db.run("INSERT INTO sync_changes(user_id, change_id) VALUES($1, $2) "
                                  "ON CONFLICT DO NOTHING RETURNING 1",
            { text(userId), change.id });
        if (!fresh.ok())
            return rollback(fresh);
        // Repeated ids count as applied too, so a client resending a batch gets every id
        // acknowledged.
        done.push_back(change.id);
        if (fresh.count() == 0)
            continue; // applied before: the same batch twice changes nothing
        const std::string key = accountsync::itemKey(change.kind, change.bookId, change.hadithId);
        const Rows found = db.run(
            "SELECT value, removed, seq FROM sync_items WHERE user_id = $1 AND item_key = $2", { text(userId), key });
        if (!found.ok())
            return rollback(found);
        // stored stays empty for an item the account never had, and such an item counts as one new
        // item below.
        std::optional<accountsync::Item> stored;
        if (found.count() > 0) {
            accountsync::Item item;
            item.kind = change.kind;
            item.bookId = change.bookId;
            item.hadithId = change.hadithId;
            item.value = found.text(0, 0);
            item.removed = found.integer(0, 1) != 0;
            item.seq = found.integer(0, 2);
            stored = item;
        }
        // Each fresh change takes the next sequence number: with last_seq 7 and three new changes,
        // they get 8, 9 and 10.
        const accountsync::Item item = accountsync::apply(stored, change, ++seq);
        growth.items += stored ? 0 : 1;
        // The difference of stored sizes, so a shorter value makes growth.bytes go down and can
        // leave it negative.
        growth.bytes
            += accountsync::storedBytes(key, item.value) - (stored ? accountsync::storedBytes(key, stored->value) : 0);
        const Rows written = db.run("INSERT INTO sync_items(user_id, item_key, kind, book_id, hadith_id, value, "
                                    "removed, seq) VALUES($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT(user_id, "
                                    "item_key) DO UPDATE SET value = excluded.value, removed = excluded.removed, "
                                    "seq = excluded.seq",
            { text(userId), key, accountsync::kindName(item.kind), text(item.bookId), text(item.hadithId), item.value,
                text(int64_t(item.removed ? 1 : 0)), text(item.seq) });
        if (!written.ok())
            return rollback(written);
    }
    // Saves the last number used; with no fresh changes it writes back the value read.
    const Rows counted = db.run("INSERT INTO sync_counters(user_id, last_seq) VALUES($1, $2) "
                                "ON CONFLICT(user_id) DO UPDATE SET last_seq = excluded.last_seq",
        { text(userId), text(seq) });
    if (!counted.ok())
        return rollback(counted);
    // The quota is checked only when the batch adds items or bytes; removals and shrinking values
    // skip the check.
    if (growth.items > 0 || growth.bytes > 0) {
        // Counted inside the same transaction, so the totals already include the rows written
        // above.
        const Rows usage = db.run("SELECT COUNT(*), COALESCE(SUM(octet_length(item_key) + octet_length(value)), 0) "
                                  "FROM sync_items WHERE user_id = $1",
            { text(userId) });
        if (!usage.ok())
            return rollback(usage);
        if (accountsync::overQuota({ usage.integer(0, 0), usage.integer(0, 1) }, growth, quota)) {
            // Over quota: nothing of the batch is kept, and the caller gets Conflict.
            std::string ignored;
            db.execute("ROLLBACK", ignored);
            return StoreStatus::Conflict;
        }
    }
    if (!db.execute("COMMIT", error)) {
        serverlog::error("storage", "applySyncChanges: " + error);
        return StoreStatus::Failed;
    }
    // applied changes only after a successful COMMIT.
    applied = std::move(done);
    return StoreStatus::Ok;
}

StoreStatus PostgresStorage::syncItemsAfter(
    int64_t userId, int64_t afterSeq, int limit, std::vector<accountsync::Item>& items, bool& more)
{
    DB;
    const Rows r = db.run("SELECT kind, book_id, hadith_id, value, removed, seq FROM sync_items "
                          "WHERE user_id = $1 AND seq > $2 ORDER BY seq LIMIT $3",
        { text(userId), text(afterSeq), text(int64_t(limit) + 1) });
    if (!r.ok())
        return failed(r, "syncItemsAfter");
    // items is cleared first, unlike the list methods that append.
    items.clear();
    more = r.count() > limit;
    for (int row = 0; row < r.count() && row < limit; ++row) {
        accountsync::Item item;
        accountsync::kindFromName(r.text(row, 0), item.kind); // written by this server: always known
        item.bookId = r.integer(row, 1);
        item.hadithId = r.integer(row, 2);
        item.value = r.text(row, 3);
        item.removed = r.integer(row, 4) != 0;
        item.seq = r.integer(row, 5);
        items.push_back(std::move(item));
    }
    return StoreStatus::Ok;
}

StoreStatus PostgresStorage::getSetting(const std::string& name, std::string& value)
{
    DB;
    // An unknown name is NotFound and leaves value as it was.
    const Rows r = db.run("SELECT value FROM settings WHERE name = $1", { name });
    const StoreStatus status = found(r, "getSetting");
    if (status == StoreStatus::Ok)
        value = r.text(0, 0);
    return status;
}

StoreStatus PostgresStorage::putSetting(const std::string& name, const std::string& value)
{
    DB;
    // Creates the setting, or replaces its value if the name exists.
    return changed(db.run("INSERT INTO settings(name, value) VALUES($1, $2) ON CONFLICT(name) DO UPDATE SET value = "
                          "excluded.value",
                       { name, value }),
        "putSetting");
}
