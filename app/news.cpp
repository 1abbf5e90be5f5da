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

void News::requestNews()
{
    showStoredNews();
    m_worker->ask(
        this, [](NetworkManager& n, const NetworkTaskWorker::Answer& a) { n.requestNews(a); },
        [this](const ApiOutcome& outcome) { onNewsAnswer(outcome); });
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

// Without a stored session nothing was asked: the window shows what is stored.
void News::onNewsAnswer(const ApiOutcome& outcome)
{
    if (outcome.unsent)
        return;
    if (!outcome.error.isEmpty())
        emit newsRequestFailed(outcome.error);
    const bool success = outcome.ok;
    // Fresh news were just stored: show them, not only what the list held before.
    if (success)
        m_newsModel.setItems(m_db.getNewsList());
    else
        showStoredNews();
    emit newsRequestFinished(success);
}
