// The publisher's news (context property "news"): the list as last stored,
// refreshed from the server when the news window opens.
#pragma once

#include "newslistmodel.h"
#include "uzcyr2lat.h"

#include <QObject>
#include <QString>

class DbManager;
class NetworkManager;
class NetworkTaskWorker;

class News : public QObject
{
    Q_OBJECT
public:
    News(DbManager& db, NetworkTaskWorker* worker, QObject* parent = nullptr);

    // Runs on the network thread when it starts.
    void listenTo(NetworkManager* network);

    NewsListModel& newsModel() { return m_newsModel; }

    // Shows what is stored, asks the server for fresh news and opens the news window.
    Q_INVOKABLE void requestNews();
    // One item's rich text in the reader's alphabet.
    Q_INVOKABLE QString requestNewsContent(uint newsId);

signals:
    void newsWindowRequested();
    void newsRequestFinished(bool success);
    void newsRequestFailed(const QString& error);

private:
    void onNewsRequestFinished(bool success);
    void showStoredNews();

    DbManager& m_db;
    NetworkTaskWorker* m_worker;
    NewsListModel m_newsModel;
    UzCyr2Lat m_cyr2lat;
};
