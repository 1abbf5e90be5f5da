/*
 * Runs the update check as a chain of requests on one package downloader. doCheckUpdate asks for
 * the server's version, and onDownloadFinished uses m_stage to route each finished answer: first
 * the version, then the checksum line, then the package, with each step starting the next request.
 * A package reaches PackageReady only after its SHA-256 matches the checksum line and the
 * publisher check accepts it; otherwise it is deleted and downloadFailed is emitted. A second
 * downloader refreshes the updater executable through its own version check, and a third fetches
 * release notes. applyUpdates records the installed version, starts the updater detached and
 * queues the application's quit.
 */
#include "updatemanager.h"
#include "downloader.h"
#include "logmacros.h"
#include "networklogging.h"
#include "programversion.h"
#include "updateprotocol.h"

#include "extract.h"
#include "installedversion.h"
#include "platform.h"
#include "publisherkey.h"
#include "release.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

// The whole file's SHA-256; empty when it cannot be read.
QByteArray fileSha256(const QString& path)
{
    // Returns an empty digest if the file cannot be opened.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the whole device, so a read error gives an empty result rather than a digest
    // of part of the file.
    if (!hash.addData(&file))
        return QByteArray();
    return hash.result();
}

} // namespace

UpdateManager::UpdateManager(const QString& serverRoot, const QString& programFolder, QObject* parent)
    : QObject(parent)
    , m_programFolder(programFolder)
{
    // The request paths start with "/".
    QString root = serverRoot;
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    // The three downloaders share one root. Only the package and updater downloaders have their
    // failure and progress signals connected here.
    m_packageDownloader = new Downloader(root, this);
    m_updaterDownloader = new Downloader(root, this);
    m_notesDownloader = new Downloader(root, this);
    connect(m_notesDownloader, &Downloader::finished, this, &UpdateManager::onNotesAnswer);
    connect(m_packageDownloader, &Downloader::finished, this, &UpdateManager::onDownloadFinished);
    connect(m_packageDownloader, &Downloader::failed, this, &UpdateManager::onDownloadFailed);
    connect(m_packageDownloader, &Downloader::processed, this, &UpdateManager::onDownloadProcessed);
    connect(m_updaterDownloader, &Downloader::finished, this, &UpdateManager::onPatcherDownloadFinished);
    connect(m_updaterDownloader, &Downloader::failed, this, &UpdateManager::onPatcherDownloadFailed);
    connect(m_updaterDownloader, &Downloader::processed, this, &UpdateManager::onPatcherDownloadProcessed);
    // Gives the package and updater downloaders the one-hour default (60·60·1000 = 3,600,000 ms).
    // The notes downloader is not given a deadline.
    setDownloadDeadline(kDownloadDeadlineMs);
}

UpdateManager::~UpdateManager() = default;

void UpdateManager::setStallTimeout(int milliseconds)
{
    // Like the deadline, the stall timeout reaches only the package and updater downloaders.
    m_packageDownloader->setStallTimeout(milliseconds);
    m_updaterDownloader->setStallTimeout(milliseconds);
}

void UpdateManager::setDownloadDeadline(int milliseconds)
{
    m_packageDownloader->setDeadline(milliseconds);
    m_updaterDownloader->setDeadline(milliseconds);
}

QString UpdateManager::updatesFolder() const
{
    return m_programFolder + QStringLiteral("/updates");
}

bool UpdateManager::ensureUpdatesFolder()
{
    // mkpath creates any missing parents and also succeeds when the folder already exists.
    return QDir().mkpath(updatesFolder());
}

void UpdateManager::doCheckUpdate()
{
    // A package already checked stays ready; anything else asks again from the start.
    if (m_stage == PackageReady) {
        announceRelease(m_releaseVersion);
        emit updatesAreReady();
        return;
    }
    // The stage must be set before starting, so that the finish is routed to onVersionAnswer. The
    // cleared flag keeps progress of the small answers from being reported.
    m_stage = WaitingForVersion;
    m_packageDownloadActive = false;
    // m_checkBuffer holds the version answer and later the checksum line, each capped at
    // maxAnswerBytes.
    m_packageDownloader->start(
        UpdateProtocol::checkPath(ProgramVersion::current()), &m_checkBuffer, UpdateProtocol::maxAnswerBytes);
}

void UpdateManager::onDownloadFinished()
{
    // m_stage tells which of the three requests on the shared downloader has finished. A finish in
    // PackageReady is ignored.
    switch (m_stage) {
    case WaitingForVersion:
        onVersionAnswer();
        break;
    case WaitingForChecksum:
        onChecksumAnswer();
        break;
    case WaitingForPackage:
        onPackageDownloaded();
        break;
    default:
        break;
    }
}

bool UpdateManager::newerVersionToFetch(uint own, uint server)
{
    // An equal version counts as up to date: own 100001 and server 100001 emits upToDate and
    // stops.
    if (server <= own) {
        lDebug(updaterLog) << "The program is up to date:" << own << ". Version on server:" << server;
        emit upToDate();
        return false;
    }
    lDebug(updaterLog) << "Current version:" << own << ". Version on server:" << server;
    // The folder is created on each check that finds a newer version, before anything is written
    // into it.
    if (!ensureUpdatesFolder()) {
        fail("Cannot create the updates folder");
        return false;
    }
    return true;
}

void UpdateManager::onVersionAnswer()
{
    const uint own = ProgramVersion::current();
    uint server = 0;
    if (!UpdateProtocol::parseVersion(m_checkBuffer.data(), server)) {
        fail("Unreadable version answer from the update server");
        return;
    }
    if (!newerVersionToFetch(own, server))
        return;
    // The stage moves before the next start so that its finish goes to onChecksumAnswer.
    m_stage = WaitingForChecksum;
    // The package name is built from both versions, e.g. own 100001 and server 100002.
    m_packageFile.setFileName(UpdateProtocol::packageFilePath(updatesFolder(), own, server));
    lDebug(updaterLog) << "rvq file is: " << m_packageFile.fileName();
    lDebug(updaterLog) << "Downloading hash...";
    m_packageDownloader->start(UpdateProtocol::checksumPath(own), &m_checkBuffer, UpdateProtocol::maxAnswerBytes);
}

void UpdateManager::onChecksumAnswer()
{
    const uint own = ProgramVersion::current();
    uint server = 0;
    QByteArray sha256;
    // Without a checksum a downloaded package could not be checked, so it is not fetched.
    if (!UpdateProtocol::parseChecksumLine(m_checkBuffer.data(), server, sha256)) {
        fail("Unreadable checksum line from the update server");
        return;
    }
    lDebug(updaterLog) << "update hash:" << sha256.toHex();
    // Tested again because the version comes from the checksum line itself, not from the first
    // answer.
    if (!newerVersionToFetch(own, server))
        return;
    announceRelease(server);
    // The line may announce a newer version than the first answer did.
    m_packageFile.setFileName(UpdateProtocol::packageFilePath(updatesFolder(), own, server));
    m_expectedSha256 = sha256;
    // A package from an earlier run whose digest already matches is not downloaded again, but it
    // still has to pass the publisher check below.
    if (m_packageFile.exists() && fileSha256(m_packageFile.fileName()) == m_expectedSha256) {
        lDebug(updaterLog) << "No need to download updates, it is exists";
        m_packageDownloadActive = false;
        // The server's checksum says nothing of who made the package.
        if (!isTrustedRelease()) {
            refusePackage("The package already there is not a trusted release; it is deleted");
            return;
        }
        m_stage = PackageReady;
        emit updatesAreReady();
        return;
    }
    // Only while this flag is set does onDownloadProcessed forward progress.
    m_packageDownloadActive = true;
    m_stage = WaitingForPackage;
    lDebug(updaterLog) << "Downloading new version...";
    // The package is requested by this program's version and written straight into m_packageFile,
    // with no byte limit given here.
    m_packageDownloader->start(UpdateProtocol::packagePath(own), &m_packageFile);
}

void UpdateManager::announceRelease(uint version)
{
    // Zero means no release is known, so nothing is announced and no notes are requested.
    if (version == 0)
        return;
    emit releaseFound(version);
    // For the same version with notes already held, the notes are re-emitted without a new
    // request. If the same version has no notes yet, they are asked for again.
    if (version == m_releaseVersion && !m_releaseNotes.isEmpty()) {
        emit releaseNotesFound(m_releaseNotes);
        return;
    }
    m_releaseVersion = version;
    // Cleared before the request so notes of an older release are never shown for this one.
    m_releaseNotes.clear();
    // Optional: a server without notes answers 404 and the panel shows the version alone.
    m_notesDownloader->start(
        UpdateProtocol::notesPath(ProgramVersion::current()), &m_notesBuffer, UpdateProtocol::maxNotesBytes);
}

void UpdateManager::onNotesAnswer()
{
    QString notes;
    // Notes that do not parse leave m_releaseNotes empty, so the next announceRelease of this
    // version asks again.
    if (!UpdateProtocol::parseNotes(m_notesBuffer.data(), notes)) {
        lWarning(updaterLog) << "The release notes are not shown:" << m_notesBuffer.data().size() << "bytes";
        return;
    }
    m_releaseNotes = notes;
    emit releaseNotesFound(notes);
}

void UpdateManager::onPackageDownloaded()
{
    // Stops progress reporting before either check can fail.
    m_packageDownloadActive = false;
    // A truncated or altered package must never reach the updater.
    if (fileSha256(m_packageFile.fileName()) != m_expectedSha256) {
        // The mismatched file is removed, so the updates folder keeps no package that failed its
        // digest.
        QFile::remove(m_packageFile.fileName());
        fail("The downloaded package does not match its checksum; it is deleted");
        return;
    }
    // The checksum came from the same server as the package: only the publisher's
    // signature tells a release from anything a server or a network could send.
    if (!isTrustedRelease()) {
        refusePackage("The downloaded package is not a trusted release; it is deleted");
        return;
    }
    m_stage = PackageReady;
    lDebug(updaterLog) << "Updates are ready to install";
    emit updatesAreReady();
}

bool UpdateManager::isTrustedRelease()
{
    vadrix::Platform& platform = vadrix::systemPlatform();
    const QString path = m_packageFile.fileName();
    vadrix::PackageTexts texts;
    // The updater unpacks the package's one top folder, named like the file.
    if (!vadrix::readPackageTexts(
            platform, path.toStdU16String(), QFileInfo(path).completeBaseName().toStdU16String(), texts)) {
        lCritical(updaterLog) << "The package is not an update package:" << path;
        return false;
    }
    const uint own = ProgramVersion::current();
    // The release is checked against the publisher key installed in the program folder and against
    // this program's version.
    const vadrix::ReleaseCheck check
        = vadrix::checkRelease(texts, vadrix::installedPublisherKey(platform, m_programFolder.toStdU16String()), own);
    const QString verdict = QString::fromStdString(vadrix::releaseStatusText(check, own));
    // Only Accepted passes. The verdict text is logged in both cases, as critical or debug.
    if (check.status != vadrix::ReleaseStatus::Accepted) {
        lCritical(updaterLog) << verdict;
        return false;
    }
    lDebug(updaterLog) << verdict;
    return true;
}

void UpdateManager::refusePackage(const char* reason)
{
    // Deleted before reporting, so a later check downloads the package again instead of finding
    // this file.
    QFile::remove(m_packageFile.fileName());
    fail(reason);
}

void UpdateManager::fail(const char* reason)
{
    lCritical(updaterLog) << reason;
    // m_stage is left unchanged. doCheckUpdate restarts from WaitingForVersion unless the stage is
    // PackageReady.
    m_packageDownloadActive = false;
    emit downloadFailed();
}

void UpdateManager::onDownloadFailed()
{
    lCritical(updaterLog) << "Failed to download updates";
    // Only a package download leaves a partial file; the answer buffers need no cleanup.
    if (m_stage == WaitingForPackage)
        QFile::remove(m_packageFile.fileName());
    m_packageDownloadActive = false;
    emit downloadFailed();
}

void UpdateManager::onDownloadProcessed(qlonglong processed, qlonglong total)
{
    // Progress is dropped for the small answers and when the total is unknown (zero or less).
    if (!m_packageDownloadActive || total <= 0)
        return;
    lDebug(updaterLog) << "Download updates:" << processed << "of" << total;
    emit downloadProgress(processed, total);
}

void UpdateManager::doCheckPatcherUpdate()
{
    lDebug(updaterLog) << "Checking for patcher updates...";
    // Cleared so the next finish is read as the version answer, not as a finished updater.
    m_updaterDownloadActive = false;
    // Asks with the updater version compiled into this program.
    m_updaterDownloader->start(UpdateProtocol::updaterCheckPath(UpdateProtocol::kUpdaterVersion), &m_updaterCheckBuffer,
        UpdateProtocol::maxAnswerBytes);
}

void UpdateManager::onPatcherDownloadFinished()
{
    // The flag separates the two phases on the same downloader: the version answer and the updater
    // file itself.
    if (m_updaterDownloadActive) {
        m_updaterDownloadActive = false;
        if (!installDownloadedUpdater()) {
            fail("Cannot put the downloaded updater in place");
            return;
        }
        lDebug(updaterLog) << "Updates are ready to install";
        emit patcherIsReady();
        return;
    }
    uint server = 0;
    if (!UpdateProtocol::parseVersion(m_updaterCheckBuffer.data(), server)) {
        fail("Unreadable updater version answer from the update server");
        return;
    }
    // No newer updater means the installed one is current, so it is reported ready without a
    // download.
    if (server <= UpdateProtocol::kUpdaterVersion) {
        emit patcherIsReady();
        return;
    }
    lDebug(updaterLog) << "Current version:" << UpdateProtocol::kUpdaterVersion << ". Version on server:" << server;
    // Beside the updater, not over it: a broken download must not cost the working one.
    m_updaterFile.setFileName(updaterPath() + QStringLiteral(".download"));
    // Set before starting, so the finish installs the file instead of parsing it as a version.
    m_updaterDownloadActive = true;
    lDebug(updaterLog) << "Downloading new version...";
    // The updater file is requested by the current updater version, not the server's.
    m_updaterDownloader->start(UpdateProtocol::updaterPackagePath(UpdateProtocol::kUpdaterVersion), &m_updaterFile);
}

QString UpdateManager::updaterPath() const
{
    return m_programFolder + QLatin1Char('/') + UpdateProtocol::updaterExecutableName();
}

bool UpdateManager::installDownloadedUpdater()
{
    const QString target = updaterPath();
    // QFile::rename does not replace an existing file, so the old updater is removed first.
    if (QFile::exists(target) && !QFile::remove(target))
        return false;
    if (!QFile::rename(m_updaterFile.fileName(), target))
        return false;
    // Adds execute permission for owner, user, group and others, keeping the bits already set.
    return QFile::setPermissions(target,
        QFile::permissions(target) | QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup
            | QFileDevice::ExeOther);
}

void UpdateManager::onPatcherDownloadFailed()
{
    // Only a partial updater download is deleted; the installed updater is untouched.
    if (m_updaterDownloadActive)
        QFile::remove(m_updaterFile.fileName());
    // Resetting the flag makes the next finish on this downloader count as a version answer.
    m_updaterDownloadActive = false;
    lCritical(updaterLog) << "Failed to download updates";
    emit downloadFailed();
}

void UpdateManager::onPatcherDownloadProcessed(qlonglong processed, qlonglong total)
{
    // Only the package download reports progress.
    onDownloadProcessed(processed, total);
}

void UpdateManager::recordInstalledVersion()
{
    // An installation that never recorded its version (or recorded an older one)
    // gets this program's, so that the updater refuses every release up to it.
    vadrix::Platform& platform = vadrix::systemPlatform();
    const std::u16string folder = m_programFolder.toStdU16String();
    const uint own = ProgramVersion::current();
    // Writes only when the recorded value is lower. Recorded 100000 with own 100001 writes 100001,
    // while a recorded 100002 is left as it is. A failed write only warns, and the update goes on.
    if (vadrix::recordedVersion(platform, folder) < own && !vadrix::recordVersion(platform, folder, own))
        lWarning(updaterLog) << "Could not record the installed version in" << m_programFolder;
}

void UpdateManager::applyUpdates()
{
    lDebug(updaterLog) << "updating...";
    // Native separators are used for the path handed to the operating system.
    const QString updater
        = QDir::toNativeSeparators(m_programFolder + QLatin1Char('/') + UpdateProtocol::updaterExecutableName());
    // The updater is given the package file and the full path of the program executable.
    const QStringList arguments = UpdateProtocol::updaterArguments(
        m_packageFile.fileName(), m_programFolder + QLatin1Char('/') + UpdateProtocol::programExecutableName());
    lDebug(updaterLog) << "arguments: " << arguments;
    // Recorded before the updater starts, so the updater already sees this program's version.
    recordInstalledVersion();
    // If the updater cannot be started, the program keeps running and no signal is emitted.
    if (!QProcess::startDetached(updater, arguments)) {
        lCritical(updaterLog) << "Failed to start Updater process";
        return;
    }
    // The updater waits for this process to end: leave at once. Queued, as this
    // runs on the network thread and the application's event loop is the window's.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    // The quit is only queued, so this log line still runs before the application leaves.
    lDebug(updaterLog) << "Updater process started";
}
