#include "coverimage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QImageReader>

namespace CoverImage {

bool isAllowedAddress(const QUrl& cover, const QUrl& server)
{
    const QString scheme = server.scheme().toLower();
    const bool secure = scheme == QLatin1String("https");
    const bool loopback = scheme == QLatin1String("http") && QHostAddress(server.host()).isLoopback();
    if (!cover.isValid() || !cover.userInfo().isEmpty() || !(secure || loopback))
        return false;
    const int defaultPort = secure ? 443 : 80;
    return cover.scheme().toLower() == scheme && cover.host().compare(server.host(), Qt::CaseInsensitive) == 0
        && cover.port(defaultPort) == server.port(defaultPort);
}

bool checkHeader(QIODevice& device, QString& why)
{
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        why = QStringLiteral("not a picture");
        return false;
    }
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        why = QStringLiteral("no size in its header");
        return false;
    }
    if (size.width() > maxSide || size.height() > maxSide || qint64(size.width()) * qint64(size.height()) > maxPixels) {
        why = QStringLiteral("%1×%2 pixels").arg(size.width()).arg(size.height());
        return false;
    }
    return true;
}

bool prepare(const QByteArray& answer, QByteArray& png, QString& why)
{
    if (answer.size() > maxBytes) {
        why = QStringLiteral("%1 bytes").arg(answer.size());
        return false;
    }
    QBuffer header;
    header.setData(answer);
    header.open(QIODevice::ReadOnly);
    if (!checkHeader(header, why))
        return false;

    QBuffer source;
    source.setData(answer);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (size.width() > storedSize.width() || size.height() > storedSize.height())
        reader.setScaledSize(size.scaled(storedSize, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull()) {
        why = reader.errorString();
        return false;
    }
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "PNG")) {
        why = QStringLiteral("could not be encoded");
        return false;
    }
    return true;
}

int sweepFolder(const QString& folder)
{
    int removed = 0;
    if (folder.isEmpty())
        return 0;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo& info : files) {
        QString why;
        QFile file(info.filePath());
        bool keep = info.size() <= maxBytes && file.open(QIODevice::ReadOnly) && checkHeader(file, why);
        file.close();
        if (!keep && QFile::remove(info.filePath()))
            ++removed;
    }
    return removed;
}

} // namespace CoverImage
