#include "databasefiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <filesystem>
#include <system_error>

namespace {
std::filesystem::path nativePath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

bool removeOne(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.exists() || file.remove())
        return true;
    error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
}
}

namespace DatabaseFiles {

const QStringList& companionSuffixes()
{
    static const QStringList suffixes { QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal") };
    return suffixes;
}

bool checkpoint(QSqlDatabase& connection)
{
    QSqlQuery query(connection);
    // A connection that has switched to the log and read nothing since has not
    // opened the log yet, and SQLite's checkpoint then fails ("database table
    // is locked"): one read opens it.
    if (!query.exec(QStringLiteral("PRAGMA schema_version")))
        return false;
    query.finish();
    // One row: busy (1 when a reader kept the log from being emptied), log frames, frames moved.
    if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) || !query.next())
        return false;
    return query.value(0).toInt() == 0;
}

bool hasPendingLog(const QString& path)
{
    return QFileInfo(path + QStringLiteral("-wal")).size() > 0;
}

bool remove(const QString& path, QString& error, bool withFile)
{
    bool ok = true;
    for (const QString& suffix : companionSuffixes())
        ok = removeOne(path + suffix, error) && ok;
    if (withFile)
        ok = removeOne(path, error) && ok;
    return ok;
}

bool replace(const QString& from, const QString& to, QString& error)
{
    if (hasPendingLog(from)) {
        error = QStringLiteral("%1 still has pages in its write-ahead log").arg(from);
        return false;
    }
    // A log of the old file beside the new one would be applied to it.
    if (!remove(to, error, false) || !remove(from, error, false))
        return false;
    // rename(2), and MoveFileEx with MOVEFILE_REPLACE_EXISTING on Windows: one step.
    std::error_code code;
    std::filesystem::rename(nativePath(from), nativePath(to), code);
    if (code)
        error = QString::fromStdString(code.message());
    return !code;
}

bool setAside(const QString& path, const QString& kept, QString& error)
{
    for (const QString& suffix : companionSuffixes()) {
        const QString companion = path + suffix;
        if (QFile::exists(companion) && !QFile::rename(companion, kept + suffix)) {
            // Never left beside the fresh file that follows.
            error = QStringLiteral("%1 could not be set aside").arg(companion);
            removeOne(companion, error);
        }
    }
    if (QFile::rename(path, kept))
        return true;
    error = QStringLiteral("%1 could not be set aside").arg(path);
    return false;
}

bool copy(const QString& from, const QString& to, QString& error)
{
    // A copy left there before is no part of this one.
    if (!remove(to, error))
        return false;
    if (!QFile::copy(from, to)) {
        error = QStringLiteral("%1 could not be copied to %2").arg(from, to);
        return false;
    }
    const QString log = QStringLiteral("-wal");
    if (hasPendingLog(from) && !QFile::copy(from + log, to + log)) {
        error = QStringLiteral("%1 could not be copied to %2").arg(from + log, to + log);
        QFile::remove(to);
        return false;
    }
    return true;
}

} // namespace DatabaseFiles
