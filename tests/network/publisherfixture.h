// The publisher's server as the reader meets it: "ravsal-server init-demo" into
// a temporary folder, two accounts, and "serve" on 127.0.0.1 with a free port.
#pragma once

#include "serverprocess.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

// Owns a temporary folder whose data subfolder holds the server's state, plus the running serve
// process. Tests call start once, then use url() and caFile() to point the reader at the server.
class PublisherServer
{
public:
    // The two logins that start() registers. Both use the same password.
    static constexpr const char* phoneUser = "+998901112233";
    static constexpr const char* emailUser = "reader@example.uz";
    static constexpr const char* password = "Sabr-2026-kitob";

    bool start(QString& error)
    {
        m_data = m_dir.filePath(QStringLiteral("data"));
        // The commands run in order, and the || chain stops at the first one that fails. Only that
        // command's message ends up in error.
        if (!run({ QStringLiteral("init-demo"), QStringLiteral("--data"), m_data }, error)
            || !run({ QStringLiteral("add-user"), QStringLiteral("--data"), m_data, QStringLiteral("--login"),
                        QLatin1String(phoneUser), QStringLiteral("--password"), QLatin1String(password) },
                error)
            || !run({ QStringLiteral("add-user"), QStringLiteral("--data"), m_data, QStringLiteral("--login"),
                        QLatin1String(emailUser), QStringLiteral("--password"), QLatin1String(password) },
                error))
            return false;
        // start and restart pass the same extra serve arguments, so both runs behave alike.
        return m_server.serve(m_data, { QStringLiteral("--password-cost"), QStringLiteral("minimum") }, error);
    }

    void stop() { m_server.stop(); }
    // The same data folder served again (on a new port: see url()).
    bool restart(QString& error)
    {
        // The data folder is kept, so accounts and synced state survive a restart. Serve listens
        // on port 0, so the port usually changes: callers must read url() again afterwards.
        m_server.stop();
        return m_server.serve(m_data, { QStringLiteral("--password-cost"), QStringLiteral("minimum") }, error);
    }

    QUrl url() const { return m_server.url(); }
    qint64 processId() const { return m_server.processId(); }
    // Only builds the path under the data folder; it does not check that the file exists.
    QString caFile() const { return m_data + QStringLiteral("/tls/ca.crt"); }

    // The five digits of the last message sent to recipient.
    QString lastCode(const QString& recipient)
    {
        // Runs the server's outbox command and waits up to 20 s for it. The output is read as
        // tab-separated lines whose first field is the recipient.
        QProcess outbox;
        outbox.start(QStringLiteral(RAVSAL_SERVER), { QStringLiteral("outbox"), QStringLiteral("--data"), m_data });
        outbox.waitForFinished(20000);
        QString code;
        for (const QString& line : QString::fromUtf8(outbox.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            // The server keeps phone numbers without their "+".
            QString to = line.section(QLatin1Char('\t'), 0, 0);
            QString wanted = recipient;
            to.remove(QLatin1Char('+'));
            // The '+' is removed from both sides, so a recipient of "+12" matches a stored "12".
            wanted.remove(QLatin1Char('+'));
            if (to != wanted)
                continue;
            // The word boundaries match a run of exactly five digits, so longer digit runs such as
            // phone numbers are skipped. When several lines match, the last one wins. If none
            // matches, the result is empty.
            const QRegularExpressionMatch digits = QRegularExpression(QStringLiteral("\\b(\\d{5})\\b")).match(line);
            if (digits.hasMatch())
                code = digits.captured(1);
        }
        return code;
    }

    bool addNews(const QString& title, const QString& content, QString& error)
    {
        return run({ QStringLiteral("add-news"), QStringLiteral("--data"), m_data, QStringLiteral("--title"), title,
                       QStringLiteral("--content"), content },
            error);
    }

private:
    // Admin commands get 120 s here instead of ServerProcess's own default.
    static bool run(const QStringList& arguments, QString& error)
    {
        return ServerProcess::run(arguments, error, 120000);
    }

    // m_dir is declared before m_server, so members are destroyed in reverse order. m_server
    // therefore stops the serve process before the temporary folder is deleted.
    QTemporaryDir m_dir;
    QString m_data;
    ServerProcess m_server;
};
