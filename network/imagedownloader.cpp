#include "imagedownloader.h"
#include "coverimage.h"
#include "logmacros.h"
#include "networklogging.h"
#include "paths.h"
#include "refusedcovers.h"
#include "serverconfig.h"

#include <QFile>
#include <QImage>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

ImageDownloader::ImageDownloader(QObject* parent)
    : QObject(parent)
{
    // A cover stored by an older reader (or planted) that breaks the limits
    // would be decoded at every start: it goes, and is fetched again.
    const int removed = CoverImage::sweepFolder(bookImagePath());
    if (removed > 0)
        lWarning(imageDownloaderLog) << "covers beyond the limits removed:" << removed;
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
    // Only the publisher's own server over https: no local files, no plain http.
    if (!CoverImage::isAllowedAddress(url, ServerConfig::current().server())) {
        lWarning(imageDownloaderLog) << "cover address refused:"
                                     << url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        return;
    }
    // Refused once (a bomb, no picture): fetched again only from another address.
    if (RefusedCovers::contains(bookImagePath(), bookId, url)) {
        lDebug(imageDownloaderLog) << "cover refused before, not fetched again:" << bookId
                                   << url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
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
    m_tooLarge = false;
    QNetworkRequest request(m_queue.first()->url);
    request.setSslConfiguration(ServerConfig::current().sslConfiguration());
    // A redirect could lead anywhere: it is not followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = m_accessManager.get(request);
    // Bounded in bytes while it arrives, not only once it is complete.
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        if (received > CoverImage::maxBytes || total > CoverImage::maxBytes) {
            lWarningIn(imageDownloaderLog, "checkAndDownload") << "cover larger than allowed:" << qMax(received, total);
            m_tooLarge = true;
            reply->abort();
        }
    });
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
    if (item && m_tooLarge)
        refuse(*item, QStringLiteral("more than %1 bytes").arg(CoverImage::maxBytes));
    if (reply && item && reply->error() == QNetworkReply::NoError) {
        const QByteArray body = reply->read(CoverImage::maxBytes + 1);
        // Checked by its header before it is decoded, then stored scaled down.
        QSaveFile file(item->path);
        QByteArray png;
        QString why;
        if (!CoverImage::prepare(body, png, why)) {
            refuse(*item, why);
        } else if (file.open(QIODevice::WriteOnly) && file.write(png) == png.size() && file.commit()) {
            lDebug(imageDownloaderLog) << "Book image downloaded from: " << item->url << " to: " << item->path;
            RefusedCovers::forget(bookImagePath(), item->bookId);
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

void ImageDownloader::refuse(const Item& item, const QString& why)
{
    // Only what the answer held is remembered: a failed connection or a
    // server error is tried again at the next start.
    lWarning(imageDownloaderLog) << "Cover refused, not stored:" << item.url << why;
    if (!RefusedCovers::remember(bookImagePath(), item.bookId, item.url))
        lWarning(imageDownloaderLog) << "The refused cover could not be remembered:" << item.bookId;
}
