#include "refusedcovers.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace RefusedCovers {

namespace {
    // Apart from the covers, so the sweep of stored covers at start never takes a
    // marker for a broken cover.
    const QString subFolder = QStringLiteral("refused");
    // More than any cover address the book list holds; a longer file is no marker of ours.
    constexpr qint64 maxMarkerBytes = 8 * 1024;

    QString markerPath(const QString& coverFolder, quint32 bookId)
    {
        return QDir(coverFolder).filePath(subFolder + QLatin1Char('/') + QString::number(bookId));
    }
}

bool contains(const QString& coverFolder, quint32 bookId, const QUrl& url)
{
    if (coverFolder.isEmpty())
        return false;
    QFile marker(markerPath(coverFolder, bookId));
    if (!marker.open(QIODevice::ReadOnly))
        return false;
    return marker.read(maxMarkerBytes + 1) == url.toEncoded();
}

bool remember(const QString& coverFolder, quint32 bookId, const QUrl& url)
{
    if (coverFolder.isEmpty() || !QDir(coverFolder).mkpath(subFolder))
        return false;
    const QByteArray address = url.toEncoded();
    QSaveFile marker(markerPath(coverFolder, bookId));
    return address.size() <= maxMarkerBytes && marker.open(QIODevice::WriteOnly)
        && marker.write(address) == address.size() && marker.commit();
}

void forget(const QString& coverFolder, quint32 bookId)
{
    if (!coverFolder.isEmpty())
        QFile::remove(markerPath(coverFolder, bookId));
}

} // namespace RefusedCovers
