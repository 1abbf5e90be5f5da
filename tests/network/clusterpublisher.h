// The publisher's server as it runs in production: two "ravsal-server serve"
// instances on one PostgreSQL database (RAVSAL_TEST_DATABASE, which
// tests/server/postgres.sh sets) behind nginx on 127.0.0.1, readers talking to
// nginx. The same calls as PublisherServer; stop() and restart() take the whole
// service down and up again (nginx keeps its address, the instances get new ports).
#pragma once

#include "serverprocess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <memory>

class ClusterPublisher
{
public:
    // Cluster tests run only when RAVSAL_TEST_DATABASE is set; start() reads the same variable.
    static bool wanted() { return qEnvironmentVariableIsSet("RAVSAL_TEST_DATABASE"); }

    // Prepares the data directory and the two users, then brings the service up; the first step
    // that fails returns false with error as that step left it.
    bool start(const char* phoneUser, const char* emailUser, const char* password, QString& error)
    {
        m_database = qEnvironmentVariable("RAVSAL_TEST_DATABASE");
        m_data = m_dir.filePath(QStringLiteral("data"));
        // Lets group and other users enter and read the temporary directory, which QTemporaryDir
        // creates for its owner alone.
        QFile::setPermissions(m_dir.path(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        // Borrows a free port from the system and frees it for nginx to listen on; the port is
        // kept for every later up(), so url() stays the same across restart().
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        const QStringList database { QStringLiteral("--data"), m_data, QStringLiteral("--database"), m_database };
        if (!ServerProcess::run(QStringList { QStringLiteral("init-demo") } + database, error, 120000))
            return false;
        // Both logins get the same password, each through its own add-user run.
        for (const char* login : { phoneUser, emailUser }) {
            if (!ServerProcess::run(QStringList { QStringLiteral("add-user") } + database
                        + QStringList { QStringLiteral("--login"), QLatin1String(login), QStringLiteral("--password"),
                            QLatin1String(password) },
                    error, 120000))
                return false;
        }
        return up(error);
    }

    // nginx gets ten seconds to end after terminate before it is killed; then both instance
    // objects are dropped. With nothing running it only resets empty pointers, as the destructor
    // may.
    void stop()
    {
        if (m_nginx) {
            m_nginx->terminate();
            if (!m_nginx->waitForFinished(10000))
                m_nginx->kill();
            m_nginx.reset();
        }
        m_first.reset();
        m_second.reset();
    }

    bool restart(QString& error)
    {
        stop();
        return up(error);
    }

    QUrl url() const { return QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(m_port)); }
    QString caFile() const { return m_data + QStringLiteral("/tls/ca.crt"); }
    // The first instance's process id, or 0 while no instance object is held.
    qint64 processId() const { return m_first ? m_first->processId() : 0; }

    ~ClusterPublisher() { stop(); }

private:
    // Starts two instances on the same data and database, writes an nginx.conf that balances them,
    // starts nginx and waits until its port takes connections.
    bool up(QString& error)
    {
        const QStringList options { QStringLiteral("--database"), m_database, QStringLiteral("--public-url"),
            url().toString(QUrl::StripTrailingSlash), QStringLiteral("--password-cost"), QStringLiteral("minimum") };
        m_first = std::make_unique<ServerProcess>();
        m_second = std::make_unique<ServerProcess>();
        // When the first instance fails the second is not started; the objects stay held until
        // stop().
        if (!m_first->serve(m_data, options, error) || !m_second->serve(m_data, options, error))
            return false;
        const QString n = m_dir.filePath(QStringLiteral("nginx"));
        QDir().mkpath(n);
        QFile config(n + QStringLiteral("/nginx.conf"));
        if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            error = QStringLiteral("nginx.conf not written");
            return false;
        }
        // QString::arg fills the lowest placeholder left, so the order matters: %1 the nginx
        // directory, %2 and %3 the instances' ports, %4 nginx's port, then %5 and %6 in one call;
        // the proxy block has its own %1 filled with the data directory first and goes into both
        // locations. Sync exchange bodies may reach 1 MB, all others 64 KB.
        config.write(
            QStringLiteral(
                "user root;\nworker_processes 1;\npid %1/nginx.pid;\nerror_log %1/error.log;\n"
                "events { worker_connections 256; }\nhttp {\n access_log %1/access.log;\n"
                " client_body_temp_path %1/body;\n proxy_temp_path %1/proxy;\n fastcgi_temp_path %1/fastcgi;\n"
                " uwsgi_temp_path %1/uwsgi;\n scgi_temp_path %1/scgi;\n"
                " upstream ravsal {\n  server 127.0.0.1:%2;\n  server 127.0.0.1:%3;\n }\n"
                " server {\n  listen 127.0.0.1:%4 ssl;\n  ssl_certificate %5/tls/server.crt;\n"
                "  ssl_certificate_key %5/tls/server.key;\n  client_max_body_size 64k;\n"
                "  location = /newapi/sync/exchange {\n   client_max_body_size 1m;\n%6  }\n"
                "  location / {\n%6  }\n }\n}\n")
                .arg(n)
                .arg(m_first->url().port())
                .arg(m_second->url().port())
                .arg(m_port)
                .arg(m_data,
                    QStringLiteral("   proxy_pass https://ravsal;\n   proxy_ssl_verify on;\n"
                                   "   proxy_ssl_trusted_certificate %1/tls/ca.crt;\n"
                                   "   proxy_ssl_name localhost;\n   proxy_set_header Host $host:$server_port;\n"
                                   "   proxy_http_version 1.1;\n   proxy_set_header Connection \"\";\n")
                        .arg(m_data))
                .toUtf8());
        config.close();
        m_nginx = std::make_unique<QProcess>();
        // "daemon off;" keeps nginx in the foreground as this QProcess, so terminate() in stop()
        // reaches it; -p makes the nginx directory its prefix.
        m_nginx->start(QStringLiteral("nginx"),
            { QStringLiteral("-p"), n, QStringLiteral("-c"), n + QStringLiteral("/nginx.conf"), QStringLiteral("-g"),
                QStringLiteral("daemon off;") });
        // Started only means launched; listening is checked next.
        if (!m_nginx->waitForStarted(10000)) {
            error = QStringLiteral("nginx did not start");
            return false;
        }
        // nginx answers once it listens.
        for (int i = 0; i < 100; ++i) {
            // Up to 100 tries of 100 ms each with 50 ms sleeps between, so at most about 15
            // seconds.
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(100))
                return true;
            QThread::msleep(50);
        }
        // After the last try error carries nginx's error log; when the log cannot be opened the
        // text after the colon is empty.
        QFile log(n + QStringLiteral("/error.log"));
        log.open(QIODevice::ReadOnly);
        error = QStringLiteral("nginx did not listen: ") + QString::fromUtf8(log.readAll());
        return false;
    }

    // Holds the data and nginx directories, removed with this object.
    QTemporaryDir m_dir;
    QString m_data;
    QString m_database;
    quint16 m_port = 0;
    std::unique_ptr<ServerProcess> m_first;
    std::unique_ptr<ServerProcess> m_second;
    // nginx's process, set in up() and reset in stop().
    std::unique_ptr<QProcess> m_nginx;
};
