#include "news.h"
#include "dbmanager.h"
#include "markuptranslit.h"
#include "networkmanager.h"
#include "networktaskworker.h"
#include "safehtml.h"
#include "uilanguage.h"

News::News(DbManager& db, NetworkTaskWorker* worker, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_worker(worker)
{
}

void News::listenTo(NetworkManager* n)
{
    connect(n, &NetworkManager::newsRequestFinished, this, &News::onNewsRequestFinished);
    connect(n, &NetworkManager::newsRequestFailed, this, &News::newsRequestFailed);
}

void News::requestNews()
{
    showStoredNews();
    m_worker->run([](NetworkManager& n) { n.requestNews(); });
    emit newsWindowRequested();
}

QString News::requestNewsContent(uint newsId)
{
    // News are stored in Cyrillic as rich text: only the text between the tags is converted.
    const QString content = withoutExternalResources(m_db.getNewsContent(newsId));
    return UiLanguage::isLatin() ? transliterateOutsideTags(m_cyr2lat, content) : content;
}

void News::showStoredNews()
{
    if (m_newsModel.rowCount() == 0)
        m_newsModel.setItems(m_db.getNewsList());
}

void News::onNewsRequestFinished(bool success)
{
    // Fresh news were just stored: show them, not only what the list held before.
    if (success)
        m_newsModel.setItems(m_db.getNewsList());
    else
        showStoredNews();
    emit newsRequestFinished(success);
}
