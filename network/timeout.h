// Aborts a reply that has not finished in time and marks it, so the error
// classifier reports a time-out. It is a child of the reply and dies with it.
#pragma once

#include <QObject>

class QNetworkReply;
class QTimer;

class Timeout : public QObject
{
    Q_OBJECT
public:
    Timeout(int ms, QNetworkReply* reply);

private slots:
    void onTimeout();

private:
    QTimer* m_timer;
    QNetworkReply* m_reply;
};
