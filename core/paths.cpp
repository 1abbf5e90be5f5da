/*
 * Builds the program's folder and file paths under the per-user application data location,
 * creating missing folders along the way. The data sub-folders come back empty when the data
 * folder is absent, and every file path built on them passes that empty value on instead of a bare
 * name.
 */
#include "paths.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {
QString locationSubFolder(const QString& name)
{
    const QString location
        = QStringLiteral("%1").arg(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    QDir dir(location);
    // mkpath(".") creates the whole chain of the location, not only its last folder.
    if (!dir.exists())
        dir.mkpath(QStringLiteral("."));
    if (!dir.exists(name))
        dir.mkdir(name);
    // The path is built from the location string rather than from dir, and always ends in "/".
    return QStringLiteral("%1/%2/").arg(location, name);
}

QString dataSubFolder(const QString& name)
{
    const QString data = dataPath();
    QDir dir(data);
    // dataPath has already tried to create the folder, so this branch is reached only when that
    // failed.
    if (!dir.exists()) {
        qCritical() << "data directory doesn't exists:" << data;
        return QString();
    }
    if (!dir.exists(name))
        dir.mkdir(name);
    // data already ends in "/", so no separator is added here.
    return QStringLiteral("%1%2/").arg(data, name);
}
}

QString dataPath()
{
    return locationSubFolder(QStringLiteral("data"));
}

QString logsPath()
{
    return locationSubFolder(QStringLiteral("logs"));
}

QString booksPath()
{
    return dataSubFolder(QStringLiteral("books"));
}

QString bookImagePath()
{
    return dataSubFolder(QStringLiteral("book_image"));
}

QString newsImagePath()
{
    return dataSubFolder(QStringLiteral("news_image"));
}

namespace {
QString inBooksFolder(const QString& name)
{
    const QString folder = booksPath();
    // An empty folder stays empty rather than becoming a name like "5.db" relative to the working
    // directory.
    return folder.isEmpty() ? QString() : folder + name;
}
}

QString bookFilePath(quint32 bookId)
{
    return inBooksFolder(QStringLiteral("%1.db").arg(bookId));
}

QString bookDownloadPath(quint32 bookId)
{
    return inBooksFolder(QStringLiteral("%1.dbtmp").arg(bookId));
}

QString introDatabasePath()
{
    return inBooksFolder(QStringLiteral("muqaddima.db"));
}

QString bookCoverPath(quint32 bookId)
{
    const QString folder = bookImagePath();
    return folder.isEmpty() ? QString() : folder + QString::number(bookId);
}

QUrl emptyCoverUrl()
{
    return QUrl(QStringLiteral("qrc:/images/resources/images/EmptyImage.png"));
}

QUrl shownCoverUrl(quint32 bookId)
{
    const QString cover = bookCoverPath(bookId);
    // The built-in image is used both when the folder is missing and when no cover has been stored
    // for the book.
    return !cover.isEmpty() && QFile::exists(cover) ? QUrl::fromLocalFile(cover) : emptyCoverUrl();
}
