// The shelf: every book the server offers to the account ("bookModel").
#pragma once

#include "book.h"
#include "owninglistmodel.h"

class BookListModel : public OwningListModel<Book>
{
    Q_OBJECT
public:
    enum Roles {
        BookIdRole = Qt::UserRole + 1, ///< id, unsigned
        NameRole, ///< name, in the reader's alphabet
        IsBoughtRole, ///< purchased
        ImagePathRole, ///< cover file URL, or the built-in empty cover; checked on every read
        DescriptionRole, ///< description, in the reader's alphabet
        PriceRole, ///< price, unsigned
        IsReadyRole, ///< 0 or 1
        ContentRole, ///< table of contents, in the reader's alphabet
        HasUpdateRole, ///< the server has a newer version than the downloaded one
        IsDownloadedRole, ///< downloaded and its file is there
        DownloadStateRole, ///< its download: 0 none, 1 waiting, 2 transferring, 3 being prepared, 4 failed
        DownloadPercentRole, ///< the transfer's percentage, -1 while the size is not known
    };

    using OwningListModel::OwningListModel;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // Only announces that the cover changed; the value is ignored.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Makes views re-read the cover of that book; false if it is not on the shelf.
    bool refreshImage(uint bookId);
    // The cover file's URL if it exists, else the built-in empty cover.
    QUrl coverUrl(uint bookId) const;
    // The book's download as the downloads say it; kept across a reload of the list.
    void setDownload(uint bookId, int state, int percent);
    // The book's download installed it: downloaded, at the server's version.
    void markDownloaded(uint bookId);

private:
    // The cover folder, looked up once: data() runs for every visible row.
    mutable QString m_coverFolder;
    struct Download
    {
        int state = 0;
        int percent = 0;
    };
    QHash<uint, Download> m_downloads;

    void changed(uint bookId, const QVector<int>& roles);
};
