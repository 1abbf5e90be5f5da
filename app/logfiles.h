// House-keeping of the log folder: zipping plain logs and pruning archives.
// The functions expect the caller to hold the logging lock.
#pragma once

#include <QDate>
#include <QString>

namespace LogFiles {

constexpr qint64 maxLogFileSize = 104857600; // 100 MiB: archived before the next line
constexpr qint64 maxArchiveTotal = 1073741824; // 1 GiB of archives per context
constexpr int maxArchiveAgeDays = 4;

QString logFileName(const QString& folder, const QString& contextName, const QDate& date);
QString archiveFileName(const QString& folder, const QString& contextName, const QDate& date, int sequence);

// For "service", then "client": zip the plain logs, then prune the archives.
void archiveLogs(const QString& folder, const QDate& today);
void archiveOldLogs(const QString& folder, const QString& contextName);
void archiveLogFile(const QString& folder, const QDate& date, const QString& contextName);
void removeOldArchives(const QString& folder, const QString& contextName, const QDate& today);

} // namespace LogFiles
