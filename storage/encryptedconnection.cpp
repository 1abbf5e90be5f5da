/*
 * Creates and keys connections to the encrypted files, and reports which step failed so the caller
 * can log it.
 */
#include "encryptedconnection.h"
#include "sqlcipher/sqlcipherdriver.h"
#include "storedstatement.h"

#include <QSqlQuery>
#include <QUuid>

QSqlDatabase addEncryptedConnection(const QString& path)
{
    registerSqlCipherDriver();
    // A fresh UUID as the name keeps this connection from replacing another one under the same
    // name.
    QSqlDatabase connection
        = QSqlDatabase::addDatabase(QStringLiteral("QSQLITECIPHER"), QUuid::createUuid().toString());
    connection.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=20000"));
    connection.setDatabaseName(path);
    return connection;
}

EncryptedOpen openEncrypted(QSqlDatabase& connection, const QByteArray& hexKey)
{
    EncryptedOpen result;
    if (!connection.open()) {
        result.failed = EncryptedOpen::Step::Open;
        result.error = connection.lastError();
        return result;
    }
    const QString statement = StoredStatement::keyStatement(hexKey);
    QSqlQuery key(connection);
    // An empty key statement is refused before any SQL runs and is reported as a Key failure, the
    // same as a key statement that fails to execute.
    if (statement.isEmpty() || !key.exec(statement)) {
        result.failed = EncryptedOpen::Step::Key;
        result.error = key.lastError();
        result.statement = key.lastQuery();
    }
    return result;
}
