#include "imagedownloader.h"
#include "logmacros.h"
#include "networklogging.h"
#include "paths.h"
#include "serverconfig.h"

#include <QFile>
#include <QImage>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

ImageDownloader::ImageDownloader(QObject* parent)
    : QObject(parent)
{
}

ImageDownloader::~ImageDownloader()
{
    qDeleteAll(m_queue);
}

void ImageDownloader::requestFileDownload(const QUrl& url, uint bookId)
{
    const QString path = bookCoverPath(bookId);
    if (QFile::exists(path)) {
        emit downloadImageFinished(bookId);
        return;
    }
    for (const Item* item : qAsConst(m_queue)) {
        if (item->path == path || item->url == url)
            return;
    }
    lDebug(imageDownloaderLog) << "download image from: " << url << "to: " << path;
    m_queue.append(new Item { url, path, bookId });
    QMetaObject::invokeMethod(this, "checkAndDownload", Qt::QueuedConnection);
}

void ImageDownloader::checkAndDownload()
{
    if (m_queue.isEmpty()) {
        lDebug(imageDownloaderLog) << "Downloads queue is empty";
        return;
    }
    if (m_busy)
        return;
    m_busy = 1;
    QNetworkRequest request(m_queue.first()->url);
    request.setSslConfiguration(ServerConfig::current().sslConfiguration());
    QNetworkReply* reply = m_accessManager.get(request);
    connect(reply, &QNetworkReply::errorOccurred, this, [reply](QNetworkReply::NetworkError error) {
        lWarningIn(imageDownloaderLog, "checkAndDownload") << "Download error:" << error << reply->errorString();
    });
    connect(reply, &QNetworkReply::finished, this, &ImageDownloader::onDownloadFinished);
}

void ImageDownloader::onDownloadFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    m_busy = 0;
    Item* item = m_queue.isEmpty() ? nullptr : m_queue.takeFirst();
    if (reply && item && reply->error() == QNetworkReply::NoError) {
        const QByteArray body = reply->readAll();
        // A cover that no image reader understands would only show as a broken picture.
        QSaveFile file(item->path);
        if (QImage::fromData(body).isNull()) {
            lWarning(imageDownloaderLog) << "Not an image, not stored:" << item->url << body.size() << "bytes";
        } else if (file.open(QIODevice::WriteOnly) && file.write(body) == body.size() && file.commit()) {
            lDebug(imageDownloaderLog) << "Book image downloaded from: " << item->url << " to: " << item->path;
            emit downloadImageFinished(item->bookId);
        } else {
            lCritical(imageDownloaderLog) << "Failed to open news image for saving data:" << item->path;
        }
    }
    delete item;
    if (reply)
        reply->deleteLater();
    QMetaObject::invokeMethod(this, "checkAndDownload", Qt::QueuedConnection);
}
