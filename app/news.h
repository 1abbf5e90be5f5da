// The publisher's news (context property "news"): the list as last stored,
// refreshed from the server when the news window opens.
#pragma once

#include "newslistmodel.h"
#include "uzcyr2lat.h"

#include <QObject>
#include <QString>

class DbManager;
class NetworkTaskWorker;
struct ApiOutcome;

class News : public QObject
{
    Q_OBJECT
public:
    News(DbManager& db, NetworkTaskWorker* worker, QObject* parent = nullptr);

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
    // The news request's answer: newsRequestFailed with its refusal, then newsRequestFinished.
    void onNewsAnswer(const ApiOutcome& outcome);
    void showStoredNews();

    DbManager& m_db;
    NetworkTaskWorker* m_worker;
    NewsListModel m_newsModel;
    UzCyr2Lat m_cyr2lat;
};
