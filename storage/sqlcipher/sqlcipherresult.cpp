/*
 * Implements QSqlResult over one prepared sqlite3 statement on the driver's handle. prepare
 * compiles the text; exec binds the bound values, steps once and keeps that first row pending
 * while it builds the record from the column names and types; the fetch methods then pull rows one
 * step at a time through pullRow and stepInto. Forward-only queries keep only the current row,
 * scrollable ones cache every row read so far in m_rows. finalize and detachFromResultSet end a
 * statement early so it holds no lock.
 */
#include "sqlcipherresult.h"
#include "sqlcipherdriver.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlField>
#include <sqlite3.h>

namespace {
// The declared column type decides when there is one; a column with none, such as an expression,
// falls back to the storage class of the first row.
QVariant::Type typeOfDeclared(const char* declared, int storage)
{
    if (declared) {
        const QByteArray type = QByteArray(declared).toLower();
        if (type.contains("int"))
            return QVariant::LongLong;
        if (type.contains("real") || type.contains("floa") || type.contains("doub"))
            return QVariant::Double;
        if (type.contains("blob"))
            return QVariant::ByteArray;
        if (type.startsWith("bool"))
            return QVariant::Bool;
        return QVariant::String;
    }
    switch (storage) {
    case SQLITE_INTEGER:
        return QVariant::LongLong;
    case SQLITE_FLOAT:
        return QVariant::Double;
    case SQLITE_BLOB:
        return QVariant::ByteArray;
    default:
        return QVariant::String;
    }
}

int bindSqliteValue(sqlite3_stmt* stmt, int index, const QVariant& value)
{
    // A null QVariant of any type binds SQL NULL.
    if (value.isNull())
        return sqlite3_bind_null(stmt, index);
    switch (value.userType()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes sqlite copy the data at once, since bytes and the strings below
        // go away when this function returns.
        return sqlite3_bind_blob(stmt, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
    }
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        return sqlite3_bind_int(stmt, index, value.toInt());
    // UInt goes through the 64-bit call because its values above INT_MAX would not fit
    // sqlite3_bind_int.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, value.toDouble());
    case QMetaType::QDateTime:
        // Date-times are stored as ISO text with milliseconds; length -1 reads up to the
        // terminating zero.
        return sqlite3_bind_text16(
            stmt, index, value.toDateTime().toString(Qt::ISODateWithMs).utf16(), -1, SQLITE_TRANSIENT);
    default: {
        const QString text = value.toString();
        // The length is in bytes: twice the number of UTF-16 units.
        return sqlite3_bind_text16(stmt, index, text.utf16(), text.size() * int(sizeof(QChar)), SQLITE_TRANSIENT);
    }
    }
}
}

SqlCipherResult::SqlCipherResult(const SqlCipherDriver* driver)
    : QSqlResult(driver)
    , m_driver(driver)
{
}

SqlCipherResult::~SqlCipherResult()
{
    // The driver is asked for first, so a result outliving its driver does not reach into the
    // driver's set.
    if (driver())
        m_driver->m_results.remove(this);
    finalize();
}

QVariant SqlCipherResult::handle() const
{
    return QVariant::fromValue(static_cast<void*>(m_stmt));
}

void SqlCipherResult::finalize()
{
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
    // m_done makes stepInto return false at once, so a finalised result yields no more rows.
    m_done = true;
    m_hasPending = false;
}

void SqlCipherResult::setSqliteError(const QString& text, QSqlError::ErrorType type)
{
    sqlite3* db = m_driver->connection();
    const int code = db ? sqlite3_extended_errcode(db) : SQLITE_MISUSE;
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    setLastError(QSqlError(text, message, type, QString::number(code)));
}

bool SqlCipherResult::reset(const QString& query)
{
    // Prepares and runs in one go; a failed prepare keeps its error and exec is not tried.
    return prepare(query) && exec();
}

bool SqlCipherResult::prepare(const QString& query)
{
    // Any earlier statement and its rows are dropped first, so a reused result carries nothing
    // over from the last query.
    finalize();
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    setSelect(false);
    m_record.clear();
    m_rows.clear();
    if (!m_driver->isOpen() || !m_driver->connection()) {
        setLastError(QSqlError(QString(), QStringLiteral("Driver not loaded"), QSqlError::ConnectionError));
        return false;
    }
    const void* tail = nullptr;
    // The length counts the terminating zero; only the first statement of the text is compiled,
    // and the tail is not run.
    const int rc = sqlite3_prepare16_v2(
        m_driver->connection(), query.utf16(), (query.size() + 1) * int(sizeof(QChar)), &m_stmt, &tail);
    if (rc != SQLITE_OK) {
        setSqliteError(
            QCoreApplication::translate("SqlCipherResult", "Unable to execute statement"), QSqlError::StatementError);
        finalize();
        return false;
    }
    if (!m_stmt) {
        // Only white space or a comment: nothing to run.
        setLastError(QSqlError(QString(), QStringLiteral("empty statement"), QSqlError::StatementError));
        return false;
    }
    return true;
}

bool SqlCipherResult::exec()
{
    if (!m_stmt) {
        if (!lastError().isValid())
            setLastError(QSqlError(QString(), QStringLiteral("statement not prepared"), QSqlError::StatementError));
        return false;
    }
    // Resetting and clearing bindings let the same prepared statement run again from the start; a
    // placeholder given no value binds NULL.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    m_rows.clear();
    m_current.clear();
    m_hasPending = false;
    m_done = false;
    setLastError(QSqlError());

    const QVector<QVariant> values = boundValues();
    const int parameterCount = sqlite3_bind_parameter_count(m_stmt);
    // More values than placeholders is an error; fewer are allowed.
    if (values.size() > parameterCount) {
        setLastError(QSqlError(QString(), QStringLiteral("Parameter count mismatch"), QSqlError::StatementError));
        return false;
    }
    for (int i = 0; i < values.size(); ++i) {
        if (bindSqliteValue(m_stmt, i + 1, values.at(i)) != SQLITE_OK) {
            setSqliteError(
                QCoreApplication::translate("SqlCipherResult", "Unable to bind parameters"), QSqlError::StatementError);
            return false;
        }
    }

    // The difference in total changes around the first step is the count of rows affected, since
    // an INSERT, UPDATE or DELETE does its work on that step.
    const int changesBefore = sqlite3_total_changes(m_driver->connection());
    // Stepping once here makes a failing statement fail in exec rather than at the first fetch,
    // and gives the storage types for the record.
    if (!stepInto(m_pending)) {
        if (lastError().isValid())
            return false;
    } else {
        m_hasPending = true;
    }
    m_rowsAffected = sqlite3_total_changes(m_driver->connection()) - changesBefore;

    const int columns = sqlite3_column_count(m_stmt);
    m_record.clear();
    for (int i = 0; i < columns; ++i) {
        const auto* name = static_cast<const QChar*>(sqlite3_column_name16(m_stmt, i));
        // Without a row the storage type is unknown, so the record falls back to the declared type
        // or String.
        const int storage = m_hasPending ? sqlite3_column_type(m_stmt, i) : SQLITE_NULL;
        QSqlField field(QString(name), typeOfDeclared(sqlite3_column_decltype(m_stmt, i), storage));
        m_record.append(field);
    }
    // A statement with result columns counts as a select even when it returned no row.
    setSelect(columns > 0);
    setActive(true);
    return true;
}

// Steps the statement once. True with a row; false at the end (no error set) or
// on an error (lastError() set). The statement is reset at the end so that it
// holds no lock on the file while the query object lives on.
bool SqlCipherResult::stepInto(Row& row)
{
    if (m_done || !m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        const int columns = sqlite3_column_count(m_stmt);
        row.resize(columns);
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(m_stmt, i)) {
            case SQLITE_INTEGER:
                row[i] = QVariant(qint64(sqlite3_column_int64(m_stmt, i)));
                break;
            case SQLITE_FLOAT:
                row[i] = QVariant(sqlite3_column_double(m_stmt, i));
                break;
            case SQLITE_BLOB:
                row[i] = QVariant(QByteArray(
                    static_cast<const char*>(sqlite3_column_blob(m_stmt, i)), sqlite3_column_bytes(m_stmt, i)));
                break;
            case SQLITE_NULL:
                // NULL comes back as a null QVariant of type String, so isNull holds for it.
                row[i] = QVariant(QVariant::String);
                break;
            default:
                // The byte count is halved to give the number of UTF-16 units.
                row[i] = QVariant(QString(static_cast<const QChar*>(sqlite3_column_text16(m_stmt, i)),
                    sqlite3_column_bytes16(m_stmt, i) / int(sizeof(QChar))));
                break;
            }
        }
        return true;
    }
    m_done = true;
    if (rc != SQLITE_DONE) {
        setSqliteError(
            QCoreApplication::translate("SqlCipherResult", "Unable to fetch row"), QSqlError::StatementError);
    }
    sqlite3_reset(m_stmt);
    return false;
}

bool SqlCipherResult::pullRow(Row& row)
{
    // The row exec already stepped is handed out first, and only once.
    if (m_hasPending) {
        m_hasPending = false;
        row = std::move(m_pending);
        m_pending = Row();
        return true;
    }
    return stepInto(row);
}

bool SqlCipherResult::fetch(int index)
{
    if (!isActive() || !isSelect() || index < 0)
        return false;
    if (isForwardOnly()) {
        // A forward-only query cannot go back; going forward steps through and discards the rows
        // in between, starting from BeforeFirstRow so index 0 takes one step.
        if (index < at())
            return false;
        while (at() < index) {
            if (!pullRow(m_current))
                return false;
            setAt(at() == QSql::BeforeFirstRow ? 0 : at() + 1);
        }
        return true;
    }
    // Scrollable queries keep every row read, so a later fetch of a lower index reads from m_rows
    // without stepping.
    while (m_rows.size() <= index) {
        Row row;
        if (!pullRow(row))
            return false;
        m_rows.append(std::move(row));
    }
    setAt(index);
    return true;
}

bool SqlCipherResult::fetchFirst()
{
    // Forward-only, the first row can be reached only before anything was read.
    if (isForwardOnly() && at() != QSql::BeforeFirstRow)
        return false;
    return fetch(0);
}

bool SqlCipherResult::fetchLast()
{
    if (!isActive() || !isSelect())
        return false;
    // All remaining rows are stepped through; only the last is kept, and its position counts on
    // from wherever the query stood.
    if (isForwardOnly()) {
        Row row;
        bool any = false;
        int last = at();
        while (pullRow(row)) {
            m_current = std::move(row);
            last = last == QSql::BeforeFirstRow ? 0 : last + 1;
            any = true;
        }
        if (any)
            setAt(last);
        return any;
    }
    Row row;
    while (pullRow(row))
        m_rows.append(std::move(row));
    if (m_rows.isEmpty())
        return false;
    setAt(m_rows.size() - 1);
    return true;
}

const SqlCipherResult::Row* SqlCipherResult::currentRow() const
{
    // Before the first row and after the last, at() is negative and there is no row.
    if (at() < 0)
        return nullptr;
    if (isForwardOnly())
        return &m_current;
    return at() < m_rows.size() ? &m_rows.at(at()) : nullptr;
}

QVariant SqlCipherResult::data(int column)
{
    const Row* row = currentRow();
    if (!row || column < 0 || column >= row->size())
        return QVariant();
    return row->at(column);
}

bool SqlCipherResult::isNull(int column)
{
    const Row* row = currentRow();
    return !row || column < 0 || column >= row->size() || row->at(column).isNull();
}

int SqlCipherResult::size()
{
    // -1: the number of rows is not known without stepping through them all.
    return -1;
}

int SqlCipherResult::numRowsAffected()
{
    return m_rowsAffected;
}

QVariant SqlCipherResult::lastInsertId() const
{
    if (isActive() && m_driver->connection()) {
        const qint64 id = sqlite3_last_insert_rowid(m_driver->connection());
        // A rowid of 0 means no row was inserted on this connection yet, given back as a null
        // QVariant.
        if (id)
            return id;
    }
    return QVariant();
}

QSqlRecord SqlCipherResult::record() const
{
    if (!isActive() || !isSelect())
        return QSqlRecord();
    return m_record;
}

void SqlCipherResult::detachFromResultSet()
{
    // The statement is reset to let go of its lock on the file, while the row already fetched
    // stays readable.
    if (m_stmt)
        sqlite3_reset(m_stmt);
    m_done = true;
    m_hasPending = false;
}
