/*
 * Stores the server's accounts, sessions, codes, rate-limit failures, books, news, releases,
 * purchases, social sign-in states, outgoing messages, settings and synced reader items in one
 * SQLite database. SqliteStorage::open opens a single writer connection, creates or upgrades the
 * schema, and then opens a pool of reader connections in the same mode. Every query method then
 * takes either the writer or the next reader through the WRITER or READER macro, holding that
 * connection's mutex for the whole call. Each query borrows a cached prepared statement, binds its
 * parameters in order, steps it and maps SQLite's result to StoreStatus: Ok, NotFound, Conflict on
 * a constraint failure, or Failed with a log line. Only applySyncChanges wraps several statements
 * in an explicit transaction; every other statement commits on its own.
 */
#include "sqlitestorage.h"

#include "serverlog.h"

#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unordered_map>

namespace {

// Run as one sqlite3_exec batch on each writable open; IF NOT EXISTS makes a rerun on an existing
// database change nothing. The composite primary keys carry rules the methods rely on. codes
// allows one row per login and purpose, which putCode overwrites. purchases allows one row per
// user and book, so a second claim is a Conflict. sync_items_by_seq serves syncItemsAfter's
// per-user scan by seq, and failures_by_key serves the per-key counts and ordered lookups.
const char* schema = R"sql(
CREATE TABLE IF NOT EXISTS users(id INTEGER PRIMARY KEY AUTOINCREMENT, login TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL, first_name TEXT NOT NULL, last_name TEXT NOT NULL, city TEXT NOT NULL,
    phone TEXT NOT NULL, created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS identities(provider TEXT NOT NULL, subject TEXT NOT NULL, user_id INTEGER NOT NULL,
    PRIMARY KEY(provider, subject));
CREATE TABLE IF NOT EXISTS sessions(token TEXT PRIMARY KEY, user_id INTEGER NOT NULL, expires_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS codes(login TEXT NOT NULL, purpose TEXT NOT NULL, code TEXT NOT NULL,
    payload TEXT NOT NULL, expires_at INTEGER NOT NULL, attempts INTEGER NOT NULL, confirmed INTEGER NOT NULL,
    sent_at INTEGER NOT NULL, send_count INTEGER NOT NULL, PRIMARY KEY(login, purpose));
CREATE TABLE IF NOT EXISTS failures(key TEXT NOT NULL, at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS failures_by_key ON failures(key, at);
CREATE TABLE IF NOT EXISTS books(id INTEGER PRIMARY KEY, title TEXT NOT NULL, description TEXT NOT NULL,
    contents TEXT NOT NULL, price INTEGER NOT NULL, version INTEGER NOT NULL, ready INTEGER NOT NULL,
    file_name TEXT NOT NULL, book_key TEXT NOT NULL, cover_file TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS news(id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL, content TEXT NOT NULL,
    added_on INTEGER NOT NULL, expire_on INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS releases(kind INTEGER NOT NULL, version INTEGER NOT NULL, file_name TEXT NOT NULL,
    sha256 TEXT NOT NULL, size INTEGER NOT NULL, PRIMARY KEY(kind, version));
CREATE TABLE IF NOT EXISTS purchases(user_id INTEGER NOT NULL, book_id INTEGER NOT NULL, amount INTEGER NOT NULL,
    provider TEXT NOT NULL, reference TEXT NOT NULL, paid_at INTEGER NOT NULL, PRIMARY KEY(user_id, book_id));
CREATE TABLE IF NOT EXISTS purchase_codes(code_hash TEXT PRIMARY KEY, user_id INTEGER NOT NULL,
    book_id INTEGER NOT NULL, expires_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS social_states(state TEXT PRIMARY KEY, user_id INTEGER NOT NULL, session_id TEXT NOT NULL,
    user_name TEXT NOT NULL, expires_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS outbox(id INTEGER PRIMARY KEY AUTOINCREMENT, channel TEXT NOT NULL,
    recipient TEXT NOT NULL, text TEXT NOT NULL, created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS settings(name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS sync_items(user_id INTEGER NOT NULL, item_key TEXT NOT NULL, kind TEXT NOT NULL,
    book_id INTEGER NOT NULL, hadith_id INTEGER NOT NULL, value TEXT NOT NULL, removed INTEGER NOT NULL,
    seq INTEGER NOT NULL, PRIMARY KEY(user_id, item_key));
CREATE INDEX IF NOT EXISTS sync_items_by_seq ON sync_items(user_id, seq);
CREATE TABLE IF NOT EXISTS sync_changes(user_id INTEGER NOT NULL, change_id TEXT NOT NULL,
    PRIMARY KEY(user_id, change_id));
CREATE TABLE IF NOT EXISTS sync_counters(user_id INTEGER PRIMARY KEY, last_seq INTEGER NOT NULL);
)sql";

// A prepared statement borrowed from a connection's cache; reset when it goes out of scope.
class Statement
{
public:
    // A null pointer stands for a statement that failed to prepare: every bind does nothing and
    // step returns SQLITE_ERROR, so callers report Failed through their usual error path.
    explicit Statement(sqlite3_stmt* statement)
        : m_statement(statement)
    {
    }
    // The statement stays in the connection's cache, so it must be returned ready for the next
    // borrower. Resetting it ends any half-read result and releases the read it held open, and
    // clearing the bindings drops the old values.
    ~Statement()
    {
        if (m_statement) {
            sqlite3_reset(m_statement);
            sqlite3_clear_bindings(m_statement);
        }
    }
    bool valid() const { return m_statement != nullptr; }
    // Parameters are filled by position, counted from 1 in call order. SQLite numbers "$N" names
    // by first appearance, and a repeated name shares one slot. In reserveFailure, $1 appears
    // twice but is bound once, and the four binds follow the first appearances of $1, $2, $3 and
    // $4.
    Statement& bind(int64_t value)
    {
        if (m_statement)
            sqlite3_bind_int64(m_statement, ++m_index, value);
        return *this;
    }
    Statement& bind(const std::string& value)
    {
        if (m_statement)
            sqlite3_bind_text(m_statement, ++m_index, value.data(), int(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    int step() { return m_statement ? sqlite3_step(m_statement) : SQLITE_ERROR; }
    // Column indexes count from 0, unlike bind's 1-based parameters. A NULL column reads as 0.
    int64_t integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    std::string text(int column) const
    {
        // The length comes from sqlite3_column_bytes, called after sqlite3_column_text, so the
        // byte count matches the UTF-8 text just fetched. Embedded zero bytes are kept, and a NULL
        // column gives an empty string.
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return data ? std::string(data, size_t(sqlite3_column_bytes(m_statement, column))) : std::string();
    }

private:
    sqlite3_stmt* m_statement;
    // Starts at 0 and is incremented before each bind, so the first bind goes to parameter 1. A
    // fresh Statement is built for each borrow, so numbering restarts with each use.
    int m_index = 0;
};

} // namespace

// Wraps one sqlite3 handle and its cache of prepared statements. The handle is opened with
// SQLITE_OPEN_NOMUTEX, so SQLite does no locking of its own here: every user must hold the public
// mutex while using the handle or any Statement borrowed from it.
class SqliteConnection
{
public:
    // Cached statements are finalized before the handle is closed; sqlite3_close_v2 would
    // otherwise keep the handle alive until they were gone.
    ~SqliteConnection()
    {
        for (auto& entry : m_statements)
            sqlite3_finalize(entry.second);
        sqlite3_close_v2(m_db);
    }

    bool open(const std::string& path, std::string& error, bool readOnly = false)
    {
        // A read-only folder cannot hold the lock files of WAL: the database is then opened
        // as immutable, which serves reads and refuses every write.
        const std::string name = readOnly ? "file:" + path + "?immutable=1" : path;
        // Only the read-only name is a "file:" URI, so only that path needs SQLITE_OPEN_URI.
        // SQLITE_OPEN_CREATE is given only when writable, so a read-only open of a missing file
        // fails.
        const int flags = readOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX
                                   : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(name.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
            // sqlite3_open_v2 can fail yet still return a handle carrying the error message; a
            // null handle means SQLite could not allocate one.
            error = m_db ? sqlite3_errmsg(m_db) : "out of memory";
            return false;
        }
        // Admin commands write while the server runs: wait for the other writer.
        sqlite3_busy_timeout(m_db, 5000);
        return true;
    }

    bool execute(const char* sql, std::string& error)
    {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            error = message ? message : sqlite3_errmsg(m_db);
            sqlite3_free(message);
            return false;
        }
        return true;
    }

    // The statement for this text, prepared on first use and kept for the connection's life.
    Statement statement(const char* sql)
    {
        // The cache key is the pointer, not the text. The same SQL reached through two different
        // pointers is prepared twice, and every caller must pass a pointer that lives as long as
        // the connection: string literals, or the function-static strings in findUserByLogin and
        // findUserById.
        auto found = m_statements.find(sql);
        if (found != m_statements.end())
            return Statement(found->second);
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &prepared, nullptr) != SQLITE_OK) {
            serverlog::error("storage", std::string("cannot prepare: ") + sqlite3_errmsg(m_db) + "; " + sql);
            // A failed prepare is not cached, so the next call tries again.
            return Statement(nullptr);
        }
        m_statements.emplace(sql, prepared);
        return Statement(prepared);
    }

    // These three read state of the whole connection, left by its last statement. They mean
    // something only right after that statement and under the same lock, which is why callers read
    // them inside the WRITER or READER scope.
    std::string lastError() const { return sqlite3_errmsg(m_db); }
    int64_t lastInsertId() const { return sqlite3_last_insert_rowid(m_db); }
    int changes() const { return sqlite3_changes(m_db); }

    // Guards the handle, its cached statements and its last error and change count. The WRITER and
    // READER macros take it for the length of each storage call.
    std::mutex mutex;

private:
    sqlite3* m_db = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> m_statements;
};

namespace {

// Reads the connection's current error message. It must therefore run before any other statement
// on that connection replaces the message.
StoreStatus failed(SqliteConnection& connection, const char* what)
{
    serverlog::error("storage", std::string(what) + ": " + connection.lastError());
    return StoreStatus::Failed;
}

// A statement that changes data: Ok when it ran to the end.
StoreStatus run(SqliteConnection& connection, Statement& statement, const char* what)
{
    const int result = statement.step();
    // A row also counts as success: the statement has run, and the Statement destructor's reset
    // drops whatever rows remain.
    if (result == SQLITE_DONE || result == SQLITE_ROW)
        return StoreStatus::Ok;
    // Covers every constraint failure, such as a duplicate primary key or a duplicate UNIQUE
    // login. For example, inserting a second user with an existing login returns Conflict.
    if (result == SQLITE_CONSTRAINT)
        return StoreStatus::Conflict;
    return failed(connection, what);
}

// Column positions follow the order in userColumns; a change to one needs the same change to the
// other.
void readUser(const Statement& row, UserRecord& out)
{
    out.id = row.integer(0);
    out.login = row.text(1);
    out.passwordHash = row.text(2);
    out.firstName = row.text(3);
    out.lastName = row.text(4);
    out.city = row.text(5);
    out.phone = row.text(6);
    out.createdAt = row.integer(7);
}

// Column positions follow the SELECT lists in findBook and listBooks.
void readBook(const Statement& row, BookRecord& out)
{
    out.id = row.integer(0);
    out.title = row.text(1);
    out.description = row.text(2);
    out.contents = row.text(3);
    out.price = row.integer(4);
    out.version = row.integer(5);
    out.ready = row.integer(6) != 0;
    out.fileName = row.text(7);
    out.key = row.text(8);
    out.coverFile = row.text(9);
}

// Ends in a space so that a WHERE clause can be appended straight after it.
const char* userColumns = "SELECT id, login, password_hash, first_name, last_name, city, phone, created_at FROM users ";

} // namespace

// Defined here, where SqliteConnection is a complete type, which the unique_ptr members need in
// order to destroy it.
SqliteStorage::~SqliteStorage() = default;

// Returns null with error set on failure. The writer is opened first and creates the file if
// needed; then come WAL and the schema, or a fallback to read-only mode. Next comes the order_id
// migration, and finally the reader connections, opened in whichever mode the writer ended in.
std::unique_ptr<SqliteStorage> SqliteStorage::open(const std::string& path, std::string& error, int readers)
{
    std::unique_ptr<SqliteStorage> storage(new SqliteStorage);
    storage->m_writer = std::make_unique<SqliteConnection>();
    // Decides whether the migration runs and in which mode the readers are opened.
    bool readOnly = false;
    if (!storage->m_writer->open(path, error))
        return nullptr;
    std::string ignored;
    // The database holds accounts and book keys: the owner's alone, its journal files too.
    for (const char* suffix : { "", "-wal", "-shm" })
        ::chmod((path + suffix).c_str(), 0600);
    // WAL lets readers go on while the one writer writes.
    if (!storage->m_writer->execute("PRAGMA journal_mode=WAL", ignored) || !storage->m_writer->execute(schema, error)) {
        // A database in a read-only folder that already holds the schema still serves reads.
        storage->m_writer = std::make_unique<SqliteConnection>();
        // Receives a possible error of the probe, which is not reported. Reading settings proves
        // the schema already exists, since an immutable database cannot create it.
        std::string probe;
        if (!storage->m_writer->open(path, error, true)
            || !storage->m_writer->execute("SELECT count(*) FROM settings", probe))
            return nullptr;
        // From here on, every write reaches run or execute and fails, so callers get Failed rather
        // than a refusal at open.
        serverlog::warning("storage", path + " is read-only: every write will fail");
        readOnly = true;
        // Clears the message from the first, writable attempt, so a caller that receives a storage
        // object does not see an error.
        error.clear();
    }
    // Skipped in read-only mode, where no write can succeed. Once the column exists, the ALTER
    // fails with a duplicate-column error, which is why its error goes to ignored and the step can
    // run on every open; the index creation, by contrast, must succeed.
    if (!readOnly) {
        // Folders made before purchases had order numbers gain the column.
        storage->m_writer->execute("ALTER TABLE purchases ADD COLUMN order_id TEXT NOT NULL DEFAULT ''", ignored);
        if (!storage->m_writer->execute("CREATE INDEX IF NOT EXISTS purchases_by_order ON purchases(order_id)", error))
            return nullptr;
    }
    storage->m_writer->execute("PRAGMA synchronous=NORMAL", ignored);
    // Opened after the schema exists, so readers see every table. A pool of zero readers leaves
    // reader() without a connection to pick, so the read methods need readers of at least one.
    for (int i = 0; i < readers; ++i) {
        auto connection = std::make_unique<SqliteConnection>();
        if (!connection->open(path, error, readOnly))
            return nullptr;
        storage->m_readers.push_back(std::move(connection));
    }
    return storage;
}

SqliteConnection& SqliteStorage::reader()
{
    // Round-robin: with 3 readers, successive calls get connections 0, 1, 2, 0 and so on. Reads on
    // different readers run in parallel and apart from the writer, but a caller that lands on a
    // busy reader waits for that reader's mutex.
    return *m_readers[m_nextReader++ % m_readers.size()];
}

// Declares db and its lock before the method declares any Statement. Locals are destroyed in
// reverse order, so each Statement is reset while the mutex is still held.
#define WRITER                                                                                                         \
    SqliteConnection& db = *m_writer;                                                                                  \
    std::lock_guard<std::mutex> lock(db.mutex)
#define READER                                                                                                         \
    SqliteConnection& db = reader();                                                                                   \
    std::lock_guard<std::mutex> lock(db.mutex)

// A duplicate login returns Conflict through the UNIQUE constraint; user.id is filled only when
// the insert succeeds.
StoreStatus SqliteStorage::insertUser(UserRecord& user)
{
    WRITER;
    auto s = db.statement("INSERT INTO users(login, password_hash, first_name, last_name, city, phone, created_at) "
                          "VALUES($1, $2, $3, $4, $5, $6, $7)");
    s.bind(user.login).bind(user.passwordHash).bind(user.firstName).bind(user.lastName).bind(user.city);
    s.bind(user.phone).bind(user.createdAt);
    const StoreStatus status = run(db, s, "insertUser");
    if (status == StoreStatus::Ok)
        user.id = db.lastInsertId();
    return status;
}

StoreStatus SqliteStorage::findUserByLogin(const std::string& login, UserRecord& out)
{
    READER;
    // Built once; its c_str pointer stays the same for the program's life, which gives the
    // statement cache one stable key on every reader.
    static const std::string sql = std::string(userColumns) + "WHERE login = $1";
    auto s = db.statement(sql.c_str());
    s.bind(login);
    const int result = s.step();
    // The = match uses SQLite's default BINARY collation, so the login lookup is exact and
    // case-sensitive.
    if (result == SQLITE_ROW) {
        readUser(s, out);
        return StoreStatus::Ok;
    }
    return result == SQLITE_DONE ? StoreStatus::NotFound : failed(db, "findUserByLogin");
}

StoreStatus SqliteStorage::findUserById(int64_t id, UserRecord& out)
{
    READER;
    // Same pattern as findUserByLogin, with its own static string and therefore its own cache key.
    static const std::string sql = std::string(userColumns) + "WHERE id = $1";
    auto s = db.statement(sql.c_str());
    s.bind(id);
    const int result = s.step();
    if (result == SQLITE_ROW) {
        readUser(s, out);
        return StoreStatus::Ok;
    }
    return result == SQLITE_DONE ? StoreStatus::NotFound : failed(db, "findUserById");
}

StoreStatus SqliteStorage::setPasswordHash(int64_t userId, const std::string& hash)
{
    WRITER;
    auto s = db.statement("UPDATE users SET password_hash = $1 WHERE id = $2");
    s.bind(hash).bind(userId);
    const StoreStatus status = run(db, s, "setPasswordHash");
    // sqlite3_changes counts rows matched by the WHERE clause even when the new hash equals the
    // old one, so NotFound means only that no user has this id.
    if (status == StoreStatus::Ok && db.changes() == 0)
        return StoreStatus::NotFound;
    return status;
}

StoreStatus SqliteStorage::findIdentity(const std::string& provider, const std::string& subject, int64_t& userId)
{
    READER;
    // Maps an external account, given by provider and subject, to a local user id.
    auto s = db.statement("SELECT user_id FROM identities WHERE provider = $1 AND subject = $2");
    s.bind(provider).bind(subject);
    const int result = s.step();
    if (result == SQLITE_ROW) {
        userId = s.integer(0);
        return StoreStatus::Ok;
    }
    return result == SQLITE_DONE ? StoreStatus::NotFound : failed(db, "findIdentity");
}

StoreStatus SqliteStorage::insertIdentity(const std::string& provider, const std::string& subject, int64_t userId)
{
    WRITER;
    // The (provider, subject) primary key makes a second link of the same external account a
    // Conflict.
    auto s = db.statement("INSERT INTO identities(provider, subject, user_id) VALUES($1, $2, $3)");
    s.bind(provider).bind(subject).bind(userId);
    return run(db, s, "insertIdentity");
}

StoreStatus SqliteStorage::insertSession(const SessionRecord& session)
{
    WRITER;
    auto s = db.statement("INSERT INTO sessions(token, user_id, expires_at) VALUES($1, $2, $3)");
    s.bind(session.token).bind(session.userId).bind(session.expiresAt);
    return run(db, s, "insertSession");
}

StoreStatus SqliteStorage::findSession(const std::string& token, SessionRecord& out)
{
    READER;
    // Returns the row whatever its expires_at; only deleteExpired removes old sessions.
    auto s = db.statement("SELECT token, user_id, expires_at FROM sessions WHERE token = $1");
    s.bind(token);
    const int result = s.step();
    if (result == SQLITE_ROW) {
        out.token = s.text(0);
        out.userId = s.integer(1);
        out.expiresAt = s.integer(2);
        return StoreStatus::Ok;
    }
    return result == SQLITE_DONE ? StoreStatus::NotFound : failed(db, "findSession");
}

StoreStatus SqliteStorage::deleteSession(const std::string& token)
{
    WRITER;
    auto s = db.statement("DELETE FROM sessions WHERE token = $1");
    s.bind(token);
    // Removing a token that does not exist still returns Ok.
    return run(db, s, "deleteSession");
}

StoreStatus SqliteStorage::deleteUserSessions(int64_t userId)
{
    WRITER;
    auto s = db.statement("DELETE FROM sessions WHERE user_id = $1");
    s.bind(userId);
    return run(db, s, "deleteUserSessions");
}

StoreStatus SqliteStorage::deleteExpired(int64_t now)
{
    WRITER;
    // A row is expired when expires_at <= now. This matches the expires_at > now test in
    // takeSocialState, findPurchaseCode and takePurchaseCode: a code with expires_at 100 is usable
    // at 99 and gone at 100.
    const char* statements[]
        = { "DELETE FROM sessions WHERE expires_at <= $1", "DELETE FROM codes WHERE expires_at <= $1",
              "DELETE FROM social_states WHERE expires_at <= $1", "DELETE FROM purchase_codes WHERE expires_at <= $1" };
    for (const char* sql : statements) {
        auto s = db.statement(sql);
        s.bind(now);
        // Each DELETE commits on its own, so a failure leaves the earlier tables already cleaned.
        if (run(db, s, "deleteExpired") != StoreStatus::Ok)
            return StoreStatus::Failed;
    }
    return StoreStatus::Ok;
}

StoreStatus SqliteStorage::putCode(const CodeRecord& code)
{
    WRITER;
    // Inserts, or replaces every non-key column of the existing row for this login and purpose. A
    // resend therefore also stores whatever attempts, confirmed and send_count values the caller
    // passes.
    auto s = db.statement("INSERT INTO codes(login, purpose, code, payload, expires_at, attempts, confirmed, sent_at, "
                          "send_count) VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9) ON CONFLICT(login, purpose) DO "
                          "UPDATE SET code = excluded.code, payload = excluded.payload, expires_at = "
                          "excluded.expires_at, attempts = excluded.attempts, confirmed = excluded.confirmed, "
                          "sent_at = excluded.sent_at, send_count = excluded.send_count");
    s.bind(code.login).bind(code.purpose).bind(code.code).bind(code.payload).bind(code.expiresAt);
    // The casts select the int64 overload; confirmed is stored as 0 or 1.
    s.bind(int64_t(code.attempts)).bind(int64_t(code.confirmed)).bind(code.sentAt).bind(int64_t(code.sendCount));
    return run(db, s, "putCode");
}

StoreStatus SqliteStorage::findCode(const std::string& login, const std::string& purpose, CodeRecord& out)
{
    READER;
    auto s = db.statement("SELECT login, purpose, code, payload, expires_at, attempts, confirmed, sent_at, send_count "
                          "FROM codes WHERE login = $1 AND purpose = $2");
    s.bind(login).bind(purpose);
    const int result = s.step();
    if (result == SQLITE_ROW) {
        out.login = s.text(0);
        out.purpose = s.text(1);
        out.code = s.text(2);
        out.payload = s.text(3);
        out.expiresAt = s.integer(4);
        // Counters are stored as 64-bit integers and narrowed back to int here.
        out.attempts = int(s.integer(5));
        out.confirmed = s.integer(6) != 0;
        out.sentAt = s.integer(7);
        out.sendCount = int(s.integer(8));
        return StoreStatus::Ok;
    }
    return result == SQLITE_DONE ? StoreStatus::NotFound : failed(db, "findCode");
}

StoreStatus SqliteStorage::deleteCode(const std::string& login, const std::string& purpose)
{
    WRITER;
    auto s = db.statement("DELETE FROM codes WHERE login = $1 AND purpose = $2");
    s.bind(login).bind(purpose);
    return run(db, s, "deleteCode");
}

StoreStatus SqliteStorage::recordFailure(const std::string& key, int64_t at)
{
    WRITER;
    // Rows accumulate per key until clearFailures or deleteFailuresBefore removes them.
    auto s = db.statement("INSERT INTO failures(key, at) VALUES($1, $2)");
    s.bind(key).bind(at);
    return run(db, s, "recordFailure");
}

StoreStatus SqliteStorage::failureTime(const std::string& key, int64_t since, int rank, int64_t& at)
{
    READER;
    // Rank counts from the newest failure strictly after since, starting at 1. For failures at 10,
    // 20 and 30 with since 5, rank 1 gives 30, rank 2 gives 20, and rank 4 gives NotFound.
    auto s = db.statement("SELECT at FROM failures WHERE key = $1 AND at > $2 ORDER BY at DESC LIMIT 1 OFFSET $3");
    s.bind(key).bind(since).bind(int64_t(rank - 1));
    const int result = s.step();
    if (result == SQLITE_ROW) {
        at = s.integer(0);
        return StoreStatus::Ok;
    }
    return result == SQLITE_DONE ? StoreStatus::NotFound : failed(db, "failureTime");
}

StoreStatus SqliteStorage::clearFailures(const std::string& key)
{
    WRITER;
    // Drops every failure recorded under this key, whatever its time.
    auto s = db.statement("DELETE FROM failures WHERE key = $1");
    s.bind(key);
    return run(db, s, "clearFailures");
}

// Adds a failure only while fewer than limit failures for this key are newer than since. With
// limit 5 and four such rows, the count 4 is below 5 and the row is added; the next call sees 5,
// inserts nothing, and changes() of 0 turns into Conflict.
StoreStatus SqliteStorage::reserveFailure(const std::string& key, int64_t at, int64_t since, int limit)
{
    WRITER;
    // One statement of the one writer: the count and the insert see the same rows, and a write
    // statement holds the database's write lock from its start, across processes too.
    auto s = db.statement("INSERT INTO failures(key, at) SELECT $1, $2 WHERE (SELECT count(*) FROM failures WHERE "
                          "key = $1 AND at > $3) < $4");
    s.bind(key).bind(at).bind(since).bind(int64_t(limit));
    const StoreStatus status = run(db, s, "reserveFailure");
    if (status == StoreStatus::Ok && db.changes() == 0)
        return StoreStatus::Conflict;
    return status;
}

StoreStatus SqliteStorage::releaseFailure(const std::string& key, int64_t at)
{
    WRITER;
    // Removes a single row matching key and time. Two reservations made at the same second are
    // therefore undone one per call, as the pairing with reserveFailure needs.
    auto s = db.statement(
        "DELETE FROM failures WHERE rowid = (SELECT rowid FROM failures WHERE key = $1 AND at = $2 LIMIT 1)");
    s.bind(key).bind(at);
    return run(db, s, "releaseFailure");
}

StoreStatus SqliteStorage::deleteFailuresBefore(int64_t before)
{
    WRITER;
    // The bound is inclusive: a failure at exactly before is removed.
    auto s = db.statement("DELETE FROM failures WHERE at <= $1");
    s.bind(before);
    return run(db, s, "deleteFailuresBefore");
}

StoreStatus SqliteStorage::putBook(const BookRecord& book)
{
    WRITER;
    // The caller supplies the id; a book that already exists has every other column replaced.
    auto s = db.statement("INSERT INTO books(id, title, description, contents, price, version, ready, file_name, "
                          "book_key, cover_file) VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) ON CONFLICT(id) DO "
                          "UPDATE SET title = excluded.title, description = excluded.description, contents = "
                          "excluded.contents, price = excluded.price, version = excluded.version, ready = "
                          "excluded.ready, file_name = excluded.file_name, book_key = excluded.book_key, cover_file = "
                          "excluded.cover_file");
    s.bind(book.id).bind(book.title).bind(book.description).bind(book.contents).bind(book.price).bind(book.version);
    s.bind(int64_t(book.ready)).bind(book.fileName).bind(book.key).bind(book.coverFile);
    return run(db, s, "putBook");
}

StoreStatus SqliteStorage::findBook(int64_t id, BookRecord& out)
{
    READER;
    auto s = db.statement("SELECT id, title, description, contents, price, version, ready, file_name, book_key, "
                          "cover_file FROM books WHERE id = $1");
    s.bind(id);
    const int result = s.step();
    if (result == SQLITE_ROW) {
        readBook(s, out);
        return StoreStatus::Ok;
    }
    return result == SQLITE_DONE ? StoreStatus::NotFound : failed(db, "findBook");
}

StoreStatus SqliteStorage::listBooks(std::vector<BookRecord>& out)
{
    READER;
    auto s = db.statement("SELECT id, title, description, contents, price, version, ready, file_name, book_key, "
                          "cover_file FROM books ORDER BY id");
    int result;
    while ((result = s.step()) == SQLITE_ROW) {
        out.emplace_back();
        readBook(s, out.back());
    }
    return result == SQLITE_DONE ? StoreStatus::Ok : failed(db, "listBooks");
}

StoreStatus SqliteStorage::insertNews(NewsRecord& news)
{
    WRITER;
    auto s = db.statement("INSERT INTO news(title, content, added_on, expire_on) VALUES($1, $2, $3, $4)");
    s.bind(news.title).bind(news.content).bind(news.addedOn).bind(news.expireOn);
    const StoreStatus status = run(db, s, "insertNews");
    // news.id is set only after a successful insert.
    if (status == StoreStatus::Ok)
        news.id = db.lastInsertId();
    return status;
}

StoreStatus SqliteStorage::listNews(int64_t now, std::vector<NewsRecord>& out)
{
    READER;
    // An expire_on of 0 means the item never expires; any other item shows only while expire_on >
    // now. Newest added_on comes first, and ties fall back to the larger id first.
    auto s = db.statement("SELECT id, title, content, added_on, expire_on FROM news WHERE expire_on = 0 OR expire_on > "
                          "$1 ORDER BY added_on DESC, id DESC");
    s.bind(now);
    int result;
    while ((result = s.step()) == SQLITE_ROW)
        out.push_back({ s.integer(0), s.text(1), s.text(2), s.integer(3), s.integer(4) });
    return result == SQLITE_DONE ? StoreStatus::Ok : failed(db, "listNews");
}

StoreStatus SqliteStorage::putRelease(const ReleaseRecord& release)
{
    WRITER;
    // Uploading the same kind and version again replaces its file name, hash and size.
    auto s = db.statement("INSERT INTO releases(kind, version, file_name, sha256, size) VALUES($1, $2, $3, $4, $5) ON "
                          "CONFLICT(kind, version) DO UPDATE SET file_name = excluded.file_name, sha256 = "
                          "excluded.sha256, size = excluded.size");
    s.bind(int64_t(release.kind)).bind(release.version).bind(release.fileName).bind(release.sha256).bind(release.size);
    return run(db, s, "putRelease");
}

StoreStatus SqliteStorage::latestRelease(ReleaseKind kind, ReleaseRecord& out)
{
    READER;
    auto s = db.statement(
        "SELECT kind, version, file_name, sha256, size FROM releases WHERE kind = $1 ORDER BY version DESC LIMIT 1");
    s.bind(int64_t(kind));
    const int result = s.step();
    if (result == SQLITE_ROW) {
        out = { ReleaseKind(s.integer(0)), s.integer(1), s.text(2), s.text(3), s.integer(4) };
        return StoreStatus::Ok;
    }
    return result == SQLITE_DONE ? StoreStatus::NotFound : failed(db, "latestRelease");
}

StoreStatus SqliteStorage::insertPurchase(const PurchaseRecord& purchase)
{
    WRITER;
    // Writes a purchase with the caller's paid_at directly; order_id takes the column default, an
    // empty string. Any existing row for this user and book, paid or pending, makes it a Conflict.
    auto s
        = db.statement("INSERT INTO purchases(user_id, book_id, amount, provider, reference, paid_at) VALUES($1, $2, "
                       "$3, $4, $5, $6)");
    s.bind(purchase.userId).bind(purchase.bookId).bind(purchase.amount).bind(purchase.provider);
    s.bind(purchase.reference).bind(purchase.paidAt);
    return run(db, s, "insertPurchase");
}

StoreStatus SqliteStorage::purchasedBooks(int64_t userId, std::set<int64_t>& out)
{
    READER;
    // paid_at > 0 leaves out pending claims, which claimPurchase stores with paid_at 0. The ids
    // are added to whatever out already holds.
    auto s = db.statement("SELECT book_id FROM purchases WHERE user_id = $1 AND paid_at > 0");
    s.bind(userId);
    int result;
    while ((result = s.step()) == SQLITE_ROW)
        out.insert(s.integer(0));
    return result == SQLITE_DONE ? StoreStatus::Ok : failed(db, "purchasedBooks");
}

StoreStatus SqliteStorage::claimPurchase(const PurchaseRecord& purchase)
{
    WRITER;
    // Stores a pending claim with an empty reference and paid_at 0. The (user_id, book_id) primary
    // key makes it the one claim per user and book: a second claim, or a claim after payment,
    // returns Conflict.
    auto s = db.statement("INSERT INTO purchases(user_id, book_id, amount, provider, reference, paid_at, order_id) "
                          "VALUES($1, $2, $3, $4, '', 0, $5)");
    s.bind(purchase.userId).bind(purchase.bookId).bind(purchase.amount).bind(purchase.provider).bind(purchase.orderId);
    return run(db, s, "claimPurchase");
}

StoreStatus SqliteStorage::completePurchase(
    int64_t userId, int64_t bookId, const std::string& reference, int64_t paidAt)
{
    WRITER;
    // Only a pending row (paid_at 0) is completed. NotFound covers a purchase already paid, a
    // claim already released, or none at all.
    auto s = db.statement(
        "UPDATE purchases SET reference = $1, paid_at = $2 WHERE user_id = $3 AND book_id = $4 AND paid_at = 0");
    s.bind(reference).bind(paidAt).bind(userId).bind(bookId);
    const StoreStatus status = run(db, s, "completePurchase");
    return status == StoreStatus::Ok && db.changes() == 0 ? StoreStatus::NotFound : status;
}

StoreStatus SqliteStorage::releasePurchase(int64_t userId, int64_t bookId)
{
    WRITER;
    // Removes only a pending claim and never a paid purchase; Ok even when nothing was deleted.
    auto s = db.statement("DELETE FROM purchases WHERE user_id = $1 AND book_id = $2 AND paid_at = 0");
    s.bind(userId).bind(bookId);
    return run(db, s, "releasePurchase");
}

StoreStatus SqliteStorage::findPurchase(int64_t userId, int64_t bookId, PurchaseRecord& out)
{
    READER;
    // Returns the row whether pending or paid; a paidAt of 0 marks a pending claim.
    auto s = db.statement("SELECT user_id, book_id, amount, provider, reference, paid_at, order_id FROM purchases "
                          "WHERE user_id = $1 AND book_id = $2");
    s.bind(userId).bind(bookId);
    const int result = s.step();
    if (result == SQLITE_ROW) {
        out = { s.integer(0), s.integer(1), s.integer(2), s.text(3), s.text(4), s.integer(5), s.text(6) };
        return StoreStatus::Ok;
    }
    return result == SQLITE_DONE ? StoreStatus::NotFound : failed(db, "findPurchase");
}

StoreStatus SqliteStorage::findPurchaseByOrder(const std::string& orderId, PurchaseRecord& out)
{
    READER;
    auto s = db.statement("SELECT user_id, book_id, amount, provider, reference, paid_at, order_id FROM purchases "
                          "WHERE order_id = $1 AND order_id <> ''");
    s.bind(orderId);
    const int result = s.step();
    if (result == SQLITE_ROW) {
        out = { s.integer(0), s.integer(1), s.integer(2), s.text(3), s.text(4), s.integer(5), s.text(6) };
        return StoreStatus::Ok;
    }
    return result == SQLITE_DONE ? StoreStatus::NotFound : failed(db, "findPurchaseByOrder");
}

StoreStatus SqliteStorage::insertPurchaseCode(const PurchaseCodeRecord& code)
{
    WRITER;
    // Keyed by the code's hash; a repeated hash returns Conflict.
    auto s = db.statement("INSERT INTO purchase_codes(code_hash, user_id, book_id, expires_at) VALUES($1, $2, $3, $4)");
    s.bind(code.codeHash).bind(code.userId).bind(code.bookId).bind(code.expiresAt);
    return run(db, s, "insertPurchaseCode");
}

StoreStatus SqliteStorage::findPurchaseCode(
    const std::string& codeHash, int64_t bookId, int64_t now, PurchaseCodeRecord& out)
{
    READER;
    // Checks a code without using it up: it must belong to this book and have expires_at > now.
    auto s = db.statement("SELECT code_hash, user_id, book_id, expires_at FROM purchase_codes WHERE code_hash = $1 "
                          "AND book_id = $2 AND expires_at > $3");
    s.bind(codeHash).bind(bookId).bind(now);
    const int result = s.step();
    if (result == SQLITE_ROW) {
        out = { s.text(0), s.integer(1), s.integer(2), s.integer(3) };
        return StoreStatus::Ok;
    }
    return result == SQLITE_DONE ? StoreStatus::NotFound : failed(db, "findPurchaseCode");
}

StoreStatus SqliteStorage::takePurchaseCode(
    const std::string& codeHash, int64_t bookId, int64_t now, PurchaseCodeRecord& out)
{
    WRITER;
    // Consumes the code in one statement, so of two callers with the same code only one gets the
    // row. code_hash is the primary key, so at most one row comes back; the second step runs the
    // statement to its end.
    auto s = db.statement("DELETE FROM purchase_codes WHERE code_hash = $1 AND book_id = $2 AND expires_at > $3 "
                          "RETURNING code_hash, user_id, book_id, expires_at");
    s.bind(codeHash).bind(bookId).bind(now);
    const int result = s.step();
    if (result == SQLITE_ROW) {
        out = { s.text(0), s.integer(1), s.integer(2), s.integer(3) };
        s.step();
        return StoreStatus::Ok;
    }
    return result == SQLITE_DONE ? StoreStatus::NotFound : failed(db, "takePurchaseCode");
}

StoreStatus SqliteStorage::putSocialState(const SocialStateRecord& state)
{
    WRITER;
    // The state is the primary key, so reusing a state value returns Conflict.
    auto s = db.statement("INSERT INTO social_states(state, user_id, session_id, user_name, expires_at) VALUES($1, "
                          "$2, $3, $4, $5)");
    s.bind(state.state).bind(state.userId).bind(state.sessionId).bind(state.userName).bind(state.expiresAt);
    return run(db, s, "putSocialState");
}

StoreStatus SqliteStorage::takeSocialState(const std::string& state, int64_t now, SocialStateRecord& out)
{
    WRITER;
    // Read and remove in one statement: a completed state hands out its session once.
    auto s = db.statement("DELETE FROM social_states WHERE state = $1 AND expires_at > $2 RETURNING state, user_id, "
                          "session_id, user_name, expires_at");
    // An expired state returns NotFound, the same as a missing one, and deleteExpired removes it
    // later.
    s.bind(state).bind(now);
    const int result = s.step();
    if (result == SQLITE_ROW) {
        out = { s.text(0), s.integer(1), s.text(2), s.text(3), s.integer(4) };
        s.step();
        return StoreStatus::Ok;
    }
    return result == SQLITE_DONE ? StoreStatus::NotFound : failed(db, "takeSocialState");
}

StoreStatus SqliteStorage::insertMessage(OutboxRecord& message)
{
    WRITER;
    // message.id is set only after a successful insert.
    auto s = db.statement("INSERT INTO outbox(channel, recipient, text, created_at) VALUES($1, $2, $3, $4)");
    s.bind(message.channel).bind(message.recipient).bind(message.text).bind(message.createdAt);
    const StoreStatus status = run(db, s, "insertMessage");
    if (status == StoreStatus::Ok)
        message.id = db.lastInsertId();
    return status;
}

StoreStatus SqliteStorage::listMessages(std::vector<OutboxRecord>& out)
{
    READER;
    // Lists every queued message in insertion order; nothing here marks a message as sent or
    // removes it.
    auto s = db.statement("SELECT id, channel, recipient, text, created_at FROM outbox ORDER BY id");
    int result;
    while ((result = s.step()) == SQLITE_ROW)
        out.push_back({ s.integer(0), s.text(1), s.text(2), s.text(3), s.integer(4) });
    return result == SQLITE_DONE ? StoreStatus::Ok : failed(db, "listMessages");
}

// Applies the batch in order inside one transaction. Each change id is recorded in sync_changes,
// so a change sent again is skipped but still reported. Every new change writes its item with the
// next per-user sequence number. The size quota is checked after all writes, and on excess the
// whole batch is rolled back with Conflict. applied is filled only after a successful commit.
StoreStatus SqliteStorage::applySyncChanges(int64_t userId, const std::vector<accountsync::Change>& changes,
    const accountsync::Quota& quota, std::vector<std::string>& applied)
{
    WRITER;
    std::string error;
    // One write transaction: the sequence numbers are the order in which changes were applied.
    if (!db.execute("BEGIN IMMEDIATE", error))
        return failed(db, "applySyncChanges");
    // Undoes everything this call wrote, including the recorded change ids and the counter, and
    // returns Failed.
    const auto rollback = [&] {
        std::string ignored;
        db.execute("ROLLBACK", ignored);
        return failed(db, "applySyncChanges");
    };
    // Starts from the user's stored last sequence number, or 0 when the user has no counter row
    // yet.
    int64_t seq = 0;
    {
        // Each statement sits in its own block, so it is reset before the next statement runs.
        auto s = db.statement("SELECT last_seq FROM sync_counters WHERE user_id = $1");
        s.bind(userId);
        const int result = s.step();
        if (result == SQLITE_ROW)
            seq = s.integer(0);
        else if (result != SQLITE_DONE)
            return rollback();
    }
    std::vector<std::string> done;
    accountsync::Usage growth;
    for (const accountsync::Change& change : changes) {
        {
            // OR IGNORE turns a known change id into a no-op, and changes() then reads 0. This
            // holds within the same batch too: for changes a, b, a, the second a is skipped but
            // listed twice in applied.
            auto s = db.statement("INSERT OR IGNORE INTO sync_changes(user_id, change_id) VALUES($1, $2)");
            s.bind(userId).bind(change.id);
            if (s.step() != SQLITE_DONE)
                return rollback();
        }
        done.push_back(change.id);
        if (db.changes() == 0)
            continue; // applied before: the same batch twice changes nothing
        // The key is built from kind, book id and hadith id, so the rebuilt item takes those three
        // from the change rather than from the row.
        const std::string key = accountsync::itemKey(change.kind, change.bookId, change.hadithId);
        std::optional<accountsync::Item> stored;
        {
            auto s = db.statement("SELECT value, removed, seq FROM sync_items WHERE user_id = $1 AND item_key = $2");
            s.bind(userId).bind(key);
            const int result = s.step();
            if (result == SQLITE_ROW) {
                accountsync::Item item;
                item.kind = change.kind;
                item.bookId = change.bookId;
                item.hadithId = change.hadithId;
                item.value = s.text(0);
                item.removed = s.integer(1) != 0;
                item.seq = s.integer(2);
                stored = item;
            } else if (result != SQLITE_DONE) {
                return rollback();
            }
        }
        // The counter is incremented only for changes not seen before. With last_seq 7 and two new
        // changes, the items get 8 and 9 and the counter is saved as 9; skipped duplicates use no
        // number.
        const accountsync::Item item = accountsync::apply(stored, change, ++seq);
        // Items grow only for keys new to this user. Bytes is the net change in storedBytes, and
        // it can be negative when a value shrinks.
        growth.items += stored ? 0 : 1;
        growth.bytes
            += accountsync::storedBytes(key, item.value) - (stored ? accountsync::storedBytes(key, stored->value) : 0);
        auto s
            = db.statement("INSERT INTO sync_items(user_id, item_key, kind, book_id, hadith_id, value, removed, seq) "
                           "VALUES($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT(user_id, item_key) DO UPDATE SET "
                           "value = excluded.value, removed = excluded.removed, seq = excluded.seq");
        // The kind is stored by name; kindFromName reads it back in syncItemsAfter.
        s.bind(userId).bind(key).bind(std::string(accountsync::kindName(item.kind))).bind(item.bookId);
        s.bind(item.hadithId).bind(item.value).bind(int64_t(item.removed ? 1 : 0)).bind(item.seq);
        if (s.step() != SQLITE_DONE)
            return rollback();
    }
    {
        // Written even when every change was a duplicate, in which case seq still holds the value
        // read at the start.
        auto s = db.statement("INSERT INTO sync_counters(user_id, last_seq) VALUES($1, $2) "
                              "ON CONFLICT(user_id) DO UPDATE SET last_seq = excluded.last_seq");
        s.bind(userId).bind(seq);
        if (s.step() != SQLITE_DONE)
            return rollback();
    }
    // The check runs only when the batch added items or bytes, so a batch that only shrinks data
    // always commits. The totals are read after the writes, inside the transaction, so they
    // already include this batch. The BLOB casts make length() count bytes rather than characters.
    if (growth.items > 0 || growth.bytes > 0) {
        auto s = db.statement("SELECT COUNT(*), COALESCE(SUM(length(CAST(item_key AS BLOB)) + "
                              "length(CAST(value AS BLOB))), 0) FROM sync_items WHERE user_id = $1");
        s.bind(userId);
        if (s.step() != SQLITE_ROW)
            return rollback();
        if (accountsync::overQuota({ s.integer(0), s.integer(1) }, growth, quota)) {
            std::string ignored;
            // Rolls back the change ids as well, so the same changes can be sent again later and
            // are applied afresh rather than skipped.
            db.execute("ROLLBACK", ignored);
            return StoreStatus::Conflict;
        }
    }
    // A failed COMMIT leaves the transaction open, which rollback then undoes.
    if (!db.execute("COMMIT", error))
        return rollback();
    // Done only after the commit, so on any failure the caller's applied list is left as it was.
    applied = std::move(done);
    return StoreStatus::Ok;
}

StoreStatus SqliteStorage::syncItemsAfter(
    int64_t userId, int64_t afterSeq, int limit, std::vector<accountsync::Item>& items, bool& more)
{
    READER;
    auto s = db.statement("SELECT kind, book_id, hadith_id, value, removed, seq FROM sync_items "
                          "WHERE user_id = $1 AND seq > $2 ORDER BY seq LIMIT $3");
    // Asks for one row more than limit; that extra row only sets more. With limit 2 and rows at
    // seq 5, 6 and 7 after afterSeq 4, items gets 5 and 6, more is true, and the next call passes
    // afterSeq 6.
    s.bind(userId).bind(afterSeq).bind(int64_t(limit) + 1);
    // Unlike the list methods above, this one replaces the caller's contents.
    items.clear();
    more = false;
    int result = SQLITE_ROW;
    while ((result = s.step()) == SQLITE_ROW) {
        // Breaking out leaves result at SQLITE_ROW, which the return treats as success.
        if (int(items.size()) == limit) {
            more = true;
            break;
        }
        accountsync::Item item;
        accountsync::kindFromName(s.text(0), item.kind); // written by this server: always known
        item.bookId = s.integer(1);
        item.hadithId = s.integer(2);
        item.value = s.text(3);
        item.removed = s.integer(4) != 0;
        item.seq = s.integer(5);
        items.push_back(std::move(item));
    }
    return result == SQLITE_ROW || result == SQLITE_DONE ? StoreStatus::Ok : failed(db, "syncItemsAfter");
}

StoreStatus SqliteStorage::getSetting(const std::string& name, std::string& value)
{
    READER;
    // A missing setting returns NotFound, so callers can tell it apart from an empty value.
    auto s = db.statement("SELECT value FROM settings WHERE name = $1");
    s.bind(name);
    const int result = s.step();
    if (result == SQLITE_ROW) {
        value = s.text(0);
        return StoreStatus::Ok;
    }
    return result == SQLITE_DONE ? StoreStatus::NotFound : failed(db, "getSetting");
}

StoreStatus SqliteStorage::putSetting(const std::string& name, const std::string& value)
{
    WRITER;
    // Inserts the setting, or replaces the value of one that already exists under this name.
    auto s = db.statement(
        "INSERT INTO settings(name, value) VALUES($1, $2) ON CONFLICT(name) DO UPDATE SET value = excluded.value");
    s.bind(name).bind(value);
    return run(db, s, "putSetting");
}
