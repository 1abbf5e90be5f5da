/*
 * Builds the server address and the TLS trust from settings and the command line, keeps one
 * configuration for the whole process, and derives the API and callback addresses from it.
 * fromSettingsAndArguments chooses the values. The constructor then makes the address end in "/"
 * and reads the extra CA file, and setCurrent stores the result in a function-local static that
 * current() returns. An invalid or non-https address falls back to the production server.
 * sslConfiguration joins the system store, read once, with the extra certificates.
 */
#include "serverconfig.h"
#include "logmacros.h"
#include "networklogging.h"

#include <QFile>
#include <QSettings>
#include <QSslConfiguration>

namespace {
ServerConfig& currentConfig()
{
    // Built on first use by the default constructor, so calling current() before setCurrent()
    // gives the production server with no extra CA.
    static ServerConfig config;
    return config;
}

// A server address always ends in "/", so paths can follow it directly.
QUrl normalised(QUrl url)
{
    if (!url.path().endsWith(QLatin1Char('/')))
        url.setPath(url.path() + QLatin1Char('/'));
    return url;
}

QString argumentValue(const QStringList& arguments, const QString& name)
{
    QString value;
    // Both "--server URL" and "--server=URL" are accepted, and the last one wins. For example,
    // ["--server", "a", "--server=b"] gives "b". A bare name as the final argument is ignored, and
    // ++i makes sure a consumed value is never read as a name.
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == name && i + 1 < arguments.size())
            value = arguments.at(++i);
        else if (argument.startsWith(name + QLatin1Char('=')))
            value = argument.mid(name.size() + 1);
    }
    return value;
}
}

QUrl ServerConfig::productionServer()
{
    return QUrl(QStringLiteral("https://kitob.vadrix.uz/"));
}

const ServerConfig& ServerConfig::current()
{
    return currentConfig();
}

void ServerConfig::setCurrent(const ServerConfig& config)
{
    currentConfig() = config;
}

ServerConfig ServerConfig::fromSettingsAndArguments(QSettings& settings, const QStringList& arguments)
{
    // The command-line values replace these only when they are non-empty, so "--server=" leaves
    // the settings value in force.
    QString server = settings.value(QStringLiteral("server")).toString();
    QString caFile = settings.value(QStringLiteral("ca-file")).toString();
    const QString serverArgument = argumentValue(arguments, QStringLiteral("--server"));
    const QString caArgument = argumentValue(arguments, QStringLiteral("--ca-file"));
    if (!serverArgument.isEmpty())
        server = serverArgument;
    if (!caArgument.isEmpty())
        caFile = caArgument;
    // An empty setting means production. fromUserInput treats a bare host name as http, so such a
    // value is rejected by the scheme check below.
    QUrl url = server.isEmpty() ? productionServer() : QUrl::fromUserInput(server);
    if (!url.isValid() || url.scheme() != QLatin1String("https")) {
        // Passwords and book keys never travel in the clear.
        lWarning(networkManagerLog) << "Server address is not an https address, using the production server:" << server;
        url = productionServer();
    }
    return ServerConfig(url, caFile);
}

ServerConfig::ServerConfig()
    : ServerConfig(productionServer(), QString())
{
}

ServerConfig::ServerConfig(const QUrl& server, const QString& caFile)
    : m_server(normalised(server))
    , m_caFile(caFile)
{
    // Without a CA file, only the system store is trusted.
    if (m_caFile.isEmpty())
        return;
    QFile file(m_caFile);
    // A file that can't be opened and a file holding no PEM certificate end the same way: an empty
    // list and the warning.
    if (file.open(QIODevice::ReadOnly))
        m_extraAuthorities = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (m_extraAuthorities.isEmpty())
        lWarning(networkManagerLog) << "No certificate could be read from the CA file:" << m_caFile;
}

bool ServerConfig::isProduction() const
{
    // Both sides end in "/", because m_server was normalised and the production address is written
    // with its slash.
    return m_server == productionServer();
}

QString ServerConfig::apiBase() const
{
    return m_server.toString() + QStringLiteral("newapi/");
}

QUrl ServerConfig::stateCheckUrl() const
{
    return m_server.resolved(QUrl(QStringLiteral("/tarmix/newapi/checkstate")));
}

QString ServerConfig::socialCallback(const QString& provider) const
{
    return m_server.toString() + QStringLiteral("tarmix/newapi/") + provider;
}

QSslConfiguration ServerConfig::sslConfiguration() const
{
    // Reading the system store parses every certificate file of it (about 0.1 s);
    // it does not change while the program runs, so it is read once.
    static const QList<QSslCertificate> systemAuthorities = QSslConfiguration::systemCaCertificates();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // The extra authorities are added to the system store, not put in its place.
    configuration.setCaCertificates(systemAuthorities + m_extraAuthorities);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return configuration;
}
