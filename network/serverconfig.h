// Where the publisher's server is and which certificate authorities the
// reader trusts: the production address and the system store unless the
// command line or the configuration file names another server and one more CA.
#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringList>
#include <QUrl>

class QSettings;

class ServerConfig
{
public:
    // The publisher's production server (scheme and host, path "/").
    static QUrl productionServer();

    // The configuration of this run; set once before the network thread starts.
    static const ServerConfig& current();
    static void setCurrent(const ServerConfig& config);

    // The settings keys "server" and "ca-file", then "--server URL" and
    // "--ca-file FILE" from the command line, each overriding what came before.
    static ServerConfig fromSettingsAndArguments(QSettings& settings, const QStringList& arguments);

    ServerConfig();
    ServerConfig(const QUrl& server, const QString& caFile);

    QUrl server() const { return m_server; }
    QString caFile() const { return m_caFile; }
    bool isProduction() const;

    // "<server>newapi/": every API path follows it directly.
    QString apiBase() const;
    // The social sign-in state check.
    QUrl stateCheckUrl() const;
    // "<server>tarmix/newapi/<provider>": where a provider sends the browser back.
    QString socialCallback(const QString& provider) const;

    // The system store plus the configured CA; peers are always verified.
    QSslConfiguration sslConfiguration() const;
    // The certificates read from the CA file (empty when none is configured or it is unreadable).
    QList<QSslCertificate> extraAuthorities() const { return m_extraAuthorities; }

private:
    QUrl m_server;
    QString m_caFile;
    QList<QSslCertificate> m_extraAuthorities;
};
