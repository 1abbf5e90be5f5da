/*
 * Performs the book benchmark's reference work directly on a SQLCipher connection: opening and
 * keying a book, building the fts5 index from the hadith table, and running a count statement
 * followed by the first page of a search. Every failing step goes through fail(), which stores the
 * connection's last message for error() and returns false. This lets the public methods chain
 * steps with && and stop at the first failure.
 */
#include "directsqlite.h"

#include <sqlite3.h>

#include <string>

namespace {
// Removes every "<[^>]*>" from UTF-8 text; "<" and ">" never occur inside a multi-byte sequence.
void stripTags(const char* text, int size, std::string& out)
{
    // A tag with no closing '>' ends the scan, and the rest is copied unchanged. For example,
    // "a<b>c<d" gives "ac<d".
    out.clear();
    int from = 0;
    for (int open = 0; open < size; ++open) {
        if (text[open] != '<')
            continue;
        int close = open + 1;
        while (close < size && text[close] != '>')
            ++close;
        if (close == size)
            break;
        out.append(text + from, std::size_t(open - from));
        from = close + 1;
        // The loop's ++open then resumes just after the '>'.
        open = close;
    }
    out.append(text + from, std::size_t(size - from));
}
}

bool DirectBook::fail()
{
    // m_db is checked because sqlite3_open_v2 can leave the handle null when it cannot allocate
    // one.
    m_error = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "no connection");
    return false;
}

bool DirectBook::exec(const char* sql)
{
    // If the statement fails, fail() records the message and yields false, so exec returns true
    // only on SQLITE_OK.
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK || fail();
}

bool DirectBook::open(const QString& path, const QByteArray& hexKey)
{
    close();
    // The flags include READWRITE without CREATE, so a missing file fails here instead of creating
    // an empty database.
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return fail();
    // Waits up to 20 s for a lock instead of failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, 20000);
    const QByteArray key = "PRAGMA key=\"x'" + hexKey + "'\"";
    // The hex text is passed as a raw key in x'...' form. The sqlite_master read is what tests the
    // key, because a wrong key only fails once a page is read.
    return exec(key.constData()) && exec("SELECT count(*) FROM sqlite_master");
}

void DirectBook::close()
{
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool DirectBook::buildIndex()
{
    // Everything runs in one transaction, so a failure rolls back the new table together with the
    // rows inserted so far.
    if (!exec("BEGIN") || !exec("CREATE VIRTUAL TABLE fts_hadith USING fts5(uz_content, ar_content);"))
        return false;
    sqlite3_stmt* rows = nullptr;
    sqlite3_stmt* insert = nullptr;
    bool ok = sqlite3_prepare_v2(m_db, "SELECT id, uz_content, ar_content FROM ravsal_hadith;", -1, &rows, nullptr)
            == SQLITE_OK
        && sqlite3_prepare_v2(m_db,
               "INSERT INTO fts_hadith(rowid, uz_content, ar_content) VALUES (:rowid, :uz_content, :ar_content)", -1,
               &insert, nullptr)
            == SQLITE_OK;
    std::string uz, ar;
    // A failed prepare leaves ok false and skips the loop; the loop also stops at the first failed
    // insert.
    while (ok && sqlite3_step(rows) == SQLITE_ROW) {
        stripTags(reinterpret_cast<const char*>(sqlite3_column_text(rows, 1)), sqlite3_column_bytes(rows, 1), uz);
        stripTags(reinterpret_cast<const char*>(sqlite3_column_text(rows, 2)), sqlite3_column_bytes(rows, 2), ar);
        sqlite3_bind_int64(insert, 1, sqlite3_column_int64(rows, 0));
        // SQLITE_STATIC is enough because uz and ar stay unchanged until the insert has been
        // stepped and reset.
        sqlite3_bind_text(insert, 2, uz.data(), int(uz.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, ar.data(), int(ar.size()), SQLITE_STATIC);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    // fail() is called before finalizing, while the connection's message still belongs to the
    // failed step.
    if (!ok)
        fail();
    sqlite3_finalize(rows);
    sqlite3_finalize(insert);
    if (!ok) {
        exec("ROLLBACK");
        return false;
    }
    return exec("COMMIT");
}

int DirectBook::search(
    const QByteArray& countSql, const QByteArray& pageSql, const QByteArray& match, int pageSize, QList<qint64>* ids)
{
    sqlite3_stmt* count = nullptr;
    if (sqlite3_prepare_v2(m_db, countSql.constData(), countSql.size(), &count, nullptr) != SQLITE_OK)
        return fail(), -1;
    sqlite3_bind_text(
        count, sqlite3_bind_parameter_index(count, ":search_word"), match.constData(), match.size(), SQLITE_STATIC);
    // A count that returns no row gives -1, but the page statement still runs.
    const int total = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
    sqlite3_finalize(count);

    sqlite3_stmt* page = nullptr;
    if (sqlite3_prepare_v2(m_db, pageSql.constData(), pageSql.size(), &page, nullptr) != SQLITE_OK)
        return fail(), -1;
    sqlite3_bind_text(
        page, sqlite3_bind_parameter_index(page, ":search_word"), match.constData(), match.size(), SQLITE_STATIC);
    // :from and :to are bound to 0 and pageSize, which selects only the first page through the
    // statements' LIMIT :from,:to.
    sqlite3_bind_int(page, sqlite3_bind_parameter_index(page, ":from"), 0);
    sqlite3_bind_int(page, sqlite3_bind_parameter_index(page, ":to"), pageSize);
    std::size_t bytes = 0;
    if (ids)
        ids->clear();
    while (sqlite3_step(page) == SQLITE_ROW) {
        if (ids)
            ids->append(sqlite3_column_int64(page, 0));
        // Every column is read as text; bytes adds each value's length plus one for each value
        // that is not null.
        for (int i = 0; i < sqlite3_column_count(page); ++i)
            bytes += std::size_t(sqlite3_column_bytes(page, i)) + (sqlite3_column_text(page, i) ? 1 : 0);
    }
    sqlite3_finalize(page);
    // A zero count with an empty page is a valid result. Otherwise an empty page gives -1, and a
    // failed count gives -1 whatever the page held.
    return bytes > 0 || total == 0 ? total : -1;
}
