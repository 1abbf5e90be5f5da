/*
 * Arms a single-shot timer owned by the Timeout, itself a child of the reply, and when it expires
 * marks the reply and aborts it.
 */
#include "timeout.h"

#include <QNetworkReply>
#include <QTimer>

Timeout::Timeout(int ms, QNetworkReply* reply)
    : QObject(reply)
    , m_timer(new QTimer(this))
    , m_reply(reply)
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Timeout::onTimeout);
    m_timer->start(ms);
}

void Timeout::onTimeout()
{
    if (!m_reply)
        return;
    // The mark is set before abort, so code reacting to the abort already sees it.
    m_reply->setProperty("timeout", QStringLiteral("1"));
    m_reply->abort();
}
