// The publisher's server for the update tests: "ravsal-server init-demo" into a
// temporary folder, "serve" on 127.0.0.1 with a free port, and releases
// published with "add-release" as the publisher does it.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

class UpdateServer
{
public:
    ~UpdateServer() { stop(); }

    bool init(QString& error)
    {
        m_data = m_dir.filePath(QStringLiteral("data"));
        return run({ QStringLiteral("init-demo"), QStringLiteral("--data"), m_data }, error);
    }

    bool start(QString& error)
    {
        m_serve.setProgram(QStringLiteral(RAVSAL_SERVER));
        m_serve.setArguments({ QStringLiteral("serve"), QStringLiteral("--data"), m_data, QStringLiteral("--listen"),
            QStringLiteral("127.0.0.1:0") });
        m_serve.start();
        QByteArray line;
        while (!line.contains('\n') && m_serve.waitForReadyRead(20000))
            line += m_serve.readAllStandardOutput();
        const QRegularExpressionMatch match
            = QRegularExpression(QStringLiteral("^listening on (https://\\S+/)")).match(QString::fromUtf8(line));
        if (!match.hasMatch()) {
            error = QStringLiteral("serve printed: %1 %2")
                        .arg(QString::fromUtf8(line), QString::fromUtf8(m_serve.readAllStandardError()));
            return false;
        }
        m_url = QUrl(match.captured(1));
        return true;
    }

    void stop()
    {
        if (m_serve.state() == QProcess::NotRunning)
            return;
        m_serve.terminate();
        if (!m_serve.waitForFinished(10000))
            m_serve.kill();
    }

    // Publishes packageFile as the program's release `version`.
    bool addRelease(uint version, const QString& packageFile, QString& error)
    {
        return run({ QStringLiteral("add-release"), QStringLiteral("--data"), m_data, QStringLiteral("--version"),
                       QString::number(version), QStringLiteral("--package"), packageFile },
            error);
    }

    // Publishes file as the updater program's release `version`.
    bool addUpdaterRelease(uint version, const QString& file, QString& error)
    {
        return run({ QStringLiteral("add-release"), QStringLiteral("--data"), m_data, QStringLiteral("--version"),
                       QString::number(version), QStringLiteral("--package"), file, QStringLiteral("--updater") },
            error);
    }

    // The copies of the published packages the server keeps and serves.
    QStringList releaseFiles() const
    {
        QStringList files;
        QDir dir(m_data + QStringLiteral("/releases"));
        for (const QString& name : dir.entryList(QDir::Files))
            files << dir.filePath(name);
        return files;
    }

    QUrl url() const { return m_url; }
    QString caFile() const { return m_data + QStringLiteral("/tls/ca.crt"); }
    QString dataFolder() const { return m_data; }

private:
    bool run(const QStringList& arguments, QString& error)
    {
        QProcess process;
        process.start(QStringLiteral(RAVSAL_SERVER), arguments);
        if (!process.waitForFinished(180000) || process.exitCode() != 0) {
            error = QStringLiteral("%1: %2").arg(arguments.first(), QString::fromUtf8(process.readAllStandardError()));
            return false;
        }
        return true;
    }

    QTemporaryDir m_dir;
    QString m_data;
    QProcess m_serve;
    QUrl m_url;
};
