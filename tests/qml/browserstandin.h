// Stands in for the web browser in the window tests: keeps the addresses the
// reader opens (QDesktopServices::setUrlHandler(scheme, &standIn, "open")).
#pragma once

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QUrl>

class BrowserStandIn : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls()
    {
        QMutexLocker lock(&m_mutex);
        return m_urls;
    }
public slots:
    // Called on whichever thread opens the address.
    void open(const QUrl& url)
    {
        QMutexLocker lock(&m_mutex);
        m_urls << url;
    }

private:
    QMutex m_mutex;
    QList<QUrl> m_urls;
};
