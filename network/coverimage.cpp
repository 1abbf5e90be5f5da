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

namespace {
    // A stored cover's header lies in its first bytes (a JPEG's frame header after
    // its other segments); the sweep at start reads no more of each file.
    constexpr qint64 sweptHeaderBytes = 64 * 1024;

    bool readable(CoverHeader::Format format)
    {
        // PNG is built into Qt; JPEG and WebP come as plug-ins that may be missing.
        return QImageReader::supportedImageFormats().contains(CoverHeader::readerFormat(format));
    }

    QString pixels(quint32 width, quint32 height)
    {
        return QStringLiteral("%1×%2 pixels").arg(width).arg(height);
    }
}

bool checkHeader(const QByteArray& bytes, CoverHeader::Header& header, QString& why)
{
    header = CoverHeader::read(bytes);
    if (!header.ok()) {
        why = header.problem;
        return false;
    }
    if (!readable(header.format)) {
        why = QStringLiteral("no reader for %1 here").arg(QLatin1String(CoverHeader::readerFormat(header.format)));
        return false;
    }
    // Qt 5's readers have no allocation limit of their own: this check (and
    // maxBytes) is what bounds the memory a decode takes.
    if (header.width > quint32(maxSide) || header.height > quint32(maxSide)
        || quint64(header.width) * header.height > quint64(maxPixels)) {
        why = pixels(header.width, header.height);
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
    CoverHeader::Header header;
    if (!checkHeader(answer, header, why))
        return false;

    QBuffer source;
    source.setData(answer);
    source.open(QIODevice::ReadOnly);
    // The format the bytes were checked as, and no other: a reader that guessed
    // could take them for a format whose header says something else.
    QImageReader reader(&source, CoverHeader::readerFormat(header.format));
    reader.setAutoDetectImageFormat(false);
    const QSize declared(int(header.width), int(header.height));
    if (reader.size() != declared) {
        why = QStringLiteral("its reader sees %1×%2, its header says %3")
                  .arg(reader.size().width())
                  .arg(reader.size().height())
                  .arg(pixels(header.width, header.height));
        return false;
    }
    QSize expected = declared;
    if (declared.width() > storedSize.width() || declared.height() > storedSize.height()) {
        expected = declared.scaled(storedSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        reader.setScaledSize(expected);
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        why = reader.errorString();
        return false;
    }
    if (image.size() != expected) {
        why = QStringLiteral("decoded at %1×%2, expected %3×%4")
                  .arg(image.width())
                  .arg(image.height())
                  .arg(expected.width())
                  .arg(expected.height());
        return false;
    }
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "PNG")) {
        png.clear();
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
        CoverHeader::Header header;
        QFile file(info.filePath());
        const bool keep = info.size() <= maxBytes && file.open(QIODevice::ReadOnly)
            && checkHeader(file.read(sweptHeaderBytes), header, why);
        file.close();
        if (!keep && QFile::remove(info.filePath()))
            ++removed;
    }
    return removed;
}

} // namespace CoverImage
