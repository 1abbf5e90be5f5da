// The publisher's server as the reader meets it: "ravsal-server init-demo" into
// a temporary folder, two accounts, and "serve" on 127.0.0.1 with a free port.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

class PublisherServer
{
public:
    static constexpr const char* phoneUser = "+998901112233";
    static constexpr const char* emailUser = "reader@example.uz";
    static constexpr const char* password = "Sabr-2026-kitob";

    ~PublisherServer() { stop(); }

    bool start(QString& error)
    {
        m_data = m_dir.filePath(QStringLiteral("data"));
        if (!run({ QStringLiteral("init-demo"), QStringLiteral("--data"), m_data }, error)
            || !run({ QStringLiteral("add-user"), QStringLiteral("--data"), m_data, QStringLiteral("--login"),
                        QLatin1String(phoneUser), QStringLiteral("--password"), QLatin1String(password) },
                error)
            || !run({ QStringLiteral("add-user"), QStringLiteral("--data"), m_data, QStringLiteral("--login"),
                        QLatin1String(emailUser), QStringLiteral("--password"), QLatin1String(password) },
                error))
            return false;
        m_serve.setProgram(QStringLiteral(RAVSAL_SERVER));
        m_serve.setArguments({ QStringLiteral("serve"), QStringLiteral("--data"), m_data, QStringLiteral("--listen"),
            QStringLiteral("127.0.0.1:0"), QStringLiteral("--password-cost"), QStringLiteral("minimum") });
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

    void stop()
    {
        if (m_serve.state() == QProcess::NotRunning)
            return;
        m_serve.terminate(); // SIGTERM
        if (!m_serve.waitForFinished(10000))
            m_serve.kill();
    }

    QUrl url() const { return m_url; }
    QString caFile() const { return m_data + QStringLiteral("/tls/ca.crt"); }

    // The five digits of the last message sent to recipient.
    QString lastCode(const QString& recipient)
    {
        QProcess outbox;
        outbox.start(QStringLiteral(RAVSAL_SERVER), { QStringLiteral("outbox"), QStringLiteral("--data"), m_data });
        outbox.waitForFinished(20000);
        QString code;
        for (const QString& line : QString::fromUtf8(outbox.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            // The server keeps phone numbers without their "+".
            QString to = line.section(QLatin1Char('\t'), 0, 0);
            QString wanted = recipient;
            to.remove(QLatin1Char('+'));
            wanted.remove(QLatin1Char('+'));
            if (to != wanted)
                continue;
            const QRegularExpressionMatch digits = QRegularExpression(QStringLiteral("\\b(\\d{5})\\b")).match(line);
            if (digits.hasMatch())
                code = digits.captured(1);
        }
        return code;
    }

private:
    bool run(const QStringList& arguments, QString& error)
    {
        QProcess process;
        process.start(QStringLiteral(RAVSAL_SERVER), arguments);
        if (!process.waitForFinished(120000) || process.exitCode() != 0) {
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
