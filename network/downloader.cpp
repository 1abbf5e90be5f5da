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
}

void Downloader::start(const QString& path, QIODevice* device)
{
    if (!device)
        return;
    const QUrl url(m_baseAddress + path);
    lDebug(updaterLog) << "requesting " << url;
    m_device = device;
    QNetworkRequest request(url);
    request.setSslConfiguration(ServerConfig::current().sslConfiguration());
    request.setRawHeader("Referer", url.toString().toLatin1());
    m_reply = m_accessManager.get(request);
}

void Downloader::requestFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply == m_reply)
        m_reply = nullptr;
    if (reply->error() != QNetworkReply::NoError) {
        QMessageLogger(nullptr, 0, "requestFinished", imageDownloaderLog().categoryName()).critical()
            << reply->errorString();
        emit failed();
        return;
    }
    // An empty answer is never a version, a checksum or a package: say so,
    // rather than leave the caller waiting.
    if (reply->atEnd()) {
        lCritical(updaterLog) << "empty answer from " << reply->url();
        emit failed();
        return;
    }
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const qlonglong total = length.isValid() ? length.toLongLong() : reply->bytesAvailable();
    if (total > 0)
        emit processed(0, total);
    if (!m_device || !m_device->open(QIODevice::WriteOnly)) {
        emit failed();
        return;
    }
    qlonglong received = 0;
    while (!reply->atEnd()) {
        const QByteArray block = reply->read(8192);
        if (m_device->write(block) != block.size()) {
            m_device->close();
            emit failed();
            return;
        }
        if (total > 0) {
            received += block.size();
            emit processed(received, total);
        }
    }
    m_device->close();
    emit finished();
}
