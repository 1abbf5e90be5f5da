// The result (statement) half of the SQLCipher driver.
#pragma once

#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVector>

struct sqlite3_stmt;
class SqlCipherDriver;

class SqlCipherResult : public QSqlResult
{
public:
    explicit SqlCipherResult(const SqlCipherDriver* driver);
    ~SqlCipherResult() override;

    QVariant handle() const override;
    // Called by the driver when its connection closes.
    void finalize();

protected:
    bool reset(const QString& query) override;
    bool prepare(const QString& query) override;
    bool exec() override;
    bool fetch(int index) override;
    bool fetchFirst() override;
    bool fetchLast() override;
    QVariant data(int column) override;
    bool isNull(int column) override;
    int size() override;
    int numRowsAffected() override;
    QVariant lastInsertId() const override;
    QSqlRecord record() const override;
    void detachFromResultSet() override;

private:
    using Row = QVector<QVariant>;
    bool pullRow(Row& row);
    bool stepInto(Row& row);
    void setSqliteError(const QString& text, QSqlError::ErrorType type);
    const Row* currentRow() const;

    const SqlCipherDriver* m_driver;
    sqlite3_stmt* m_stmt = nullptr;
    QSqlRecord m_record;
    Row m_pending; // the row read by exec(), handed out by the first fetch
    bool m_hasPending = false;
    bool m_done = true;
    int m_rowsAffected = 0;
    QVector<Row> m_rows; // rows fetched so far, for scrollable results
    Row m_current; // the current row of a forward-only result
};
