// GETs one address below a base into a device, block by block as the answer
// arrives, with progress. The update client uses it for packages and the updater program.
#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>

class QIODevice;
class QNetworkReply;

class Downloader : public QObject
{
    Q_OBJECT
public:
    explicit Downloader(const QString& baseAddress, QObject* parent = nullptr);

    // Does nothing without a device; the device is not owned.
    // maxBytes > 0: an answer that says or turns out to be longer fails, and no more
    // of it is kept (the small answers of the update flow are bounded so).
    void start(const QString& path, QIODevice* device, qint64 maxBytes = 0);
    // An answer that stops arriving for this long is given up (failed).
    void setStallTimeout(int milliseconds) { m_stallTimer.setInterval(milliseconds); }
    // An answer not complete after this long is given up (failed), however steadily
    // it trickles in; 0 (the default) sets no such limit.
    void setDeadline(int milliseconds) { m_deadlineTimer.setInterval(milliseconds); }

signals:
    void processed(qlonglong processed, qlonglong total);
    void finished();
    void failed();

private slots:
    void requestFinished(QNetworkReply* reply);
    // No data for the stall time: the request is given up.
    void abortStalled();
    // Not complete by the deadline: the request is given up.
    void abortOverdue();

private:
    qint64 m_maxBytes = 0;
    // Writes what has arrived so far, opening the device with the first block.
    void writeArrived(QNetworkReply* reply);
    qlonglong announcedTotal(QNetworkReply* reply) const;

    QString m_baseAddress;
    QIODevice* m_device = nullptr;
    qlonglong m_received = 0;
    bool m_deviceOpen = false;
    bool m_writeFailed = false;
    QNetworkAccessManager m_accessManager;
    QTimer m_stallTimer;
    QTimer m_deadlineTimer;
    QNetworkReply* m_reply = nullptr;
};
