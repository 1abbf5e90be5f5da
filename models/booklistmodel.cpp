/*
 * Answers the shelf's roles for each book and tells views which rows changed. Download progress
 * lives in m_downloads, keyed by book id and kept apart from the Book items, so data() merges it
 * in when a row is read. setDownload, markDownloaded and refreshImage find the row by id and emit
 * dataChanged with only the roles they touched. Names, descriptions and contents pass through
 * shown(), so they follow the reader's alphabet.
 */
#include "booklistmodel.h"
#include "paths.h"

#include <QFile>

QUrl BookListModel::coverUrl(uint bookId) const
{
    // The folder is looked up once: data() runs for every row the shelf draws.
    if (m_coverFolder.isEmpty())
        m_coverFolder = bookImagePath();
    const QString cover = m_coverFolder + QString::number(bookId);
    // The file is checked on each call, so a cover saved after the list loaded shows once a view
    // reads this role again. The file name is the bare id appended to the folder string, e.g.
    // folder followed by "42".
    return QFile::exists(cover) ? QUrl::fromLocalFile(cover) : emptyCoverUrl();
}

QVariant BookListModel::data(const QModelIndex& index, int role) const
{
    const Book* book = itemAt(index);
    if (!book)
        return QVariant();
    switch (role) {
    case BookIdRole:
        return book->id();
    case NameRole:
        return shown(book->name());
    case IsBoughtRole:
        return book->purchased();
    case ImagePathRole:
        return coverUrl(book->id());
    case DescriptionRole:
        return shown(book->description());
    case PriceRole:
        return book->price();
    case IsReadyRole:
        return int(book->isReady());
    case ContentRole:
        return shown(book->content());
    case HasUpdateRole:
        // True only while the installed version is behind the server's; markDownloaded makes them
        // equal, which turns it off.
        return book->currentDbVersion() < book->lastDbVersion();
    case IsDownloadedRole:
        return book->downloaded();
    case DownloadStateRole:
        // A book with no entry gets a default Download, so state 0 and percent 0.
        return m_downloads.value(book->id()).state;
    case DownloadPercentRole:
        return m_downloads.value(book->id()).percent;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> BookListModel::roleNames() const
{
    return {
        { BookIdRole, "bookId" },
        { NameRole, "name" },
        { IsBoughtRole, "isBought" },
        { ImagePathRole, "imagePath" },
        { DescriptionRole, "description" },
        { PriceRole, "price" },
        { IsReadyRole, "isReady" },
        { ContentRole, "content" },
        { HasUpdateRole, "hasUpdate" },
        { IsDownloadedRole, "isDownloaded" },
        { DownloadStateRole, "downloadState" },
        { DownloadPercentRole, "downloadPercent" },
    };
}

bool BookListModel::setData(const QModelIndex& index, const QVariant&, int role)
{
    if (!itemAt(index) || role != ImagePathRole)
        return false;
    // An empty role list means any role may have changed; the cover URL is worked out again in
    // data(), so nothing needs storing.
    emit dataChanged(index, index, {});
    return true;
}

bool BookListModel::refreshImage(uint bookId)
{
    const int row = indexWhere([bookId](const Book& book) { return book.id() == bookId; });
    return row >= 0 && setData(index(row), QVariant(), ImagePathRole);
}

void BookListModel::setDownload(uint bookId, int state, int percent)
{
    // State 0 drops the entry instead of storing it, so the hash holds only books whose state is
    // not 0.
    if (state == 0)
        m_downloads.remove(bookId);
    else
        m_downloads.insert(bookId, Download { state, percent });
    changed(bookId, { DownloadStateRole, DownloadPercentRole });
}

void BookListModel::markDownloaded(uint bookId)
{
    const int row = indexWhere([bookId](const Book& book) { return book.id() == bookId; });
    if (row < 0)
        return;
    // items() hands out non-const pointers, so the owned Book is changed in place.
    Book* book = items().at(row);
    book->setDownloaded(true);
    book->setCurrentDbVersion(book->lastDbVersion());
    changed(bookId, { IsDownloadedRole, HasUpdateRole });
}

void BookListModel::changed(uint bookId, const QVector<int>& roles)
{
    const int row = indexWhere([bookId](const Book& book) { return book.id() == bookId; });
    // Does nothing when the id is not on the shelf, e.g. after the list was reloaded without that
    // book.
    if (row >= 0)
        emit dataChanged(index(row), index(row), roles);
}
