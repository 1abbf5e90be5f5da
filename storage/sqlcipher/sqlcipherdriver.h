// A Qt SQL driver over the SQLCipher C API, registered as "QSQLITECIPHER".
// Qt's own SQLite plugin is never loaded next to it: both would bring a sqlite3.
#pragma once

#include <QSet>
#include <QSqlDriver>
#include <QSqlError>

struct sqlite3;
class SqlCipherResult;

class SqlCipherDriver : public QSqlDriver
{
    Q_OBJECT
public:
    explicit SqlCipherDriver(QObject* parent = nullptr);
    ~SqlCipherDriver() override;

    bool hasFeature(DriverFeature feature) const override;
    // Options (";"-separated): QSQLITE_BUSY_TIMEOUT=<ms>, QSQLITE_OPEN_READONLY.
    bool open(const QString& db, const QString& user, const QString& password, const QString& host, int port,
        const QString& options) override;
    void close() override;
    QSqlResult* createResult() const override;

    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;

    QStringList tables(QSql::TableType type) const override;
    QSqlRecord record(const QString& tableName) const override;
    QString escapeIdentifier(const QString& identifier, IdentifierType type) const override;
    QVariant handle() const override;

    sqlite3* connection() const { return m_db; }

    // The next close neither checkpoints nor deletes the write-ahead log: a
    // damaged file is set aside with its log exactly as they were.
    void leaveLogOnClose();

private:
    friend class SqlCipherResult;
    bool execPlain(const char* sql, const QString& what, QSqlError::ErrorType type);

    sqlite3* m_db = nullptr;
    // Live results, finalised on close so the connection can really close.
    mutable QSet<SqlCipherResult*> m_results;
};

// Registers the driver under "QSQLITECIPHER"; safe to call any number of times.
void registerSqlCipherDriver();
