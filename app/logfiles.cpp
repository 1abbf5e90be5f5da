/*
 * Keeps a log folder in bounds for each context. Plain daily logs are zipped into numbered
 * archives, then archives are pruned by age and then by total size. archiveLogs runs
 * archiveOldLogs and then removeOldArchives for each context. Names are built by logFileName and
 * archiveFileName and read back by dateInName and sequenceInName, so they must agree on the
 * ravsal_<context>_<yyyyMMdd> layout.
 */
#include "logfiles.h"

#include <JlCompress.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace LogFiles {

namespace {
    const QString dateFormat = QStringLiteral("yyyyMMdd");

    // "ravsal_client_20261212.log" or "ravsal_client_20261212_3.log.zip" -> 2026-12-12
    QDate dateInName(QString fileName, const QString& contextName, const QString& suffix)
    {
        fileName.remove(QStringLiteral("ravsal_%1_").arg(contextName));
        fileName.remove(suffix);
        // Both strings are removed wherever they occur, and left(8) drops a trailing number such
        // as "_3". A name that does not then begin with eight date digits gives an invalid QDate.
        return QDate::fromString(fileName.left(8), dateFormat);
    }

    // "ravsal_client_20261212_3.log.zip" -> 3; -1 when the name has no number.
    int sequenceInName(const QString& fileName)
    {
        static const QRegularExpression number(QStringLiteral("_\\d{8}_(\\d+)\\.log\\.zip$"));
        const QRegularExpressionMatch m = number.match(fileName);
        bool ok = false;
        const int sequence = m.captured(1).toInt(&ok);
        return m.hasMatch() && ok ? sequence : -1;
    }
}

QString logFileName(const QString& folder, const QString& contextName, const QDate& date)
{
    return QStringLiteral("%1ravsal_%2_%3.log").arg(folder, contextName, date.toString(dateFormat));
}

QString archiveFileName(const QString& folder, const QString& contextName, const QDate& date, int sequence)
{
    // arg fills the lowest-numbered placeholder first, so %1 is folder, %2 the sequence, %3 the
    // context and %4 the date. The number therefore ends up last, as in
    // ravsal_client_<yyyyMMdd>_3.log.zip.
    return QStringLiteral("%1ravsal_%3_%4_%2.log.zip")
        .arg(folder, QString::number(sequence), contextName, date.toString(dateFormat));
}

void archiveLogs(const QString& folder, const QDate& today)
{
    for (const QString& name : { QStringLiteral("service"), QStringLiteral("client") }) {
        archiveOldLogs(folder, name);
        removeOldArchives(folder, name, today);
    }
}

void archiveOldLogs(const QString& folder, const QString& contextName)
{
    const QStringList logs
        = QDir(folder).entryList({ QStringLiteral("*%1*.log").arg(contextName) }, QDir::Files, QDir::Name);
    for (const QString& log : logs) {
        const QDate date = dateInName(log, contextName, QStringLiteral(".log"));
        if (date.isValid())
            archiveLogFile(folder, date, contextName);
    }
}

void archiveLogFile(const QString& folder, const QDate& date, const QString& contextName)
{
    // The next free number: after a gap (an archive deleted by hand) counting
    // the archives would name one that exists and overwrite it.
    int sequence = 0;
    const QStringList archives = QDir(folder).entryList(
        { QStringLiteral("ravsal_%1_%2_*.log.zip").arg(contextName, date.toString(dateFormat)) }, QDir::Files);
    for (const QString& archive : archives)
        sequence = qMax(sequence, sequenceInName(archive) + 1);
    const QString log = logFileName(folder, contextName, date);
    // The plain log is deleted only when the zip was written; otherwise it stays and is tried
    // again on the next pass.
    if (JlCompress::compressFile(archiveFileName(folder, contextName, date, sequence), log))
        QFile::remove(log);
}

void removeOldArchives(const QString& folder, const QString& contextName, const QDate& today)
{
    const QDir dir(folder);
    qint64 total = 0;
    const QStringList archives
        = dir.entryList({ QStringLiteral("*%1*.log.zip").arg(contextName) }, QDir::Files, QDir::Name);
    QStringList kept;
    for (const QString& archive : archives) {
        const QDate date = dateInName(archive, contextName, QStringLiteral(".log.zip"));
        // Archives older than maxArchiveAgeDays go: one dated five days before today is removed,
        // and one four days back is kept. An archive whose date cannot be read is never removed
        // for age.
        if (date.isValid() && date.daysTo(today) > maxArchiveAgeDays) {
            QFile::remove(dir.filePath(archive));
        } else {
            total += QFileInfo(dir.filePath(archive)).size();
            kept << archive;
        }
    }
    // Oldest first: by date, then by number ("_10" is newer than "_2"); names
    // without a date count as today's.
    std::stable_sort(kept.begin(), kept.end(), [&](const QString& a, const QString& b) {
        const QDate dateA = dateInName(a, contextName, QStringLiteral(".log.zip"));
        const QDate dateB = dateInName(b, contextName, QStringLiteral(".log.zip"));
        const QDate keyA = dateA.isValid() ? dateA : today;
        const QDate keyB = dateB.isValid() ? dateB : today;
        if (keyA != keyB)
            return keyA < keyB;
        return sequenceInName(a) < sequenceInName(b);
    });
    for (const QString& archive : qAsConst(kept)) {
        // Deleting oldest first stops once the kept archives total less than maxArchiveTotal. A
        // file that cannot be removed still counts toward the total, so the next one goes instead.
        if (total < maxArchiveTotal)
            break;
        const qint64 size = QFileInfo(dir.filePath(archive)).size();
        if (QFile::remove(dir.filePath(archive)))
            total -= size;
    }
}

} // namespace LogFiles
