// GETs one address below a base into a device, in blocks. The update client
// uses it for packages and the updater program.
#pragma once

#include <QNetworkAccessManager>
#include <QObject>

class QIODevice;
class QNetworkReply;

class Downloader : public QObject
{
    Q_OBJECT
public:
    explicit Downloader(const QString& baseAddress, QObject* parent = nullptr);

    // Does nothing without a device; the device is not owned.
    void start(const QString& path, QIODevice* device);

signals:
    void processed(qlonglong processed, qlonglong total);
    void finished();
    void failed();

private slots:
    void requestFinished(QNetworkReply* reply);

private:
    QString m_baseAddress;
    QIODevice* m_device = nullptr;
    QNetworkAccessManager m_accessManager;
    QNetworkReply* m_reply = nullptr;
};
