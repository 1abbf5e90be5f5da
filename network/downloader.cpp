/*
 * Streams one GET answer into a caller's device, opened only when the first bytes arrive, with a
 * stall timer restarted on every readyRead and an optional overall deadline. start resets the
 * per-request state and records the reply; readyRead and requestFinished both go through
 * writeArrived, which enforces the byte limit and emits progress. Either timer, a failed write or
 * an overlong answer aborts the reply, whose completion reaches requestFinished; that closes the
 * device and emits exactly one of failed or finished. Only the reply of the latest start is acted
 * on.
 */
#include "downloader.h"
#include "logmacros.h"
#include "networklogging.h"
#include "serverconfig.h"

#include <QNetworkReply>
#include <QNetworkRequest>

Downloader::Downloader(const QString& baseAddress, QObject* parent)
    : QObject(parent)
    , m_baseAddress(baseAddress)
{
    // Connected once: every finished reply is handled exactly once.
    connect(&m_accessManager, &QNetworkAccessManager::finished, this, &Downloader::requestFinished);
    m_stallTimer.setSingleShot(true);
    // Thirty seconds unless setStallTimeout changes it; restarted by start and by every readyRead,
    // so it measures only silence.
    m_stallTimer.setInterval(30000);
    // A member, not a lambda, so that the log line names the function.
    connect(&m_stallTimer, &QTimer::timeout, this, &Downloader::abortStalled);
    m_deadlineTimer.setSingleShot(true);
    // Zero means no deadline: start runs this timer only when setDeadline gave it a positive
    // interval.
    m_deadlineTimer.setInterval(0);
    connect(&m_deadlineTimer, &QTimer::timeout, this, &Downloader::abortOverdue);
}

void Downloader::abortOverdue()
{
    if (!m_reply)
        return;
    lCritical(updaterLog) << "the answer was not complete within" << m_deadlineTimer.interval() << "ms, after"
                          << m_received << "bytes, from" << m_reply->url();
    // abort makes the reply finish with an error, so requestFinished still runs and reports
    // failed.
    m_reply->abort();
}

void Downloader::abortStalled()
{
    if (!m_reply)
        return;
    lCritical(updaterLog) << "no data for" << m_stallTimer.interval() << "ms from" << m_reply->url();
    m_reply->abort();
}

void Downloader::start(const QString& path, QIODevice* device, qint64 maxBytes)
{
    if (!device)
        return;
    m_maxBytes = maxBytes;
    const QUrl url(m_baseAddress + path);
    lDebug(updaterLog) << "requesting " << url;
    m_device = device;
    m_received = 0;
    m_deviceOpen = false;
    m_writeFailed = false;
    QNetworkRequest request(url);
    request.setSslConfiguration(ServerConfig::current().sslConfiguration());
    request.setRawHeader("Referer", url.toString().toLatin1());
    QNetworkReply* reply = m_accessManager.get(request);
    m_reply = reply;
    m_stallTimer.start();
    if (m_deadlineTimer.interval() > 0)
        m_deadlineTimer.start();
    else
        m_deadlineTimer.stop();
    // Written as it arrives, so a large package neither sits in memory nor
    // reports all of its progress at the end.
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        // A reply replaced by a later start, or already in error, writes nothing more.
        if (reply != m_reply || reply->error() != QNetworkReply::NoError)
            return;
        m_stallTimer.start();
        writeArrived(reply);
    });
}

qlonglong Downloader::announcedTotal(QNetworkReply* reply) const
{
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? length.toLongLong() : -1;
}

void Downloader::writeArrived(QNetworkReply* reply)
{
    if (m_writeFailed || reply->bytesAvailable() <= 0)
        return;
    const qlonglong total = announcedTotal(reply);
    // The device is opened only once bytes arrive, so an answer with no body leaves it closed and
    // requestFinished reports it as empty.
    if (!m_deviceOpen) {
        if (!m_device || !m_device->open(QIODevice::WriteOnly)) {
            m_writeFailed = true;
            reply->abort();
            return;
        }
        m_deviceOpen = true;
        if (total > 0)
            emit processed(0, total);
    }
    while (reply->bytesAvailable() > 0) {
        const QByteArray block = reply->read(65536);
        // A Content-Length above the limit fails at the first block; otherwise the running count
        // does: with maxBytes 100 and 90 received, a 20-byte block makes 110 and is dropped
        // unwritten.
        if (m_maxBytes > 0 && (total > m_maxBytes || m_received + block.size() > m_maxBytes)) {
            lWarning(updaterLog) << "The answer is longer than" << m_maxBytes << "bytes:" << reply->url().path();
            m_writeFailed = true;
            reply->abort();
            return;
        }
        // A short write stops the transfer, since the device would no longer hold the answer in
        // order.
        if (m_device->write(block) != block.size()) {
            m_writeFailed = true;
            reply->abort();
            return;
        }
        m_received += block.size();
        if (total > 0)
            emit processed(m_received, total);
    }
}

void Downloader::requestFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    // A reply of an earlier start has nothing left to report to.
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    m_stallTimer.stop();
    m_deadlineTimer.stop();
    // Drains bytes that arrived after the last readyRead.
    if (reply->error() == QNetworkReply::NoError)
        writeArrived(reply);
    // Kept before the flag is reset, to tell an empty answer apart below.
    const bool opened = m_deviceOpen;
    if (opened)
        m_device->close();
    m_deviceOpen = false;
    if (m_writeFailed) {
        QMessageLogger(nullptr, 0, "requestFinished", updaterLog().categoryName()).critical()
            << "could not write the answer of" << reply->url();
        emit failed();
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        QMessageLogger(nullptr, 0, "requestFinished", imageDownloaderLog().categoryName()).critical()
            << reply->errorString();
        emit failed();
        return;
    }
    // An empty answer is never a version, a checksum or a package: say so,
    // rather than leave the caller waiting.
    if (!opened) {
        lCritical(updaterLog) << "empty answer from " << reply->url();
        emit failed();
        return;
    }
    // Without an announced length the whole is known only now.
    if (announcedTotal(reply) <= 0)
        emit processed(m_received, m_received);
    emit finished();
}
