// The publisher's server for the update tests: "ravsal-server init-demo" into a
// temporary folder, "serve" on 127.0.0.1 with a free port, and releases
// published with "add-release" as the publisher does it.
#pragma once

#include "serverprocess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

class UpdateServer
{
public:
    bool init(QString& error)
    {
        m_data = m_dir.filePath(QStringLiteral("data"));
        return run({ QStringLiteral("init-demo"), QStringLiteral("--data"), m_data }, error);
    }

    bool start(QString& error) { return m_server.serve(m_data, {}, error); }

    void stop() { m_server.stop(); }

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

    QUrl url() const { return m_server.url(); }
    QString caFile() const { return m_data + QStringLiteral("/tls/ca.crt"); }
    QString dataFolder() const { return m_data; }

private:
    static bool run(const QStringList& arguments, QString& error) { return ServerProcess::run(arguments, error); }

    QTemporaryDir m_dir;
    QString m_data;
    ServerProcess m_server;
};
