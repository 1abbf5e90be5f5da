// Runs "ravsal-book" as a publisher would and takes fingerprints of files, so a
// test can show that a failed command left everything as it was.
#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>

namespace ToolRunner {

struct Result
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline Result run(const QStringList& arguments, const QProcessEnvironment& environment = {})
{
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(QStringLiteral(RAVSAL_BOOK), arguments);
    if (!process.waitForStarted() || !process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return { process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError() };
}

// File name → SHA-256 of the content, for every file below `folder`.
inline QMap<QString, QByteArray> fingerprints(const QString& folder)
{
    QMap<QString, QByteArray> prints;
    const QDir root(folder);
    QDir::Filters filters = QDir::Files | QDir::Hidden;
    for (const QFileInfo& info : root.entryInfoList(filters, QDir::Name)) {
        QFile file(info.filePath());
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (file.open(QIODevice::ReadOnly))
            hash.addData(&file);
        prints.insert(info.fileName(), hash.result().toHex());
    }
    return prints;
}

} // namespace ToolRunner
