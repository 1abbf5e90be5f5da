// Fetches cover images one at a time into the cover folder, each file named
// by its book id; a finished image is announced with its book id. A cover
// refused by its bytes is not fetched again from the same address.
#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

class ImageDownloader : public QObject
{
    Q_OBJECT
public:
    explicit ImageDownloader(QObject* parent = nullptr);
    ~ImageDownloader() override;

    int queuedCount() const { return m_queue.size(); }

signals:
    void downloadImageFinished(uint bookId);

public slots:
    void requestFileDownload(const QUrl& url, uint bookId);

private slots:
    void checkAndDownload();
    void onDownloadFinished();

private:
    struct Item
    {
        QUrl url;
        QString path;
        uint bookId;
    };
    // The answer's bytes were refused: remembered, see RefusedCovers.
    void refuse(const Item& item, const QString& why);

    QList<Item*> m_queue;
    QNetworkAccessManager m_accessManager;
    int m_busy = 0;
    // The answer in flight passed maxBytes and was aborted.
    bool m_tooLarge = false;
};
