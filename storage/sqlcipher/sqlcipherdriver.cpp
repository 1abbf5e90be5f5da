#include "sqlcipherdriver.h"
#include "sqlcipherresult.h"

#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlQuery>
#include <QStringList>
#include <mutex>
#include <sqlite3.h>

// Lets handle() wrap the raw sqlite3 pointer in a QVariant.
Q_DECLARE_OPAQUE_POINTER(sqlite3*)
Q_DECLARE_METATYPE(sqlite3*)

namespace {
QSqlError connectionError(sqlite3* db, const QString& text, QSqlError::ErrorType type)
{
    // Without a handle there is no error to ask for: the code falls back to SQLITE_ERROR and the
    // message stays empty.
    const int code = db ? sqlite3_extended_errcode(db) : SQLITE_ERROR;
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    return QSqlError(text, message, type, QString::number(code));
}
}

SqlCipherDriver::SqlCipherDriver(QObject* parent)
    : QSqlDriver(parent)
{
}

SqlCipherDriver::~SqlCipherDriver()
{
    // This class's own close: no subclass is left to call while it goes.
    SqlCipherDriver::close();
}

bool SqlCipherDriver::hasFeature(DriverFeature feature) const
{
    switch (feature) {
    case Transactions:
    case PreparedQueries:
    case PositionalPlaceholders:
    case Unicode:
    case LastInsertId:
    case BLOB:
    case LowPrecisionNumbers:
    case SimpleLocking:
    case FinishQuery:
        return true;
    default:
        // Named placeholders are left to QSqlResult, which rewrites them to "?"
        // and binds a name used twice at both places.
        return false;
    }
}

bool SqlCipherDriver::open(
    const QString& db, const QString&, const QString&, const QString&, int, const QString& options)
{
    // Opening a driver that is already open first closes the old handle and its results.
    if (isOpen())
        close();

    // Five seconds of waiting on a locked file unless the options give a number; a value that does
    // not parse, as in QSQLITE_BUSY_TIMEOUT=abc, keeps 5000.
    int busyTimeout = 5000;
    bool readOnly = false;
    const QStringList parts = options.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& raw : parts) {
        const QString option = raw.trimmed();
        if (option.startsWith(QLatin1String("QSQLITE_BUSY_TIMEOUT"))) {
            const QString value = option.section(QLatin1Char('='), 1).trimmed();
            bool ok = false;
            const int ms = value.toInt(&ok);
            if (ok)
                busyTimeout = ms;
        } else if (option == QLatin1String("QSQLITE_OPEN_READONLY")) {
            readOnly = true;
        }
    }

    // A read-only open never creates the file; FULLMUTEX serialises use of the handle across
    // threads.
    const int flags
        = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_FULLMUTEX;
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(db.toUtf8().constData(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        setLastError(connectionError(handle, tr("Error opening database"), QSqlError::ConnectionError));
        // sqlite3_open_v2 can hand back a handle even when it fails, so it is closed here as well.
        sqlite3_close(handle);
        setOpenError(true);
        return false;
    }
    // Extended codes make the numbers put into each QSqlError the detailed ones, not only the
    // primary result code.
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, busyTimeout);
    m_db = handle;
    setOpen(true);
    setOpenError(false);
    return true;
}

void SqlCipherDriver::close()
{
    if (!isOpen())
        return;
    // Each live result drops its statement and is marked finished, so later fetches on it return
    // nothing.
    for (SqlCipherResult* result : qAsConst(m_results))
        result->finalize();
    m_results.clear();
    // close_v2: a statement still alive somewhere must not keep the handle open for good.
    if (sqlite3_close_v2(m_db) != SQLITE_OK)
        setLastError(connectionError(m_db, tr("Error closing database"), QSqlError::ConnectionError));
    m_db = nullptr;
    setOpen(false);
    setOpenError(false);
}

void SqlCipherDriver::leaveLogOnClose()
{
    if (!isOpen())
        return;
    int keep = 1;
    // Both settings belong to the open handle and must be made before close; on a closed driver
    // nothing happens.
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

QSqlResult* SqlCipherDriver::createResult() const
{
    // Every result goes into m_results so close can finalise it; the result takes itself out again
    // when destroyed.
    auto* result = new SqlCipherResult(this);
    m_results.insert(result);
    return result;
}

bool SqlCipherDriver::execPlain(const char* sql, const QString& what, QSqlError::ErrorType type)
{
    if (!isOpen())
        return false;
    char* message = nullptr;
    // sqlite3_exec allocates the message only on failure; it is copied into the error and then
    // released with sqlite3_free.
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    setLastError(QSqlError(what, QString::fromUtf8(message), type, QString::number(sqlite3_extended_errcode(m_db))));
    sqlite3_free(message);
    return false;
}

bool SqlCipherDriver::beginTransaction()
{
    // IMMEDIATE: a transaction takes the write lock when it begins, waiting for
    // another connection's writer within the busy time-out. One that began
    // deferred, read, and then wrote after another connection's commit would fail
    // at once with SQLITE_BUSY (its snapshot is older than the log), without waiting.
    return execPlain("BEGIN IMMEDIATE", tr("Unable to begin transaction"), QSqlError::TransactionError);
}

bool SqlCipherDriver::commitTransaction()
{
    return execPlain("COMMIT", tr("Unable to commit transaction"), QSqlError::TransactionError);
}

bool SqlCipherDriver::rollbackTransaction()
{
    return execPlain("ROLLBACK", tr("Unable to rollback transaction"), QSqlError::TransactionError);
}

QStringList SqlCipherDriver::tables(QSql::TableType type) const
{
    QStringList names;
    if (!isOpen())
        return names;
    QStringList kinds;
    if (type & QSql::Tables)
        kinds << QStringLiteral("type='table'");
    if (type & QSql::Views)
        kinds << QStringLiteral("type='view'");
    if (!kinds.isEmpty()) {
        // The query runs on a result of this driver, so it is one of the results close would
        // finalise.
        QSqlQuery query(createResult());
        query.setForwardOnly(true);
        query.exec(
            QStringLiteral("SELECT name FROM sqlite_master WHERE (%1) AND name NOT LIKE 'sqlite_%' ORDER BY name")
                .arg(kinds.join(QLatin1String(" OR "))));
        while (query.next())
            names << query.value(0).toString();
    }
    // sqlite_master is added by name only, after the sorted tables and views.
    if (type & QSql::SystemTables)
        names << QStringLiteral("sqlite_master");
    return names;
}

QSqlRecord SqlCipherDriver::record(const QString& tableName) const
{
    QSqlRecord record;
    if (!isOpen())
        return record;
    QSqlQuery query(createResult());
    query.setForwardOnly(true);
    query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(escapeIdentifier(tableName, TableName)));
    while (query.next()) {
        const QString declared = query.value(2).toString().toLower();
        QVariant::Type fieldType = QVariant::String;
        // The order of the tests decides mixed names: BIGINT gives LongLong, DOUBLE PRECISION
        // gives Double, and a type none of them matches, such as TEXT, stays String.
        if (declared.contains(QLatin1String("int")))
            fieldType = QVariant::LongLong;
        else if (declared.contains(QLatin1String("real")) || declared.contains(QLatin1String("floa"))
            || declared.contains(QLatin1String("doub")))
            fieldType = QVariant::Double;
        else if (declared.contains(QLatin1String("blob")))
            fieldType = QVariant::ByteArray;
        else if (declared.startsWith(QLatin1String("bool")))
            fieldType = QVariant::Bool;
        QSqlField field(query.value(1).toString(), fieldType, tableName);
        field.setRequired(query.value(3).toInt() != 0);
        field.setDefaultValue(query.value(4));
        record.append(field);
    }
    return record;
}

QString SqlCipherDriver::escapeIdentifier(const QString& identifier, IdentifierType) const
{
    // A name already wrapped in double quotes is returned as it is; otherwise inner quotes are
    // doubled, so a"b becomes "a""b".
    if (identifier.startsWith(QLatin1Char('"')) && identifier.endsWith(QLatin1Char('"')) && identifier.size() > 1)
        return identifier;
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QVariant SqlCipherDriver::handle() const
{
    return QVariant::fromValue(m_db);
}

void registerSqlCipherDriver()
{
    static std::once_flag once;
    // call_once keeps a second call from registering a second creator.
    std::call_once(once, [] {
        QSqlDatabase::registerSqlDriver(QStringLiteral("QSQLITECIPHER"), new QSqlDriverCreator<SqlCipherDriver>);
    });
}
