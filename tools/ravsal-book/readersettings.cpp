/*
 * Reads and writes the reader's per-user settings. checkServer validates what a user typed into a
 * ServerChoice without touching any file. storeServer and forgetServer then pass a change to
 * changeSettings, which opens the INI settings file under the current application identity,
 * applies the change and syncs it. becomeTheReader sets that identity and Qt's test-mode switch,
 * so it has to run before either write for the keys to land in the reader's file.
 */
#include "readersettings.h"

#include "commandline.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QUrl>
#include <functional>

namespace readersettings {

namespace {

    QString tr(const char* text)
    {
        return QCoreApplication::translate("reader-settings", text);
    }

    const QString serverKey = QStringLiteral("server");
    const QString caFileKey = QStringLiteral("ca-file");

    // The reader opens exactly this file at start (app/main.cpp).
    bool changeSettings(const std::function<void(QSettings&)>& change, QString& location, QString& error)
    {
        // The file is found through the organization and application names, so after
        // becomeTheReader it is the per-user INI file of Vadrix and Ravsal.
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
            QCoreApplication::applicationName());
        location = settings.fileName();
        // Writing over a file QSettings could not read could lose what it holds.
        if (settings.status() != QSettings::NoError) {
            error = tr("the reader's settings %1 cannot be read; left as they are").arg(location);
            return false;
        }
        // change edits only the in-memory settings; sync writes them, and the status after it
        // tells whether the file was written.
        change(settings);
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            error = tr("cannot write the reader's settings %1").arg(location);
            return false;
        }
        return true;
    }

} // namespace

void becomeTheReader(bool testMode)
{
    QStandardPaths::setTestModeEnabled(testMode);
    QCoreApplication::setOrganizationName(QStringLiteral("Vadrix"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("vadrix.uz"));
    QCoreApplication::setApplicationName(QStringLiteral("Ravsal"));
}

bool checkServer(const QString& server, const QString& caFile, ServerChoice& choice, QString& error)
{
    // Read as the reader reads it (network/serverconfig.cpp).
    const QUrl url = QUrl::fromUserInput(server);
    // fromUserInput gives a bare host name an http scheme, so such input is refused here like any
    // other non-https address; an https address with no host is refused too.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        error = tr("%1 is no https address; the reader talks to its server over https only").arg(server);
        return false;
    }
    choice.server = url.toString();
    // Cleared so that a reused choice carries no earlier file; an empty caFile makes storeServer
    // remove the key.
    choice.caFile.clear();
    if (caFile.isEmpty())
        return true;
    QByteArray pem;
    if (!commandline::readFile(caFile, pem, error))
        return false;
    // fromData returns every certificate it finds, so an empty list means the file held no PEM
    // certificate.
    if (QSslCertificate::fromData(pem, QSsl::Pem).isEmpty()) {
        error = tr("no certificate could be read from %1").arg(caFile);
        return false;
    }
    // The reader may start in any folder.
    choice.caFile = QFileInfo(caFile).absoluteFilePath();
    return true;
}

bool storeServer(const ServerChoice& choice, QString& location, QString& error)
{
    return changeSettings(
        [&choice](QSettings& settings) {
            settings.setValue(serverKey, choice.server);
            if (choice.caFile.isEmpty())
                settings.remove(caFileKey);
            else
                settings.setValue(caFileKey, choice.caFile);
        },
        location, error);
}

bool forgetServer(QString& location, QString& error)
{
    return changeSettings(
        [](QSettings& settings) {
            settings.remove(serverKey);
            settings.remove(caFileKey);
        },
        location, error);
}

} // namespace readersettings
