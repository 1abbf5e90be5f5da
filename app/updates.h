// The program itself (context property "updates"): what it is, and its updates.
// The checks and downloads run in the update manager on the network thread; what
// they find comes back as the signals below.
#pragma once

#include "uzcyr2lat.h"

#include <QObject>
#include <QString>

class NetworkTaskWorker;
class UpdateManager;

class Updates : public QObject
{
    Q_OBJECT
    // The running program's version ("1.0.1").
    Q_PROPERTY(QString version READ version CONSTANT)
public:
    explicit Updates(NetworkTaskWorker* worker, QObject* parent = nullptr);

    // Runs on the network thread when it starts.
    void listenTo(UpdateManager* updates);

    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void applyUpdates();
    // The about page's text, in the reader's alphabet.
    Q_INVOKABLE QString getSoftInfo() const;
    Q_INVOKABLE QString getRevisionNumber() const;
    QString version() const;

signals:
    void updatesAreReady();
    void updaterProgressChanged(qulonglong processed, qulonglong total);
    void updaterFailed();
    void updaterUpToDate();
    // The newer release's version ("1.0.2") and what it says about itself.
    void updaterReleaseFound(const QString& version);
    void updaterReleaseNotes(const QString& notes);

private:
    NetworkTaskWorker* m_worker;
    UzCyr2Lat m_cyr2lat;
};
