// Running "ravsal-server" in tests: its admin commands, and "serve" on 127.0.0.1
// with a free port, read back from the line it prints once it listens. The
// including target defines RAVSAL_SERVER as the program's path.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

class ServerProcess
{
public:
    ~ServerProcess() { stop(); }

    // One admin command (init-demo, add-user, add-release, …) to its end.
    static bool run(const QStringList& arguments, QString& error, int timeoutMs = 180000)
    {
        QProcess process;
        process.start(QStringLiteral(RAVSAL_SERVER), arguments);
        if (!process.waitForFinished(timeoutMs) || process.exitCode() != 0) {
            error = QStringLiteral("%1: %2").arg(arguments.first(), QString::fromUtf8(process.readAllStandardError()));
            return false;
        }
        return true;
    }

    // "serve --data DATA --listen 127.0.0.1:0" plus `extra`; waits for "listening on https://…/".
    bool serve(const QString& data, const QStringList& extra, QString& error)
    {
        m_serve.setProgram(QStringLiteral(RAVSAL_SERVER));
        m_serve.setArguments(QStringList { QStringLiteral("serve"), QStringLiteral("--data"), data,
                                 QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0") }
            + extra);
        m_serve.setProcessChannelMode(QProcess::SeparateChannels);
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

    // SIGTERM, then a kill if it has not ended within ten seconds.
    void stop()
    {
        if (m_serve.state() == QProcess::NotRunning)
            return;
        m_serve.terminate();
        if (!m_serve.waitForFinished(10000))
            m_serve.kill();
    }

    QUrl url() const { return m_url; }
    qint64 processId() const { return m_serve.processId(); }

private:
    QProcess m_serve;
    QUrl m_url;
};
