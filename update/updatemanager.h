// The program's side of self-updating: asks the update server for a newer
// version, fetches the package's checksum and the package into the
// installation's "updates" folder, checks it, and hands it to vadrixupdate.
// NetworkTaskWorker makes and owns the program's one, on the network thread.
#pragma once

#include <QBuffer>
#include <QFile>
#include <QObject>

class Downloader;

class UpdateManager : public QObject
{
    Q_OBJECT
public:
    // serverRoot: scheme, host and port; programFolder holds the program,
    // the updater and the "updates" folder.
    UpdateManager(const QString& serverRoot, const QString& programFolder, QObject* parent = nullptr);
    ~UpdateManager() override;

    // The package file for the announced version (empty before the check found one).
    QString packageFilePath() const { return m_packageFile.fileName(); }
    // How long an answer may stop arriving before the download counts as failed (30 s).
    void setStallTimeout(int milliseconds);
    // How long any one download of the update flow may take in all, however
    // steadily it trickles in, before it counts as failed (kDownloadDeadlineMs).
    void setDownloadDeadline(int milliseconds);
    static constexpr int kDownloadDeadlineMs = 60 * 60 * 1000;

signals:
    // The package of the newer version is complete on disk, matches its checksum
    // and is a release signed by the publisher that is newer than this program.
    void updatesAreReady();
    // A step of the update flow failed: a download, an unreadable answer, a
    // package that does not match its checksum, is not signed by the publisher
    // or is no newer than this program.
    void downloadFailed();
    // Bytes of the package received so far and expected in all.
    void downloadProgress(qlonglong processed, qlonglong total);
    // The updater executable is current (or has just been refreshed).
    void patcherIsReady();
    // The server has nothing newer than this program.
    void upToDate();
    // A newer release is announced (before its package is fetched or checked).
    void releaseFound(uint version);
    // What that release says about itself, when the server has it (see UpdateProtocol::parseNotes).
    void releaseNotesFound(const QString& notes);

public slots:
    void doCheckUpdate();
    void doCheckPatcherUpdate();
    // Starts vadrixupdate with the switch, the package and this program, and
    // quits the application (queued to its thread).
    void applyUpdates();

private slots:
    void onDownloadFinished();
    void onDownloadFailed();
    void onDownloadProcessed(qlonglong processed, qlonglong total);
    void onPatcherDownloadFinished();
    void onPatcherDownloadFailed();
    void onPatcherDownloadProcessed(qlonglong processed, qlonglong total);

private:
    enum Stage { WaitingForVersion = 1, WaitingForChecksum = 2, WaitingForPackage = 3, PackageReady = 4 };

    void onVersionAnswer();
    void onChecksumAnswer();
    // Tells the window of the release and asks for its notes once.
    void announceRelease(uint version);
    void onNotesAnswer();
    void onPackageDownloaded();
    // Says whether the server's version is newer and its updates folder is
    // there; otherwise it has reported "up to date" or the failure.
    bool newerVersionToFetch(uint own, uint server);
    void fail(const char* reason);
    bool ensureUpdatesFolder();
    // The package on disk is a release signed with the publisher's key and newer
    // than this program; otherwise logs why not.
    bool isTrustedRelease();
    // Deletes the package and reports why it cannot be used.
    void refusePackage(const char* reason);
    // Raises "installed.version" beside the program to this program's version.
    void recordInstalledVersion();
    QString updatesFolder() const;
    QString updaterPath() const;
    // Replaces the updater by the downloaded one and makes it executable.
    bool installDownloadedUpdater();

    QString m_programFolder;
    Downloader* m_packageDownloader;
    Downloader* m_updaterDownloader;
    Downloader* m_notesDownloader;
    QBuffer m_notesBuffer;
    uint m_releaseVersion = 0;
    QString m_releaseNotes;
    QBuffer m_checkBuffer;
    QBuffer m_updaterCheckBuffer;
    QFile m_packageFile;
    QFile m_updaterFile;
    QByteArray m_expectedSha256;
    bool m_packageDownloadActive = false;
    bool m_updaterDownloadActive = false;
    int m_stage = WaitingForVersion;
};
